// Start-up of the console: the constructor's end state, the clock, the port
// lists, the plot canvas and timer, the title bar's close request, the
// edition and the delivery of TestWindow's signals from a worker thread.
//
// QV_THREADED_TEST: signals are emitted from a std::thread.

#include "serial/controller_link.h"
#include "console/edition.h"
#include "console/startup.h"
#include "support/window_helpers.h"
#include "console/testwindow.h"
#include "platform/user_name.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLocale>
#include <QMainWindow>
#include <QProcess>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <clocale>
#include <cstdio>
#include <memory>
#include <thread>

namespace {

// Environment variable whose non-empty value makes main run a child mode instead of the test
// suite; runChild sets it to the mode name.
const char *const kChildVariable = "QV_TST_TESTWINDOW_CHILD";

const QStringList kEnglishMonths = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

// Builds the date label the console should show, using fixed English month names whatever the
// locale. For example, 7 March 2024 gives " March 07,2024 ": the day is padded to two digits, and
// blanks sit at both ends.
QString englishDate(const QDate &d)
{
    return QStringLiteral(" %1 %2,%3 ")
        .arg(kEnglishMonths.at(d.month() - 1))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(d.year());
}

QStringList comboItems(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// Expected port list, read straight from QSerialPortInfo. On Windows it holds the port name,
// elsewhere the full device path, the form the console's drop-down lists are compared against.
QStringList enumeratedPorts()
{
    QStringList names;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
#ifdef Q_OS_WIN
        names << info.portName();
#else
        names << info.systemLocation();
#endif
    return names;
}

// Searches the window by object name and logs a warning on a miss, so the caller's failing QVERIFY
// on null is traceable to the name.
QWidget *widgetNamed(Console &c, const QString &name)
{
    auto *w = c.window.findChild<QWidget *>(name);
    if (!w)
        qWarning("no widget %s", qPrintable(name));
    return w;
}

// Runs this test program again in a child mode and gives its output.
struct ChildRun
{
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QString out;
};

// Starts this same executable again with kChildVariable set to mode, plus any extra variables. If
// the child does not finish within 60 s, it is killed and the defaults are returned (exit code -1,
// CrashExit), which makes the caller's comparisons fail.
ChildRun runChild(const QString &mode, const QProcessEnvironment &extra = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildVariable, mode);
    for (const QString &key : extra.keys())
        env.insert(key, extra.value(key));
    p.setProcessEnvironment(env);
    // The child's stderr goes straight to this process's stderr, so its warnings show in the log,
    // while stdout alone is captured and parsed.
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), QStringList());
    ChildRun r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitCode();
    r.status = p.exitStatus();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    return r;
}

} // namespace

class TestTestWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void endStateOfConstruction();
    void styleSheets_data();
    void styleSheets();
    void groupsDisabledNotHidden();
    void plotStartState();
    void plotButtonsAndTimerAreWired();
    void portListsFollowEnumeration();
    void fillPortLists_data();
    void fillPortLists();
    void refreshListsPortsAgain();
    void withoutResourceFolder();

    void clockTexts_data();
    void clockTexts();
    void clockStaysEnglishUnderGermanLocale();

    void canvasFillsPlotFrame();
    void windowSizes();
    void fontSubstitutes();

    void signalsOnGuiThreadActAtOnce();
    void signalsFromWorkerArriveInOrder();

    void closeRequestIgnored();
    void quitEndsWithStatusZero();

    void editionSetting_data();
    void editionSetting();
    void proEditionAtStartUp();
};

void TestTestWindow::initTestCase()
{
    // The edition variable is removed, so every Console built below starts in the default edition
    // unless a test sets the variable itself.
    qunsetenv(kEditionVariable);
    // Style sheets and images use paths relative to the working directory, so the Resource folder
    // has to be found there.
    QVERIFY2(QDir(QStringLiteral("Resource")).exists(),
             "run from the repository root (Resource/ holds the images)");
}

void TestTestWindow::endStateOfConstruction()
{
    // Date and time are read both before and after construction because the clock may tick in
    // between; either reading is accepted.
    const QDate before = QDate::currentDate();
    const QTime timeBefore = QTime::currentTime();
    Console c;
    const QTime timeAfter = QTime::currentTime();
    const QDate after = QDate::currentDate();
    TestWindow &tw = c.tw;

    QCOMPARE(tw.test_window, &c.window);
    QCOMPARE(c.window.windowTitle(), QStringLiteral("Quorinvale Fuel Cell - GUI"));
    QVERIFY(!c.window.windowIcon().isNull());

    // The clock replaced the form's placeholders with the time of construction.
    QVERIFY(tw.l_time->text() == TestWindow::time_text(timeBefore)
            || tw.l_time->text() == TestWindow::time_text(timeAfter));
    QVERIFY(tw.l_date->text() == englishDate(before) || tw.l_date->text() == englishDate(after));

    // Gauge images.
    QVERIFY(!tw.l_hydrogen_img->pixmap(Qt::ReturnByValue).isNull());
    QVERIFY(!tw.l_battery_img->pixmap(Qt::ReturnByValue).isNull());
    QVERIFY(!tw.l_fc_img->pixmap(Qt::ReturnByValue).isNull());

    // Keyboard box emptied, status display untouched, UI tab current.
    QCOMPARE(tw.te_keyboard->toPlainText(), QString());
    // One block means the keyboard box was emptied fully and not left with blank lines.
    QCOMPARE(tw.te_keyboard->document()->blockCount(), 1);
    QCOMPARE(tw.pte_status_message->toPlainText(), QStringLiteral("\nWelcome to Quorinvale"));
    QCOMPARE(tw.pte_status_message->styleSheet(), QStringLiteral("background-color: rgb(25, 25,25)"));
    QCOMPARE(tw.tabWidget->currentIndex(), 0);
    QCOMPARE(tw.l_caption->text(), QString());

    // Console state.
    QCOMPARE(tw.read_continue.load(), false);
    QCOMPARE(tw.file_save.load(), 0);
    QCOMPARE(tw.basic_pro.load(), 0);
    QCOMPARE(tw.start_count, 0);
    QCOMPARE(tw.unsaved(), 0);
    QVERIFY(tw.unsaved_data().isEmpty());
    QVERIFY(tw.error_data.isEmpty());
    QVERIFY(tw.path().isEmpty());
    QCOMPARE(tw.pc_username, loggedInUserName());
    QCOMPARE(tw.plot->pc_username, tw.pc_username);

    // Title bar: no close button, everything else kept.
    const Qt::WindowFlags flags = c.window.windowFlags();
    QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowMaximizeButtonHint));
}

void TestTestWindow::styleSheets_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("sheet");
    QTest::newRow("start/stop") << "pb_start_stop"
        << "image: url(Resource/Q Transparent.png);background-color: rgb(45, 45, 45);border-radius: 7;";
    QTest::newRow("company") << "pb_company" << "image: url(Resource/quorinvael_log.jpeg);";
    QTest::newRow("save") << "pb_save"
        << "image: url(Resource/Save Transparent.png);background-color: rgb(45, 45, 45);border-radius: 7;";
    QTest::newRow("keyboard") << "te_keyboard"
        << "image: url(Resource/Keyboard.png);background-color: rgb(45, 45, 45);";
    QTest::newRow("light on") << "pb_light_on" << "border-image: url(Resource/Img_Lights_On.png);";
    QTest::newRow("light off") << "pb_light_off" << "border-image: url(Resource/Img_Lights_Off.png);";
}

void TestTestWindow::styleSheets()
{
    QFETCH(QString, widget);
    QFETCH(QString, sheet);
    Console c;
    QWidget *w = widgetNamed(c, widget);
    QVERIFY(w);
    QCOMPARE(w->styleSheet(), sheet);
    // Every image a style sheet names is shipped.
    const QRegularExpression url(QStringLiteral("url\\(([^)]*)\\)"));
    const QString file = url.match(sheet).captured(1);
    QVERIFY2(QFileInfo::exists(file), qPrintable(file));
    QVERIFY2(!QImage(file).isNull(), qPrintable(file));
}

void TestTestWindow::groupsDisabledNotHidden()
{
    Console c;
    c.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&c.window));

    // These widgets have to be greyed out but still shown; the enabled list below guards against
    // disabling too much.
    const QStringList disabled = {
        // blower and stasis groups
        "l_blw_header", "l_blw_unit", "l_blw", "pb_stasis_select", "l_exit_ip_header", "l_ip",
        "l_ip_unit", "l_entry_tp_header", "l_tp", "l_tp_unit", "pb_blower_increase_3",
        "pb_blower_decrease_3", "pb_blower_auto",
        // converter group
        "label_32", "label_33", "label_36", "l_dcdcv", "l_dcdca", "l_dcdcw", "label_53",
        "label_54", "label_55", "label_35", "cb_com_port_k71"};
    for (const QString &name : disabled) {
        QWidget *w = widgetNamed(c, name);
        QVERIFY(w);
        QVERIFY2(!w->isEnabled(), qPrintable(name));
        QVERIFY2(!w->isHidden(), qPrintable(name));
    }

    const QStringList enabled = {
        "pb_start_stop", "pb_save", "pb_quit", "pb_light_on", "pb_light_off", "pb_company",
        "cb_com_port", "label_34", "te_keyboard", "pte_status_message", "pb_start", "pb_purge",
        "pb_fan_auto", "pb_fan_speed_increase_5", "pb_fan_speed_decrease_5",
        "pb_fan_speed_increase_1", "pb_fan_speed_decrease_1", "pb_end", "pb_version", "pb_help",
        "pb_refresh", "l_fc_v", "l_fan", "l_battv", "pb_set_range", "pb_screenshot"};
    for (const QString &name : enabled) {
        QWidget *w = widgetNamed(c, name);
        QVERIFY(w);
        QVERIFY2(w->isEnabled(), qPrintable(name));
    }
}

void TestTestWindow::plotStartState()
{
    Console c;
    TestWindow &tw = c.tw;
    QVERIFY(tw.canvas);
    QVERIFY(tw.plot);

    // The canvas is the grid's only item, at row 2, column 1.
    QCOMPARE(tw.gridLayout->count(), 1);
    QVERIFY(tw.gridLayout->itemAtPosition(2, 1));
    QCOMPARE(tw.gridLayout->itemAtPosition(2, 1)->widget(), static_cast<QWidget *>(tw.canvas));
    QCOMPARE(tw.canvas->parentWidget(), static_cast<QWidget *>(tw.frame_6));
    QCOMPARE(tw.canvas->sizeHint(), QSize(400, 400));
    QCOMPARE(tw.ax1, tw.canvas->yAxis);
    QCOMPARE(tw.ax2, tw.canvas->yAxis2);
    QCOMPARE(tw.canvas->axes->backgroundBrush().color(), QColor(0, 0, 0));

    const TrendPlot &p = *tw.plot;
    // Every series starts with one zero sample, so the first real sample lands at index 1, as
    // plotButtonsAndTimerAreWired checks.
    QCOMPARE(p.x, QVector<int>{0});
    for (const QVector<double> *series : {&p.yv, &p.yp, &p.ya, &p.yenergy, &p.yauxvdata, &p.ytempdata})
        QCOMPARE(*series, QVector<double>{0.0});
    QCOMPARE(p.x_axis, 0.0);
    QCOMPARE(p.y_axis, 0.0);
    QCOMPARE(p.auto_y_axis, 0);
    QCOMPARE(p.zoom_in_count, 0);
    QCOMPARE(p.shift_left_count, 0.0);
    QCOMPARE(p.y1_min_lim, qint64(0));
    QCOMPARE(p.y1_max_lim, qint64(120));
    QCOMPARE(p.y2_min_lim, qint64(0));
    QCOMPARE(p.y2_max_lim, qint64(3000));
    QCOMPARE(tw.queues.size(), 0);

    // The repeating 500 ms timer is what drains the sample queue into the plot.
    QVERIFY(tw.timer);
    QVERIFY(tw.timer->isActive());
    QCOMPARE(tw.timer->interval(), 500);
    QVERIFY(!tw.timer->isSingleShot());
}

void TestTestWindow::plotButtonsAndTimerAreWired()
{
    Console c;
    TestWindow &tw = c.tw;

    // Navigation buttons reach the plot.
    tw.pb_zoom_out->click();
    QCOMPARE(tw.plot->auto_y_axis, 1);
    tw.pb_zoom_auto_scale->click();
    QCOMPARE(tw.plot->auto_y_axis, 0);
    tw.pb_move_right->click();
    QCOMPARE(tw.plot->auto_y_axis, 1);
    tw.pb_zoom_auto_scale->click();
    tw.pb_move_left->click();
    QCOMPARE(tw.plot->auto_y_axis, 1);
    tw.pb_zoom_auto_scale->click();
    tw.pb_zoom_in->click();
    QCOMPARE(tw.plot->auto_y_axis, 1);

    // Set range reads the limit fields; the fields not edited here keep the values they already
    // had.
    tw.le_y1_max_lim->setText(QStringLiteral("80"));
    tw.le_y2_min_lim->setText(QStringLiteral("-5"));
    tw.pb_set_range->click();
    QCOMPARE(tw.plot->y1_max_lim, qint64(80));
    QCOMPARE(tw.plot->y2_min_lim, qint64(-5));

    // The timer takes a sample from the queues and extends the series.
    QVERIFY(tw.queues.tryPut({48.5, 1200, 25, 3.5, 24.1, 61}));
    QTRY_COMPARE_WITH_TIMEOUT(tw.queues.size(), 0, 3000);
    QCOMPARE(tw.plot->yv, (QVector<double>{0.0, 48.5}));
    QCOMPARE(tw.plot->x, (QVector<int>{0, 1}));

    // Clearing the graph brings the series back to their single zero start sample.
    tw.pb_clear_graph->click();
    QCOMPARE(tw.plot->yv, QVector<double>{0.0});
}

void TestTestWindow::portListsFollowEnumeration()
{
    Console c;
    const QStringList expected = enumeratedPorts();
    QCOMPARE(list_serial_ports(), expected);
    QCOMPARE(comboItems(c.tw.cb_com_port), expected);
    QCOMPARE(comboItems(c.tw.cb_com_port_k71), expected);
    // With no ports both lists show index -1; otherwise the first port is selected.
    const int current = expected.isEmpty() ? -1 : 0;
    QCOMPARE(c.tw.cb_com_port->currentIndex(), current);
    QCOMPARE(c.tw.cb_com_port_k71->currentIndex(), current);
}

void TestTestWindow::fillPortLists_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::newRow("none") << QStringList();
    QTest::newRow("one") << QStringList{"/dev/ttyUSB0"};
    QTest::newRow("three") << QStringList{"/dev/ttyUSB1", "/dev/ttyS0", "/dev/ttyACM0"};
}

void TestTestWindow::fillPortLists()
{
    QFETCH(QStringList, names);
    Console c;
    // The lists are emptied first, so only what fill_port_lists adds is compared. names.value(0)
    // gives an empty string for no names, which matches the current text of an empty list.
    c.tw.cb_com_port->clear();
    c.tw.cb_com_port_k71->clear();
    c.tw.fill_port_lists(names);
    QCOMPARE(comboItems(c.tw.cb_com_port), names);
    QCOMPARE(comboItems(c.tw.cb_com_port_k71), names);
    QCOMPARE(c.tw.cb_com_port->currentText(), names.value(0));
    QCOMPARE(c.tw.cb_com_port_k71->currentText(), names.value(0));
}

void TestTestWindow::refreshListsPortsAgain()
{
    Console c;
    // A stale entry has to disappear on refresh, which shows that refreshing replaces the list
    // rather than adding to it.
    c.tw.cb_com_port->addItem(QStringLiteral("/dev/gone"));
    c.tw.cb_com_port_k71->addItem(QStringLiteral("/dev/gone"));
    c.tw.pb_refresh->click();
    QCOMPARE(comboItems(c.tw.cb_com_port), enumeratedPorts());
    QCOMPARE(comboItems(c.tw.cb_com_port_k71), enumeratedPorts());
}

void TestTestWindow::withoutResourceFolder()
{
    // The working directory points at an empty temporary folder only while the Console is built,
    // so its relative Resource paths find nothing. It is restored at once so the tests that follow
    // find the images again. The window must still get its title, a running timer, the port lists
    // and the welcome text; the images stay null, and the icon is null or the application's
    // default.
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    const QString home = QDir::currentPath();
    QVERIFY(QDir::setCurrent(empty.path()));
    std::unique_ptr<Console> c(new Console);
    QVERIFY(QDir::setCurrent(home));

    QCOMPARE(c->window.windowTitle(), QStringLiteral("Quorinvale Fuel Cell - GUI"));
    QVERIFY(c->window.windowIcon().isNull() || c->window.windowIcon().cacheKey()
                                                   == QApplication::windowIcon().cacheKey());
    QVERIFY(c->tw.l_hydrogen_img->pixmap(Qt::ReturnByValue).isNull());
    QVERIFY(c->tw.l_fc_img->pixmap(Qt::ReturnByValue).isNull());
    QVERIFY(c->tw.timer->isActive());
    QCOMPARE(comboItems(c->tw.cb_com_port), enumeratedPorts());
    QCOMPARE(c->tw.pte_status_message->toPlainText(), QStringLiteral("\nWelcome to Quorinvale"));
}

void TestTestWindow::clockTexts_data()
{
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("date");
    // Times use 24 hours with two digits each, and seconds are dropped: 23:59:59 gives "23:59".
    QTest::newRow("morning") << QDateTime(QDate(2024, 3, 7), QTime(9, 5)) << "09:05" << " March 07,2024 ";
    QTest::newRow("midnight") << QDateTime(QDate(2024, 1, 1), QTime(0, 0)) << "00:00" << " January 01,2024 ";
    QTest::newRow("evening") << QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59)) << "23:59" << " December 31,2023 ";
    QTest::newRow("leap day") << QDateTime(QDate(2028, 2, 29), QTime(13, 0)) << "13:00" << " February 29,2028 ";
}

void TestTestWindow::clockTexts()
{
    QFETCH(QDateTime, when);
    QFETCH(QString, time);
    QFETCH(QString, date);
    QCOMPARE(TestWindow::time_text(when.time()), time);
    QCOMPARE(TestWindow::date_text(when.date()), date);
}

void TestTestWindow::clockStaysEnglishUnderGermanLocale()
{
    // The German locale is set in a child process through the environment as well as
    // QLocale::setDefault. The child prints three lines: the German name for March as proof that
    // the locale took effect, then its time label and its date label.
    QProcessEnvironment german;
    german.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
    german.insert(QStringLiteral("LANG"), QStringLiteral("de_DE.UTF-8"));
    german.insert(QStringLiteral("LC_TIME"), QStringLiteral("de_DE.UTF-8"));
    const QDate before = QDate::currentDate();
    const ChildRun r = runChild(QStringLiteral("clock"), german);
    const QDate after = QDate::currentDate();
    QCOMPARE(r.status, QProcess::NormalExit);
    QCOMPARE(r.exitCode, 0);

    const QStringList lines = r.out.split(QLatin1Char('\n'));
    QVERIFY2(lines.size() >= 3, qPrintable(r.out));
    // The child really ran under a German locale ...
    QCOMPARE(lines.at(0), QStringLiteral("März"));
    // ... and its clock still reads in the fixed English forms.
    QVERIFY2(QRegularExpression(QStringLiteral("^([01][0-9]|2[0-3]):[0-5][0-9]$")).match(lines.at(1)).hasMatch(),
             qPrintable(lines.at(1)));
    QVERIFY2(lines.at(2) == englishDate(before) || lines.at(2) == englishDate(after),
             qPrintable(lines.at(2)));
}

void TestTestWindow::canvasFillsPlotFrame()
{
    Console c;
    prepare_main_window(&c.window);
    c.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&c.window));
    // Tab 1 holds the plot frame; the canvas has to be visible before its geometry means anything.
    c.tw.tabWidget->setCurrentIndex(1);

    // Pending events are processed before each comparison, so layout passes run before the canvas
    // is checked against the frame layout's contents rectangle.
    auto fills = [&] {
        QCoreApplication::processEvents();
        return c.tw.canvas->isVisible()
               && c.tw.canvas->geometry() == c.tw.gridLayout_12->contentsRect();
    };
    QTRY_VERIFY(fills());
    const QSize first = c.tw.canvas->size();
    // The canvas has to grow well past its 400 by 400 size hint to fill the frame.
    QVERIFY2(first.width() > 400 && first.height() > 300,
             qPrintable(QStringLiteral("%1x%2").arg(first.width()).arg(first.height())));

    // The canvas follows the plot frame when the window grows.
    c.window.resize(1500, 950);
    QTRY_VERIFY(c.tw.canvas->width() > first.width() && c.tw.canvas->height() > first.height());
    QTRY_VERIFY(fills());
}

void TestTestWindow::windowSizes()
{
    Console c;
    prepare_main_window(&c.window);
    // prepare_main_window sets a 1250 by 700 minimum and a starting size of 1251 by 750. Showing
    // the window keeps that size without maximizing, and a smaller resize is held at the minimum.
    QCOMPARE(c.window.minimumSize(), QSize(1250, 700));
    QCOMPARE(c.window.size(), QSize(1251, 750));
    c.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&c.window));
    QCOMPARE(c.window.size(), QSize(1251, 750));
    QVERIFY(!c.window.isMaximized());
    c.window.resize(800, 500);
    QCOMPARE(c.window.size(), QSize(1250, 700));
}

void TestTestWindow::fontSubstitutes()
{
    // A font family that is missing has to resolve to its free substitute; a case is skipped when
    // the family is installed itself or the substitute is not. Miriam CLM, if installed, has to
    // resolve to itself rather than be replaced. The test is skipped when no case could be
    // checked.
    install_font_substitutions();
    const QStringList families = QFontDatabase().families();
    struct Case { const char *family; const char *substitute; };
    const Case cases[] = {{"GeomGraphicW03-BoldItalic", "URW Gothic"},
                          {"GeomGraphicW03-RegularIt", "URW Gothic"},
                          {"Arial", "Liberation Sans"}};
    int checked = 0;
    for (const Case &k : cases) {
        const QString family = QString::fromLatin1(k.family);
        const QString substitute = QString::fromLatin1(k.substitute);
        if (families.contains(family) || !families.contains(substitute))
            continue;   // present itself, or no free face to stand in
        QFont font(family);
        QCOMPARE(QFontInfo(font).family(), substitute);
        ++checked;
    }
    if (families.contains(QStringLiteral("Miriam CLM")))
        QCOMPARE(QFontInfo(QFont(QStringLiteral("Miriam CLM"))).family(), QStringLiteral("Miriam CLM"));
    if (checked == 0)
        QSKIP("neither URW Gothic nor Liberation Sans is installed");
}

void TestTestWindow::signalsOnGuiThreadActAtOnce()
{
    Console c;
    TestWindow &tw = c.tw;
    // Emitted from the GUI thread, each signal has taken effect by the time emit returns, with no
    // event processing in between.
    emit tw.sig_clear_update_mesg();
    QCOMPARE(tw.pte_status_message->toPlainText(), QString());
    emit tw.sig_update_mesg(QStringLiteral("Error : port closed"));
    QCOMPARE(tw.pte_status_message->toPlainText(), QStringLiteral("Error : port closed"));
    tw.te_keyboard->setPlainText(QStringLiteral("ver"));
    emit tw.sig_clear_keyboard();
    QCOMPARE(tw.te_keyboard->toPlainText(), QString());
    // Switching the background only changes the image in the style sheet; the text stays, and a
    // later clear keeps the background.
    emit tw.sig_update_image_on();
    QVERIFY(tw.pte_status_message->styleSheet().contains(QStringLiteral("status_display_background_on.png")));
    emit tw.sig_update_image_off();
    QVERIFY(tw.pte_status_message->styleSheet().contains(QStringLiteral("status_display_background_off.png")));
    // The text stays when the background changes, and the background when
    // the text is cleared.
    QCOMPARE(tw.pte_status_message->toPlainText(), QStringLiteral("Error : port closed"));
    emit tw.sig_clear_update_mesg();
    QVERIFY(tw.pte_status_message->styleSheet().contains(QStringLiteral("status_display_background_off.png")));
}

void TestTestWindow::signalsFromWorkerArriveInOrder()
{
    Console c;
    TestWindow &tw = c.tw;
    emit tw.sig_clear_update_mesg();
    tw.te_keyboard->setPlainText(QStringLiteral("typed"));

    // The worker emits while the GUI thread does not process events: if an
    // emission waited for the GUI thread, join() would never return.
    constexpr int count = 2000;
    constexpr int clearEvery = 150;
    // Every 150th iteration clears the display before writing its number. The background goes on
    // at i % 7 == 0 and off at i % 7 == 3. The run ends with "echo", a keyboard clear and
    // background on.
    std::thread worker([&tw] {
        for (int i = 0; i < count; ++i) {
            if (i % clearEvery == 0)
                emit tw.sig_clear_update_mesg();
            emit tw.sig_update_mesg(QString::number(i));
            if (i % 7 == 0)
                emit tw.sig_update_image_on();
            else if (i % 7 == 3)
                emit tw.sig_update_image_off();
        }
        emit tw.sig_update_mesg(QStringLiteral("echo"));
        emit tw.sig_clear_keyboard();
        emit tw.sig_update_image_on();
    });
    worker.join();

    // Nothing has reached the widgets yet.
    QCOMPARE(tw.pte_status_message->toPlainText(), QString());
    QCOMPARE(tw.te_keyboard->toPlainText(), QStringLiteral("typed"));

    QStringList expected;
    // The last clear comes at the largest multiple of 150 below 2000: 1999 / 150 = 13, and 13 *
    // 150 = 1950. The display should therefore end with 1950 to 1999 and then "echo".
    const int lastClear = ((count - 1) / clearEvery) * clearEvery;
    for (int i = lastClear; i < count; ++i)
        expected << QString::number(i);
    expected << QStringLiteral("echo");

    // The keyboard clear is among the last emissions, so once it has arrived, one more round of
    // event processing delivers anything left before the display is compared.
    QTRY_COMPARE(tw.te_keyboard->toPlainText(), QString());
    QCoreApplication::processEvents();
    QCOMPARE(tw.pte_status_message->toPlainText(), expected.join(QLatin1Char('\n')));
    QVERIFY(tw.pte_status_message->styleSheet().contains(QStringLiteral("status_display_background_on.png")));
}

void TestTestWindow::closeRequestIgnored()
{
    Console c;
    c.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&c.window));

    // A close event, as the window system sends it.
    QCloseEvent request;
    // The event starts out accepted, so a false value afterwards can only come from the window's
    // handler rejecting it.
    request.setAccepted(true);
    QApplication::sendEvent(&c.window, &request);
    QVERIFY(!request.isAccepted());
    QVERIFY(c.window.isVisible());

    // Through the platform window and through the widget.
    QVERIFY(c.window.windowHandle());
    // Neither the platform window's close nor the widget's close succeeds, and the window stays
    // visible after pending events are processed.
    QVERIFY(!c.window.windowHandle()->close());
    QVERIFY(!c.window.close());
    QCoreApplication::processEvents();
    QVERIFY(c.window.isVisible());
}

void TestTestWindow::quitEndsWithStatusZero()
{
    // In the child, quit is clicked once its event loop runs. If quit does not end the process, an
    // exit after 20 s makes exec return, printing the marker and giving exit code 3; status 0 with
    // no marker shows that quit ended the process without returning from the loop.
    const ChildRun r = runChild(QStringLiteral("quit"));
    QCOMPARE(r.status, QProcess::NormalExit);
    QCOMPARE(r.exitCode, 0);
    // The event loop never got to return.
    QVERIFY2(!r.out.contains(QStringLiteral("loop returned")), qPrintable(r.out));
}

void TestTestWindow::editionSetting_data()
{
    QTest::addColumn<bool>("set");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("pro");
    // Only "pro" in any letter case selects Pro. An absent or empty value, a different word, extra
    // characters or a leading blank all fall back to not Pro.
    QTest::newRow("absent") << false << QString() << false;
    QTest::newRow("PRO") << true << "PRO" << true;
    QTest::newRow("pro") << true << "pro" << true;
    QTest::newRow("Pro") << true << "Pro" << true;
    QTest::newRow("BASIC") << true << "BASIC" << false;
    QTest::newRow("empty") << true << "" << false;
    QTest::newRow("PROX") << true << "PROX" << false;
    QTest::newRow("blank") << true << " PRO" << false;
    QTest::newRow("1") << true << "1" << false;
}

void TestTestWindow::editionSetting()
{
    QFETCH(bool, set);
    QFETCH(QString, value);
    QFETCH(bool, pro);
    if (set)
        qputenv(kEditionVariable, value.toUtf8());
    else
        qunsetenv(kEditionVariable);
    const Edition edition = editionFromEnvironment();
    // Removed straight after reading, so the next row and the next tests start without it.
    qunsetenv(kEditionVariable);
    QCOMPARE(edition == Edition::Pro, pro);
}

void TestTestWindow::proEditionAtStartUp()
{
    // The setting is present only while the Console is built. It must give basic_pro 1 and enable
    // the second port list with label_35, while the other group widgets stay disabled and path
    // stays empty.
    qputenv(kEditionVariable, "pro");
    std::unique_ptr<Console> c(new Console);
    qunsetenv(kEditionVariable);

    QCOMPARE(c->tw.basic_pro.load(), 1);
    QVERIFY(c->tw.label_35->isEnabled());
    QVERIFY(c->tw.cb_com_port_k71->isEnabled());
    for (QWidget *w : {static_cast<QWidget *>(c->tw.label_32), static_cast<QWidget *>(c->tw.l_dcdcv),
                       static_cast<QWidget *>(c->tw.l_dcdcw), static_cast<QWidget *>(c->tw.label_55),
                       static_cast<QWidget *>(c->tw.pb_stasis_select),
                       static_cast<QWidget *>(c->tw.pb_blower_auto)})
        QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
    QCOMPARE(c->tw.path(), QString());

    // Without the setting the console stays BASIC.
    Console basic;
    QCOMPARE(basic.tw.basic_pro.load(), 0);
    QVERIFY(!basic.tw.cb_com_port_k71->isEnabled());
}

// Child modes, run by the tests above in a process of their own.
static int runChildMode(const QByteArray &mode, int argc, char **argv)
{
    // The child builds its own QApplication because main returns before creating one in a child
    // mode; an unknown mode returns 2.
    QApplication app(argc, argv);
    if (mode == "quit") {
        Console c;
        c.window.show();
        // A zero timeout fires only once app.exec has started the event loop, so the click happens
        // inside a running loop.
        QTimer::singleShot(0, c.tw.pb_quit, &QPushButton::click);
        QTimer::singleShot(20000, &app, [&app] { app.exit(7); });
        const int rc = app.exec();
        std::printf("loop returned %d\n", rc);
        return 3;
    }
    if (mode == "clock") {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        Console c;
        c.tw.update_date_time();
        std::printf("%s\n%s\n%s\n", QLocale().monthName(3).toUtf8().constData(),
                    c.tw.l_time->text().toUtf8().constData(), c.tw.l_date->text().toUtf8().constData());
        // Output is flushed before the Console and the application are torn down, so the parent
        // reads all three lines.
        std::fflush(stdout);
        return 0;
    }
    return 2;
}

int main(int argc, char **argv)
{
    // The child mode is checked before any QApplication exists, so a child run never starts the
    // test suite.
    const QByteArray mode = qgetenv(kChildVariable);
    if (!mode.isEmpty())
        return runChildMode(mode, argc, argv);
    QApplication app(argc, argv);
    TestTestWindow t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_testwindow.moc"
