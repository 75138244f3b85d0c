// Two things at once on the running console, against a controller played on
// a pseudo-terminal: a failed pass whose stop is still queued when the
// operator stops and starts again, or when a button restarts polling; the
// save button's firmware request while a screen is in flight; and a read
// that loses bytes in the middle of a screen.
//
// QV_THREADED_TEST: the console polls on its own thread.

#include "console/status_text.h"
#include "support/console_session.h"

#include <QtTest>

#include <atomic>
#include <memory>

namespace {

// A screen whose FC_V and TP both carry n: a row made of two screens shows
// two numbers.
QByteArray numbered(int n)
{
    const QByteArray k = QByteArray::number(n);
    return "\x1b[2J|FC_V : " + k
           + ".25 V|FCT1: 38.5 C|H2P1: 0.55 B|FC_A: 12.30 A|FCT2: 40.1 C|H2P2: 0.54 B|"
             "FC_W: 556.0 W|FAN: 35 %|Tank-P: 150 Bar|ENERGY: 12.5 Wh|BLW: 40 %|Tank-T: 21.0 C|"
             "BattV: 25.10 V|IP: 5.0 V|TP: "
           + k + ".5 V|Number_of_Cell: 40|stasis_selector: 0|! Screen " + k + "\r\n";
}

// Where numbered screens are cut in two: between FC_W and FAN.
int cutAt(const QByteArray &screen)
{
    return screen.indexOf("FAN");
}

// The screen numbers of the log's rows; -1 for a row whose FC_V and TP come
// from different screens.
QList<int> rowScreens(const QString &file)
{
    QList<int> out;
    for (const QStringList &row : csvDataRows(file)) {
        const int fcV = row.value(1).section(QLatin1Char('.'), 0, 0).toInt();
        const int tp = row.value(15).section(QLatin1Char('.'), 0, 0).toInt();
        out << (row.value(1) == QStringLiteral("%1.25").arg(fcV)
                        && row.value(15) == QStringLiteral("%1.5").arg(fcV) && fcV == tp
                    ? fcV
                    : -1);
    }
    return out;
}

bool shows(const TestWindow &tw, int n)
{
    return tw.l_fc_v->text() == QStringLiteral("%1.25").arg(n);
}

// Waits until the console's reads have taken everything sent and the pass
// that took the last of it has been handled (the next read has begun).
bool takenAndHandled(const TestWindow &tw, const PortInputWatch &watch, int readsBeforeSend)
{
    return watch.waitTaken(20000, GuiEvents::Hold)
           && waitUntil([&] { return tw.ser.reads_begun() >= readsBeforeSend + 2; }, 20000,
                        GuiEvents::Hold);
}

} // namespace

class TestConsoleOverlaps : public QObject
{
    Q_OBJECT

private slots:
    void staleStopNeverUndoesAStart_data();
    void staleStopNeverUndoesAStart();
    void firmwareRequestNeverJoinsTwoScreens();
    void failedPassStopsAfterRestart_data();
    void failedPassStopsAfterRestart();
    void lostBytesNeverJoinTwoScreens();
};

// A pass fails (bytes that are not UTF-8) around a stop; the operator starts
// again at once. The failed pass's stop is still queued when the new start's
// CSV dialog runs its event loop: it must not stop the new run.
void TestConsoleOverlaps::staleStopNeverUndoesAStart_data()
{
    QTest::addColumn<bool>("duringStop");   // else just before the stop press
    QTest::addColumn<bool>("chooseFile");   // else the new start's dialog is cancelled

    QTest::newRow("failure before the stop, file chosen") << false << true;
    QTest::newRow("failure during the stop, file chosen") << true << true;
    QTest::newRow("failure during the stop, dialog cancelled") << true << false;
}

void TestConsoleOverlaps::staleStopNeverUndoesAStart()
{
    QFETCH(bool, duringStop);
    QFETCH(bool, chooseFile);

    ConsoleSession s;
    QVERIFY2(s.controller.isValid(), qPrintable(s.controller.errorString()));
    PortInputWatch watch(s.controller.portName());
    QVERIFY(watch.isValid());
    ReadGate gate(s.tw.ser);
    s.answerVerAndValues();
    s.tw.start();   // polling, logging off
    QVERIFY(s.tw.polling_thread_running());
    QCOMPARE(s.tw.file_save.load(), 0);

    QVERIFY(s.controller.send(numbered(1)));
    QVERIFY(watch.waitTaken(20000, GuiEvents::Hold));

    if (duringStop) {
        // A read under way when the stop begins finds the bad byte once
        // the stop has begun.
        gate.arm([&] {
            waitUntil([&] { return !s.tw.read_continue.load(); }, 20000, GuiEvents::Hold);
            watch.send(s.controller, "\xff");
        });
        QVERIFY(waitUntil([&] { return gate.entered() == 1; }, 20000, GuiEvents::Hold));
        s.tw.start();   // stop
    } else {
        QVERIFY(s.controller.send("\xff"));
        QVERIFY(waitUntil([&] { return !s.tw.polling_thread_running(); }, 20000, GuiEvents::Hold));
        s.tw.start();   // stop
    }
    QVERIFY(!s.tw.ser.is_open());
    QVERIFY(!s.tw.polling_thread_running());
    // The failed pass took the byte: its message and stop wait in the queue.
    QCOMPARE(watch.waiting(), 0);
    QVERIFY(!s.tw.pte_status_message->toPlainText().contains(QLatin1String("ERROR")));

    // The new start's dialog runs the queued calls, as a modal dialog does.
    s.chosenCsv = chooseFile ? s.csvPath(QStringLiteral("again")) : QString();
    const auto inner = s.tw.save_file_dialog;
    s.tw.save_file_dialog = [&, inner](const QString &caption, const QString &proposal, const QString &filter) {
        ConsoleSession::spinUntil(
            [&] { return s.tw.pte_status_message->toPlainText().contains(QLatin1String("ERROR : ")); }, 20000);
        ConsoleSession::spin(100);
        return inner(caption, proposal, filter);
    };
    s.tw.start();
    QVERIFY(s.tw.pte_status_message->toPlainText().contains(QLatin1String("ERROR : ")));

    // Polling, with logging as chosen.
    QVERIFY(s.tw.ser.is_open());
    QVERIFY(s.tw.read_continue.load());
    QVERIFY(s.tw.polling_thread_running());
    QVERIFY(pollingLook(s.tw));
    QCOMPARE(s.tw.file_save.load(), chooseFile ? 1 : 0);
    QCOMPARE(s.tw.l_file_name_csv->text(), chooseFile ? QStringLiteral("again.csv") : QString());

    // Each screen gives its row.
    const QString file = s.csvPath(QStringLiteral("again.csv"));
    for (int n = 2; n <= 4; ++n) {
        QVERIFY(s.controller.send(numbered(n)));
        QVERIFY(ConsoleSession::spinUntil([&] { return shows(s.tw, n); }, 20000));
        if (chooseFile)
            QVERIFY(ConsoleSession::spinUntil([&] { return rowScreens(file).size() == n - 1; }, 20000));
    }
    QVERIFY(s.tw.ser.is_open());
    s.tw.start();   // stop
    QVERIFY(!s.tw.ser.is_open());
    QCOMPARE(s.tw.file_save.load(), 0);
    if (chooseFile)
        QCOMPARE(rowScreens(file), (QList<int>{2, 3, 4}));
}

// The save button asks for the firmware version while a screen is in flight:
// the answer's read takes the rest of that screen, the firmware line and the
// start of the next screen. No row is ever made of two screens, and both
// screens are handled whole.
void TestConsoleOverlaps::firmwareRequestNeverJoinsTwoScreens()
{
    ConsoleSession s;
    QVERIFY2(s.controller.isValid(), qPrintable(s.controller.errorString()));
    PortInputWatch watch(s.controller.portName());
    QVERIFY(watch.isValid());

    const QByteArray first = numbered(1);
    const QByteArray second = numbered(2);
    // "ver" goes unanswered until armed; then its answer comes behind the
    // rest of the first screen and ahead of the start of the second.
    auto armed = std::make_shared<std::atomic<bool>>(false);
    const QByteArray answer = first.mid(cutAt(first)) + "\r\nFirmware version: VRN-1.0\r\n"
                              + second.left(cutAt(second));
    s.controller.setResponder([armed, answer](const QByteArray &line) -> QByteArray {
        return line == "ver" && armed->load() ? answer : QByteArray();
    });
    s.chosenCsv.clear();
    s.tw.start();   // no firmware name: the log is "default"; logging off
    QCOMPARE(s.tw.file_name(), std::optional<QString>(QStringLiteral("default")));
    QCOMPARE(s.tw.file_save.load(), 0);

    // The head of the first screen is taken by a polling read.
    QVERIFY(s.controller.send(first.left(cutAt(first))));
    QVERIFY(watch.waitTaken(20000));

    // The dialog returns once the first screen has been handled, whole.
    armed->store(true);
    s.chosenCsv = s.csvPath(QStringLiteral("mix"));
    const auto inner = s.tw.save_file_dialog;
    s.tw.save_file_dialog = [&, inner](const QString &caption, const QString &proposal, const QString &filter) {
        ConsoleSession::spinUntil([&] { return shows(s.tw, 1); }, 20000);
        return inner(caption, proposal, filter);
    };
    s.tw.save();
    QVERIFY(shows(s.tw, 1));
    QCOMPARE(s.tw.file_save.load(), 1);
    QVERIFY(s.tw.polling_thread_running());
    QVERIFY(ConsoleSession::spinUntil(
        [&] { return s.tw.l_caption->text() == QLatin1String("ZELVORN VIRNO - BASIC"); }, 20000));

    // The rest of the second screen, then a third.
    QVERIFY(s.controller.send(second.mid(cutAt(second))));
    QVERIFY(watch.waitTaken(20000));
    QVERIFY(s.controller.send(numbered(3)));
    const QString file = s.csvPath(QStringLiteral("mix.csv"));
    QVERIFY(ConsoleSession::spinUntil([&] { return rowScreens(file).endsWith(3); }, 20000));
    s.tw.start();   // stop

    // The first screen's row goes out only when its write came after the
    // dialog switched logging on.
    QList<int> rows = rowScreens(file);
    if (rows.value(0) == 1)
        rows.removeFirst();
    QCOMPARE(rows, (QList<int>{2, 3}));
}

// A pass fails while a button restarts polling: the command's pause, the
// stasis sequence's first pause, or the pause of the save button's firmware
// request waits for the failing pass, then starts a new polling thread before
// the failed pass's stop has run. That stop still stops the console. The
// failing read takes the tail of the screen in flight, a bad byte and the
// head of the next screen; the new thread reads the rest of that next screen,
// which must not complete the first one.
void TestConsoleOverlaps::failedPassStopsAfterRestart_data()
{
    QTest::addColumn<QString>("restart");
    QTest::addColumn<bool>("logging");

    QTest::newRow("command button") << "purge" << true;
    QTest::newRow("stasis button") << "stasis" << true;
    QTest::newRow("save button's firmware request") << "save" << false;
}

void TestConsoleOverlaps::failedPassStopsAfterRestart()
{
    QFETCH(QString, restart);
    QFETCH(bool, logging);

    ConsoleSession s;
    QVERIFY2(s.controller.isValid(), qPrintable(s.controller.errorString()));
    PortInputWatch watch(s.controller.portName());
    QVERIFY(watch.isValid());
    ReadGate gate(s.tw.ser);
    // Nothing is answered: without a firmware name the log is "default", so
    // that the save button asks for the firmware version again.
    s.controller.setResponder([](const QByteArray &) { return QByteArray(); });
    s.chosenCsv = logging ? s.csvPath(QStringLiteral("restart")) : QString();
    s.tw.start();
    QCOMPARE(s.tw.file_save.load(), logging ? 1 : 0);
    const QString file = s.csvPath(QStringLiteral("restart.csv"));

    // Screen 1 whole (it also reports the stasis mode), then the head of
    // screen 2, held open.
    QVERIFY(s.controller.send(numbered(1)));
    QVERIFY(ConsoleSession::spinUntil([&] { return shows(s.tw, 1); }, 20000));
    if (logging)
        QVERIFY(ConsoleSession::spinUntil([&] { return rowScreens(file) == QList<int>{1}; }, 20000));
    const QByteArray second = numbered(2);
    const QByteArray third = numbered(3);
    QVERIFY(s.controller.send(second.left(cutAt(second))));
    QVERIFY(watch.waitTaken(20000, GuiEvents::Hold));

    // The read under way when the button pauses polling fails.
    gate.arm([&] {
        waitUntil([&] { return !s.tw.read_continue.load(); }, 20000, GuiEvents::Hold);
        watch.send(s.controller, second.mid(cutAt(second)) + "\xff" + third.left(cutAt(third)));
    });
    QVERIFY(waitUntil([&] { return gate.entered() == 1; }, 20000, GuiEvents::Hold));
    if (restart == QLatin1String("purge"))
        s.tw.pb_purge_clicked();
    else if (restart == QLatin1String("stasis"))
        s.tw.pb_stasis_select_clicked();
    else
        s.tw.save();   // the dialog is cancelled

    // Restarted; the failure's message and stop still wait in the queue.
    QVERIFY(s.tw.polling_thread_running());
    QVERIFY(s.tw.ser.is_open());
    QVERIFY(!s.tw.pte_status_message->toPlainText().contains(QLatin1String("ERROR : ")));
    const int reads = s.tw.ser.reads_begun();
    QVERIFY(s.controller.send(third.mid(cutAt(third)) + "\x1b[2J"));
    QVERIFY(takenAndHandled(s.tw, watch, reads));

    // Then the queue runs: the message, then the stop.
    QVERIFY(ConsoleSession::spinUntil([&] { return !s.tw.ser.is_open(); }, 20000));
    QVERIFY(s.tw.pte_status_message->toPlainText().contains(QLatin1String("\nERROR : ")));
    QVERIFY(!s.tw.read_continue.load());
    QVERIFY(!s.tw.polling_thread_running());
    QVERIFY(stoppedLook(s.tw));
    QCOMPARE(s.tw.file_save.load(), 0);
    // No screen made of screens 2 and 3.
    QVERIFY2(shows(s.tw, 1), qPrintable(s.tw.l_fc_v->text()));
    if (logging)
        QCOMPARE(rowScreens(file), QList<int>{1});
}

// A "successful" asks for values; the answer's read fails on a byte that is
// not UTF-8, taking the tail of the screen in flight and the head of the
// next. The rest of that next screen follows: no row joins the two screens,
// polling goes on, and the next whole screen gives its row.
void TestConsoleOverlaps::lostBytesNeverJoinTwoScreens()
{
    ConsoleSession s;
    QVERIFY2(s.controller.isValid(), qPrintable(s.controller.errorString()));
    PortInputWatch watch(s.controller.portName());
    QVERIFY(watch.isValid());
    ReadGate gate(s.tw.ser);

    const QByteArray first = numbered(1);
    const QByteArray second = numbered(2);
    const QByteArray answer = first.mid(cutAt(first)) + "\xff" + second.left(cutAt(second));
    auto armed = std::make_shared<std::atomic<bool>>(false);
    s.controller.setResponder([armed, answer](const QByteArray &line) -> QByteArray {
        if (line == "ver")
            return "\r\nFirmware version: VRN-1.0\r\n";
        return line == "values" && armed->exchange(false) ? answer : QByteArray();
    });
    s.chosenCsv = s.csvPath(QStringLiteral("lost"));
    s.tw.start();
    QCOMPARE(s.tw.file_save.load(), 1);

    // One read brings the message and the head of screen 1; the next, the
    // values request's, waits for the controller's answer.
    armed->store(true);
    gate.arm([&] { watch.send(s.controller, "Purge successful\r\n" + first.left(cutAt(first))); });
    gate.arm([&] { watch.waitFor(answer.size()); });
    QVERIFY(waitUntil([&] { return gate.entered() == 2; }, 20000, GuiEvents::Hold));
    QVERIFY(watch.waitTaken(20000, GuiEvents::Hold));

    QVERIFY(s.controller.send(second.mid(cutAt(second))));
    QVERIFY(watch.waitTaken(20000, GuiEvents::Hold));
    QVERIFY(s.controller.send(numbered(3)));
    const QString file = s.csvPath(QStringLiteral("lost.csv"));
    QVERIFY(ConsoleSession::spinUntil([&] { return !rowScreens(file).isEmpty(); }, 20000));
    QCOMPARE(rowScreens(file), QList<int>{3});
    QVERIFY(s.controller.received().contains("values\r"));
    QVERIFY(s.tw.read_continue.load());
    QVERIFY(s.tw.polling_thread_running());
    QVERIFY(!s.tw.pte_status_message->toPlainText().contains(QLatin1String("ERROR")));
    s.tw.start();   // stop
}

QTEST_MAIN(TestConsoleOverlaps)
#include "tst_console_overlaps.moc"
