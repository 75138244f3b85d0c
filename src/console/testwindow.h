#pragma once

// The console's main-window class. It is not a widget: the form is set up on
// the QMainWindow handed to the constructor, which owns every widget; each
// widget is a member here under its object name. TestWindow lives on the GUI
// thread. Code on other threads reaches the widgets only through the signals
// below (queued, delivered in the order emitted) or through queued calls.

#include "Ui_Feature_V6.h"
#include "console/keyboard_mirror.h"
#include "plot/mplcanvas.h"
#include "plot/seriesqueues.h"
#include "plot/trendplot.h"
#include "serial/controller_link.h"
#include "serial/converter_reading.h"
#include "telemetry/csv_log.h"
#include "telemetry/screen_assembler.h"
#include "telemetry/telemetry_parser.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTime>

#include <QElapsedTimer>
#include <QHash>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

class QLabel;
class QMainWindow;
class QTimer;

class TestWindow : public QObject, public Ui_MainWindow
{
    Q_OBJECT

public:
    explicit TestWindow(QMainWindow *test_window);
    ~TestWindow() override;

    TestWindow(const TestWindow &) = delete;
    TestWindow &operator=(const TestWindow &) = delete;

    // Clock texts of one reading, in fixed English forms whatever the locale:
    // "09:05" and " March 07,2024 ".
    static QString time_text(const QTime &time);
    static QString date_text(const QDate &date);

    // Inserts each name at its index into both port lists.
    void fill_port_lists(const QStringList &names);

    // Controller link, on whichever thread polls or sends a command.
    // serial_configure creates and opens a port for `com`; on success it
    // becomes `ser` and is returned, on failure nothing is returned and `ser`
    // stays as it was (absent, when none was ever created).
    ControllerLink *serial_configure(const QString &com, const QString &baud_rate,
                                     QString *error = nullptr);
    // The trimmed text written since the last read (0.3 s pause first); not
    // ok when the port is absent, closed or gone, or the bytes are not UTF-8.
    ReadResult read_fc();
    // Sends `command` and a carriage return; throws SerialError on failure.
    void write_to_fc(const QString &command);

    // Shows one screen or message of the controller: a leading "[2J" clears
    // the display first. Only emits, so it may run on any thread.
    void update_clear_status_display(const QString &text);

    // Panels and edition (GUI thread).
    void hide_dru();
    void basic();
    void pro();
    void show_vrn();
    void pro_show_vrn();
    void pro_show_dru();

    // Firmware name of a text holding "Firmware version", or nothing when the
    // text holds no ":". The polling loop keeps white space at the ends
    // (trim false); the firmware-version request trims it.
    static std::optional<QString> firmware_name(const QString &text, bool trim);
    // Sets the caption and the panels for a DRU or VRN firmware name; any
    // other name changes nothing. GUI thread.
    void model_recognition(const QString &name);
    // Appends " - BASIC" or " - PRO" to a caption holding no "-". GUI thread.
    void edition_suffix();

    // CSV log (GUI thread, but write_csv: any thread).
    // Writes "ver", reads the answer and takes its firmware name as the log's
    // base name ("default" on any failure); recognises the model.
    void create_file_name();
    // While logging is on, writes the row, or holds it back, telling the
    // operator, while the log cannot be written; one step under the log's
    // lock, so no row is held once logging is off.
    void write_csv(const QStringList &row);
    // Whether the log's folder holds a ".csv" entry for `name`.
    telemetry::FileOutcome find_csv_file(const QString &name, bool *found);
    // Creates the log with its header unless a file exists under its path.
    telemetry::FileOutcome csv_header();
    QString path() const { return csv_log.path(); }
    std::optional<QString> file_name() const { return csv_log.file_name(); }
    int unsaved() const { return csv_log.unsaved(); }
    QList<QStringList> unsaved_data() const { return csv_log.unsaved_data(); }

    // Telemetry: parses one screen and applies it (labels, stasis button,
    // queues, status display, CSV row). The row's last column is the error
    // text given, or that of the latest read.
    void update_values(const QString &screen);
    void update_values(const QString &screen, const QString &error_text);
    // The values request of the start sequence (GUI thread).
    void file_save_process();

    // Keyboard box: sends every completed line typed (polling thread).
    void verify_keyboard_entry();

    // Polling, start and stop.
    void stop_condition();
    void hide_quit_button();
    void show_quit_button();
    void hide_image_button();
    void show_image_button();
    // Pauses polling, writes `data` and resumes polling on a new thread.
    // Throws SerialError when the write fails; polling then stays paused.
    void write_button(const QString &data);
    // A polling thread exists and has not ended (a halted one has).
    bool polling_thread_running() const { return m_pollAlive.load(); }

    // Converter link (polling thread).
    ControllerLink *serial_configure_k71(const QString &com, const QString &baud_rate);
    QString read_k71();

    // Stand-ins for the file dialogs; tests replace them.
    std::function<QString(const QString &caption, const QString &proposal, const QString &filter)>
        save_file_dialog;
    std::function<QString(const QString &caption, const QString &folder)> open_file_dialog;

signals:
    void sig_update_mesg(QString mesg);
    void sig_clear_update_mesg();
    void sig_clear_keyboard();
    void sig_update_combo_box(QString text);
    void sig_update_image_on();
    void sig_update_image_off();
    // Carries one call of the polling thread to the GUI thread (on_gui).
    void sig_gui_call();

public slots:
    // Status display and keyboard box.
    void update_mesg(const QString &mesg);
    void clear_update_mesg();
    void clear_te_keyboard();
    void update_combo_box(const QString &text);
    // Removes text that went to the controller from the start of the box.
    void remove_sent_keyboard_text(const QString &sent);

private slots:
    void run_gui_call();

public slots:

    // Header bar.
    void update_date_time();
    void quit();
    void pb_company_clicked();

    // Controller commands.
    void pb_start_clicked();
    void pb_purge_clicked();
    void pb_blower_auto_clicked();
    void pb_blower_increase_3_clicked();
    void pb_blower_decrease_3_clicked();
    void pb_fan_auto_clicked();
    void pb_fan_speed_increase_5_clicked();
    void pb_fan_speed_decrease_5_clicked();
    void pb_fan_speed_increase_1_clicked();
    void pb_fan_speed_decrease_1_clicked();
    void pb_end_clicked();
    void pb_version_clicked();
    void pb_help_clicked();
    void pb_refresh_clicked();
    void pb_stasis_select_clicked();

    // Start/stop and CSV logging.
    void start();
    void save();

    // Status-display backgrounds.
    void update_image_on();
    void update_image_off();
    void select_image_on();
    void select_image_off();

    // Trend plot; each forwards to the plot.
    void update_plot_data();
    void zoom_in_clicked();
    void zoom_out_clicked();
    void zoom_auto_scale_clicked();
    void move_left_clicked();
    void move_right_clicked();
    void click_handler();
    void clear_graph();
    void set_range();

public:
    QMainWindow *test_window = nullptr;

    // Trend plot: the canvas (owned by the plot frame once laid out), its two
    // axes, the six series queues, the plot state and the 500 ms timer.
    MplCanvas *canvas = nullptr;
    QCPAxis *ax1 = nullptr;   // left value axis; the time axis is the plot's
    QCPAxis *ax2 = nullptr;   // right value axis, sharing the time axis
    SeriesQueues queues;
    TrendPlot *plot = nullptr;
    QTimer *timer = nullptr;

    // Controller port (absent until the first successful serial_configure)
    // and the K-71 converter's port.
    ControllerLink ser;
    ControllerLink ser_k71;

    // Console state.
    QString pc_username;
    std::atomic<bool> read_continue{false};
    QString error_data;
    int start_count = 0;
    // path, file_name, the logging switch and the held rows, under its lock
    telemetry::CsvLog csv_log;
    // Logging on (1) or off; the log switches it under its lock.
    const std::atomic<int> &file_save = csv_log.logging();
    std::atomic<int> basic_pro{0};
    QStringList formatted_data;
    std::optional<int> stasis_mode_status;
    // Converter: the latest readings (absent until the first converter read)
    // and the text of that read.
    std::optional<converter::ConverterReadings> converter_readings;
    QString k71_data;
    keyboard::KeyboardMirror keyboard_mirror;

private:
    // One polling thread: the loop and the steps of a pass.
    void _run(int run, QString fcPort, QString k71Port, std::deque<telemetry::Piece> pending);
    bool polling_pass(std::deque<telemetry::Piece> &queue, int &count,
                      converter::ConverterStep &k71, QString *failure);
    // Feeds a read's untrimmed text to the assembler and queues the pieces
    // it completes, tagged with the read's error text (returned). A failed
    // read drops the assembler's open piece.
    QString feed_assembler(const ReadResult &read, bool fromRequest,
                           std::deque<telemetry::Piece> &queue);
    // Handles the queued pieces in order; whether any checked the keyboard.
    bool handle_queue(std::deque<telemetry::Piece> &queue, int &count);
    void handle_piece(const telemetry::Piece &piece, std::deque<telemetry::Piece> &queue,
                      int &count, bool *keyboardChecked);
    void values_request(std::deque<telemetry::Piece> &queue);
    bool converter_opening(const QString &fcPort, const QString &k71Port);
    void converter_step(converter::ConverterStep &k71);
    void start_polling_thread();
    void end_polling_thread();
    void stop_after_failed_pass(int run);
    // Runs `f` on the GUI thread: at once there, queued from the polling thread.
    void on_gui(std::function<void()> f);
    void firmware_request_pausing();
    ReadResult read_outside_polling();
    void pause_polling();
    void resume_polling();
    void send_command(const QString &command, bool clearAlways, bool clearWhilePolling);
    void choose_background(bool on);
    void set_save_look(const char *sheet);
    void tell_log_failure(const telemetry::FileOutcome &outcome);

    std::mutex m_guiCallsMutex;
    std::deque<std::function<void()>> m_guiCalls;
    std::thread m_pollThread;
    std::atomic<bool> m_pollAlive{false};
    // Moves on at every start and stop sequence, the operator's own: a stop
    // queued by a failed pass acts only while its run is the latest.
    std::atomic<int> m_run{0};
    telemetry::ScreenAssembler m_assembler;   // polling thread, or GUI while none runs
    // A read of the save button's firmware request while polling is paused
    // goes through the assembler; the pieces it completes wait here for the
    // next polling thread (GUI while none runs).
    bool m_readsJoinPolling = false;
    std::deque<telemetry::Piece> m_pendingPieces;
    QHash<QString, QLabel *> m_labels;        // every "l_" label by object name
    QElapsedTimer m_quitArmed;                // first quit press while rows are held
};
