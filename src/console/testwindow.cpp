#include "console/testwindow.h"

#include "console/background_file.h"
#include "console/edition.h"
#include "console/model_edition.h"
#include "console/status_text.h"
#include "serial/controller_link.h"
#include "serial/serialport.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QEvent>
#include <QFileDialog>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QMainWindow>
#include <QPixmap>
#include <QPixmapCache>
#include <QTextCursor>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>

namespace {

// Some window managers offer a close button even when the window asks for
// none; a close request from the window system is ignored all the same. The
// quit button is the way out.
class CloseRequestGuard : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

const char *const kStartStopSheet =
    "image: url(Resource/Q Transparent.png);background-color: rgb(45, 45, 45);border-radius: 7;";
const char *const kCompanySheet = "image: url(Resource/quorinvael_log.jpeg);";
const char *const kSaveSheet =
    "image: url(Resource/Save Transparent.png);background-color: rgb(45, 45, 45);border-radius: 7;";
const char *const kKeyboardSheet =
    "image: url(Resource/Keyboard.png);background-color: rgb(45, 45, 45);";
const char *const kLightOnSheet = "border-image: url(Resource/Img_Lights_On.png);";
const char *const kLightOffSheet = "border-image: url(Resource/Img_Lights_Off.png);";
const char *const kBackgroundOnSheet =
    "border-image: url(Resource/status_display_background_on.png);background-color: rgb(30, 30,30);";
const char *const kBackgroundOffSheet =
    "border-image: url(Resource/status_display_background_off.png);background-color: rgb(30, 30,30);";
const char *const kStartStopRunningSheet =
    "image: url(Resource/Q Transparent.png);background-color: rgb(180, 0, 0);border-radius: 7;";
const char *const kStartStopStoppedSheet =
    "image: url(Resource/Q Transparent.png);background-color: rgb(40, 40, 40);border-radius: 7;";
const char *const kSaveLoggingSheet =
    "image: url(Resource/Save Transparent.png);background-color: rgb(180, 0, 0);border-radius: 7;";
const char *const kSaveOffSheet =
    "image: url(Resource/Save Transparent.png);background-color: rgb(40, 40, 40);border-radius: 7;";

const char *const kBackgroundOnFile = "Resource/status_display_background_on.png";
const char *const kBackgroundOffFile = "Resource/status_display_background_off.png";

// The maker's web site, opened by the company-logo button (set by the build).
#ifndef QV_MAKER_URL
#error "QV_MAKER_URL names the maker's web site"
#endif

const QString kBaudRate = QStringLiteral("57600");
const QString kEsc = QString(QChar(0x1B));

void sleep_ms(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Runs one panel operation on the form's widgets; a widget the form lacks is
// worth a diagnostic line.
void runPanelOperation(QObject *root, model_edition::PanelOp op, std::atomic<int> &basic_pro)
{
    const QStringList missing = model_edition::apply_panel_operation(root, op, basic_pro);
    if (!missing.isEmpty())
        std::cout << "panel operation: no widget " << missing.join(QLatin1String(", ")).toStdString()
                  << std::endl;
}

} // namespace

TestWindow::TestWindow(QMainWindow *test_window)
    : QObject(nullptr)
{
    // Scanning the system's ttys takes longer than building the form: it
    // runs meanwhile, and the port lists are still filled below.
    prefetch_serial_ports();

    // Form.
    setupUi(test_window);
    this->test_window = test_window;

    // Title bar: no close button; title and icon.
    // Before the window exists on screen the flags are only recorded; going
    // through setWindowFlags() would re-polish the whole widget tree.
    const Qt::WindowFlags flags = test_window->windowFlags() & ~Qt::WindowCloseButtonHint;
    if (test_window->testAttribute(Qt::WA_WState_Created))
        test_window->setWindowFlags(flags);
    else
        test_window->overrideWindowFlags(flags);
    test_window->installEventFilter(new CloseRequestGuard(this));
    test_window->setWindowTitle(QStringLiteral("Quorinvale Fuel Cell - GUI"));
    const QPixmap logo(QStringLiteral("Resource/Quorinvale_Logo.jpeg"));
    if (!logo.isNull())
        test_window->setWindowIcon(QIcon(logo));

    // Images and styles (paths relative to the working directory).
    pb_start_stop->setStyleSheet(QString::fromLatin1(kStartStopSheet));
    pb_company->setStyleSheet(QString::fromLatin1(kCompanySheet));
    pb_save->setStyleSheet(QString::fromLatin1(kSaveSheet));
    te_keyboard->setStyleSheet(QString::fromLatin1(kKeyboardSheet));
    l_hydrogen_img->setPixmap(QPixmap(QStringLiteral("Resource/H2.png")));
    l_battery_img->setPixmap(QPixmap(QStringLiteral("Resource/Dc.png")));
    l_fc_img->setPixmap(QPixmap(QStringLiteral("Resource/Fc.png")));
    pb_light_on->setStyleSheet(QString::fromLatin1(kLightOnSheet));
    pb_light_off->setStyleSheet(QString::fromLatin1(kLightOffSheet));

    // Buttons and signals. Every handler runs on the GUI thread; a signal
    // emitted on another thread is queued and delivered in order.
    connect(pb_start, &QPushButton::clicked, this, &TestWindow::pb_start_clicked);
    connect(pb_purge, &QPushButton::clicked, this, &TestWindow::pb_purge_clicked);
    connect(pb_blower_auto, &QPushButton::clicked, this, &TestWindow::pb_blower_auto_clicked);
    connect(pb_blower_increase_3, &QPushButton::clicked, this, &TestWindow::pb_blower_increase_3_clicked);
    connect(pb_blower_decrease_3, &QPushButton::clicked, this, &TestWindow::pb_blower_decrease_3_clicked);
    connect(pb_fan_auto, &QPushButton::clicked, this, &TestWindow::pb_fan_auto_clicked);
    connect(pb_fan_speed_increase_5, &QPushButton::clicked, this, &TestWindow::pb_fan_speed_increase_5_clicked);
    connect(pb_fan_speed_decrease_5, &QPushButton::clicked, this, &TestWindow::pb_fan_speed_decrease_5_clicked);
    connect(pb_fan_speed_increase_1, &QPushButton::clicked, this, &TestWindow::pb_fan_speed_increase_1_clicked);
    connect(pb_fan_speed_decrease_1, &QPushButton::clicked, this, &TestWindow::pb_fan_speed_decrease_1_clicked);
    connect(pb_zoom_in, &QPushButton::clicked, this, &TestWindow::zoom_in_clicked);
    connect(pb_zoom_out, &QPushButton::clicked, this, &TestWindow::zoom_out_clicked);
    connect(pb_zoom_auto_scale, &QPushButton::clicked, this, &TestWindow::zoom_auto_scale_clicked);
    connect(pb_move_left, &QPushButton::clicked, this, &TestWindow::move_left_clicked);
    connect(pb_move_right, &QPushButton::clicked, this, &TestWindow::move_right_clicked);
    connect(pb_screenshot, &QPushButton::clicked, this, &TestWindow::click_handler);
    connect(pb_clear_graph, &QPushButton::clicked, this, &TestWindow::clear_graph);
    connect(pb_set_range, &QPushButton::clicked, this, &TestWindow::set_range);
    connect(pb_end, &QPushButton::clicked, this, &TestWindow::pb_end_clicked);
    connect(pb_version, &QPushButton::clicked, this, &TestWindow::pb_version_clicked);
    connect(pb_help, &QPushButton::clicked, this, &TestWindow::pb_help_clicked);
    connect(pb_company, &QPushButton::clicked, this, &TestWindow::pb_company_clicked);
    connect(this, &TestWindow::sig_update_mesg, this, &TestWindow::update_mesg);
    connect(this, &TestWindow::sig_clear_update_mesg, this, &TestWindow::clear_update_mesg);
    connect(pb_start_stop, &QPushButton::clicked, this, &TestWindow::start);
    connect(pb_save, &QPushButton::clicked, this, &TestWindow::save);
    connect(pb_quit, &QPushButton::clicked, this, &TestWindow::quit);
    connect(pb_refresh, &QPushButton::clicked, this, &TestWindow::pb_refresh_clicked);
    connect(this, &TestWindow::sig_clear_keyboard, this, &TestWindow::clear_te_keyboard);
    connect(this, &TestWindow::sig_update_combo_box, this, &TestWindow::update_combo_box);
    connect(this, &TestWindow::sig_update_image_on, this, &TestWindow::update_image_on);
    connect(this, &TestWindow::sig_update_image_off, this, &TestWindow::update_image_off);
    connect(pb_light_on, &QPushButton::clicked, this, &TestWindow::select_image_on);
    connect(pb_light_off, &QPushButton::clicked, this, &TestWindow::select_image_off);
    connect(pb_stasis_select, &QPushButton::clicked, this, &TestWindow::pb_stasis_select_clicked);
    connect(this, &TestWindow::sig_gui_call, this, &TestWindow::run_gui_call, Qt::QueuedConnection);

    // Console flags.
    error_data.clear();
    start_count = 0;
    read_continue = false;

    // Ports and keyboard box (the user's name comes with the plot below).
    const QStringList ports = list_serial_ports();
    te_keyboard->clear();
    fill_port_lists(ports);

    // Clock.
    update_date_time();

    // Trend plot. The grid's fixed-size constraint does not act on a nested
    // layout, so the canvas fills the plot frame and follows its size.
    canvas = new MplCanvas(nullptr, 4, 4, 100);
    gridLayout->addWidget(canvas, 2, 1, 1, 1);
    ax1 = canvas->yAxis;
    ax2 = canvas->yAxis2;
    TrendPlotWidgets widgets;
    widgets.ckb_fc_v = ckb_fc_v;
    widgets.ckb_fc_a = ckb_fc_a;
    widgets.ckb_fc_w = ckb_fc_w;
    widgets.ckb_energy = ckb_energy;
    widgets.ckb_aux_v = ckb_aux_v;
    widgets.ckb_fc_t = ckb_fc_t;
    widgets.le_y1_min_lim = le_y1_min_lim;
    widgets.le_y1_max_lim = le_y1_max_lim;
    widgets.le_y2_min_lim = le_y2_min_lim;
    widgets.le_y2_max_lim = le_y2_max_lim;
    widgets.window = test_window;
    // The plot starts its state here: the time list and the six series lists
    // at one zero entry, both edges at 0 in following mode (AUTO SCALE), and
    // the four y limits read from the limit fields.
    plot = new TrendPlot(canvas, &queues, widgets, this);
    pc_username = plot->pc_username; // the logged-in user's name, read once

    tabWidget->setCurrentIndex(0);

    // Plot timer.
    timer = new QTimer(this);
    timer->setInterval(500);
    timer->setSingleShot(false);
    connect(timer, &QTimer::timeout, this, &TestWindow::update_plot_data);
    timer->start();

    // Panels: blower, stasis and converter groups disabled; BASIC edition.
    hide_dru();
    basic();

    csv_log.set_path(QString());

    // Every "l_" label, for the telemetry parser's label writes.
    for (QLabel *label : test_window->findChildren<QLabel *>()) {
        if (label->objectName().startsWith(QLatin1String("l_")))
            m_labels.insert(label->objectName(), label);
    }
    // The polling thread reads the keyboard box from this mirror.
    connect(te_keyboard, &QTextEdit::textChanged, this,
            [this] { keyboard_mirror.set_box_text(te_keyboard->toPlainText()); });
    save_file_dialog = [](const QString &caption, const QString &proposal, const QString &filter) {
        return QFileDialog::getSaveFileName(nullptr, caption, proposal, filter, nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    };
    open_file_dialog = [](const QString &caption, const QString &folder) {
        return QFileDialog::getOpenFileName(nullptr, caption, folder);
    };

    if (editionFromEnvironment() == Edition::Pro)
        pro();
}

TestWindow::~TestWindow()
{
    read_continue = false;
    end_polling_thread();
}

QString TestWindow::time_text(const QTime &time)
{
    return QLocale::c().toString(time, QStringLiteral("HH:mm"));
}

QString TestWindow::date_text(const QDate &date)
{
    return QLatin1Char(' ') + QLocale::c().toString(date, QStringLiteral("MMMM dd,yyyy"))
           + QLatin1Char(' ');
}

void TestWindow::update_date_time()
{
    const QDateTime now = QDateTime::currentDateTime();
    l_time->setText(time_text(now.time()));
    l_date->setText(date_text(now.date()));
}

void TestWindow::fill_port_lists(const QStringList &names)
{
    for (int i = 0; i < names.size(); ++i) {
        cb_com_port->insertItem(i, names.at(i));
        cb_com_port_k71->insertItem(i, names.at(i));
    }
}

// --- Controller link ------------------------------------------------------

ControllerLink *TestWindow::serial_configure(const QString &com, const QString &baud_rate,
                                             QString *error)
{
    return ser.serial_configure(com, baud_rate, error) ? &ser : nullptr;
}

ReadResult TestWindow::read_fc()
{
    return ser.read_fc();
}

void TestWindow::write_to_fc(const QString &command)
{
    ser.write_to_fc(command);
}

// --- Panels and edition -------------------------------------------------

void TestWindow::hide_dru()
{
    runPanelOperation(test_window, model_edition::PanelOp::hide_dru, basic_pro);
}

void TestWindow::basic()
{
    runPanelOperation(test_window, model_edition::PanelOp::basic, basic_pro);
}

void TestWindow::pro()
{
    // PRO edition: only the converter's port list (and its label) can be
    // used until a model is recognised.
    runPanelOperation(test_window, model_edition::PanelOp::pro, basic_pro);
}

void TestWindow::show_vrn()
{
    runPanelOperation(test_window, model_edition::PanelOp::show_vrn, basic_pro);
}

void TestWindow::pro_show_vrn()
{
    runPanelOperation(test_window, model_edition::PanelOp::pro_show_vrn, basic_pro);
}

void TestWindow::pro_show_dru()
{
    runPanelOperation(test_window, model_edition::PanelOp::pro_show_dru, basic_pro);
}

std::optional<QString> TestWindow::firmware_name(const QString &text, bool trim)
{
    return model_edition::firmware_name(text, trim);
}

void TestWindow::model_recognition(const QString &name)
{
    Q_ASSERT(QThread::currentThread() == thread());
    model_edition::apply_model_recognition(test_window, name, basic_pro);
}

void TestWindow::edition_suffix()
{
    Q_ASSERT(QThread::currentThread() == thread());
    model_edition::apply_edition_suffix(test_window, basic_pro.load());
}

// --- Status display and keyboard box -----------------------------------

void TestWindow::update_mesg(const QString &mesg)
{
    status_text::update_mesg(pte_status_message, mesg);
}

void TestWindow::clear_update_mesg()
{
    status_text::clear_update_mesg(pte_status_message);
}

void TestWindow::clear_te_keyboard()
{
    status_text::clear_te_keyboard(te_keyboard);
    keyboard_mirror.cleared();
}

void TestWindow::remove_sent_keyboard_text(const QString &sent)
{
    if (te_keyboard->toPlainText().startsWith(sent)) {
        QTextCursor cursor(te_keyboard->document());
        cursor.setPosition(0);
        cursor.setPosition(sent.size(), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    keyboard_mirror.removed(sent, te_keyboard->toPlainText());
}

void TestWindow::update_combo_box(const QString &text)
{
    cb_com_port->addItem(text);
}

void TestWindow::update_clear_status_display(const QString &text)
{
    try {
        status_text::update_clear_status_display(
            text, [this] { emit sig_clear_update_mesg(); },
            [this](const QString &t) { emit sig_update_mesg(t); });
    } catch (const std::exception &) {
        // Routing never fails its caller; the text is dropped.
    }
}

// --- Header bar ------------------------------------------------------------

void TestWindow::quit()
{
    // Rows held back get one more try; while they still cannot be written a
    // first press only says so, and a second press within 10 s quits.
    if (csv_log.unsaved() != 0) {
        const telemetry::FileOutcome outcome = csv_log.write_held();
        if (!outcome.ok() && !(m_quitArmed.isValid() && m_quitArmed.elapsed() < 10000)) {
            tell_log_failure(outcome);
            m_quitArmed.start();
            return;
        }
    }
    // Ends the process at once: nothing is torn down behind a polling thread.
    std::cout.flush();
    std::fflush(nullptr);
    std::_Exit(0);
}

void TestWindow::pb_company_clicked()
{
    QDesktopServices::openUrl(QUrl(QStringLiteral(QV_MAKER_URL)));
}

// --- GUI hand-over ---------------------------------------------------------

void TestWindow::on_gui(std::function<void()> f)
{
    if (QThread::currentThread() == thread()) {
        f();
        return;
    }
    // One queued signal per call keeps the calls in order with the other
    // signals; the call itself travels under our own lock.
    {
        std::lock_guard<std::mutex> lock(m_guiCallsMutex);
        m_guiCalls.push_back(std::move(f));
    }
    emit sig_gui_call();
}

void TestWindow::run_gui_call()
{
    std::function<void()> f;
    {
        std::lock_guard<std::mutex> lock(m_guiCallsMutex);
        if (m_guiCalls.empty())
            return;
        f = std::move(m_guiCalls.front());
        m_guiCalls.pop_front();
    }
    f();
}

// --- CSV log ---------------------------------------------------------------

void TestWindow::set_save_look(const char *sheet)
{
    pb_save->setStyleSheet(QString::fromLatin1(sheet));
}

void TestWindow::tell_log_failure(const telemetry::FileOutcome &outcome)
{
    emit sig_update_mesg(outcome.status == telemetry::FileOutcome::PermissionDenied
                             ? status_text::kCsvAlreadyOpen
                             : status_text::fill(status_text::kCsvCannotWriteFormat, outcome.cause));
}

void TestWindow::create_file_name()
{
    try {
        write_to_fc(QStringLiteral("ver"));
        sleep_ms(100);
        const ReadResult answer = read_outside_polling();
        if (!answer.ok)
            throw SerialError(answer.error);
        if (!answer.text.contains(QLatin1String("Firmware version")))
            return;
        const std::optional<QString> name = firmware_name(answer.text, true);
        if (!name)
            throw SerialError(QStringLiteral("firmware answer without a name"));
        // A name from the controller never leads outside the log's folder.
        csv_log.set_file_name(telemetry::safe_base_name(*name));
        model_recognition(*name);
    } catch (const SerialError &) {
        csv_log.set_file_name(QStringLiteral("default"));
    }
}

void TestWindow::firmware_request_pausing()
{
    // While polling runs, the exchange has the port to itself.
    const bool polling = read_continue.load() && polling_thread_running();
    if (polling)
        pause_polling();
    m_readsJoinPolling = polling;
    create_file_name();
    m_readsJoinPolling = false;
    if (polling)
        resume_polling();
}

ReadResult TestWindow::read_outside_polling()
{
    // What this read takes never completes a screen that the assembler holds
    // open from an earlier read. While polling is paused for it, the text
    // goes through the assembler like a values answer, and the next polling
    // thread handles what it completes; otherwise the request keeps the
    // text, and the stream has lost it.
    ReadResult read = ser.read_untrimmed();
    if (read.ok && read.text.isEmpty())
        return read;   // nothing taken
    if (m_readsJoinPolling)
        feed_assembler(read, true, m_pendingPieces);
    else
        m_assembler.read_lost();
    if (read.ok)
        read.text = trim_link_text(read.text);
    return read;
}

void TestWindow::write_csv(const QStringList &row)
{
    const telemetry::FileOutcome outcome = csv_log.write_row(row);
    if (!outcome.ok())
        tell_log_failure(outcome);
}

telemetry::FileOutcome TestWindow::find_csv_file(const QString &name, bool *found)
{
    return csv_log.find_csv_file(name, found);
}

telemetry::FileOutcome TestWindow::csv_header()
{
    return csv_log.create_with_header();
}

void TestWindow::save()
{
    if (file_save.load() == 0) {
        // Switching on: the operator picks the file.
        const std::optional<QString> remembered = csv_log.file_name();
        if (!remembered || *remembered == QLatin1String("default"))
            firmware_request_pausing();
        l_file_name_csv->clear();
        if (!csv_log.file_name())
            csv_log.set_file_name(QStringLiteral("default"));
        set_save_look(kSaveLoggingSheet);

        // The file the operator picks is the file written: its name is used
        // as it stands for the existence test, the header, the rows and the
        // label.
        const telemetry::ChosenPath chosen = telemetry::split_chosen_path(save_file_dialog(
            QStringLiteral("Create/Select the CSV File to save report"),
            telemetry::csv_path(csv_log.path(), csv_log.file_name().value_or(QString())),
            QStringLiteral("Report (*.csv)")));
        csv_log.set_path(chosen.folder);
        const QString base = telemetry::base_before_csv(chosen.file);
        csv_log.set_file_name(base);

        if (!base.isEmpty()) {
            bool found = false;
            telemetry::FileOutcome outcome = find_csv_file(base, &found);
            if (outcome.ok() && !found)
                outcome = csv_header();
            if (outcome.ok()) {
                csv_log.switch_on();
                l_file_name_csv->setText(base + QStringLiteral(".csv"));
                return;
            }
            tell_log_failure(outcome);
        } else {
            csv_log.set_file_name(remembered.value_or(QStringLiteral("default")));
        }
        // Logging stays off.
        l_file_name_csv->clear();
        set_save_look(kSaveOffSheet);
        return;
    }

    // Off only once nothing is held: one step under the log's lock, so a row
    // that fails meanwhile keeps logging on.
    const telemetry::FileOutcome outcome = csv_log.switch_off();
    if (!outcome.ok()) {
        tell_log_failure(outcome);
        return;   // logging stays on while rows are held
    }
    l_file_name_csv->clear();
    set_save_look(kSaveOffSheet);
}

// --- Telemetry -------------------------------------------------------------

void TestWindow::update_values(const QString &screen)
{
    update_values(screen, error_data);
}

void TestWindow::update_values(const QString &screen, const QString &error_text)
{
    telemetry::ScreenResult result = telemetry::parse_screen(
        screen, telemetry::time_stamp(QDateTime::currentDateTime()), error_text, converter_readings);
    formatted_data = result.row;

    if (!result.changes.empty()) {
        on_gui([this, changes = std::move(result.changes)] {
            for (const telemetry::WidgetChange &change : changes) {
                if (change.kind == telemetry::WidgetChange::Stasis) {
                    stasis_mode_status = change.stasis;
                    pb_stasis_select->setStyleSheet(change.stasis == 1 ? telemetry::kStasisOnSheet
                                                                        : telemetry::kStasisOffSheet);
                } else if (QLabel *label = m_labels.value(change.name)) {
                    label->setText(change.text);
                }
            }
        });
    }
    if (!result.sample)
        return;
    if (QThread::currentThread() == thread()) {
        // The plot timer runs on this thread: a full set of queues drops
        // this screen's samples instead of waiting.
        queues.tryPut(*result.sample);
    } else {
        // Gives up once polling is paused or stopped: the plot loses the
        // sample, the row goes on.
        queues.put(*result.sample, [this] { return read_continue.load(); });
    }
    if (!result.status_text)
        return;
    emit sig_clear_update_mesg();
    update_clear_status_display(*result.status_text);
    if (result.row_complete)
        write_csv(result.row);   // only while logging is on
}

void TestWindow::file_save_process()
{
    ReadResult answer;
    try {
        write_to_fc(QStringLiteral("values"));
        answer = read_outside_polling();
    } catch (const SerialError &) {
        return;
    }
    if (!answer.ok)
        return;
    const QStringList pieces = answer.text.split(status_text::kClearScreenMark);
    for (const QString &piece : pieces) {
        if (piece.startsWith(QLatin1Char('|')))
            update_values(status_text::kClearScreenMark + piece);
    }
    if (answer.text.contains(QLatin1String("Entering to Starting phase...")))
        emit sig_update_image_on();
    if (answer.text.contains(QLatin1String("System Off")))
        emit sig_update_image_off();
}

// --- Keyboard box ----------------------------------------------------------

void TestWindow::verify_keyboard_entry()
{
    const keyboard::CompletedLines typed = keyboard::completed_lines(keyboard_mirror.text());
    for (const QString &line : typed.lines) {
        emit sig_update_mesg(line);
        try {
            write_to_fc(line);
        } catch (const SerialError &) {
            return;   // the line stays in the box for a later check
        }
        const QString sent = line + QLatin1Char('\n');
        keyboard_mirror.mark_sent(sent);
        on_gui([this, sent] { remove_sent_keyboard_text(sent); });
    }
}

// --- Polling ---------------------------------------------------------------

void TestWindow::start_polling_thread()
{
    end_polling_thread();
    const int run = m_run.load();
    m_pollAlive = true;
    std::deque<telemetry::Piece> pending;
    pending.swap(m_pendingPieces);
    m_pollThread = std::thread(&TestWindow::_run, this, run, cb_com_port->currentText(),
                               cb_com_port_k71->currentText(), std::move(pending));
}

void TestWindow::end_polling_thread()
{
    // The thread never waits on this one: a full queue gives up once
    // read_continue is cleared, and widget texts come from mirrors.
    if (m_pollThread.joinable())
        m_pollThread.join();
}

void TestWindow::_run(int run, QString fcPort, QString k71Port, std::deque<telemetry::Piece> pending)
{
    struct Alive
    {
        std::atomic<bool> &flag;
        ~Alive() { flag = false; }
    } alive{m_pollAlive};

    if (basic_pro.load() == model_edition::PRO && !converter_opening(fcPort, k71Port)) {
        emit sig_update_mesg(status_text::communication_error());
        return;   // halted: read_continue stays set
    }
    int count = 0;
    converter::ConverterStep k71;
    // Pieces that a read made during the pause completed come first.
    std::deque<telemetry::Piece> queue = std::move(pending);
    handle_queue(queue, count);
    while (read_continue.load()) {
        QString failure;
        if (!polling_pass(queue, count, k71, &failure)) {
            emit sig_update_mesg(status_text::error_message(failure));
            on_gui([this, run] { stop_after_failed_pass(run); });
            return;
        }
    }
}

bool TestWindow::polling_pass(std::deque<telemetry::Piece> &queue, int &count,
                              converter::ConverterStep &k71, QString *failure)
{
    const ReadResult read = ser.read_untrimmed();
    on_gui([this] { update_date_time(); });
    const QString errorText = feed_assembler(read, false, queue);
    if (!read.ok) {
        *failure = read.error.isEmpty() ? QStringLiteral("the controller port cannot be read")
                                        : read.error;
        return false;
    }
    error_data = errorText;
    if (!handle_queue(queue, count))
        verify_keyboard_entry();

    on_gui([this] { edition_suffix(); });
    if (basic_pro.load() == model_edition::PRO)
        converter_step(k71);
    return true;
}

QString TestWindow::feed_assembler(const ReadResult &read, bool fromRequest,
                                   std::deque<telemetry::Piece> &queue)
{
    if (!read.ok) {
        // The failed read's bytes are gone: nothing after them completes
        // the screen held open.
        m_assembler.read_lost();
        return QString();
    }
    const QString errorText = telemetry::error_text_of(trim_link_text(read.text));
    for (telemetry::Piece &piece : m_assembler.feed(read.text, {errorText, fromRequest}))
        queue.push_back(std::move(piece));
    return errorText;
}

bool TestWindow::handle_queue(std::deque<telemetry::Piece> &queue, int &count)
{
    bool keyboardChecked = false;
    while (!queue.empty()) {
        const telemetry::Piece piece = std::move(queue.front());
        queue.pop_front();
        handle_piece(piece, queue, count, &keyboardChecked);
    }
    return keyboardChecked;
}

void TestWindow::handle_piece(const telemetry::Piece &piece, std::deque<telemetry::Piece> &queue,
                              int &count, bool *keyboardChecked)
{
    const QString text = trim_link_text(piece.text);
    if (text.isEmpty() || text == kEsc)
        return;

    QString screen = text + QLatin1Char('\n');
    emit sig_update_mesg(QStringLiteral("\n"));
    if (piece.after_mark)
        screen.prepend(status_text::kClearScreenMark);
    if (screen.contains(QLatin1Char('|')))
        update_values(screen, piece.tag.error_text);
    else
        update_clear_status_display(screen);

    // Only the loop's own reads pace and trigger values requests.
    if (!piece.tag.from_request) {
        if (count >= 5 && file_save.load() == 1) {
            values_request(queue);
            count = 0;
        }
        ++count;
        if (screen.contains(QLatin1String("successful")))
            values_request(queue);
    }
    if (screen.contains(QLatin1String("Entering to Starting phase")))
        emit sig_update_image_on();
    if (screen.contains(QLatin1String("System Off")))
        emit sig_update_image_off();
    verify_keyboard_entry();
    *keyboardChecked = true;

    if (screen.contains(QLatin1String("Firmware version"))) {
        const std::optional<QString> name = firmware_name(screen, false);
        if (name)
            on_gui([this, n = *name] { model_recognition(n); });
        // Without a ":" there is no name (a help text naming the command):
        // nothing to recognise, the pass goes on.
    }
}

void TestWindow::values_request(std::deque<telemetry::Piece> &queue)
{
    // The answer joins the stream: what the controller wrote meanwhile is
    // handled too, after the pieces already waiting.
    ReadResult answer;
    try {
        write_to_fc(QStringLiteral("values"));
        answer = ser.read_untrimmed();
    } catch (const SerialError &) {
        return;
    }
    feed_assembler(answer, true, queue);
}

void TestWindow::stop_after_failed_pass(int run)
{
    // Void once the operator's own start or stop has begun since the pass
    // failed: a modal dialog of a new start may run this call in its own
    // event loop. A command, the stasis sequence or a firmware request that
    // restarted polling meanwhile does not void it.
    if (run == m_run.load() && ser.is_open())
        stop_condition();
}

// --- Start and stop --------------------------------------------------------

void TestWindow::hide_quit_button() { pb_quit->setEnabled(false); }
void TestWindow::show_quit_button() { pb_quit->setEnabled(true); }

void TestWindow::hide_image_button()
{
    pb_light_on->setEnabled(false);
    pb_light_off->setEnabled(false);
}

void TestWindow::show_image_button()
{
    pb_light_on->setEnabled(true);
    pb_light_off->setEnabled(true);
}

void TestWindow::start()
{
    if (start_count == 0) {
        if (!serial_configure(cb_com_port->currentText(), kBaudRate)) {
            emit sig_update_mesg(status_text::communication_error());
            return;
        }
        ser.close();
        start_count = 1;
    }
    if (ser.is_open()) {
        stop_condition();
        return;
    }

    ++m_run;
    hide_image_button();
    bool opened = false;
    try {
        ser.set_port(cb_com_port->currentText(), ControllerLink::kBaudRate);
        opened = ser.open();
    } catch (const SerialError &) {
    }
    if (!opened) {
        emit sig_update_mesg(status_text::communication_error());
        show_image_button();
        return;
    }
    pb_start_stop->setStyleSheet(QString::fromLatin1(kStartStopRunningSheet));
    hide_quit_button();
    read_continue = true;
    // The port was closed since the last run's reads.
    m_assembler.read_lost();
    m_pendingPieces.clear();

    create_file_name();
    file_save_process();
    create_file_name();
    save();
    start_polling_thread();
}

void TestWindow::stop_condition()
{
    ++m_run;
    read_continue = false;
    pb_start_stop->setStyleSheet(QString::fromLatin1(kStartStopStoppedSheet));
    show_image_button();
    show_quit_button();
    sleep_ms(300);
    if (file_save.load() == 1)
        save();
    end_polling_thread();
    ser.close();
}

// --- Controller commands ---------------------------------------------------

void TestWindow::pause_polling()
{
    // The running pass finishes; the thread then ends and is joined.
    read_continue = false;
    sleep_ms(200);
    end_polling_thread();
}

void TestWindow::resume_polling()
{
    read_continue = true;
    start_polling_thread();
}

void TestWindow::write_button(const QString &data)
{
    pause_polling();
    write_to_fc(data);   // a failure leaves polling paused (halted)
    resume_polling();
}

void TestWindow::send_command(const QString &command, bool clearAlways, bool clearWhilePolling)
{
    if (clearAlways)
        emit sig_clear_update_mesg();
    if (!read_continue.load())
        return;
    if (clearWhilePolling)
        emit sig_clear_update_mesg();
    try {
        write_button(command);
    } catch (const SerialError &) {
        // Halted: the start/stop button stops the console.
    }
}

void TestWindow::pb_start_clicked() { send_command(QStringLiteral("start"), false, true); }
void TestWindow::pb_purge_clicked() { send_command(QStringLiteral("p"), false, false); }
void TestWindow::pb_blower_auto_clicked() { send_command(QStringLiteral("b"), false, false); }
void TestWindow::pb_blower_increase_3_clicked() { send_command(QStringLiteral("]"), false, false); }
void TestWindow::pb_blower_decrease_3_clicked() { send_command(QStringLiteral("["), false, false); }
void TestWindow::pb_fan_auto_clicked() { send_command(QStringLiteral("f"), false, false); }
void TestWindow::pb_fan_speed_increase_5_clicked() { send_command(QStringLiteral("="), false, false); }
void TestWindow::pb_fan_speed_decrease_5_clicked() { send_command(QStringLiteral("-"), false, false); }
void TestWindow::pb_fan_speed_increase_1_clicked() { send_command(QStringLiteral("0"), false, false); }
void TestWindow::pb_fan_speed_decrease_1_clicked() { send_command(QStringLiteral("9"), false, false); }
void TestWindow::pb_end_clicked() { send_command(QStringLiteral("end"), false, false); }
void TestWindow::pb_version_clicked() { send_command(QStringLiteral("ver"), true, false); }
void TestWindow::pb_help_clicked() { send_command(QStringLiteral("help"), true, false); }

void TestWindow::pb_stasis_select_clicked()
{
    // Nothing to reverse before the controller has reported the mode.
    if (!stasis_mode_status) {
        emit sig_update_mesg(status_text::stasis_error(
            QStringLiteral("no stasis mode reported by the controller yet; nothing sent")));
        return;
    }
    try {
        write_button(QStringLiteral("ss"));
        sleep_ms(300);
        write_button(*stasis_mode_status == 1 ? QStringLiteral("0") : QStringLiteral("1"));
        sleep_ms(300);
        write_button(QStringLiteral("values"));
        sleep_ms(300);
    } catch (const SerialError &e) {
        emit sig_update_mesg(status_text::stasis_error(e.message()));
    }
}

void TestWindow::pb_refresh_clicked()
{
    cb_com_port->clear();
    cb_com_port_k71->clear();
    fill_port_lists(list_serial_ports());
}

// --- Converter link ----------------------------------------------------------

ControllerLink *TestWindow::serial_configure_k71(const QString &com, const QString &baud_rate)
{
    return ser_k71.serial_configure(com, baud_rate) ? &ser_k71 : nullptr;
}

QString TestWindow::read_k71()
{
    const ReadResult read = ser_k71.read_fc();
    return read.ok ? read.text : QString();
}

bool TestWindow::converter_opening(const QString &fcPort, const QString &k71Port)
{
    if (fcPort == k71Port)
        return true;
    serial_configure_k71(k71Port, kBaudRate);
    if (!ser_k71.has_port())
        return false;
    ser_k71.close();
    try {
        ser_k71.set_port(k71Port, ControllerLink::kBaudRate);
    } catch (const SerialError &) {
        return false;
    }
    return ser_k71.open();
}

void TestWindow::converter_step(converter::ConverterStep &k71)
{
    if (!k71.next_pass())
        return;
    k71_data = read_k71();
    k71.apply(k71_data, converter_readings);
    if (!converter_readings)
        return;
    on_gui([this, r = *converter_readings] {
        l_dcdcv->setText(r.v);
        l_dcdca->setText(r.a);
        l_dcdcw->setText(r.w);
    });
}

// --- Status-display backgrounds ------------------------------------------

void TestWindow::update_image_on()
{
    pte_status_message->setStyleSheet(QString::fromLatin1(kBackgroundOnSheet));
}

void TestWindow::update_image_off()
{
    pte_status_message->setStyleSheet(QString::fromLatin1(kBackgroundOffSheet));
}

void TestWindow::choose_background(bool on)
{
    const QString chosen =
        open_file_dialog(on ? QStringLiteral("Select Running phase Background Image")
                            : QStringLiteral("Select Standby phase Background Image"),
                         on ? QStringLiteral("Light ON") : QStringLiteral("Light OFF"));
    const background::CopyOutcome outcome =
        background::copy_over(chosen, QString::fromLatin1(on ? kBackgroundOnFile : kBackgroundOffFile));
    if (!outcome.ok) {
        std::cout << background::failure_line(outcome).toStdString() << std::endl;
        return;
    }
    // A picture of the same size and time stamp would otherwise come from the cache.
    QPixmapCache::clear();
    if (on)
        update_image_on();
    else
        update_image_off();
}

void TestWindow::select_image_on() { choose_background(true); }
void TestWindow::select_image_off() { choose_background(false); }


// --- Trend plot ------------------------------------------------------------

void TestWindow::update_plot_data() { plot->update_plot_data(); }
void TestWindow::zoom_in_clicked() { plot->zoom_in_clicked(); }
void TestWindow::zoom_out_clicked() { plot->zoom_out_clicked(); }
void TestWindow::zoom_auto_scale_clicked() { plot->zoom_auto_scale_clicked(); }
void TestWindow::move_left_clicked() { plot->move_left_clicked(); }
void TestWindow::move_right_clicked() { plot->move_right_clicked(); }
void TestWindow::click_handler() { plot->click_handler(); }
void TestWindow::clear_graph() { plot->clear_graph(); }
void TestWindow::set_range() { plot->set_range(); }
