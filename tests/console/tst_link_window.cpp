// The console window's controller link, status display and model/edition
// panels, driven on the real TestWindow: the serial side against a
// pseudo-terminal playing the controller, the status display through
// TestWindow's signals from a worker thread, and the 24 model- and
// edition-dependent widgets of the real form.
//
// QV_THREADED_TEST: signals are emitted from a std::thread.

#include "controller_fixture.h"
#include "console/edition.h"
#include "support/hang_guard.h"
#include "support/window_helpers.h"
#include "console/testwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QTextBlock>
#include <QtTest>

#include <functional>
#include <map>
#include <memory>
#include <thread>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace {

// Passed as text to every serial_configure call; on Unix serialConfigureOpens checks the device
// against B57600 when its settings can be read.
const QString kBaud = QStringLiteral("57600");
// The leading line feed makes an empty first paragraph, which is why most expected lists in
// statusDisplay_data begin with "" before the welcome line.
const QString kWelcome = QStringLiteral("\nWelcome to Quorinvale");

#ifdef Q_OS_UNIX
// The output speed the device is set to, or 0 when it cannot be seen (the
// open port keeps unprivileged processes out).
speed_t deviceSpeed(const QString &device)
{
    // Read-only, non-blocking and without O_NOCTTY's takeover of a controlling terminal, so the
    // probe neither waits on the device nor changes the session; a refused open gives 0, which the
    // caller reads as "not checked".
    const int fd = ::open(device.toLocal8Bit().constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return 0;
    termios tio;
    // cfgetospeed gives the speed_t constant (B57600), not a number of bits per second, so the
    // caller compares with B57600; a failing tcgetattr also gives 0.
    const speed_t speed = tcgetattr(fd, &tio) == 0 ? cfgetospeed(&tio) : 0;
    ::close(fd);
    return speed;
}
#endif

// --- model and edition --------------------------------------------------

enum GroupState { Off, On, PortOnly };   // PortOnly: label_35 and cb_com_port_k71 only

// Pointers into the real form, 6 + 7 + 11 = 24 widgets, the same counts that tst_model_edition
// checks for the library's groups.
struct Groups
{
    QList<QWidget *> blower, stasis, converter;
};

// The three groups of the real form, named here rather than taken from the
// code under test.
Groups groupsOf(TestWindow &tw)
{
    Groups g;
    g.blower = {tw.l_blw_header, tw.l_blw_unit, tw.l_blw, tw.pb_blower_increase_3,
                tw.pb_blower_decrease_3, tw.pb_blower_auto};
    g.stasis = {tw.pb_stasis_select, tw.l_exit_ip_header, tw.l_ip, tw.l_ip_unit,
                tw.l_entry_tp_header, tw.l_tp, tw.l_tp_unit};
    // label_35 and cb_com_port_k71 come last; they are the only ones enabled in the PortOnly
    // state.
    g.converter = {tw.label_32, tw.label_33, tw.label_36, tw.l_dcdcv, tw.l_dcdca, tw.l_dcdcw,
                   tw.label_53, tw.label_54, tw.label_55, tw.label_35, tw.cb_com_port_k71};
    return g;
}

// Every widget of a group must match the expected enabled state and must stay shown, because a
// state change is expected to disable widgets, not hide them. A null pointer fails before any name
// is read.
void checkGroup(const QList<QWidget *> &group, GroupState state, const char *what)
{
    for (QWidget *w : group) {
        QVERIFY(w);
        const QString name = w->objectName();
        bool expected = state == On;
        if (state == PortOnly)
            expected = name == QLatin1String("label_35") || name == QLatin1String("cb_com_port_k71");
        QVERIFY2(w->isEnabled() == expected,
                 qPrintable(QStringLiteral("%1 (%2 group) should be %3")
                                .arg(name, QLatin1String(what), expected ? "enabled" : "disabled")));
        QVERIFY2(!w->isHidden(), qPrintable(name + QStringLiteral(" hidden")));
    }
}

// Enabled state of every named widget of the window outside the groups.
std::map<QString, bool> otherWidgets(TestWindow &tw, QMainWindow &window)
{
    // Membership is tested by pointer, so only the 24 group widgets are left out of the snapshot.
    const Groups g = groupsOf(tw);
    QList<QWidget *> grouped = g.blower + g.stasis + g.converter;
    std::map<QString, bool> states;
    for (QWidget *w : window.findChildren<QWidget *>()) {
        // Unnamed widgets are skipped because the map is keyed by object name; two widgets with
        // one name share a single entry.
        if (!w->objectName().isEmpty() && !grouped.contains(w))
            states[w->objectName()] = w->isEnabled();
    }
    return states;
}

// A firmware-name source and the name given to model recognition.
struct Firmware
{
    // The raw screen text, passed unchanged to TestWindow::firmware_name.
    QString text;
    bool trim;   // the firmware-version request trims, the polling loop does not
};

} // namespace

// Both types are used as QFETCH data columns, which requires them to be registered as metatypes.
Q_DECLARE_METATYPE(GroupState)
Q_DECLARE_METATYPE(Firmware)

class TestLinkWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    // Controller link.
    void serialConfigureOpens();
    // QtTest pairs this with serialConfigureFailsAndKeepsPort by name and runs that test once per
    // row added here.
    void serialConfigureFailsAndKeepsPort_data();
    void serialConfigureFailsAndKeepsPort();
    void commandAndAnswerThroughWindow();
    void hangUpEndsReadsAndWrites();
    void refreshLeavesOpenPort();

    // Status display.
    void statusDisplay_data();
    void statusDisplay();
    void comboBoxSlotAddsControllerPort();

    // Model and edition.
    void modelAndEdition_data();
    void modelAndEdition();
    void proSetsEditionFirst();
};

void TestLinkWindow::initTestCase()
{
    // Clears the edition variable so that no edition taken from the environment reaches the
    // windows built below; tests that need PRO call pro() themselves.
    qunsetenv(kEditionVariable);
}

// --- controller link ---------------------------------------------------------

void TestLinkWindow::serialConfigureOpens()
{
    ControllerFixture fixture;
    QVERIFY2(fixture.isValid(), qPrintable(fixture.errorString()));
    Console c;
    // A newly built Console must not have a controller port yet.
    QVERIFY(!c.tw.ser.has_port());

    QString error;
    // On success this returns the window's own ser link, which the next QCOMPARE checks; on
    // failure it returns null and fills error.
    ControllerLink *port = c.tw.serial_configure(fixture.portName(), kBaud, &error);
    QVERIFY2(port, qPrintable(error));
    QCOMPARE(port, &c.tw.ser);
    QVERIFY(c.tw.ser.has_port());
    QVERIFY(c.tw.ser.is_open());
    QCOMPARE(c.tw.ser.port_name(), fixture.portName());

#ifdef Q_OS_UNIX
    // When the open port shuts this process out, speed is 0 and the baud check is skipped with a
    // note rather than failed.
    const speed_t speed = deviceSpeed(fixture.portName());
    if (speed != 0)
        QCOMPARE(speed, speed_t(B57600));
    else
        qInfo("device settings not readable here; baud rate not checked");
#endif
}

void TestLinkWindow::serialConfigureFailsAndKeepsPort_data()
{
    QTest::addColumn<bool>("openFirst");   // ser open on the fixture beforehand
    QTest::addColumn<QString>("name");     // "@held": the fixture's port, held open elsewhere

    // Three ways to fail (empty name, missing device, busy port), each tried with and without an
    // open controller port.
    QTest::newRow("empty name, no port yet") << false << "";
    QTest::newRow("missing device, no port yet") << false << "/dev/no-such-serial-port";
    // With openFirst false, the converter link ser_k71 takes the fixture's port first, so the
    // controller link finds it busy.
    QTest::newRow("port held by the converter link") << false << "@held";
    QTest::newRow("empty name, port open") << true << "";
    QTest::newRow("missing device, port open") << true << "/dev/no-such-serial-port";
    // Configuring onto the very port that is already open must also fail and leave that port as it
    // was.
    QTest::newRow("the open port itself") << true << "@held";
}

void TestLinkWindow::serialConfigureFailsAndKeepsPort()
{
    QFETCH(bool, openFirst);
    QFETCH(QString, name);

    ControllerFixture fixture;
    QVERIFY2(fixture.isValid(), qPrintable(fixture.errorString()));
    Console c;
    TestWindow &tw = c.tw;
    if (openFirst)
        QVERIFY(tw.serial_configure(fixture.portName(), kBaud));
    else if (name == QLatin1String("@held"))
        QVERIFY(tw.ser_k71.serial_configure(fixture.portName(), kBaud));
    // The placeholder is replaced only here, because the real name is known only from the fixture.
    if (name == QLatin1String("@held"))
        name = fixture.portName();

    QString error;
    QVERIFY(!tw.serial_configure(name, kBaud, &error));
    QVERIFY(!error.isEmpty());

    // A failure creates no port when there was none, and it neither closes nor replaces one that
    // was open.
    QCOMPARE(tw.ser.has_port(), openFirst);
    QCOMPARE(tw.ser.is_open(), openFirst);
    if (!openFirst)
        return;
    // Still the same usable port.
    QCOMPARE(tw.ser.port_name(), fixture.portName());
    // write_to_fc adds a carriage return, so "p" arrives as the two bytes "p\r".
    tw.write_to_fc(QStringLiteral("p"));
    QVERIFY(fixture.waitForBytes(2, 2000));
    QCOMPARE(fixture.received(), QByteArray("p\r"));
}

void TestLinkWindow::commandAndAnswerThroughWindow()
{
    ControllerFixture fixture;
    QVERIFY2(fixture.isValid(), qPrintable(fixture.errorString()));
    Console c;
    TestWindow &tw = c.tw;
    QVERIFY(tw.serial_configure(fixture.portName(), kBaud));

    // "values": six characters and a carriage return, 50 ms after each.
    QElapsedTimer timer;
    // Taken on the fixture's clock so that it can be compared directly with the fixture's byte
    // timestamps.
    const auto begun = ControllerFixture::Clock::now();
    timer.start();
    tw.write_to_fc(QStringLiteral("values"));
    // Only write_to_fc is timed, so the write is expected to return after its pauses: 7 bytes x 50
    // ms = 350 ms, and 5 ms of slack makes the floor 345.
    const qint64 elapsed = timer.elapsed();
    QVERIFY(fixture.waitForBytes(7, 2000));
    QCOMPARE(fixture.received(), QByteArray("values\r"));
    QVERIFY2(elapsed >= 7 * 50 - 5, qPrintable(QString::number(elapsed)));
    const auto times = fixture.byteTimes();
    // One timestamp per byte received: the six letters and the carriage return.
    QCOMPARE(int(times.size()), 7);
    // Byte i not before i x 50 ms into the command (from the start, so that a
    // reader delayed on one byte cannot fail the next).
    for (size_t i = 1; i < times.size(); ++i)
        QVERIFY2(ControllerFixture::msBetween(begun, times[i]) >= 50 * qint64(i) - 1,
                 qPrintable(QStringLiteral("byte %1 too early").arg(i)));

    // The answer comes back trimmed, ESC of the next screen kept.
    QVERIFY(fixture.send("\r\n[2J|FC_V:48.2 V|FAN:40 %|!Running\r\n\x1B"));
    // The leading "\r\n" is expected to be dropped, while the trailing "\r\n" and the ESC that
    // starts the next screen stay in the text.
    ReadResult r = tw.read_fc();
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.text, QStringLiteral("[2J|FC_V:48.2 V|FAN:40 %|!Running\r\n\x1B"));

    // Nothing waiting: the empty text, which is no failure.
    r = tw.read_fc();
    // An empty read counts as success: ok is true and the text is a null QString.
    QVERIFY(r.ok);
    QCOMPARE(r.text, QString());
}

void TestLinkWindow::hangUpEndsReadsAndWrites()
{
    Console c;
    TestWindow &tw = c.tw;

    // Before any port exists.
    ReadResult r = tw.read_fc();
    // With no port, a read reports failure in its result, whereas a write throws SerialError.
    QVERIFY(!r.ok);
    QVERIFY_EXCEPTION_THROWN(tw.write_to_fc(QStringLiteral("ver")), SerialError);

    ControllerFixture fixture;
    QVERIFY2(fixture.isValid(), qPrintable(fixture.errorString()));
    QVERIFY(tw.serial_configure(fixture.portName(), kBaud));
    QVERIFY(fixture.send("System Off"));
    // Shows that the link works before the hang-up, so the failures below come from the vanished
    // device.
    QCOMPARE(tw.read_fc().text, QStringLiteral("System Off"));

    // Closes the controller side of the pseudo-terminal.
    fixture.hangUp();
    // Neither waits for a device that is gone.
    HangGuard guard("a read and a write on a vanished port", 30000);
    // After the hang-up a read must fail with empty text and a non-empty error message.
    r = tw.read_fc();
    QVERIFY(!r.ok);
    QVERIFY(r.text.isEmpty());
    QVERIFY(!r.error.isEmpty());
    QVERIFY_EXCEPTION_THROWN(tw.write_to_fc(QStringLiteral("values")), SerialError);
}

void TestLinkWindow::refreshLeavesOpenPort()
{
    ControllerFixture fixture;
    QVERIFY2(fixture.isValid(), qPrintable(fixture.errorString()));
    Console c;
    TestWindow &tw = c.tw;
    QVERIFY(tw.serial_configure(fixture.portName(), kBaud));

    // Refresh must leave the open port alone: same name, still open, and still writable.
    tw.pb_refresh->click();
    QVERIFY(tw.ser.is_open());
    QCOMPARE(tw.ser.port_name(), fixture.portName());
    tw.write_to_fc(QStringLiteral("end"));
    // "end" plus the carriage return is 4 bytes.
    QVERIFY(fixture.waitForBytes(4, 2000));
    QCOMPARE(fixture.received(), QByteArray("end\r"));
}

// --- status display ------------------------------------------------------------

// Each step: "route:<text>" update_clear_status_display, "mesg:<text>"
// sig_update_mesg, "clear" sig_clear_update_mesg, "keyboard" sig_clear_keyboard.
void TestLinkWindow::statusDisplay_data()
{
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("expected");
    // Each Console's keyboard box is set to "typed" before the steps run, so "typed" here means it
    // was left untouched.
    QTest::addColumn<QString>("keyboard");   // the keyboard box afterwards (it starts "typed")

    QTest::newRow("clear then status text")
        << kWelcome << QStringList{"clear", "route:Running"} << QStringList{"Running"} << "typed";
    // The mesg "\n" is discarded by the following screen's [2J, so only "System Off" and the empty
    // paragraph after its line feed remain.
    QTest::newRow("screen with mark clears first")
        << kWelcome << QStringList{"mesg:\n", "route:[2JSystem Off\n"} << QStringList{"System Off", ""}
        << "typed";
    // A [2J with nothing after it leaves a single empty paragraph.
    QTest::newRow("mark alone leaves an empty display")
        << kWelcome << QStringList{"route:[2J"} << QStringList{""} << "typed";
    // A [2J that is not at the start is kept as text, and the line is appended below the welcome
    // text without clearing.
    QTest::newRow("mark further on is text")
        << kWelcome << QStringList{"route:Status [2J here\n"}
        << QStringList{"", "Welcome to Quorinvale", "Status [2J here", ""} << "typed";
    // Here the ESC comes before the mark, so the mark is not at the start and the whole string,
    // ESC included, is shown.
    QTest::newRow("mark behind ESC is text")
        << "" << QStringList{"route:\x1B[2JX\n"} << QStringList{"\x1B[2JX", ""} << "typed";
    QTest::newRow("line feed on text: two empty paragraphs")
        << kWelcome << QStringList{"mesg:\n", "route:Entering to Starting phase...\n"}
        << QStringList{"", "Welcome to Quorinvale", "", "", "Entering to Starting phase...", ""} << "typed";
    // On a cleared display, a lone line feed followed by text gives two empty paragraphs before
    // "System Off".
    QTest::newRow("line feed on an empty display")
        << kWelcome << QStringList{"clear", "mesg:\n", "route:System Off"}
        << QStringList{"", "", "System Off"} << "typed";
    // Each [2J screen clears what came before it, so the "System Off" screen is gone; what follows
    // the firmware screen is appended below it.
    QTest::newRow("screens of one read")
        << kWelcome
        << QStringList{"mesg:\n", "route:[2JSystem Off\n", "mesg:\n", "route:[2JFirmware version: DRU-2.1\n",
                       "mesg:\n", "route:Press start\n"}
        << QStringList{"Firmware version: DRU-2.1", "", "", "", "Press start", ""} << "typed";
    // The keyboard step empties te_keyboard; that row's expected keyboard value is "".
    QTest::newRow("typed line echoed, keyboard emptied")
        << kWelcome << QStringList{"clear", "mesg:ver", "keyboard"} << QStringList{"ver"} << "";
    QTest::newRow("communication error below text")
        << kWelcome << QStringList{"mesg:\nERROR : In-correct Communication Setting.\nEnsure COM Port \n\n"}
        << QStringList{"", "Welcome to Quorinvale", "", "ERROR : In-correct Communication Setting.",
                       "Ensure COM Port ", "", ""}
        << "typed";
    // Text is shown as plain text, so tags and entities appear literally.
    QTest::newRow("markup shown literally")
        << "" << QStringList{"route:<b>x</b> &amp;"} << QStringList{"<b>x</b> &amp;"} << "typed";
}

void TestLinkWindow::statusDisplay()
{
    QFETCH(QString, initial);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expected);
    QFETCH(QString, keyboard);

    // Dispatches each step string: "route:" is a direct call and the others emit TestWindow's
    // signals. An unknown step aborts the run through qFatal.
    auto run = [](TestWindow &tw, const QStringList &steps) {
        for (const QString &step : steps) {
            if (step.startsWith(QLatin1String("route:")))
                tw.update_clear_status_display(step.mid(6));
            else if (step.startsWith(QLatin1String("mesg:")))
                emit tw.sig_update_mesg(step.mid(5));
            else if (step == QLatin1String("clear"))
                emit tw.sig_clear_update_mesg();
            else if (step == QLatin1String("keyboard"))
                emit tw.sig_clear_keyboard();
            else
                qFatal("unknown step %s", qPrintable(step));
        }
    };
    // Both Consoles start from the same display text and the same "typed" keyboard box.
    auto prepare = [&](Console &c) {
        c.tw.pte_status_message->setPlainText(initial);
        c.tw.te_keyboard->setPlainText(QStringLiteral("typed"));
    };

    // From a worker thread: queued, nothing changes until the GUI thread
    // delivers, then in the order emitted.
    Console worker;
    prepare(worker);
    std::thread thread([&] { run(worker.tw, steps); });
    thread.join();
    // After join every step has run, yet even the direct route call is expected to change nothing
    // until the GUI thread delivers events.
    QCOMPARE(worker.tw.pte_status_message->toPlainText(), initial);
    QCOMPARE(worker.tw.te_keyboard->toPlainText(), QStringLiteral("typed"));
    // Delivers the queued calls in the order they were posted, which is the order of the steps.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(paragraphs(worker.tw.pte_status_message), expected);
    QCOMPARE(worker.tw.te_keyboard->toPlainText(), keyboard);

    // On the GUI thread: at once.
    Console gui;
    prepare(gui);
    // On the GUI thread each step takes effect at once, with no event delivery needed.
    run(gui.tw, steps);
    QCOMPARE(paragraphs(gui.tw.pte_status_message), expected);
    QCOMPARE(gui.tw.te_keyboard->toPlainText(), keyboard);
}

void TestLinkWindow::comboBoxSlotAddsControllerPort()
{
    Console c;
    const int controller = c.tw.cb_com_port->count();
    const int converter = c.tw.cb_com_port_k71->count();
    emit c.tw.sig_update_combo_box(QStringLiteral("/dev/ttyUSB7"));
    // The new name is appended: the count grows by one and the old count is the new item's index.
    QCOMPARE(c.tw.cb_com_port->count(), controller + 1);
    QCOMPARE(c.tw.cb_com_port->itemText(controller), QStringLiteral("/dev/ttyUSB7"));
    // The converter's list must not gain the name.
    QCOMPARE(c.tw.cb_com_port_k71->count(), converter);
}

// --- model and edition ---------------------------------------------------------

void TestLinkWindow::modelAndEdition_data()
{
    QTest::addColumn<bool>("pro");
    QTest::addColumn<QList<Firmware>>("firmware");   // recognitions, in order
    QTest::addColumn<QString>("model");              // caption before the suffix
    QTest::addColumn<GroupState>("blower");
    QTest::addColumn<GroupState>("stasis");
    QTest::addColumn<GroupState>("converter");
    QTest::addColumn<QString>("caption");            // after the suffix

    // Trimmed as the version request trims, so the name found is "DRU-2.1".
    const Firmware dru{QStringLiteral("\r\nFirmware version: DRU-2.1\r\n"), true};
    // Begins with the clear-screen mark and is not trimmed, as from the polling loop.
    const Firmware vrn{QStringLiteral("[2JFirmware version: VRN-1.0\n"), false};
    const Firmware other{QStringLiteral("Firmware version: XYZ-1\n"), false};
    // No recognition at all; the caption stays empty until the suffix is added.
    const QList<Firmware> none;

    QTest::newRow("no model, BASIC") << false << none << "" << Off << Off << Off << " - BASIC";
    // PRO without a model enables only the converter's port label and list.
    QTest::newRow("no model, PRO") << true << none << "" << Off << Off << PortOnly << " - PRO";
    QTest::newRow("DRU, BASIC") << false << QList<Firmware>{dru} << "ZELVORN DRUMEL"
                                << Off << Off << Off << "ZELVORN DRUMEL - BASIC";
    QTest::newRow("DRU, PRO") << true << QList<Firmware>{dru} << "ZELVORN DRUMEL"
                              << Off << Off << On << "ZELVORN DRUMEL - PRO";
    QTest::newRow("VRN, BASIC") << false << QList<Firmware>{vrn} << "ZELVORN VIRNO"
                                << On << Off << Off << "ZELVORN VIRNO - BASIC";
    QTest::newRow("VRN, PRO") << true << QList<Firmware>{vrn} << "ZELVORN VIRNO"
                              << On << On << On << "ZELVORN VIRNO - PRO";
    QTest::newRow("unknown, BASIC") << false << QList<Firmware>{other} << ""
                                    << Off << Off << Off << " - BASIC";
    QTest::newRow("unknown, PRO") << true << QList<Firmware>{other} << ""
                                  << Off << Off << PortOnly << " - PRO";
    // The last recognition wins: DRU after VRN leaves DRU's states and caption.
    QTest::newRow("VRN then DRU, PRO") << true << QList<Firmware>{vrn, dru} << "ZELVORN DRUMEL"
                                       << Off << Off << On << "ZELVORN DRUMEL - PRO";
    // The two callers differ only in trimming: a carriage return kept by the
    // polling loop spoils the name, the version request drops it.
    QTest::newRow("CR kept by the polling loop")
        << false << QList<Firmware>{{QStringLiteral("Firmware version: VRN\r\n"), false}} << ""
        << Off << Off << Off << " - BASIC";
    QTest::newRow("CR trimmed by the version request")
        << false << QList<Firmware>{{QStringLiteral("Firmware version: VRN\r\n"), true}} << "ZELVORN VIRNO"
        << On << Off << Off << "ZELVORN VIRNO - BASIC";
}

void TestLinkWindow::modelAndEdition()
{
    QFETCH(bool, pro);
    QFETCH(QList<Firmware>, firmware);
    QFETCH(QString, model);
    QFETCH(GroupState, blower);
    QFETCH(GroupState, stasis);
    QFETCH(GroupState, converter);
    QFETCH(QString, caption);

    Console c;
    TestWindow &tw = c.tw;
    if (pro)
        tw.pro();   // as the edition setting does at start-up
    // basic_pro holds 1 after pro() and 0 otherwise, and it must still hold that value at the end.
    QCOMPARE(tw.basic_pro.load(), pro ? 1 : 0);
    // Snapshot taken before recognition, used to prove that recognition and suffixing change only
    // the 24 group widgets.
    const std::map<QString, bool> othersBefore = otherWidgets(tw, c.window);

    for (const Firmware &f : firmware) {
        // Every firmware text here contains "Firmware version:", so a name must be found;
        // recognitions run in list order.
        const std::optional<QString> name = TestWindow::firmware_name(f.text, f.trim);
        QVERIFY(name.has_value());
        tw.model_recognition(*name);
    }
    // After recognition the caption holds the model's name, or stays empty for an unknown name.
    QCOMPARE(tw.l_caption->text(), model);

    // With an empty caption the suffix alone remains, hence the leading space in " - BASIC".
    tw.edition_suffix();
    QCOMPARE(tw.l_caption->text(), caption);
    tw.edition_suffix();   // a caption holding "-" is left alone
    QCOMPARE(tw.l_caption->text(), caption);

    const Groups g = groupsOf(tw);
    checkGroup(g.blower, blower, "blower");
    checkGroup(g.stasis, stasis, "stasis");
    checkGroup(g.converter, converter, "converter");
    QCOMPARE(tw.basic_pro.load(), pro ? 1 : 0);
    QVERIFY(otherWidgets(tw, c.window) == othersBefore);
}

void TestLinkWindow::proSetsEditionFirst()
{
    Console c;
    TestWindow &tw = c.tw;
    // pro() sets the edition before it enables the converter's port list:
    // whatever reacts to the list becoming enabled already sees PRO.
    int seen = -1;
    struct Watcher : QObject
    {
        std::function<void()> onEnable;
        bool eventFilter(QObject *, QEvent *e) override
        {
            // Qt sends EnabledChange to the widget when setEnabled changes its state, so the
            // filter runs during pro() itself.
            if (e->type() == QEvent::EnabledChange)
                onEnable();
            // Returning false lets the event reach label_35 as usual.
            return false;
        }
    } watcher;
    watcher.onEnable = [&] {
        if (seen < 0)
            seen = tw.basic_pro.load();
    };
    // label_35 is one of the two port widgets that pro() enables.
    tw.label_35->installEventFilter(&watcher);
    tw.pro();
    // Removed before the checks so that no later enable change calls the lambda.
    tw.label_35->removeEventFilter(&watcher);
    // 1 means PRO was already stored when label_35 became enabled; -1 would mean no change was
    // seen.
    QCOMPARE(seen, 1);
    QVERIFY(tw.label_35->isEnabled());
    QVERIFY(tw.cb_com_port_k71->isEnabled());
}

QTEST_MAIN(TestLinkWindow)
#include "tst_link_window.moc"
