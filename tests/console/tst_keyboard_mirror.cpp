// The keyboard box's completed lines and the mirror that the polling thread
// takes them from while the GUI thread removes what was sent.
// QV_THREADED_TEST: the last case runs a polling thread against the GUI.

#include "console/keyboard_mirror.h"

#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

using keyboard::KeyboardMirror;

// Tests how the keyboard box text is split into lines, how sent text is cut from it, and
// KeyboardMirror, first as pure functions, then as scripted call orders, then under two real
// threads. The table cases feed text to completed_lines and without_sent_prefix and compare the
// lines and the consumed count. ordering replays GUI and polling-thread calls one step at a time
// and records text() after each. The threaded case has the polling thread read text(), mark what
// it took as sent and queue its removal, while this thread types, runs those removals and reports
// the box.
class TestKeyboardMirror : public QObject
{
    Q_OBJECT

private slots:
    void completedLines_data();
    void completedLines();
    void withoutSentPrefix_data();
    void withoutSentPrefix();
    void ordering_data();
    void ordering();
    void everyLineSentOnceWhileTyping();
};

void TestKeyboardMirror::completedLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("consumed");

    QTest::newRow("line being typed stays") << "ver\nhel" << QStringList{"ver"} << 4;
    QTest::newRow("empty line") << "\n" << QStringList{""} << 1;
    QTest::newRow("two lines") << "a\nb\n" << QStringList{"a", "b"} << 4;
    QTest::newRow("empty box") << "" << QStringList{} << 0;
    QTest::newRow("no line ended") << "VERSION" << QStringList{} << 0;
    // Lines come back as typed, with no trimming or case change: " \tVer x \n" is 9 characters,
    // plus the bare "\n" makes 10, and the unended "HELP\t" stays in the box.
    QTest::newRow("as typed") << " \tVer x \n\nHELP\t" << QStringList{" \tVer x ", ""} << 10;
    // consumed counts QString characters, not UTF-8 bytes: "°C ¡\n" is 5 characters although "°"
    // and "¡" each take two bytes in UTF-8.
    QTest::newRow("non-ASCII") << "°C ¡\nß" << QStringList{"°C ¡"} << 5;
}

void TestKeyboardMirror::completedLines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QFETCH(int, consumed);

    const keyboard::CompletedLines result = keyboard::completed_lines(text);
    QCOMPARE(result.lines, lines);
    QCOMPARE(result.consumed, consumed);
}

void TestKeyboardMirror::withoutSentPrefix_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("expected");

    QTest::newRow("prefix removed") << "ver\nhe" << "ver\n" << "he";
    QTest::newRow("whole box") << "ver\n" << "ver\n" << "";
    // The sent text is removed only when the box starts with it; otherwise the box comes back
    // unchanged.
    QTest::newRow("not at the start") << "he ver\n" << "ver\n" << "he ver\n";
    QTest::newRow("box shorter") << "ver" << "ver\n" << "ver";
    QTest::newRow("nothing sent") << "ver\n" << "" << "ver\n";
}

void TestKeyboardMirror::withoutSentPrefix()
{
    QFETCH(QString, box);
    QFETCH(QString, sent);
    QFETCH(QString, expected);
    QCOMPARE(keyboard::without_sent_prefix(box, sent), expected);
}

// Steps: "box T" (GUI reports the box text T), "sent T" (polling thread
// marks T sent), "removed T|B" (GUI removed T, box now B), "cleared".
// `texts` holds text() after each step.
void TestKeyboardMirror::ordering_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("texts");

    QTest::newRow("sent before the GUI removes")
        << QStringList{"box ver\n", "sent ver\n", "removed ver\n|"}
        << QStringList{"ver\n", "", ""};
    QTest::newRow("operator types meanwhile")
        << QStringList{"box ver\n", "sent ver\n", "box ver\nhe", "removed ver\n|he", "box he\n"}
        << QStringList{"ver\n", "", "he", "he", "he\n"};
    QTest::newRow("two sends before the GUI catches up")
        << QStringList{"box a\n", "sent a\n", "box a\nb\n", "sent b\n", "box a\nb\nc", "removed a\n|b\nc",
                       "removed b\n|c"}
        << QStringList{"a\n", "", "b\n", "", "c", "c", "c"};
    // text() hides sent text that is still at the start of the box, so the box "ver\nhe" shows
    // only "he" once "ver\n" is marked sent.
    QTest::newRow("box reports the removal before removed()")
        << QStringList{"box ver\nhe", "sent ver\n", "box he", "removed ver\n|he", "box he\n"}
        << QStringList{"ver\nhe", "he", "he", "he", "he\n"};
    // Each mark_sent adds to the pending sent text: after two sends of "ver\n", the box
    // "ver\nver\nver\n" shows one "ver\n", the third, unsent copy.
    QTest::newRow("same line again while the box is being emptied")
        << QStringList{"box ver\n", "sent ver\n", "box ver\nver\n", "sent ver\n", "box ver\nver\nver\n",
                       "box ver\nver\n", "removed ver\n|ver\nver\n", "sent ver\n", "box ver\n",
                       "removed ver\n|ver\n", "box ", "removed ver\n|"}
        << QStringList{"ver\n", "", "ver\n", "", "ver\n", "ver\n", "ver\n", "", "", "", "", ""};
    // cleared() drops the pending sent text, so the late removal of "ver\n" no longer hides
    // anything in the new box "x\n".
    QTest::newRow("cleared drops box and sent text")
        << QStringList{"box ver\nhe", "sent ver\n", "cleared", "box x\n", "removed ver\n|x\n"}
        << QStringList{"ver\nhe", "he", "", "x\n", "x\n"};
    // While the edited box no longer starts with the sent text, text() is empty; removed() then
    // shows the box "ve" again.
    QTest::newRow("sent text edited before its removal")
        << QStringList{"box ver\n", "sent ver\n", "box ve", "removed ver\n|ve"}
        << QStringList{"ver\n", "", "", "ve"};
}

void TestKeyboardMirror::ordering()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, texts);

    KeyboardMirror mirror;
    QStringList seen;
    for (const QString &step : steps) {
        // section splits at the first space only, so "box " gives an empty box text and any later
        // spaces stay in the argument.
        const QString verb = step.section(QLatin1Char(' '), 0, 0);
        const QString arg = step.section(QLatin1Char(' '), 1);
        if (verb == QLatin1String("box"))
            mirror.set_box_text(arg);
        else if (verb == QLatin1String("sent"))
            mirror.mark_sent(arg);
        else if (verb == QLatin1String("removed"))
            mirror.removed(arg.section(QLatin1Char('|'), 0, 0), arg.section(QLatin1Char('|'), 1));
        else if (verb == QLatin1String("cleared"))
            mirror.cleared();
        else
            QFAIL(qPrintable(step));
        seen << mirror.text();
    }
    QCOMPARE(seen, texts);
}

// A polling thread takes completed lines from the mirror and queues their
// removal for the GUI (this thread), which types meanwhile, sometimes several
// lines at once, runs the queued removals in order and reports every change of
// the box the way its text-changed handler does.
void TestKeyboardMirror::everyLineSentOnceWhileTyping()
{
    const QStringList words{"ver", "ver", "", " help ", "\tX", "°C", "a b", "VER"};
    QRandomGenerator random(424242);
    QStringList typed;
    // Fixed seeds make the typed lines, the pauses and the interleaving repeat on every run.
    for (int i = 0; i < 400; ++i)
        typed << words.at(random.bounded(words.size()));
    // The final newline completes the last typed line, so every line can be sent.
    const QString keys = typed.join(QLatin1Char('\n')) + QLatin1Char('\n');

    KeyboardMirror mirror;
    std::mutex queueMutex;
    std::deque<QString> removals; // the queued calls to the GUI thread
    std::atomic<bool> stop{false};
    std::atomic<int> sentCount{0};
    QStringList sent;

    std::thread polling([&] {
        QRandomGenerator pause(17);
        while (!stop.load()) {
            const QString text = mirror.text();
            const keyboard::CompletedLines done = keyboard::completed_lines(text);
            // Empty lines count too: a bare "\n" gives one line and consumed 1.
            if (done.consumed > 0) {
                sent += done.lines;
                // Marking the text as sent before its removal is queued keeps the next text() read
                // from returning the same lines while the box still holds them.
                mirror.mark_sent(text.left(done.consumed));
                sentCount += done.lines.size();
                std::lock_guard<std::mutex> lock(queueMutex);
                // The deque keeps the send order, so removals strip the prefixes in the order the
                // lines were taken.
                removals.push_back(text.left(done.consumed));
            }
            std::this_thread::sleep_for(std::chrono::microseconds(pause.bounded(300)));
        }
    });

    QString box;
    const auto runQueuedRemovals = [&] {
        for (;;) {
            QString prefix;
            {
                std::lock_guard<std::mutex> lock(queueMutex);
                if (removals.empty())
                    return;
                prefix = std::move(removals.front());
                removals.pop_front();
            }
            // The box reports its change before the removal is reported; the
            // polling thread may read in between.
            box = keyboard::without_sent_prefix(box, prefix);
            mirror.set_box_text(box);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
            mirror.removed(prefix, box);
        }
    };

    QRandomGenerator typing(99);
    for (int at = 0; at < keys.size();) {
        // Mostly one character per step; about one step in eight adds 1 to 12 characters at once,
        // so several lines can complete together.
        const int size = typing.bounded(8) == 0 ? 1 + typing.bounded(12) : 1;
        box += keys.mid(at, size);
        at += size;
        mirror.set_box_text(box);
        // Removals run on about a third of the steps, so sent text stays in the box while typing
        // goes on.
        if (typing.bounded(3) == 0)
            runQueuedRemovals();
        if (typing.bounded(20) == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const QDeadlineTimer deadline(20000);
    // Waits up to 20 s for every typed line to be sent, running removals meanwhile.
    while (sentCount.load() < typed.size() && !deadline.hasExpired()) {
        runQueuedRemovals();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Time for a wrong second send to show.
    for (int i = 0; i < 50; ++i) {
        runQueuedRemovals();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    stop = true;
    polling.join();
    // After the join, any removals queued by the last loop are run, so both the box and the mirror
    // can be checked for emptiness.
    runQueuedRemovals();

    // sent equals typed only if each line went out once and in order.
    QCOMPARE(sent, typed);
    QCOMPARE(box, QString());
    QCOMPARE(mirror.text(), QString());
}

QTEST_GUILESS_MAIN(TestKeyboardMirror)
#include "tst_keyboard_mirror.moc"
