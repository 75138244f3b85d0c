// The running console when things go wrong or get in the way: a port that
// cannot be opened, bytes that are not UTF-8, a port that vanishes, a stop
// during a pass, full plot queues, quitting with rows held back, firmware
// texts and values requests while polling, and the keyboard box, against a
// controller played on a pseudo-terminal.
//
// QV_THREADED_TEST: the console polls on its own thread.

#include "console/status_text.h"
#include "support/console_session.h"
#include "telemetry/csv_log.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTextCursor>
#include <QThread>
#include <QtTest>

#include <cerrno>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// The description of the failure message at the end of the display, or
// nothing when the display does not end with one.
QString trailingFailure(const QPlainTextEdit *display)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("\nERROR : ([^\n]+)\n$")).match(display->toPlainText());
    return m.hasMatch() ? m.captured(1) : QString();
}

QStringList column(const QList<QStringList> &rows, int i)
{
    QStringList out;
    for (const QStringList &row : rows)
        out << row.value(i);
    return out;
}

QByteArray fcV(int i)
{
    return "10." + QByteArray::number(i).rightJustified(2, '0');
}

} // namespace

class TestConsoleFaults : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase();
    void portCannotBeOpened_data();
    void portCannotBeOpened();
    void failedPass_data();
    void failedPass();
    void portVanishes();
    void stopWaitsForThePassAndWritesNothing();
    void fullPlotQueuesNeverHang();
    void quitWithHeldRows_data();
    void quitWithHeldRows();
    void firmwareTextWhilePolling_data();
    void firmwareTextWhilePolling();
    void valuesAnswersQueueBehindWaitingScreens();
    void successfulRequestsValues();
    void keyboardBox_data();
    void keyboardBox();
    void keyboardLinesWaitForPollingAndLaterTextStays();

private:
    ConsoleSession *keyboardSession();
    std::unique_ptr<ConsoleSession> m_keyboard;
};

void TestConsoleFaults::cleanupTestCase()
{
    m_keyboard.reset();
}

// A port that cannot be opened: the communication-setting message, and the
// console stays as it was.
void TestConsoleFaults::portCannotBeOpened_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("startedBefore");

    QTest::newRow("empty port list") << QString() << false;
    QTest::newRow("no such device") << QStringLiteral("/dev/qv-no-such-tty") << false;
    QTest::newRow("no such device after a stop") << QStringLiteral("/dev/qv-no-such-tty") << true;
}

void TestConsoleFaults::portCannotBeOpened()
{
    QFETCH(QString, port);
    QFETCH(bool, startedBefore);

    ConsoleSession s;
    QVERIFY2(s.controller.isValid(), qPrintable(s.controller.errorString()));
    if (startedBefore) {
        s.answerVerAndValues();
        s.tw.start();
        QVERIFY(s.tw.polling_thread_running());
        s.tw.start();   // stop
        QVERIFY(!s.tw.ser.is_open());
        QVERIFY(startSequenceTaken(s.controller));
    }
    s.controller.clearReceived();
    s.tw.cb_com_port->clear();
    if (!port.isEmpty())
        s.tw.cb_com_port->addItem(port);

    s.tw.start();

    QVERIFY(s.tw.pte_status_message->toPlainText().endsWith(status_text::communication_error()));
    QCOMPARE(s.tw.start_count, startedBefore ? 1 : 0);
    QCOMPARE(s.tw.ser.has_port(), startedBefore);
    QVERIFY(!s.tw.ser.is_open());
    QVERIFY(!s.tw.read_continue.load());
    QVERIFY(!s.tw.polling_thread_running());
    QVERIFY(s.tw.pb_start_stop->styleSheet().contains(QLatin1String(startedBefore ? "rgb(40, 40, 40)" : "rgb(45, 45, 45)")));
    QVERIFY(s.tw.pb_quit->isEnabled());
    QVERIFY(s.tw.pb_light_on->isEnabled());
    QVERIFY(s.tw.pb_light_off->isEnabled());
    ConsoleSession::spin(200);
    QCOMPARE(s.controller.received(), QByteArray());
}

// Bytes that are not UTF-8 fail the pass: the failure message, then the
// stop sequence; the next press starts again.
void TestConsoleFaults::failedPass_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("invalid byte alone") << QByteArray("\xff");
    QTest::newRow("overlong form inside a screen") << ConsoleSession::screen("46.00", " Stack \xc0\xaf ok");
}

void TestConsoleFaults::failedPass()
{
    QFETCH(QByteArray, bytes);

    ConsoleSession s;
    QVERIFY2(s.controller.isValid(), qPrintable(s.controller.errorString()));
    s.answerVerAndValues();
    s.chosenCsv = s.csvPath(QStringLiteral("bad"));
    s.tw.start();
    QCOMPARE(s.tw.file_save.load(), 1);
    QVERIFY(startSequenceTaken(s.controller));
    s.controller.clearReceived();

    QVERIFY(s.controller.send(bytes));
    QVERIFY(ConsoleSession::spinUntil([&] { return !s.tw.ser.is_open(); }, 20000));
    ConsoleSession::spin(300);

    QVERIFY2(!trailingFailure(s.tw.pte_status_message).isEmpty(),
             qPrintable(s.tw.pte_status_message->toPlainText()));
    QCOMPARE(s.tw.pte_status_message->toPlainText().count(QLatin1String("ERROR : ")), 1);
    QVERIFY(!s.tw.read_continue.load());
    QVERIFY(!s.tw.polling_thread_running());
    QCOMPARE(s.tw.file_save.load(), 0);
    QCOMPARE(s.tw.l_file_name_csv->text(), QString());
    QVERIFY(stoppedLook(s.tw));
    QCOMPARE(s.controller.received(), QByteArray());

    // The next press runs the start sequence again.
    s.tw.start();
    QVERIFY(s.tw.ser.is_open());
    QVERIFY(s.tw.read_continue.load());
    QVERIFY(s.tw.polling_thread_running());
    QVERIFY(startSequenceTaken(s.controller));
    QCOMPARE(s.controller.received(), kStartSequence);
    QVERIFY(s.controller.send(ConsoleSession::screen("47.00")));
    QVERIFY(ConsoleSession::spinUntil([&] { return s.tw.l_fc_v->text() == QLatin1String("47.00"); }, 20000));
}

// The controller's end closes mid-run: the failure message and the stop
// sequence; a press on another port starts again.
void TestConsoleFaults::portVanishes()
{
    ConsoleSession s;
    QVERIFY2(s.controller.isValid(), qPrintable(s.controller.errorString()));
    s.answerVerAndValues();
    s.chosenCsv = s.csvPath(QStringLiteral("gone"));
    s.tw.start();
    QVERIFY(s.controller.send(ConsoleSession::screen("46.00")));
    QVERIFY(ConsoleSession::spinUntil([&] { return s.tw.l_fc_v->text() == QLatin1String("46.00"); }, 20000));

    s.controller.hangUp();
    QVERIFY(ConsoleSession::spinUntil([&] { return !s.tw.ser.is_open(); }, 20000));
    ConsoleSession::spin(300);
    QVERIFY2(!trailingFailure(s.tw.pte_status_message).isEmpty(),
             qPrintable(s.tw.pte_status_message->toPlainText()));
    QVERIFY(!s.tw.read_continue.load());
    QVERIFY(!s.tw.polling_thread_running());
    QCOMPARE(s.tw.file_save.load(), 0);
    QVERIFY(stoppedLook(s.tw));

    ControllerFixture other;
    QVERIFY2(other.isValid(), qPrintable(other.errorString()));
    other.setResponder([](const QByteArray &line) -> QByteArray {
        if (line == "ver")
            return "\r\nFirmware version: VRN-1.0\r\n";
        if (line == "values")
            return ConsoleSession::screen();
        return QByteArray();
    });
    s.tw.cb_com_port->clear();
    s.tw.cb_com_port->addItem(other.portName());
    s.tw.start();
    QVERIFY(s.tw.polling_thread_running());
    QVERIFY(startSequenceTaken(other));
    QCOMPARE(other.received(), kStartSequence);
    QVERIFY(other.send(ConsoleSession::screen("48.00")));
    QVERIFY(ConsoleSession::spinUntil([&] { return s.tw.l_fc_v->text() == QLatin1String("48.00"); }, 20000));
    s.tw.start();   // stop, before `other` goes
    QVERIFY(!s.tw.ser.is_open());
}

// A stop while a typed line is going out: the line goes out whole, the port
// closes only after that, and the stop writes nothing of its own.
void TestConsoleFaults::stopWaitsForThePassAndWritesNothing()
{
    ConsoleSession s;
    QVERIFY2(s.controller.isValid(), qPrintable(s.controller.errorString()));
    s.answerVerAndValues();
    s.chosenCsv = s.csvPath(QStringLiteral("stop"));
    s.tw.start();
    QCOMPARE(s.tw.file_save.load(), 1);
    QVERIFY(startSequenceTaken(s.controller));
    s.controller.clearReceived();

    const QByteArray line = "abcdefghijklmnop";
    s.tw.te_keyboard->setPlainText(QString::fromLatin1(line + '\n'));
    QVERIFY(ConsoleSession::spinUntil([&] { return s.controller.received().size() >= 2; }, 20000));

    {
        HangGuard guard("the stop", 20000);
        s.tw.start();
    }
    QVERIFY(!s.tw.ser.is_open());
    QVERIFY(!s.tw.polling_thread_running());
    QVERIFY(!s.tw.read_continue.load());
    QCOMPARE(s.tw.file_save.load(), 0);
    QVERIFY(stoppedLook(s.tw));

    QVERIFY(s.controller.waitForBytes(line.size() + 1, 20000));
    ConsoleSession::spin(500);
    // A port closed before the thread ended would have cut the line short.
    QCOMPARE(s.controller.received(), line + '\r');
    QCOMPARE(s.tw.te_keyboard->toPlainText(), QString());
}

// With the plot timer stopped the series queues fill up and the polling
// thread waits for room; a command and a stop still come back.
void TestConsoleFaults::fullPlotQueuesNeverHang()
{
    ConsoleSession s;
    QVERIFY2(s.controller.isValid(), qPrintable(s.controller.errorString()));
    s.answerVerAndValues();
    s.tw.timer->stop();
    s.tw.start();
    QVERIFY(s.tw.polling_thread_running());
    QVERIFY(startSequenceTaken(s.controller));
    s.controller.clearReceived();

    QByteArray burst;
    for (int k = 1; k <= 12; ++k)
        burst += ConsoleSession::screen(fcV(k));
    QVERIFY(s.controller.send(burst));
    // The start's sample and nine screens fill the queues; the 10th waits.
    QVERIFY(ConsoleSession::spinUntil([&] { return s.tw.l_fc_v->text() == QLatin1String(fcV(10)); }, 20000));
    ConsoleSession::spin(600);
    QCOMPARE(s.tw.queues.size(), SeriesQueues::Capacity);
    QCOMPARE(s.tw.l_fc_v->text(), QLatin1String(fcV(10)));

    QVERIFY(s.tw.pb_purge->isEnabled());
    {
        HangGuard guard("a command with full plot queues", 20000);
        s.tw.pb_purge->click();
    }
    QVERIFY(s.controller.waitForData("p\r", 20000));
    QVERIFY(s.tw.read_continue.load());
    QVERIFY(s.tw.polling_thread_running());
    // The waiting screen's sample was given up; the rest are handled.
    QVERIFY(ConsoleSession::spinUntil([&] { return s.tw.l_fc_v->text() == QLatin1String(fcV(12)); }, 20000));
    QCOMPARE(s.tw.queues.size(), SeriesQueues::Capacity);

    // The new thread waits for room with the last screen of the burst.
    QVERIFY(s.controller.send(ConsoleSession::screen("47.00")));
    ConsoleSession::spin(700);
    QCOMPARE(s.tw.l_fc_v->text(), QLatin1String(fcV(12)));
    {
        HangGuard guard("a stop with full plot queues", 20000);
        s.tw.start();
    }
    QVERIFY(!s.tw.polling_thread_running());
    QVERIFY(!s.tw.ser.is_open());
    QCOMPARE(s.controller.received(), QByteArray("p\r"));
}

// Quit while the CSV log holds rows back. The quitting press ends the
// process, so each case runs in a forked child.
void TestConsoleFaults::quitWithHeldRows_data()
{
    QTest::addColumn<bool>("writableAtQuit");

    QTest::newRow("rows still held: second press quits") << false;
    QTest::newRow("rows written by the press") << true;
}

void TestConsoleFaults::quitWithHeldRows()
{
    QFETCH(bool, writableAtQuit);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Console c;
    c.tw.csv_log.set_path(dir.path());
    c.tw.csv_log.set_file_name(QStringLiteral("held"));
    QVERIFY(c.tw.csv_header().ok());
    c.tw.csv_log.switch_on();   // rows are held only while logging is on
    telemetry::csv_file::set_fault_injector([](const QString &) -> std::optional<int> { return EACCES; });
    c.tw.write_csv({"01/02/24-10:00:00", "45.20"});
    c.tw.write_csv({"01/02/24-10:00:01", "45.30"});
    QCOMPARE(c.tw.unsaved(), 1);
    c.tw.pte_status_message->clear();
    const QString file = dir.filePath(QStringLiteral("held.csv"));
    const qint64 headerOnly = QFileInfo(file).size();

    int report[2];
    QVERIFY(::pipe(report) == 0);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        if (writableAtQuit) {
            telemetry::csv_file::set_fault_injector({});
        } else {
            c.tw.quit();
            // Still here: tell what the first press showed.
            const bool told = c.tw.pte_status_message->toPlainText() == status_text::kCsvAlreadyOpen;
            const char r = told ? 'm' : 'x';
            (void)!::write(report[1], &r, 1);
        }
        c.tw.quit();
        ::_exit(3);   // the press did not quit
    }
    ::close(report[1]);
    telemetry::csv_file::set_fault_injector({});
    QVERIFY(child > 0);

    int status = 0;
    pid_t done = 0;
    QElapsedTimer t;
    t.start();
    while ((done = ::waitpid(child, &status, WNOHANG)) == 0 && t.elapsed() < 20000)
        QThread::msleep(20);
    if (done == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    QByteArray told(8, '\0');
    const ssize_t n = ::read(report[0], told.data(), told.size());
    ::close(report[0]);
    told.resize(n > 0 ? int(n) : 0);

    QVERIFY2(done == child, "the child did not end");
    QVERIFY2(WIFEXITED(status), "the child did not exit normally");
    QCOMPARE(WEXITSTATUS(status), 0);
    QCOMPARE(told, writableAtQuit ? QByteArray() : QByteArray("m"));
    const QList<QStringList> rows = csvDataRows(file);
    if (writableAtQuit) {
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(1).value(1), QStringLiteral("45.30"));
    } else {
        QCOMPARE(QFileInfo(file).size(), headerOnly);
    }
}

// A firmware answer while polling changes the model, not the log's name;
// a text naming "Firmware version" without ":" changes nothing and polling
// goes on.
void TestConsoleFaults::firmwareTextWhilePolling_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("blowerEnabled");

    QTest::newRow("firmware answer") << QByteArray("\r\nFirmware version: DRU-2.0\r\n")
                                     << "ZELVORN DRUMEL - BASIC" << false;
    QTest::newRow("no colon") << QByteArray("\x1b[2J Type ver to see the Firmware version\r\n")
                              << "ZELVORN VIRNO - BASIC" << true;
}

void TestConsoleFaults::firmwareTextWhilePolling()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, caption);
    QFETCH(bool, blowerEnabled);

    ConsoleSession s;
    QVERIFY2(s.controller.isValid(), qPrintable(s.controller.errorString()));
    s.answerVerAndValues();
    s.chosenCsv = s.csvPath(QStringLiteral("fw"));
    s.tw.start();
    QVERIFY(ConsoleSession::spinUntil(
        [&] { return s.tw.l_caption->text() == QLatin1String("ZELVORN VIRNO - BASIC"); }, 20000));

    QVERIFY(s.controller.send(text));
    QVERIFY(ConsoleSession::spinUntil([&] { return s.tw.l_caption->text() == caption; }, 20000));
    QVERIFY(s.controller.send(ConsoleSession::screen("47.00")));
    QVERIFY(ConsoleSession::spinUntil([&] { return s.tw.l_fc_v->text() == QLatin1String("47.00"); }, 20000));
    QCOMPARE(s.tw.l_caption->text(), caption);
    QCOMPARE(s.tw.pb_blower_auto->isEnabled(), blowerEnabled);
    QVERIFY(s.tw.ser.is_open());
    QVERIFY(s.tw.polling_thread_running());
    QVERIFY(!s.tw.pte_status_message->toPlainText().contains(QLatin1String("ERROR")));
    QCOMPARE(s.tw.l_file_name_csv->text(), QStringLiteral("fw.csv"));
    QCOMPARE(s.tw.file_name(), std::optional<QString>(QStringLiteral("fw")));
}

// One running console for the keyboard cases: the box is the only state,
// and each case leaves it settled.
ConsoleSession *TestConsoleFaults::keyboardSession()
{
    if (!m_keyboard) {
        m_keyboard = std::make_unique<ConsoleSession>();
        m_keyboard->answerVerAndValues();
        if (m_keyboard->controller.isValid())
            m_keyboard->tw.start();   // logging off
        if (!m_keyboard->controller.isValid() || !startSequenceTaken(m_keyboard->controller)) {
            m_keyboard.reset();
            return nullptr;
        }
    }
    return m_keyboard.get();
}

void TestConsoleFaults::keyboardBox_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("box");          // left in the box
    QTest::addColumn<QStringList>("echoes");   // paragraphs added to the display
    QTest::addColumn<QByteArray>("controller"); // sent with the typing

    QTest::newRow("one line") << "st\n" << QByteArray("st\r") << "" << QStringList{"st"} << QByteArray();
    QTest::newRow("line being typed") << "st" << QByteArray() << "st" << QStringList() << QByteArray();
    QTest::newRow("enter alone") << "\n" << QByteArray("\r") << "" << QStringList{""} << QByteArray();
    QTest::newRow("two lines at once") << "st\nhelp\n" << QByteArray("st\rhelp\r") << ""
                                       << QStringList{"st", "help"} << QByteArray();
    QTest::newRow("line and a line being typed") << "st\nhe" << QByteArray("st\r") << "he"
                                                 << QStringList{"st"} << QByteArray();
    QTest::newRow("blanks, tab, case and a non-ASCII character")
        << QString::fromUtf8(" Ab\tc \xc2\xb0\n") << QByteArray(" Ab\tc \xc2\xb0\r") << ""
        << QStringList{QString::fromUtf8(" Ab\tc \xc2\xb0")} << QByteArray();
    // The box is checked after each of the pass's screens, before the GUI
    // has taken the sent line out of the box: the line goes out once.
    QTest::newRow("pass with three screens") << "st\n" << QByteArray("st\r") << ""
                                             << QStringList{"st"}
                                             << QByteArray("\x1b[2J one\r\n\x1b[2J two\r\n\x1b[2J three\r\n");
}

void TestConsoleFaults::keyboardBox()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, sent);
    QFETCH(QString, box);
    QFETCH(QStringList, echoes);
    QFETCH(QByteArray, controller);

    ConsoleSession *session = keyboardSession();
    QVERIFY(session);
    ConsoleSession &s = *session;
    QVERIFY(s.tw.polling_thread_running());
    s.tw.te_keyboard->clear();
    ConsoleSession::spin(100);
    s.controller.clearReceived();
    const QStringList before = paragraphs(s.tw.pte_status_message);

    s.tw.te_keyboard->setPlainText(typed);
    if (!controller.isEmpty())
        QVERIFY(s.controller.send(controller));
    // With screens, the last one's text is the pass's last effect on the
    // display; it is complete once a later read comes back empty.
    QVERIFY2(ConsoleSession::spinUntil(
                 [&] {
                     return s.controller.received() == sent && s.tw.te_keyboard->toPlainText() == box
                            && (controller.isEmpty()
                                || s.tw.pte_status_message->toPlainText().contains(QLatin1String("three")));
                 },
                 20000),
             qPrintable(s.tw.pte_status_message->toPlainText()));
    ConsoleSession::spin(700);   // two more passes: nothing goes out twice

    QCOMPARE(s.controller.received(), sent);
    QCOMPARE(s.tw.te_keyboard->toPlainText(), box);
    if (controller.isEmpty()) {
        QCOMPARE(paragraphs(s.tw.pte_status_message).mid(before.size()), echoes);
    } else {
        // The screens clear the display; the echo stands once at most.
        QVERIFY(paragraphs(s.tw.pte_status_message).count(echoes.first()) <= 1);
        QVERIFY(s.tw.pte_status_message->toPlainText().contains(QLatin1String("three")));
    }
}

// Lines typed while stopped go out at the first pass after the start; text
// typed while a line is going out stays in the box.
void TestConsoleFaults::keyboardLinesWaitForPollingAndLaterTextStays()
{
    ConsoleSession s;
    QVERIFY2(s.controller.isValid(), qPrintable(s.controller.errorString()));
    s.answerVerAndValues();
    s.tw.te_keyboard->setPlainText(QStringLiteral("st\nhelp\n"));
    ConsoleSession::spin(400);
    QCOMPARE(s.controller.received(), QByteArray());

    s.tw.start();
    // The start sequence went out first. The lines are still in the box:
    // only a pass of the polling thread sends them, and its removal from the
    // box waits for the GUI, which has not run since.
    QVERIFY(startSequenceTaken(s.controller));
    QVERIFY2(s.controller.received().startsWith(kStartSequence), s.controller.received().constData());
    QCOMPARE(s.tw.te_keyboard->toPlainText(), QStringLiteral("st\nhelp\n"));
    const QByteArray all = kStartSequence + "st\rhelp\r";
    QVERIFY(ConsoleSession::spinUntil(
        [&] { return s.tw.te_keyboard->toPlainText().isEmpty() && s.controller.received().size() >= all.size(); },
        20000));
    QCOMPARE(s.controller.received(), all);
    s.controller.clearReceived();

    s.tw.te_keyboard->setPlainText(QStringLiteral("abcdefgh\n"));
    QVERIFY(ConsoleSession::spinUntil([&] { return !s.controller.received().isEmpty(); }, 20000));
    QTextCursor cursor(s.tw.te_keyboard->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("x"));
    QVERIFY(ConsoleSession::spinUntil([&] { return s.controller.received() == "abcdefgh\r"; }, 20000));
    ConsoleSession::spin(700);
    QCOMPARE(s.controller.received(), QByteArray("abcdefgh\r"));
    QCOMPARE(s.tw.te_keyboard->toPlainText(), QStringLiteral("x"));
}

// Twelve screens in one read: the requests after the 6th and 11th are
// answered behind the screens still waiting, in order.
void TestConsoleFaults::valuesAnswersQueueBehindWaitingScreens()
{
    ConsoleSession s;
    QVERIFY2(s.controller.isValid(), qPrintable(s.controller.errorString()));
    auto answers = std::make_shared<std::atomic<int>>(0);
    s.controller.setResponder([answers](const QByteArray &line) -> QByteArray {
        if (line == "ver")
            return "\r\nFirmware version: VRN-1.0\r\n";
        if (line == "values")
            return ConsoleSession::screen(QByteArray("49.0") + QByteArray::number(++*answers));
        return QByteArray();
    });
    s.chosenCsv = s.csvPath(QStringLiteral("burst"));
    s.tw.start();
    QCOMPARE(s.tw.file_save.load(), 1);
    QVERIFY(startSequenceTaken(s.controller));
    s.controller.clearReceived();
    answers->store(0);

    QByteArray burst;
    QStringList expected;
    for (int k = 1; k <= 12; ++k) {
        burst += ConsoleSession::screen(fcV(k));
        expected << QString::fromLatin1(fcV(k));
    }
    expected << QStringLiteral("49.01") << QStringLiteral("49.02");
    QVERIFY(s.controller.send(burst));

    const QString file = s.csvPath(QStringLiteral("burst.csv"));
    QVERIFY2(ConsoleSession::spinUntil([&] { return csvDataRows(file).size() >= expected.size(); }, 30000),
             qPrintable(column(csvDataRows(file), 1).join(QLatin1Char(' '))));
    ConsoleSession::spin(700);   // nothing more arrives
    QCOMPARE(column(csvDataRows(file), 1), expected);
    QCOMPARE(s.controller.received(), QByteArray("values\rvalues\r"));
    QCOMPARE(s.tw.l_fc_v->text(), QStringLiteral("49.02"));
}

// With logging off only "successful" asks for values; a "successful" in the
// answer itself asks for nothing more.
void TestConsoleFaults::successfulRequestsValues()
{
    ConsoleSession s;
    QVERIFY2(s.controller.isValid(), qPrintable(s.controller.errorString()));
    s.answerVerAndValues("VRN-1.0", ConsoleSession::screen("49.00", " Purge successful"));
    s.tw.start();   // the dialog is cancelled
    QCOMPARE(s.tw.file_save.load(), 0);
    QVERIFY(startSequenceTaken(s.controller));
    s.controller.clearReceived();

    // Seven screens in one read: no request while logging is off.
    QByteArray seven;
    for (int k = 1; k <= 7; ++k)
        seven += ConsoleSession::screen(fcV(k));
    QVERIFY(s.controller.send(seven));
    QVERIFY(ConsoleSession::spinUntil([&] { return s.tw.l_fc_v->text() == QString::fromLatin1(fcV(7)); }, 20000));
    ConsoleSession::spin(500);
    QCOMPARE(s.controller.received(), QByteArray());

    QVERIFY(s.controller.send("\x1b[2J Purge successful\r\n"));
    // The answer's status text follows its label.
    QVERIFY(ConsoleSession::spinUntil(
        [&] {
            return s.tw.l_fc_v->text() == QLatin1String("49.00")
                   && s.tw.pte_status_message->toPlainText().contains(QLatin1String("Purge successful"));
        },
        20000));
    ConsoleSession::spin(700);
    QCOMPARE(s.controller.received(), QByteArray("values\r"));
    QVERIFY(s.tw.pte_status_message->toPlainText().contains(QLatin1String("Purge successful")));

    s.tw.l_fc_v->clear();
    QVERIFY(s.controller.send("\x1b[2J Blower test successful\r\n"));
    QVERIFY(ConsoleSession::spinUntil([&] { return s.tw.l_fc_v->text() == QLatin1String("49.00"); }, 20000));
    ConsoleSession::spin(700);
    QCOMPARE(s.controller.received(), QByteArray("values\rvalues\r"));
    QVERIFY(s.tw.polling_thread_running());
}

QTEST_MAIN(TestConsoleFaults)
#include "tst_console_faults.moc"
