// The running console end to end: start, polling, the CSV log and stop,
// against a controller played on a pseudo-terminal.
//
// QV_THREADED_TEST: the console polls on its own thread.

#include "support/console_session.h"

#include <QFile>
#include <QtTest>

class TestConsoleRun : public QObject
{
    Q_OBJECT

private slots:
    void startPollLogStop();
};

void TestConsoleRun::startPollLogStop()
{
    ConsoleSession s;
    QVERIFY2(s.controller.isValid(), qPrintable(s.controller.errorString()));
    s.answerVerAndValues();
    s.chosenCsv = s.csvPath(QStringLiteral("run"));

    s.tw.start();
    QVERIFY(s.tw.polling_thread_running());
    QCOMPARE(s.tw.file_save.load(), 1);
    QCOMPARE(s.tw.l_file_name_csv->text(), QStringLiteral("run.csv"));
    QCOMPARE(s.controller.received(), QByteArray("ver\rvalues\rver\r"));

    s.controller.send(ConsoleSession::screen("46.00"));
    QVERIFY(ConsoleSession::spinUntil([&] { return s.tw.l_fc_v->text() == QLatin1String("46.00"); }, 3000));
    ConsoleSession::spin(400);
    s.tw.start();   // stop
    QVERIFY(!s.tw.polling_thread_running());
    QCOMPARE(s.tw.file_save.load(), 0);

    QFile f(s.csvPath(QStringLiteral("run.csv")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    // The header and the screen's row; the start's values answer came
    // before logging was switched on.
    QCOMPARE(lines.size(), 2 + 1);
    QVERIFY(lines.at(1).contains(",46.00,"));
}

QTEST_MAIN(TestConsoleRun)
#include "tst_console_run.moc"
