#include "console/testwindow.h"

#include "serial/controller_link.h"
#include "console/edition.h"
#include "console/model_edition.h"
#include "console/status_text.h"

#include <QDateTime>
#include <QEvent>
#include <QIcon>
#include <QLocale>
#include <QMainWindow>
#include <QPixmap>
#include <QThread>
#include <QTimer>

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

    // Console flags.
    error_data.clear();
    start_count = 0;
    file_save = 0;
    unsaved = 0;
    read_continue = false;

    // Ports and keyboard box (the user's name comes with the plot below).
    const QStringList ports = list_serial_ports();
    te_keyboard->clear();
    fill_port_lists(ports);
    unsaved_data.clear();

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

    path.clear();

    if (editionFromEnvironment() == Edition::Pro)
        pro();
}

TestWindow::~TestWindow() = default;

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
    // Ends the process at once: nothing is torn down behind a polling thread.
    std::cout.flush();
    std::fflush(nullptr);
    std::_Exit(0);
}

void TestWindow::pb_company_clicked()
{
    // Opens the maker's web site; wired up with the operator commands.
}

// --- Controller commands -----------------------------------------------
// Each sends its command through the controller link while polling runs;
// the link is wired in separately.

void TestWindow::pb_start_clicked() {}
void TestWindow::pb_purge_clicked() {}
void TestWindow::pb_blower_auto_clicked() {}
void TestWindow::pb_blower_increase_3_clicked() {}
void TestWindow::pb_blower_decrease_3_clicked() {}
void TestWindow::pb_fan_auto_clicked() {}
void TestWindow::pb_fan_speed_increase_5_clicked() {}
void TestWindow::pb_fan_speed_decrease_5_clicked() {}
void TestWindow::pb_fan_speed_increase_1_clicked() {}
void TestWindow::pb_fan_speed_decrease_1_clicked() {}
void TestWindow::pb_end_clicked() {}
void TestWindow::pb_version_clicked() {}
void TestWindow::pb_help_clicked() {}
void TestWindow::pb_stasis_select_clicked() {}

void TestWindow::pb_refresh_clicked()
{
    cb_com_port->clear();
    cb_com_port_k71->clear();
    fill_port_lists(list_serial_ports());
}

// --- Start/stop and CSV logging ------------------------------------------

void TestWindow::start()
{
    // Start and stop sequences of the controller link.
}

void TestWindow::save()
{
    // Switches CSV logging on or off.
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

void TestWindow::select_image_on()
{
    // Lets the operator pick the running-phase background.
}

void TestWindow::select_image_off()
{
    // Lets the operator pick the standby-phase background.
}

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
