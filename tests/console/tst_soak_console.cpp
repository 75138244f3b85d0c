// The running console over a long run at its real timing: a controller on a
// pseudo-terminal sends numbered screens every 0.5 to 1 s, often written in
// two parts with a pause between them, with messages that have no
// clear-screen mark, error screens and invalid screens in between, and
// answers "values" with a screen too. Every valid screen sent must give
// exactly one CSV row, in order; polling never fails.
//
// QV_SOAK_SECONDS sets the length of the run (default 120 s).
//
// QV_THREADED_TEST: the console polls on its own thread.

#include "support/console_session.h"
#include "support/controller_fixture.h"

#include <QElapsedTimer>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QtTest>

namespace {

int soakSeconds()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("QV_SOAK_SECONDS", &ok);
    return ok && n > 0 ? n : 120;
}

const QByteArray kStatuses[] = {
    " System Running",
    " Stack 41 \xc2\xb0""C",
    " Temp\xc3\xa9rature 38 \xc2\xb0""C",
};
// Messages written without a clear-screen mark ("successful" makes the
// console ask for values).
const QByteArray kMessages[] = {
    "Purge successful\r\n",
    "Fan auto\r\n",
    "\r\nBlower 40 %\r\n",
};
const QByteArray kErrorScreens[] = {
    "\x1b[2JError: FCT2 high\r\n",
    "\x1b[2JError: Low H2 pressure\r\n",
};

} // namespace

class TestSoakConsole : public QObject
{
    Q_OBJECT

private slots:
    void everyScreenSentGivesOneRow();
};

void TestSoakConsole::everyScreenSentGivesOneRow()
{
    const int seconds = soakSeconds();
    const quint32 seed = 20240614;
    ConsoleSession s;
    QVERIFY2(s.controller.isValid(), qPrintable(s.controller.errorString()));
    NumberedScreens controller(s.controller);
    controller.answerVerAndValues();
    s.chosenCsv = s.csvPath(QStringLiteral("soak"));

    {
        HangGuard guard("start", 20000);
        s.tw.start();
    }
    QVERIFY(s.tw.polling_thread_running());
    QCOMPARE(s.tw.file_save.load(), 1);
    // The start's own values answer came before logging was switched on.
    const int beforeLogging = controller.sentScreens().size();

    QRandomGenerator rng(seed);
    QHash<QByteArray, QString> how;   // how each valid screen went out
    QSet<QString> invalid;            // FC_V of invalid screens
    int cuts = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < seconds * 1000) {
        QVERIFY2(s.tw.polling_thread_running(), "polling stopped during the run");
        const QString display = s.tw.pte_status_message->toPlainText();
        QVERIFY2(!display.contains(QLatin1String("ERROR")), qPrintable(display));

        QByteArray bytes;
        QByteArray fcV;
        const int kind = rng.bounded(100);
        if (kind < 75) {
            fcV = controller.next();
            bytes = ConsoleSession::screen(fcV, kStatuses[rng.bounded(3)]);
            if (rng.bounded(5) == 0)
                bytes += kMessages[rng.bounded(3)];
        } else if (kind < 84) {
            bytes = kErrorScreens[rng.bounded(2)];
        } else if (kind < 93) {
            bytes = kMessages[rng.bounded(3)];
        } else {
            const QByteArray v = controller.next();
            bytes = ConsoleSession::screen(v);
            if (rng.bounded(2) == 0)
                bytes.replace("|!", "|");   // no "!": invalid
            else
                bytes.replace("FC_A: 12.30", "FC_A: --");
            invalid.insert(QString::fromUtf8(v));
        }

        auto hold = controller.hold();
        if (rng.bounded(2) == 0) {
            controller.send(bytes);
            if (!fcV.isEmpty())
                how.insert(fcV, QStringLiteral("whole"));
        } else {
            const int cut = 1 + rng.bounded(bytes.size() - 1);
            const int pause = rng.bounded(601);
            controller.send(bytes.left(cut));
            ConsoleSession::spin(pause);
            controller.send(bytes.mid(cut));
            ++cuts;
            if (!fcV.isEmpty())
                how.insert(fcV, QStringLiteral("cut after byte %1 of %2 (%3 the \"!\"), %4 ms between the parts")
                                    .arg(cut)
                                    .arg(bytes.size())
                                    .arg(cut <= bytes.indexOf('!') ? QLatin1String("before") : QLatin1String("after"))
                                    .arg(pause));
        }
        if (!fcV.isEmpty())
            controller.sent(fcV);
        hold.unlock();
        ConsoleSession::spin(500 + rng.bounded(501));
    }
    // No more answers; the stop waits until every screen sent has its row
    // (the last item may start a values request that answers with one).
    controller.stopAnswering();
    const QString logFile = s.csvPath(QStringLiteral("soak.csv"));
    const bool settled = ConsoleSession::spinUntil(
        [&] {
            QSet<QString> logged;
            const QList<QStringList> records = csvRecords(logFile);
            for (int i = 1; i < records.size(); ++i)
                logged.insert(records.at(i).value(1));
            for (const QByteArray &v : controller.sentScreens().mid(beforeLogging)) {
                if (!logged.contains(QString::fromUtf8(v)))
                    return false;
            }
            return true;
        },
        60000);
    if (!settled)
        qWarning("soak console: screens still without a row 60 s after the last one was sent");
    QVERIFY2(s.tw.polling_thread_running(), "polling stopped during the run");
    {
        HangGuard guard("stop", 20000);
        s.tw.start();
    }
    const qint64 elapsed = clock.elapsed();
    QVERIFY(!s.tw.polling_thread_running());
    QCOMPARE(s.tw.file_save.load(), 0);
    QVERIFY(!s.tw.ser.is_open());
    const QString display = s.tw.pte_status_message->toPlainText();
    QVERIFY2(!display.contains(QLatin1String("ERROR")), qPrintable(display));

    const QList<QByteArray> sentBytes = controller.sentScreens().mid(beforeLogging);
    QStringList sent;
    for (const QByteArray &v : sentBytes)
        sent << QString::fromUtf8(v);
    QList<QStringList> records = csvRecords(logFile);
    QVERIFY(!records.isEmpty());
    QCOMPARE(records.takeFirst(), telemetry::csv_header_columns());
    QStringList rows;
    for (const QStringList &row : qAsConst(records)) {
        QVERIFY2(row.size() == 18, qPrintable(row.join(QLatin1Char(','))));
        QVERIFY2(row.mid(1, 16) == screenRowValues(row.at(1).toUtf8()), qPrintable(row.join(QLatin1Char(','))));
        rows << row.at(1);
    }
    qInfo("soak console: %d screens sent, %d rows, %lld s", int(sent.size()), int(rows.size()), elapsed / 1000);

    // What went wrong, screen by screen.
    QStringList problems;
    QSet<QString> seen;
    for (const QString &v : qAsConst(rows)) {
        if (seen.contains(v))
            problems << QStringLiteral("FC_V %1: a second row").arg(v);
        seen.insert(v);
        if (invalid.contains(v))
            problems << QStringLiteral("FC_V %1: a row for an invalid screen").arg(v);
        else if (!sent.contains(v))
            problems << QStringLiteral("FC_V %1: a row for a screen never sent whole").arg(v);
    }
    int lost = 0;
    for (const QString &v : qAsConst(sent)) {
        if (!seen.contains(v)) {
            ++lost;
            problems << QStringLiteral("FC_V %1: no row; sent %2").arg(v, how.value(v.toUtf8(), QStringLiteral("as the answer to \"values\"")));
        }
    }
    if (!problems.isEmpty()) {
        qWarning("soak console: %d of %d screens sent have no row (%d were cut in two)", lost, int(sent.size()), cuts);
        for (const QString &p : qAsConst(problems))
            qWarning("%s", qPrintable(p));
    }
    QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("%1 problems, first: %2").arg(problems.size()).arg(problems.value(0))));
    QCOMPARE(rows, sent);
    QVERIFY2(settled, "a row came only after the 60 s wait for it");
}

QTEST_MAIN(TestSoakConsole)
#include "tst_soak_console.moc"
