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
#include <thread>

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

// Plays chunks to the console on a thread of its own, so that a busy GUI
// thread cannot hold one back past the read it is meant for: each chunk goes
// out as soon as a read has taken the one before; an empty chunk waits until
// a whole read after that has passed with nothing to take.
class ChunkPlayer
{
public:
    ChunkPlayer(ConsoleSession &s, const PortInputWatch &watch, const QList<QByteArray> &chunks)
        : m_thread([this, &s, &watch, chunks] { play(s, watch, chunks); })
    {
    }
    ~ChunkPlayer()
    {
        m_stop = true;
        m_thread.join();
    }
    ChunkPlayer(const ChunkPlayer &) = delete;
    ChunkPlayer &operator=(const ChunkPlayer &) = delete;

    bool finished() const { return m_finished.load(); }
    // Once finished: what went wrong, empty when every chunk was taken.
    QString failure() const { return m_failure; }
    // Once finished: the console's reads begun when the last chunk was taken.
    int readsAtLastTake() const { return m_reads; }

private:
    void play(ConsoleSession &s, const PortInputWatch &watch, const QList<QByteArray> &chunks)
    {
        const ControllerLink &link = s.tw.ser;
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
        const auto waitFor = [&](auto done) {
            while (!done()) {
                if (m_stop.load() || Clock::now() > deadline)
                    return false;
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
            return true;
        };
        int taken = link.reads_begun();
        for (int i = 0; i < chunks.size() && m_failure.isEmpty(); ++i) {
            if (chunks.at(i).isEmpty()) {
                // Reads are counted as they begin: the one after `taken` has
                // passed once the next begins.
                if (!waitFor([&] { return link.reads_begun() >= taken + 2; }))
                    m_failure = QStringLiteral("no read passed before chunk %1").arg(i);
                taken = link.reads_begun();
                continue;
            }
            if (!s.controller.send(chunks.at(i))) {
                m_failure = QStringLiteral("chunk %1 not sent").arg(i);
                break;
            }
            // The bytes reach the console's end (up to 100 ms), then a read
            // takes all of them.
            const Clock::time_point sent = Clock::now();
            waitFor([&] { return watch.waiting() != 0 || Clock::now() - sent > std::chrono::milliseconds(100); });
            if (!waitFor([&] { return watch.waiting() == 0; }))
                m_failure = QStringLiteral("chunk %1 not taken").arg(i);
            taken = link.reads_begun();
        }
        m_reads = taken;
        m_finished = true;
    }

    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finished{false};
    QString m_failure;
    int m_reads = 0;
    std::thread m_thread;   // last: starts once the rest is set up
};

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
    QVERIFY(startSequenceTaken(s.controller));
    QCOMPARE(s.controller.received(), kStartSequence);

    s.controller.send(ConsoleSession::screen("46.00"));
    QVERIFY(ConsoleSession::spinUntil([&] { return s.tw.l_fc_v->text() == QLatin1String("46.00"); }, 20000));
    // The row is written after the labels: stop once it is in the file.
    const QString file = s.csvPath(QStringLiteral("run.csv"));
    QVERIFY2(ConsoleSession::spinUntil([&] { return !csvDataRows(file).isEmpty(); }, 20000),
             "no row for the screen");
    s.tw.start();   // stop
    QVERIFY(!s.tw.polling_thread_running());
    QCOMPARE(s.tw.file_save.load(), 0);

    QFile f(file);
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
        // Every command has gone out by now; the fixture's reader may still
        // be taking the last bytes. Nothing else writes while the dialog is
        // open, so what it holds then is all that went out before it.
        s.controller.waitForBytes(bytes.size(), 20000);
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

    const Clock::time_point started = Clock::now();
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

    // The earliest each byte and the dialog may come after the start: 50 ms
    // after every character, the carriage return included; after "ver" a
    // 0.1 s pause and the read's 0.3 s, after "values" the read's 0.3 s; the
    // last "ver" is read before the dialog. Measured from the start, so that
    // a reader late on one byte cannot shorten the gaps after it (2 ms slack
    // for clock rounding).
    const std::vector<Clock::time_point> times = s.controller.byteTimes();
    QCOMPARE(int(times.size()), bytes.size());
    qint64 earliest = 0;
    int first = 0;
    while (first < bytes.size()) {
        const int end = bytes.indexOf('\r', first);   // the command's carriage return
        const QByteArray command = bytes.mid(first, end - first);
        for (int i = first; i <= end; ++i) {
            const qint64 ms = ControllerFixture::msBetween(started, times[size_t(i)]);
            QVERIFY2(ms >= earliest - 2,
                     qPrintable(QStringLiteral("\"%1\" character %2 after %3 ms, expected >= %4")
                                    .arg(QString::fromLatin1(command)).arg(i - first).arg(ms).arg(earliest)));
            earliest += 50;
        }
        earliest += command == "values" ? 300 : 400;
        first = end + 1;
    }
    const qint64 dialog = ControllerFixture::msBetween(started, at.when);
    QVERIFY2(dialog >= earliest - 2,
             qPrintable(QStringLiteral("dialog after %1 ms, expected >= %2").arg(dialog).arg(earliest)));

    QVERIFY(s.tw.polling_thread_running());
    QCOMPARE(s.tw.file_save.load(), 0);
    QCOMPARE(s.tw.l_caption->text(), captionAtStart);
    QVERIFY2(ConsoleSession::spinUntil([&] { return s.tw.l_caption->text() == captionAfterPass; }, 20000),
             qPrintable(s.tw.l_caption->text()));
    QCOMPARE(s.tw.pb_blower_auto->isEnabled(), blowerEnabled);
    QCOMPARE(s.tw.l_blw->isEnabled(), blowerEnabled);
    QVERIFY(!s.tw.pb_stasis_select->isEnabled());   // VRN in the BASIC edition
    QVERIFY(!s.tw.l_dcdcv->isEnabled());
    QCOMPARE(s.controller.received(), bytes);        // polling itself writes nothing
}

// Screens and messages cut by the reads in many places: each screen is
// handled once, whole. Each chunk goes to the console in the read after the
// one that took the chunk before; an empty chunk lets a read with nothing new
// pass first. "values" is answered with the screen "49.00" unless the row
// gives another answer.
void TestConsoleRun::screensAcrossReads_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QByteArray>("valuesAnswer"); // empty: the screen "49.00"
    QTest::addColumn<QStringList>("fcV");       // of the rows, in order
    QTest::addColumn<QStringList>("remarks");   // of the rows; none: all empty
    QTest::addColumn<QString>("display");       // at the end

    const QByteArray a = ConsoleSession::screen("41.00");
    const QByteArray b = ConsoleSession::screen("42.00", kStatusWithDegree);
    const QString bShown = kStatusWithDegreeText + QLatin1Char('\n');
    const QStringList ab{"41.00", "42.00"};

    QTest::newRow("one screen in one read") << QList<QByteArray>{a} << QByteArray() << QStringList{"41.00"}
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
        QTest::newRow(cut.name) << QList<QByteArray>{a, b.left(cut.at), b.mid(cut.at)} << QByteArray() << ab
                                << QStringList() << bShown;
    }

    // The line stalls: reads with nothing new come between the two parts.
    const int inKey = b.indexOf("FCT1") + 2;
    QTest::newRow("inside a key, the line stalls")
        << QList<QByteArray>{a, b.left(inKey), QByteArray(), b.mid(inKey)} << QByteArray() << ab << QStringList()
        << bShown;
    QTest::newRow("inside the clear-screen mark, the line stalls")
        << QList<QByteArray>{a, b.left(3), QByteArray(), b.mid(3)} << QByteArray() << ab << QStringList() << bShown;

    QTest::newRow("message without a mark in the next read")
        << QList<QByteArray>{b, "Purge on\r\n"} << QByteArray() << QStringList{"42.00"} << QStringList()
        << kStatusWithDegreeText + QStringLiteral("\nPurge on\n");
    QTest::newRow("message without a mark after an empty read")
        << QList<QByteArray>{b, QByteArray(), "Purge on\r\n"} << QByteArray() << QStringList{"42.00"}
        << QStringList()
        << bShown + QStringLiteral("\n\n\nPurge on\n");

    // "successful" asks for values while the next screen is still coming:
    // the controller ends that screen before its answer, so the request's
    // read completes the screen, then the answer follows.
    const int inValue = b.indexOf("42.00") + 3;
    QTest::newRow("values answer with a screen in flight")
        << QList<QByteArray>{"\x1b[2J Purge successful\r\n" + b.left(inValue)}
        << b.mid(inValue) + ConsoleSession::screen("49.00")
        << QStringList{"42.00", "49.00"} << QStringList() << QStringLiteral(" System Running\n");

    // The Remark is the error text of the read in which the screen began.
    QTest::newRow("remark of the read where the screen began")
        << QList<QByteArray>{"Error: low H2\r\n" + b.left(inValue),
                             b.mid(inValue) + "\x1b[2JError: stack hot\r\n"}
        << QByteArray() << QStringList{"42.00"} << QStringList{" low H2"} << QStringLiteral("Error: stack hot\n");
}

void TestConsoleRun::screensAcrossReads()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QByteArray, valuesAnswer);
    QFETCH(QStringList, fcV);
    QFETCH(QStringList, remarks);
    QFETCH(QString, display);
    if (remarks.isEmpty())
        remarks = QVector<QString>(fcV.size()).toList();
    if (valuesAnswer.isEmpty())
        valuesAnswer = ConsoleSession::screen("49.00");

    ConsoleSession s;
    QVERIFY2(s.controller.isValid(), qPrintable(s.controller.errorString()));
    PortInputWatch watch(s.controller.portName());
    QVERIFY(watch.isValid());
    s.answerVerAndValues("VRN-1.0", ConsoleSession::screen("49.00"));
    s.chosenCsv = s.csvPath(QStringLiteral("cuts"));
    s.tw.start();
    QCOMPARE(s.tw.file_save.load(), 1);
    s.controller.clearReceived();
    s.answerVerAndValues("VRN-1.0", valuesAnswer);

    int lastTake = 0;
    {
        ChunkPlayer player(s, watch, chunks);
        QVERIFY2(ConsoleSession::spinUntil([&] { return player.finished(); }, 25000), "chunks still playing");
        QVERIFY2(player.failure().isEmpty(), qPrintable(player.failure()));
        lastTake = player.readsAtLastTake();
    }

    const QString file = s.csvPath(QStringLiteral("cuts.csv"));
    QVERIFY2(ConsoleSession::spinUntil([&] { return csvDataRows(file).size() >= fcV.size(); }, 20000),
             qPrintable(column(csvDataRows(file), 1).join(' ')));
    // The read after the last chunk's has been handled: what it completed
    // is shown.
    QVERIFY2(ConsoleSession::spinUntil([&] { return s.tw.ser.reads_begun() >= lastTake + 2; }, 20000),
             "no read after the last chunk");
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

    const auto rows = [&] { return column(csvDataRows(file), 1); };
    QStringList expected;
    for (int k = 1; k <= 12; ++k) {
        QVERIFY(s.controller.send(ConsoleSession::screen(fcV(k).toLatin1())));
        expected << fcV(k);
        // The screen's row, which a request's answer may follow at once.
        QVERIFY2(ConsoleSession::spinUntil([&] { return rows().mid(0, expected.size()) == expected; }, 20000),
                 qPrintable(QStringLiteral("screen %1: rows %2").arg(k).arg(rows().join(' '))));
        // A request starts right after its screen's row: waited for after
        // the 6th and 11th, given time to show after the 5th and 10th.
        const int requests = k >= 11 ? 2 : k >= 6 ? 1 : 0;
        if (k == 6 || k == 11) {
            QVERIFY2(ConsoleSession::spinUntil([&] { return s.controller.received().count('v') >= requests; },
                                               20000),
                     qPrintable(QStringLiteral("after screen %1: no request").arg(k)));
        } else if (k == 5 || k == 10) {
            ConsoleSession::spin(250);
        }
        const int started = s.controller.received().count('v');
        QVERIFY2(started == requests, qPrintable(QStringLiteral("after screen %1: %2 requests, expected %3")
                                                     .arg(k).arg(started).arg(requests)));
        if (k == 6 || k == 11) {
            // The answer's screen, before the next screen is sent.
            expected << QStringLiteral("49.00");
            QVERIFY2(ConsoleSession::spinUntil([&] { return rows() == expected; }, 20000),
                     qPrintable(QStringLiteral("screen %1: rows %2").arg(k).arg(rows().join(' '))));
        } else {
            QCOMPARE(rows(), expected);   // no request, no further row
        }
    }
    ConsoleSession::spin(1000);
    QCOMPARE(s.controller.received(), QByteArray("values\rvalues\r"));
    QCOMPARE(column(csvDataRows(file), 1), expected);
}

QTEST_MAIN(TestConsoleRun)
#include "tst_console_run.moc"
