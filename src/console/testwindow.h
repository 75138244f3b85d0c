#pragma once

// The console's main-window class. It is not a widget: the form is set up on
// the QMainWindow handed to the constructor, which owns every widget; each
// widget is a member here under its object name. TestWindow lives on the GUI
// thread. Code on other threads reaches the widgets only through the signals
// below (queued, delivered in the order emitted) or through queued calls.

#include "Ui_Feature_V6.h"
#include "serial/controller_link.h"
#include "plot/mplcanvas.h"
#include "plot/seriesqueues.h"
#include "plot/trendplot.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTime>

#include <atomic>
#include <optional>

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

signals:
    void sig_update_mesg(QString mesg);
    void sig_clear_update_mesg();
    void sig_clear_keyboard();
    void sig_update_combo_box(QString text);
    void sig_update_image_on();
    void sig_update_image_off();

public slots:
    // Status display and keyboard box.
    void update_mesg(const QString &mesg);
    void clear_update_mesg();
    void clear_te_keyboard();
    void update_combo_box(const QString &text);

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
    std::atomic<int> file_save{0};
    int unsaved = 0;
    QList<QStringList> unsaved_data;
    std::atomic<int> basic_pro{0};
    QString path;
};
