// The operator commands, the stasis toggle and the company-logo button on
// the real console window, against a controller played on a pseudo-terminal.
//
// QV_THREADED_TEST: the console polls on its own thread.

#include "support/console_session.h"

#include <QDesktopServices>
#include <QDir>
#include <QPushButton>
#include <QUrl>
#include <QVector>
#include <QtTest>

#include <memory>

namespace {

using Clock = ControllerFixture::Clock;

const QByteArray kStasisOnSheet = "background-color : rgb(180,0,0); color: white;border-radius: 5";
const QByteArray kStasisOffSheet = "background-color : rgb(40,40,40); color: white;border-radius: 5";
const QString kMarker = QStringLiteral("text before the press");

// The controller's screen with `fcV`, the stasis report `stasis` (none
// when empty) and the status text `status`.
QByteArray screenWith(const QByteArray &fcV, const QByteArray &stasis,
                      const QByteArray &status = " System Running")
{
    QByteArray s = ConsoleSession::screen(fcV, status);
    s.replace("stasis_selector: 0|", stasis.isEmpty() ? QByteArray() : "stasis_selector: " + stasis + "|");
    return s;
}

// The earliest each byte of `commands` may arrive after the press, in ms:
// every command waits 0.2 s before its first character, its characters and
// its carriage return go out 50 ms apart (with 50 ms after the last), and
// `afterMs` follow each command.
QVector<qint64> earliestArrivals(const QList<QByteArray> &commands, int afterMs)
{
    QVector<qint64> out;
    qint64 at = 0;
    for (const QByteArray &command : commands) {
        at += 200;
        for (int k = 0; k <= command.size(); ++k) {
            out.append(at);
            at += 50;
        }
        at += afterMs;
    }
    return out;
}

// Empty when no byte came before its earliest time (2 ms slack for clock
// rounding), else the first that did.
QString tooEarly(const ControllerFixture &c, Clock::time_point pressed, const QVector<qint64> &earliest)
{
    const auto times = c.byteTimes();
    if (int(times.size()) != earliest.size())
        return QStringLiteral("%1 bytes, %2 expected").arg(times.size()).arg(earliest.size());
    for (int i = 0; i < earliest.size(); ++i) {
        const qint64 ms = ControllerFixture::msBetween(pressed, times[size_t(i)]);
        if (ms < earliest.at(i) - 2)
            return QStringLiteral("byte %1 after %2 ms, not before %3 ms expected")
                .arg(i).arg(ms).arg(earliest.at(i));
    }
    return QString();
}

bool displayHolds(const TestWindow &tw, const QString &paragraph)
{
    return paragraphs(tw.pte_status_message).contains(paragraph);
}

QString lastParagraph(const TestWindow &tw)
{
    const QStringList all = paragraphs(tw.pte_status_message);
    return all.isEmpty() ? QString() : all.last();
}

int processThreads()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

} // namespace

// Takes the URLs the console asks the desktop to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls.append(url); }
};

class TestCommands : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase();

    void commandWhilePolling_data();
    void commandWhilePolling();
    void commandWhileStopped_data();
    void commandWhileStopped();
    void queuedPressesOneAtATime();
    void disabledBlowerButtonsSendNothing_data();
    void disabledBlowerButtonsSendNothing();

    void stasisToggle_data();
    void stasisToggle();
    void stasisWithoutReportSendsNothing();
    void stasisOnClosedPort();

    void companyLogoOpensMakerSite();

private:
    // Sessions shared by the rows of a table, started on first use.
    ConsoleSession *polling();
    ConsoleSession *stopped();
    ConsoleSession *dru();
    ConsoleSession *stasis();
    static std::unique_ptr<ConsoleSession> started(const QByteArray &firmware, bool pro,
                                                  const QByteArray &valuesAnswer = ConsoleSession::screen());
    // Sends a screen with a value and a status text of its own and waits
    // until the label and the display show them: the status text is the
    // screen's last effect on the display.
    bool pollingResumes(ConsoleSession &s, const QByteArray &stasisReport = "0");

    std::unique_ptr<ConsoleSession> m_polling, m_stopped, m_dru, m_stasis;
    int m_screens = 0;
};

std::unique_ptr<ConsoleSession> TestCommands::started(const QByteArray &firmware, bool pro,
                                                      const QByteArray &valuesAnswer)
{
    auto s = std::make_unique<ConsoleSession>();
    if (!s->controller.isValid())
        return nullptr;
    s->answerVerAndValues(firmware, valuesAnswer);
    if (pro)
        s->tw.pro();
    s->tw.start();   // the save dialog is cancelled: no logging
    if (!s->tw.polling_thread_running() || !s->tw.read_continue.load())
        return nullptr;
    // The start wrote its commands; the fixture's thread may still be taking them.
    if (!startSequenceTaken(s->controller) || s->controller.received() != kStartSequence)
        return nullptr;
    s->controller.clearReceived();
    return s;
}

ConsoleSession *TestCommands::polling()
{
    if (!m_polling)
        m_polling = started("VRN-1.0", false);   // VRN: the blower buttons are enabled
    return m_polling.get();
}

ConsoleSession *TestCommands::stopped()
{
    if (!m_stopped) {
        m_stopped = started("VRN-1.0", false);
        if (!m_stopped)
            return nullptr;
        m_stopped->tw.start();   // stop
        if (m_stopped->tw.ser.is_open() || m_stopped->tw.read_continue.load())
            return nullptr;
        // The port open once more without polling: a handler that ignored
        // the stopped state would now get its bytes out.
        if (!m_stopped->tw.serial_configure(m_stopped->controller.portName(), QStringLiteral("57600")))
            return nullptr;
        m_stopped->controller.clearReceived();
    }
    return m_stopped.get();
}

ConsoleSession *TestCommands::dru()
{
    if (!m_dru)
        m_dru = started("DRU-1.0", false);
    return m_dru.get();
}

ConsoleSession *TestCommands::stasis()
{
    if (!m_stasis)
        m_stasis = started("VRN-1.0", true);   // VRN in PRO: the stasis button is enabled
    return m_stasis.get();
}

bool TestCommands::pollingResumes(ConsoleSession &s, const QByteArray &stasisReport)
{
    const QByteArray n = QByteArray::number(60 + ++m_screens);
    const QByteArray fcV = n + ".25";
    const QByteArray status = " Screen " + n;
    if (!s.controller.send(screenWith(fcV, stasisReport, status)))
        return false;
    return ConsoleSession::spinUntil(
        [&] {
            return s.tw.l_fc_v->text() == QString::fromLatin1(fcV)
                   && displayHolds(s.tw, QString::fromLatin1(status));
        },
        20000);
}

void TestCommands::cleanupTestCase()
{
    m_polling.reset();
    m_stopped.reset();
    m_dru.reset();
    m_stasis.reset();
}

// --- Command buttons ----------------------------------------------------

namespace {

void commandTable()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<bool>("clearsWhilePolling");
    QTest::addColumn<bool>("clearsWhileStopped");

    QTest::newRow("START") << "pb_start" << QByteArray("start") << true << false;
    QTest::newRow("PURGE") << "pb_purge" << QByteArray("p") << false << false;
    QTest::newRow("Blower +3%") << "pb_blower_increase_3" << QByteArray("]") << false << false;
    QTest::newRow("Blower -3%") << "pb_blower_decrease_3" << QByteArray("[") << false << false;
    QTest::newRow("Fan Auto") << "pb_fan_auto" << QByteArray("f") << false << false;
    QTest::newRow("Blower Auto") << "pb_blower_auto" << QByteArray("b") << false << false;
    QTest::newRow("Fan +5%") << "pb_fan_speed_increase_5" << QByteArray("=") << false << false;
    QTest::newRow("Fan -5%") << "pb_fan_speed_decrease_5" << QByteArray("-") << false << false;
    QTest::newRow("Fan +1%") << "pb_fan_speed_increase_1" << QByteArray("0") << false << false;
    QTest::newRow("Fan -1%") << "pb_fan_speed_decrease_1" << QByteArray("9") << false << false;
    QTest::newRow("END") << "pb_end" << QByteArray("end") << false << false;
    QTest::newRow("VERSION") << "pb_version" << QByteArray("ver") << true << true;
    QTest::newRow("HELP") << "pb_help" << QByteArray("help") << true << true;
}

} // namespace

void TestCommands::commandWhilePolling_data() { commandTable(); }

void TestCommands::commandWhilePolling()
{
    QFETCH(QString, button);
    QFETCH(QByteArray, command);
    QFETCH(bool, clearsWhilePolling);

    ConsoleSession *s = polling();
    QVERIFY(s);
    TestWindow &tw = s->tw;
    auto *b = tw.test_window->findChild<QPushButton *>(button);
    QVERIFY(b);
    QVERIFY(b->isEnabled());

    s->controller.clearReceived();
    tw.update_mesg(kMarker);
    QElapsedTimer held;
    const Clock::time_point pressed = Clock::now();
    held.start();
    b->click();
    const qint64 heldMs = held.elapsed();

    // Whatever polling queued meanwhile has not been shown yet: only the
    // press itself may have emptied the display.
    QCOMPARE(displayHolds(tw, kMarker), !clearsWhilePolling);

    const QByteArray expected = command + '\r';
    QVERIFY(s->controller.waitForBytes(expected.size(), 20000));
    ConsoleSession::spin(200);
    QCOMPARE(s->controller.received(), expected);
    const QString early = tooEarly(s->controller, pressed, earliestArrivals({command}, 0));
    QVERIFY2(early.isEmpty(), qPrintable(early));
    // The pause and 50 ms after every character, on the GUI thread.
    QVERIFY2(heldMs >= 200 + 50 * expected.size() - 2, qPrintable(QString::number(heldMs)));

    QVERIFY(tw.read_continue.load());
    QVERIFY(tw.polling_thread_running());
    QVERIFY(pollingResumes(*s));
    QCOMPARE(s->controller.received(), expected);
}

void TestCommands::commandWhileStopped_data() { commandTable(); }

void TestCommands::commandWhileStopped()
{
    QFETCH(QString, button);
    QFETCH(bool, clearsWhileStopped);

    ConsoleSession *s = stopped();
    QVERIFY(s);
    TestWindow &tw = s->tw;
    auto *b = tw.test_window->findChild<QPushButton *>(button);
    QVERIFY(b);
    QVERIFY(b->isEnabled());

    tw.update_mesg(kMarker);
    b->click();
    ConsoleSession::spin(300);

    QCOMPARE(s->controller.received(), QByteArray());
    QCOMPARE(displayHolds(tw, kMarker), !clearsWhileStopped);
    QVERIFY(!tw.read_continue.load());
    QVERIFY(!tw.polling_thread_running());
}

void TestCommands::queuedPressesOneAtATime()
{
    ConsoleSession *s = polling();
    QVERIFY(s);
    TestWindow &tw = s->tw;
    QVERIFY(pollingResumes(*s));
    const int threadsWhilePolling = processThreads();
    s->controller.clearReceived();

    // Two presses waiting in the event queue at once.
    const Clock::time_point pressed = Clock::now();
    QVERIFY(QMetaObject::invokeMethod(tw.pb_purge, "click", Qt::QueuedConnection));
    QVERIFY(QMetaObject::invokeMethod(tw.pb_purge, "click", Qt::QueuedConnection));
    QVERIFY(ConsoleSession::spinUntil([&] { return s->controller.received().size() >= 4; }, 20000));
    ConsoleSession::spin(200);

    QCOMPARE(s->controller.received(), QByteArray("p\rp\r"));
    // Each with a pause of its own.
    const QString early = tooEarly(s->controller, pressed, earliestArrivals({"p", "p"}, 0));
    QVERIFY2(early.isEmpty(), qPrintable(early));

    // Then one polling run, as before the presses.
    QVERIFY(pollingResumes(*s));
    QVERIFY(tw.polling_thread_running());
    QCOMPARE(processThreads(), threadsWhilePolling);
    QCOMPARE(s->controller.received(), QByteArray("p\rp\r"));
}

void TestCommands::disabledBlowerButtonsSendNothing_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("Blower Auto") << "pb_blower_auto";
    QTest::newRow("Blower +3%") << "pb_blower_increase_3";
    QTest::newRow("Blower -3%") << "pb_blower_decrease_3";
}

void TestCommands::disabledBlowerButtonsSendNothing()
{
    QFETCH(QString, button);

    ConsoleSession *s = dru();   // the DRU model has no blower
    QVERIFY(s);
    auto *b = s->tw.test_window->findChild<QPushButton *>(button);
    QVERIFY(b);
    QVERIFY(!b->isEnabled());

    s->controller.clearReceived();
    QTest::mouseClick(b, Qt::LeftButton);
    b->click();
    ConsoleSession::spin(400);
    QCOMPARE(s->controller.received(), QByteArray());
    QVERIFY(s->tw.read_continue.load());
}

// --- Stasis toggle --------------------------------------------------------

void TestCommands::stasisToggle_data()
{
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<QByteArray>("selection");

    QTest::newRow("on, switched off") << QByteArray("1") << QByteArray("0");
    QTest::newRow("off, switched on") << QByteArray("0") << QByteArray("1");
}

void TestCommands::stasisToggle()
{
    QFETCH(QByteArray, report);
    QFETCH(QByteArray, selection);

    ConsoleSession *s = stasis();
    QVERIFY(s);
    TestWindow &tw = s->tw;
    QVERIFY(tw.pb_stasis_select->isEnabled());

    // The controller answers "values" with the mode it was switched to.
    s->controller.setResponder([selection](const QByteArray &line) -> QByteArray {
        return line == "values" ? screenWith("33.33", selection) : QByteArray();
    });
    QVERIFY(pollingResumes(*s, report));
    QCOMPARE(tw.stasis_mode_status, std::optional<int>(report.toInt()));
    QCOMPARE(tw.pb_stasis_select->styleSheet().toLatin1(), report == "1" ? kStasisOnSheet : kStasisOffSheet);

    s->controller.clearReceived();
    QElapsedTimer held;
    const Clock::time_point pressed = Clock::now();
    held.start();
    tw.pb_stasis_select->click();
    const qint64 heldMs = held.elapsed();

    const QByteArray expected = "ss\r" + selection + "\rvalues\r";
    QVERIFY(s->controller.waitForBytes(expected.size(), 20000));
    ConsoleSession::spin(200);
    QCOMPARE(s->controller.received(), expected);
    // Each command after its pause, 0.3 s after each.
    const QString early =
        tooEarly(s->controller, pressed, earliestArrivals({"ss", selection, "values"}, 300));
    QVERIFY2(early.isEmpty(), qPrintable(early));
    QVERIFY2(heldMs >= 2100 - 2, qPrintable(QString::number(heldMs)));

    // Polling runs on and brings the controller's new report.
    QVERIFY(tw.polling_thread_running());
    QVERIFY(ConsoleSession::spinUntil([&] { return tw.l_fc_v->text() == QLatin1String("33.33"); }, 20000));
    QCOMPARE(tw.stasis_mode_status, std::optional<int>(selection.toInt()));
    QCOMPARE(tw.pb_stasis_select->styleSheet().toLatin1(),
             selection == "1" ? kStasisOnSheet : kStasisOffSheet);
}

void TestCommands::stasisWithoutReportSendsNothing()
{
    // The start's values answer carries no stasis report.
    std::unique_ptr<ConsoleSession> s = started("VRN-1.0", true, screenWith("45.20", QByteArray()));
    QVERIFY(s);
    TestWindow &tw = s->tw;
    QVERIFY(tw.pb_stasis_select->isEnabled());
    QVERIFY(pollingResumes(*s, QByteArray()));
    QVERIFY(!tw.stasis_mode_status);

    s->controller.clearReceived();
    tw.pb_stasis_select->click();
    ConsoleSession::spin(600);

    QCOMPARE(s->controller.received(), QByteArray());
    QVERIFY2(lastParagraph(tw).startsWith(QLatin1String("Error : ")) && lastParagraph(tw).size() > 8,
             qPrintable(lastParagraph(tw)));
    QVERIFY(!tw.stasis_mode_status);
    QVERIFY(tw.read_continue.load());
    QVERIFY(pollingResumes(*s, QByteArray()));
    QCOMPARE(s->controller.received(), QByteArray());
}

void TestCommands::stasisOnClosedPort()
{
    ConsoleSession *s = stasis();
    QVERIFY(s);
    TestWindow &tw = s->tw;
    QVERIFY(pollingResumes(*s, "1"));
    QCOMPARE(tw.stasis_mode_status, std::optional<int>(1));
    tw.start();   // stop: the port closes, the report stays
    QVERIFY(!tw.ser.is_open());
    QVERIFY(tw.pb_stasis_select->isEnabled());

    s->controller.clearReceived();
    tw.pb_stasis_select->click();
    ConsoleSession::spin(500);

    QCOMPARE(s->controller.received(), QByteArray());
    QVERIFY2(lastParagraph(tw).startsWith(QLatin1String("Error : ")) && lastParagraph(tw).size() > 8,
             qPrintable(lastParagraph(tw)));
    QCOMPARE(tw.stasis_mode_status, std::optional<int>(1));
    QVERIFY(!tw.read_continue.load());
    QVERIFY(!tw.polling_thread_running());
    QVERIFY(!tw.ser.is_open());
}

// --- Company logo ---------------------------------------------------------

void TestCommands::companyLogoOpensMakerSite()
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    struct Unset
    {
        ~Unset() { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    } unset;

    // Stopped: a console that never started.
    {
        Console c;
        c.tw.pb_company->click();
        QCOMPARE(catcher.urls.size(), 1);
        const QUrl url = catcher.urls.first();
        QVERIFY2(url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty(),
                 qPrintable(url.toString()));
    }

    // Polling: the same address, nothing goes to the controller.
    ConsoleSession *s = polling();
    QVERIFY(s);
    s->controller.clearReceived();
    s->tw.pb_company->click();
    QCOMPARE(catcher.urls.size(), 2);
    QCOMPARE(catcher.urls.at(1), catcher.urls.at(0));
    QVERIFY(pollingResumes(*s));
    QCOMPARE(s->controller.received(), QByteArray());
}

QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
