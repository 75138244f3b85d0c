// The running console end to end: start, polling, the CSV log and stop,
// against a controller played on a pseudo-terminal. The failures, the stop
// and quit, the keyboard box and the values requests that "successful"
// makes are in tst_console_faults.
//
// QV_THREADED_TEST: the console polls on its own thread.

#include "support/console_session.h"

#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <iterator>
#include <memory>

namespace {

using Clock = ControllerFixture::Clock;

// A screen whose status text holds a two-byte character.
const QByteArray kStatusWithDegree = " Stack 38\xc2\xb0" "C Running";
const QString kStatusWithDegreeText = QString::fromUtf8(kStatusWithDegree);

// The columns after the time stamp of the row that ConsoleSession::screen(fcV)
// gives: its values in header order, then the Remark.
QStringList rowValues(const QString &fcV, const QString &remark = QString())
{
    return {fcV,   "38.5", "0.55", "12.30", "40.1", "0.54", "556.0", "35",  "150",
            "12.5", "40",  "21.0", "25.10", "5.0",  "3.3",  "40",    remark};
}

QStringList column(const QList<QStringList> &rows, int i)
{
    QStringList out;
    for (const QStringList &row : rows)
        out << row.value(i);
    return out;
}

QString fcV(int i)
{
    return QStringLiteral("10.%1").arg(i, 2, 10, QLatin1Char('0'));
}

bool isStartStopLook(const QPushButton *button, const char *rgb)
{
    return button->styleSheet().contains(QLatin1String(rgb));
}

} // namespace

class TestConsoleRun : public QObject
{
    Q_OBJECT

private slots:
    void startPollLogStop();
    void startSequence_data();
    void startSequence();
    void screensAcrossReads_data();
    void screensAcrossReads();
    void valuesCadenceWhileLogging();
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

// The start's requests, their pacing up to the CSV dialog, and what the
// window looks like while the dialog is open and after the first pass.
void TestConsoleRun::startSequence_data()
{
    QTest::addColumn<QByteArray>("verAnswer");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("proposal");
    QTest::addColumn<QString>("captionAtStart");
    QTest::addColumn<QString>("captionAfterPass");
    QTest::addColumn<bool>("blowerEnabled");

    QTest::newRow("firmware name") << QByteArray("\r\nFirmware version: VRN-1.0\r\n")
                                   << QByteArray("ver\rvalues\rver\r") << "VRN-1.0.csv"
                                   << "ZELVORN VIRNO" << "ZELVORN VIRNO - BASIC" << true;
    // Without a name the save action asks once more before its dialog.
    QTest::newRow("no answer") << QByteArray() << QByteArray("ver\rvalues\rver\rver\r")
                               << "default.csv" << "" << " - BASIC" << false;
    QTest::newRow("answer without a name") << QByteArray("\r\nFirmware version\r\n")
                                           << QByteArray("ver\rvalues\rver\rver\r") << "default.csv"
                                           << "" << " - BASIC" << false;
}

void TestConsoleRun::startSequence()
{
    QFETCH(QByteArray, verAnswer);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, proposal);
    QFETCH(QString, captionAtStart);
    QFETCH(QString, captionAfterPass);
    QFETCH(bool, blowerEnabled);

    ConsoleSession s;
    QVERIFY2(s.controller.isValid(), qPrintable(s.controller.errorString()));
    s.controller.setResponder([verAnswer](const QByteArray &line) -> QByteArray {
        if (line == "ver")
            return verAnswer;
        if (line == "values")
            return ConsoleSession::screen("45.20");
        return QByteArray();
    });

    // What the window shows while the operator has the dialog.
    struct AtDialog
    {
        bool shown = false;
        Clock::time_point when;
        QByteArray received;
        bool red = false, quitEnabled = true, lightOn = true, lightOff = true;
        bool readContinue = false, polling = true;
        QString fcV;
    } at;
    s.tw.save_file_dialog = [&](const QString &, const QString &proposal, const QString &) {
        at.shown = true;
        at.when = Clock::now();
        at.received = s.controller.received();
        at.red = isStartStopLook(s.tw.pb_start_stop, "rgb(180, 0, 0)");
        at.quitEnabled = s.tw.pb_quit->isEnabled();
        at.lightOn = s.tw.pb_light_on->isEnabled();
        at.lightOff = s.tw.pb_light_off->isEnabled();
        at.readContinue = s.tw.read_continue.load();
        at.polling = s.tw.polling_thread_running();
        at.fcV = s.tw.l_fc_v->text();
        s.dialogProposals << proposal;
        return QString();   // cancelled: logging stays off
    };

    s.tw.start();

    QVERIFY(at.shown);
    QCOMPARE(s.dialogProposals, QStringList{proposal});
    QCOMPARE(at.received, bytes);
    QVERIFY(at.red);
    QVERIFY(!at.quitEnabled);
    QVERIFY(!at.lightOn);
    QVERIFY(!at.lightOff);
    QVERIFY(at.readContinue);
    QVERIFY2(!at.polling, "polling started before the dialog");
    // The values answer was parsed on the GUI thread, before the dialog.
    QCOMPARE(at.fcV, QStringLiteral("45.20"));

    // Measured from each command's first byte: 50 ms after every character;
    // after "ver\r" a 0.1 s pause and the read's 0.3 s, after "values\r" the
    // read's 0.3 s; the last "ver" is read before the dialog.
    const std::vector<Clock::time_point> times = s.controller.byteTimes();
    QCOMPARE(int(times.size()), bytes.size());
    const qint64 tolerance = 10;
    int first = 0;
    while (first < bytes.size()) {
        const int end = bytes.indexOf('\r', first);   // the command's carriage return
        const QByteArray command = bytes.mid(first, end - first);
        for (int k = 1; first + k <= end; ++k) {
            const qint64 at = ControllerFixture::msBetween(times[first], times[first + k]);
            QVERIFY2(at >= 50 * k - tolerance,
                     qPrintable(QStringLiteral("\"%1\" character %2 at %3 ms").arg(QString::fromLatin1(command)).arg(k).arg(at)));
        }
        const qint64 least = 50 * (end - first) + (command == "values" ? 300 : 400);
        const qint64 next = end + 1 < bytes.size()
                                ? ControllerFixture::msBetween(times[first], times[end + 1])
                                : ControllerFixture::msBetween(times[first], at.when);
        QVERIFY2(next >= least - tolerance,
                 qPrintable(QStringLiteral("after \"%1\": %2 ms to the next step, expected >= %3")
                                .arg(QString::fromLatin1(command)).arg(next).arg(least)));
        first = end + 1;
    }

    QVERIFY(s.tw.polling_thread_running());
    QCOMPARE(s.tw.file_save.load(), 0);
    QCOMPARE(s.tw.l_caption->text(), captionAtStart);
    QVERIFY(ConsoleSession::spinUntil([&] { return s.tw.l_caption->text() == captionAfterPass; }, 3000));
    QCOMPARE(s.tw.pb_blower_auto->isEnabled(), blowerEnabled);
    QCOMPARE(s.tw.l_blw->isEnabled(), blowerEnabled);
    QVERIFY(!s.tw.pb_stasis_select->isEnabled());   // VRN in the BASIC edition
    QVERIFY(!s.tw.l_dcdcv->isEnabled());
    QCOMPARE(s.controller.received(), bytes);        // polling itself writes nothing
}

// Screens and messages cut by the reads in many places: each screen is
// handled once, whole. Each chunk goes to the console in the read after the
// one that took the chunk before; an empty chunk lets reads with nothing new
// pass first.
void TestConsoleRun::screensAcrossReads_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QStringList>("fcV");       // of the rows, in order
    QTest::addColumn<QStringList>("remarks");   // of the rows; none: all empty
    QTest::addColumn<QString>("display");       // at the end

    const QByteArray a = ConsoleSession::screen("41.00");
    const QByteArray b = ConsoleSession::screen("42.00", kStatusWithDegree);
    const QString bShown = kStatusWithDegreeText + QLatin1Char('\n');
    const QStringList ab{"41.00", "42.00"};

    QTest::newRow("one screen in one read") << QList<QByteArray>{a} << QStringList{"41.00"}
                                            << QStringList() << QStringLiteral(" System Running\n");

    struct Cut
    {
        const char *name;
        int at;
    };
    const Cut cuts[] = {
        {"inside the clear-screen mark", 3},
        {"right after the first bar", 5},
        {"inside a key", b.indexOf("FCT1") + 2},
        {"inside a value", b.indexOf("42.00") + 3},
        {"right before the bang", b.indexOf('!')},
        {"inside the degree sign", b.indexOf('\xb0')},
    };
    for (const Cut &cut : cuts) {
        QTest::newRow(cut.name) << QList<QByteArray>{a, b.left(cut.at), b.mid(cut.at)} << ab
                                << QStringList() << bShown;
    }

    // The line stalls: reads with nothing new come between the two parts.
    const int inKey = b.indexOf("FCT1") + 2;
    QTest::newRow("inside a key, the line stalls")
        << QList<QByteArray>{a, b.left(inKey), QByteArray(), b.mid(inKey)} << ab << QStringList() << bShown;
    QTest::newRow("inside the clear-screen mark, the line stalls")
        << QList<QByteArray>{a, b.left(3), QByteArray(), b.mid(3)} << ab << QStringList() << bShown;

    QTest::newRow("message without a mark in the next read")
        << QList<QByteArray>{b, "Purge on\r\n"} << QStringList{"42.00"} << QStringList()
        << kStatusWithDegreeText + QStringLiteral("\nPurge on\n");
    QTest::newRow("message without a mark after an empty read")
        << QList<QByteArray>{b, QByteArray(), "Purge on\r\n"} << QStringList{"42.00"} << QStringList()
        << bShown + QStringLiteral("\n\n\nPurge on\n");

    // "successful" asks for values while the next screen is still coming:
    // the screen is completed by the request's read, then the answer follows.
    const int inValue = b.indexOf("42.00") + 3;
    QTest::newRow("values answer with a screen in flight")
        << QList<QByteArray>{"\x1b[2J Purge successful\r\n" + b.left(inValue), b.mid(inValue)}
        << QStringList{"42.00", "49.00"} << QStringList() << QStringLiteral(" System Running\n");

    // The Remark is the error text of the read in which the screen began.
    QTest::newRow("remark of the read where the screen began")
        << QList<QByteArray>{"Error: low H2\r\n" + b.left(inValue),
                             b.mid(inValue) + "\x1b[2JError: stack hot\r\n"}
        << QStringList{"42.00"} << QStringList{" low H2"} << QStringLiteral("Error: stack hot\n");
}

void TestConsoleRun::screensAcrossReads()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QStringList, fcV);
    QFETCH(QStringList, remarks);
    QFETCH(QString, display);
    if (remarks.isEmpty())
        remarks = QVector<QString>(fcV.size()).toList();

    ConsoleSession s;
    QVERIFY2(s.controller.isValid(), qPrintable(s.controller.errorString()));
    PortInputWatch watch(s.controller.portName());
    QVERIFY(watch.isValid());
    s.answerVerAndValues("VRN-1.0", ConsoleSession::screen("49.00"));
    s.chosenCsv = s.csvPath(QStringLiteral("cuts"));
    s.tw.start();
    QCOMPARE(s.tw.file_save.load(), 1);
    s.controller.clearReceived();

    for (const QByteArray &chunk : chunks) {
        if (chunk.isEmpty()) {
            ConsoleSession::spin(700);
            continue;
        }
        QVERIFY(s.controller.send(chunk));
        QVERIFY(watch.waitTaken(3000));
    }

    const QString file = s.csvPath(QStringLiteral("cuts.csv"));
    ConsoleSession::spinUntil([&] { return csvDataRows(file).size() >= fcV.size(); }, 4000);
    ConsoleSession::spin(500);   // time for rows that should not come

    const QList<QStringList> rows = csvDataRows(file);
    QCOMPARE(column(rows, 1), fcV);
    const QRegularExpression stamp(QStringLiteral("^\\d\\d/\\d\\d/\\d\\d-\\d\\d:\\d\\d:\\d\\d$"));
    for (int i = 0; i < rows.size(); ++i) {
        QVERIFY2(stamp.match(rows.at(i).value(0)).hasMatch(), qPrintable(rows.at(i).value(0)));
        QCOMPARE(rows.at(i).mid(1), rowValues(fcV.at(i), remarks.at(i)));
    }

    // The labels show the last screen.
    const QStringList values = rowValues(fcV.last());
    const char *const labels[] = {"l_fc_v",   "l_fct1",   "l_h2p1", "l_fc_a", "l_fct2",
                                  "l_h2p2",   "l_fc_w",   "l_fan",  "l_tank_p", "l_energy",
                                  "l_blw",    nullptr,    "l_battv", "l_ip",  "l_tp"};
    for (int i = 0; i < int(std::size(labels)); ++i) {
        if (!labels[i])
            continue;   // Tank-T has no label
        const QLabel *l = s.console->window.findChild<QLabel *>(QLatin1String(labels[i]));
        QVERIFY2(l, labels[i]);
        QCOMPARE(l->text(), values.at(i));
    }
    QCOMPARE(s.tw.pte_status_message->toPlainText(), display);
    QVERIFY(s.tw.polling_thread_running());
    const int requests = fcV.contains(QStringLiteral("49.00")) ? 1 : 0;
    QCOMPARE(s.controller.received().count("values\r"), requests);
}

// While logging, the polling thread asks for values after the 6th screen of
// the run and after every 5th from then on; the answers' screens do not count.
void TestConsoleRun::valuesCadenceWhileLogging()
{
    ConsoleSession s;
    QVERIFY2(s.controller.isValid(), qPrintable(s.controller.errorString()));
    s.answerVerAndValues("VRN-1.0", ConsoleSession::screen("49.00"));
    s.chosenCsv = s.csvPath(QStringLiteral("cadence"));
    s.tw.start();
    QCOMPARE(s.tw.file_save.load(), 1);
    s.controller.clearReceived();
    const QString file = s.csvPath(QStringLiteral("cadence.csv"));

    QStringList expected;
    for (int k = 1; k <= 12; ++k) {
        QVERIFY(s.controller.send(ConsoleSession::screen(fcV(k).toLatin1())));
        expected << fcV(k);
        QVERIFY2(ConsoleSession::spinUntil([&] { return column(csvDataRows(file), 1) == expected; }, 3000),
                 qPrintable(QStringLiteral("screen %1: rows %2").arg(k).arg(column(csvDataRows(file), 1).join(' '))));
        // A request starts right after its screen's row: waited for after
        // the 6th and 11th, given time to show after the 5th and 10th.
        const int requests = k >= 11 ? 2 : k >= 6 ? 1 : 0;
        if (k == 6 || k == 11)
            ConsoleSession::spinUntil([&] { return s.controller.received().count('v') == requests; }, 2000);
        else if (k == 5 || k == 10)
            ConsoleSession::spin(250);
        const int started = s.controller.received().count('v');
        QVERIFY2(started == requests, qPrintable(QStringLiteral("after screen %1: %2 requests, expected %3")
                                                     .arg(k).arg(started).arg(requests)));
        if (k == 6 || k == 11) {
            // The answer's screen, before the next screen is sent.
            expected << QStringLiteral("49.00");
            QVERIFY(ConsoleSession::spinUntil([&] { return column(csvDataRows(file), 1) == expected; }, 3000));
        }
    }
    ConsoleSession::spin(1000);
    QCOMPARE(s.controller.received(), QByteArray("values\rvalues\r"));
    QCOMPARE(column(csvDataRows(file), 1), expected);
}

QTEST_MAIN(TestConsoleRun)
#include "tst_console_run.moc"
