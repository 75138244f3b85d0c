// Repeated faults while the console runs end to end against a controller
// on a pseudo-terminal: the port vanishing, the CSV file unwritable, its
// folder gone, the disk full, the file locked through a stop and a new
// start, the line stalling in the middle of a screen, and a stop and a
// command while the plot queues are full. Each time: no hang, no crash,
// no CSV row lost or written twice.
//
// QV_THREADED_TEST: the console polls on its own thread.

#include "support/console_session.h"
#include "support/controller_fixture.h"
#include "telemetry/csv_log.h"

#include <QDir>
#include <QRandomGenerator>
#include <QtTest>

#include <cerrno>

namespace {

// The FC_V column of a CSV file's rows after `skip` records; every row must
// be one of ConsoleSession::screen's, whole (18 columns, its values).
QStringList fcVColumn(const QString &file, int skip, QString *problem)
{
    QStringList out;
    const QList<QStringList> records = csvRecords(file);
    for (int i = skip; i < records.size(); ++i) {
        const QStringList &row = records.at(i);
        if (row.size() != 18 || row.mid(1, 16) != screenRowValues(row.value(1).toUtf8())) {
            *problem = QStringLiteral("row %1 is not whole: %2").arg(i).arg(row.join(QLatin1Char(',')));
            return out;
        }
        out << row.at(1);
    }
    return out;
}

// Whether `rows` are some of `sent`, in the same order, none twice.
bool inOrderOnce(const QStringList &rows, const QStringList &sent)
{
    int at = 0;
    for (const QString &row : rows) {
        at = sent.indexOf(row, at);
        if (at < 0)
            return false;
        ++at;
    }
    return true;
}

QStringList texts(const QList<QByteArray> &list)
{
    QStringList out;
    for (const QByteArray &b : list)
        out << QString::fromUtf8(b);
    return out;
}

// Only "ver" is answered: no values answer comes between the test's screens.
void answerVerOnly(ControllerFixture &controller)
{
    controller.setResponder([](const QByteArray &line) -> QByteArray {
        return line == "ver" ? QByteArray("\r\nFirmware version: VRN-1.0\r\n") : QByteArray();
    });
}

// Sends one whole numbered screen.
QByteArray sendScreen(NumberedScreens &controller, const QByteArray &status = " System Running")
{
    auto hold = controller.hold();
    const QByteArray v = controller.next();
    if (controller.send(ConsoleSession::screen(v, status)))
        controller.sent(v);
    return v;
}

} // namespace

class TestFaultTrials : public QObject
{
    Q_OBJECT

private slots:
    void portVanishes();
    void csvUnwritable_data();
    void csvUnwritable();
    void rowsHeldAcrossStopAndStart();
    void screenWrittenWithAPause();
    void stopAndCommandWhilePlotQueuesFull();
    void cleanup();
};

void TestFaultTrials::cleanup()
{
    telemetry::csv_file::set_fault_injector(nullptr);
}

void TestFaultTrials::portVanishes()
{
    ConsoleSession s;
    QRandomGenerator rng(20240615);
    const int trials = 20;
    int rowsWritten = 0;
    int midScreen = 0;
    for (int trial = 0; trial < trials; ++trial) {
        const QString where = QStringLiteral("trial %1: ").arg(trial);
        auto fixture = std::make_unique<ControllerFixture>();
        QVERIFY2(fixture->isValid(), qPrintable(fixture->errorString()));
        NumberedScreens controller(*fixture);
        controller.answerVerAndValues();
        s.tw.cb_com_port->clear();
        s.tw.cb_com_port->addItem(fixture->portName());
        s.tw.cb_com_port_k71->clear();
        s.tw.cb_com_port_k71->addItem(fixture->portName());
        const QString base = QStringLiteral("trial%1").arg(trial);
        s.chosenCsv = s.csvPath(base);
        s.tw.pte_status_message->clear();

        {
            HangGuard guard("start", 20000);
            s.tw.start();
        }
        QVERIFY2(s.tw.polling_thread_running(), qPrintable(where + QStringLiteral("not polling")));
        QVERIFY2(s.tw.file_save.load() == 1, qPrintable(where + QStringLiteral("not logging")));
        const int beforeLogging = controller.sentScreens().size();

        // A few screens, sometimes a quiet second, then the hang-up between
        // two screens or in the middle of one.
        for (int n = 1 + rng.bounded(3); n > 0; --n) {
            sendScreen(controller);
            ConsoleSession::spin(100 + rng.bounded(300));
        }
        const bool quiet = rng.bounded(3) == 0;
        const int settled = controller.sentScreens().size();
        const QString file = s.csvPath(base + QStringLiteral(".csv"));
        auto unlogged = [&] {
            QString problem;
            const QStringList rows = fcVColumn(file, 1, &problem);
            QStringList missing;
            for (const QString &v : texts(controller.sentScreens().mid(beforeLogging, settled - beforeLogging))) {
                if (!rows.contains(v))
                    missing << v;
            }
            return missing;
        };
        if (quiet) {
            // Every screen so far gets its row, and the line stays quiet for
            // a second or more before the hang-up.
            QElapsedTimer quietFor;
            quietFor.start();
            const bool logged = ConsoleSession::spinUntil([&] { return unlogged().isEmpty(); }, 20000);
            QVERIFY2(logged, qPrintable(where + QStringLiteral("no row for %1 after 20 s").arg(unlogged().join(QLatin1Char(' ')))));
            ConsoleSession::spin(int(qMax<qint64>(0, 1500 - quietFor.elapsed())));
        }
        if (rng.bounded(2) == 0) {
            const QByteArray v = controller.next();
            const QByteArray bytes = ConsoleSession::screen(v);
            const int cut = 1 + rng.bounded(bytes.size() - 1);
            {
                auto hold = controller.hold();
                // A part that holds the "!" holds every value: its row may be written.
                if (controller.send(bytes.left(cut)) && cut > bytes.indexOf('!'))
                    controller.sent(v);
            }
            ConsoleSession::spin(rng.bounded(400));
            ++midScreen;
        } else {
            ConsoleSession::spin(rng.bounded(400));
        }
        {
            HangGuard guard("hang-up", 20000);
            fixture->hangUp();
        }

        const bool stopped = ConsoleSession::spinUntil(
            [&] { return !s.tw.polling_thread_running() && !s.tw.ser.is_open(); }, 20000);
        QVERIFY2(stopped, qPrintable(where + QStringLiteral("the console did not stop after the hang-up")));
        auto told = [&] {
            const QStringList lines = paragraphs(s.tw.pte_status_message);
            for (int i = 1; i + 1 < lines.size(); ++i) {
                if (lines.at(i - 1).isEmpty() && lines.at(i).startsWith(QLatin1String("ERROR : "))
                    && lines.at(i).size() > 8 && lines.at(i + 1).isEmpty())
                    return true;
            }
            return false;
        };
        QVERIFY2(ConsoleSession::spinUntil(told, 20000),
                 qPrintable(where + QStringLiteral("no error message: ")
                            + paragraphs(s.tw.pte_status_message).join(QLatin1Char('|'))));
        QVERIFY2(s.tw.file_save.load() == 0, qPrintable(where + QStringLiteral("still logging")));
        QVERIFY2(s.tw.unsaved() == 0, qPrintable(where + QStringLiteral("rows held")));

        QString problem;
        const QStringList rows = fcVColumn(file, 1, &problem);
        QVERIFY2(problem.isEmpty(), qPrintable(where + problem));
        const QStringList sent = texts(controller.sentScreens().mid(beforeLogging));
        QVERIFY2(inOrderOnce(rows, sent),
                 qPrintable(where + QStringLiteral("rows %1, screens sent %2").arg(rows.join(QLatin1Char(' ')), sent.join(QLatin1Char(' ')))));
        // The rows written before a quiet second stay.
        if (quiet) {
            const QStringList missing = unlogged();
            QVERIFY2(missing.isEmpty(), qPrintable(where + QStringLiteral("no row for %1 after the hang-up").arg(missing.join(QLatin1Char(' ')))));
        }
        rowsWritten += rows.size();
    }
    QVERIFY(rowsWritten > 0);
    qInfo("faults: %d trials survived (%d hung up in the middle of a screen, %d rows written)", trials, midScreen,
          rowsWritten);
}

void TestFaultTrials::csvUnwritable_data()
{
    QTest::addColumn<int>("fault");   // the errno injected; 0: the folder is removed
    QTest::addColumn<QString>("message");
    QTest::newRow("permission denied") << int(EACCES)
                                       << QStringLiteral("\n CSV file is already open; please close the file to save.");
    QTest::newRow("disk full") << int(ENOSPC)
                               << QStringLiteral("\n CSV file cannot be written: No space left on device");
    QTest::newRow("folder removed") << 0
                                    << QStringLiteral("\n CSV file cannot be written: No such file or directory");
}

void TestFaultTrials::csvUnwritable()
{
    QFETCH(int, fault);
    QFETCH(QString, message);

    ConsoleSession s;
    QVERIFY2(s.controller.isValid(), qPrintable(s.controller.errorString()));
    NumberedScreens controller(s.controller);
    answerVerOnly(s.controller);
    const QString folder = s.dir.path() + QStringLiteral("/logs");
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/faults.csv");
    s.chosenCsv = folder + QStringLiteral("/faults");
    {
        HangGuard guard("start", 20000);
        s.tw.start();
    }
    QCOMPARE(s.tw.file_save.load(), 1);

    auto rowsInFile = [&] { return csvRecords(file).size(); };
    for (int i = 1; i <= 2; ++i) {
        sendScreen(controller);
        QVERIFY(ConsoleSession::spinUntil([&] { return rowsInFile() == 1 + i; }, 20000));
    }

    if (fault != 0)
        telemetry::csv_file::set_fault_injector([fault](const QString &) { return std::optional<int>(fault); });
    else
        QVERIFY(QDir(folder).removeRecursively());

    // Each row is held, and the operator told, while the file cannot be written.
    for (int held = 1; held <= 3; ++held) {
        const QString status = QStringLiteral(" Held %1").arg(held);
        sendScreen(controller, status.toUtf8());
        const bool told = ConsoleSession::spinUntil(
            [&] {
                const QString display = s.tw.pte_status_message->toPlainText();
                const int at = display.indexOf(status);
                return s.tw.unsaved_data().size() == held && at >= 0 && display.indexOf(message, at) > at;
            },
            20000);
        QVERIFY2(told, qPrintable(QStringLiteral("held %1: %2 rows held; display: %3")
                                      .arg(held)
                                      .arg(s.tw.unsaved_data().size())
                                      .arg(s.tw.pte_status_message->toPlainText())));
        QCOMPARE(s.tw.unsaved(), 1);
        QCOMPARE(s.tw.file_save.load(), 1);
    }
    if (fault != 0)
        QCOMPARE(rowsInFile(), 3);
    else
        QVERIFY(!QFile::exists(file));

    // Writing works again: the next row takes the held ones with it.
    if (fault != 0)
        telemetry::csv_file::set_fault_injector(nullptr);
    else
        QVERIFY(QDir().mkpath(folder));
    sendScreen(controller);
    QVERIFY(ConsoleSession::spinUntil([&] { return s.tw.unsaved() == 0; }, 20000));
    {
        HangGuard guard("stop", 20000);
        s.tw.start();
    }
    QCOMPARE(s.tw.file_save.load(), 0);

    QString problem;
    // A new file in a recreated folder starts without the header.
    const QStringList rows = fcVColumn(file, fault != 0 ? 1 : 0, &problem);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QStringList sent = texts(controller.sentScreens());
    if (fault == 0)
        sent = sent.mid(2);   // written into the removed folder's file
    QCOMPARE(rows, sent);
}

void TestFaultTrials::rowsHeldAcrossStopAndStart()
{
    // The file stays locked through a stop: logging stays on with the rows
    // held.
    ConsoleSession s;
    QVERIFY2(s.controller.isValid(), qPrintable(s.controller.errorString()));
    NumberedScreens controller(s.controller);
    answerVerOnly(s.controller);
    const QString file = s.csvPath(QStringLiteral("held.csv"));
    s.chosenCsv = s.csvPath(QStringLiteral("held"));
    {
        HangGuard guard("start", 20000);
        s.tw.start();
    }
    QCOMPARE(s.tw.file_save.load(), 1);
    telemetry::csv_file::set_fault_injector([](const QString &) { return std::optional<int>(EACCES); });
    for (int held = 1; held <= 2; ++held) {
        sendScreen(controller);
        QVERIFY(ConsoleSession::spinUntil([&] { return s.tw.unsaved_data().size() == held; }, 20000));
    }
    {
        HangGuard guard("stop", 20000);
        s.tw.start();
    }
    QVERIFY(!s.tw.polling_thread_running());
    QCOMPARE(s.tw.unsaved(), 1);
    QCOMPARE(s.tw.file_save.load(), 1);
    QVERIFY(s.tw.pte_status_message->toPlainText().endsWith(
        QLatin1String("\n CSV file is already open; please close the file to save.")));

    // Once the file is free, a start writes them: its firmware request names
    // the log after the firmware (same folder, no header when new), so the
    // held rows land there, and its save action then switches logging off.
    telemetry::csv_file::set_fault_injector(nullptr);
    s.dialogProposals.clear();
    {
        HangGuard guard("start", 20000);
        s.tw.start();
    }
    QVERIFY(s.tw.polling_thread_running());
    QVERIFY(s.dialogProposals.isEmpty());
    QCOMPARE(s.tw.unsaved(), 0);
    QCOMPARE(s.tw.file_save.load(), 0);
    const QString renamed = s.csvPath(QStringLiteral("VRN-1.0.csv"));
    QCOMPARE(s.tw.csv_log.log_path(), renamed);
    QString problem;
    QCOMPARE(fcVColumn(file, 1, &problem), QStringList());
    QCOMPARE(fcVColumn(renamed, 0, &problem), texts(controller.sentScreens()));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    {
        HangGuard guard("stop", 20000);
        s.tw.start();
    }
}

void TestFaultTrials::screenWrittenWithAPause()
{
    // The line stalls for a second inside a screen (a busy controller, a
    // USB adapter): the screen still gives its row.
    struct Cut
    {
        const char *name;
        QByteArray after;   // the screen is cut after this text (its first occurrence)
    };
    const Cut cuts[] = {
        {"inside the mark", "\x1b[2"},
        {"after the mark", "\x1b[2J"},
        {"inside the first value", "FC_V : "},
        {"before the status line", "stasis_selector: 0|"},
        {"after the \"!\"", "|! System"},
    };

    ConsoleSession s;
    QVERIFY2(s.controller.isValid(), qPrintable(s.controller.errorString()));
    NumberedScreens controller(s.controller);
    answerVerOnly(s.controller);
    s.chosenCsv = s.csvPath(QStringLiteral("pause"));
    {
        HangGuard guard("start", 20000);
        s.tw.start();
    }
    QCOMPARE(s.tw.file_save.load(), 1);

    QStringList lost;
    for (const Cut &cut : cuts) {
        const QByteArray v = controller.next();
        const QByteArray bytes = ConsoleSession::screen(v);
        const int at = bytes.indexOf(cut.after) + cut.after.size();
        auto hold = controller.hold();
        controller.send(bytes.left(at));
        ConsoleSession::spin(1000);
        controller.send(bytes.mid(at));
        controller.sent(v);
        hold.unlock();
        const bool logged = ConsoleSession::spinUntil(
            [&] {
                QString problem;
                return fcVColumn(s.csvPath(QStringLiteral("pause.csv")), 1, &problem).contains(QString::fromUtf8(v));
            },
            20000);
        if (!logged)
            lost << QStringLiteral("cut %1 (after byte %2)").arg(QLatin1String(cut.name)).arg(at);
    }
    {
        HangGuard guard("stop", 20000);
        s.tw.start();
    }
    QString problem;
    const QStringList rows = fcVColumn(s.csvPath(QStringLiteral("pause.csv")), 1, &problem);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY2(lost.isEmpty(), qPrintable(QStringLiteral("screens without a row after a 1 s pause: ") + lost.join(QLatin1String("; "))));
    QCOMPARE(rows, texts(controller.sentScreens()));
}

void TestFaultTrials::stopAndCommandWhilePlotQueuesFull()
{
    ConsoleSession s;
    QVERIFY2(s.controller.isValid(), qPrintable(s.controller.errorString()));
    NumberedScreens controller(s.controller);
    answerVerOnly(s.controller);
    s.chosenCsv = s.csvPath(QStringLiteral("full"));
    const QString file = s.csvPath(QStringLiteral("full.csv"));
    {
        HangGuard guard("start", 20000);
        s.tw.start();
    }
    QCOMPARE(s.tw.file_save.load(), 1);
    s.tw.timer->stop();   // nothing takes the samples any more
    QCOMPARE(s.tw.queues.size(), 0);

    auto rows = [&] {
        QString problem;
        return fcVColumn(file, 1, &problem);
    };
    auto shown = [&](const QByteArray &v) {
        return ConsoleSession::spinUntil([&] { return s.tw.l_fc_v->text() == QString::fromUtf8(v); }, 20000);
    };
    // Ten screens fill the queues; the eleventh waits for room, its row unwritten.
    QByteArray v;
    for (int i = 0; i < 11; ++i) {
        v = sendScreen(controller);
        QVERIFY(shown(v));
        ConsoleSession::spin(300);
    }
    ConsoleSession::spin(700);
    QCOMPARE(s.tw.queues.size(), SeriesQueues::Capacity);
    QVERIFY2(!rows().contains(QString::fromUtf8(v)), "the polling loop did not wait for room in the queues");
    const QByteArray waiting = v;

    s.controller.clearReceived();
    {
        HangGuard guard("purge while the plot queues are full", 20000);
        s.tw.pb_purge->click();
    }
    QVERIFY(s.controller.waitForData("p\r", 20000));
    QVERIFY(s.tw.polling_thread_running());
    QVERIFY(rows().contains(QString::fromUtf8(waiting)));

    // The new polling thread meets full queues again.
    v = sendScreen(controller);
    QVERIFY(shown(v));
    ConsoleSession::spin(500);
    QVERIFY(!rows().contains(QString::fromUtf8(v)));
    {
        HangGuard guard("stop while the plot queues are full", 20000);
        s.tw.start();
    }
    QVERIFY(!s.tw.polling_thread_running());
    QVERIFY(!s.tw.ser.is_open());
    QCOMPARE(s.tw.file_save.load(), 0);
    QCOMPARE(rows(), texts(controller.sentScreens()));
}

QTEST_MAIN(TestFaultTrials)
#include "tst_fault_trials.moc"
