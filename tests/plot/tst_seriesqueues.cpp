// QV_THREADED_TEST: the producer/consumer cases run under ThreadSanitizer too.
#include <QtTest>

#include "plot/seriesqueues.h"
#include "support/hang_guard.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using Sample = SeriesQueues::Sample;

// Six distinct values that all derive from i, so a torn hand-over shows.
Sample sampleFor(int i)
{
    // The fractions .1 to .6 keep the six fields distinct and let int(v) recover i, as 2999.1
    // truncates to 2999.
    return Sample{i + 0.1, i + 0.2, i + 0.3, i + 0.4, i + 0.5, i + 0.6};
}

bool isSampleFor(const Sample &s, int i)
{
    // Rebuilding the expected sample with the same arithmetic gives identical doubles, so exact ==
    // comparisons are right here.
    const Sample e = sampleFor(i);
    return s.v == e.v && s.p == e.p && s.a == e.a && s.energy == e.energy && s.auxv == e.auxv
        && s.temp == e.temp;
}

// Waits for the event; the time-out only ends a hang.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 30000)
{
    // Polls every 2 ms until the condition holds; returns false only once the deadline has passed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace

class TestSeriesQueues : public QObject
{
    Q_OBJECT

private slots:
    void fifoOrderAndCapacity();
    void takeFromEmptyGivesNothing();
    void putWaitsForRoomThenHandsOverWhole();
    void putGivesUpWhenToldToStopWaiting_data();
    void putGivesUpWhenToldToStopWaiting();
    void putWithRoomDoesNotWait();
    void concurrentProducerAndConsumer();
};

void TestSeriesQueues::fifoOrderAndCapacity()
{
    SeriesQueues q;
    QCOMPARE(SeriesQueues::Capacity, 10);
    for (int i = 0; i < SeriesQueues::Capacity; ++i)
        QVERIFY(q.tryPut(sampleFor(i)));
    QCOMPARE(q.size(), 10);
    // A full queue refuses tryPut at once and keeps its size at 10; take then hands samples back
    // in put order and gives nothing once empty.
    QVERIFY(!q.tryPut(sampleFor(99)));
    QCOMPARE(q.size(), 10);

    for (int i = 0; i < SeriesQueues::Capacity; ++i) {
        const auto s = q.take();
        QVERIFY(s.has_value());
        QVERIFY2(isSampleFor(*s, i), qPrintable(QString("sample %1 out of order or torn").arg(i)));
    }
    QCOMPARE(q.size(), 0);
    QVERIFY(!q.take().has_value());
}

void TestSeriesQueues::takeFromEmptyGivesNothing()
{
    SeriesQueues q;
    QVERIFY(!q.take().has_value());
    QVERIFY(q.tryPut(sampleFor(1)));
    QVERIFY(q.take().has_value());
    QVERIFY(!q.take().has_value());
    QCOMPARE(q.size(), 0);
}

void TestSeriesQueues::putWaitsForRoomThenHandsOverWhole()
{
    SeriesQueues q;
    for (int i = 0; i < SeriesQueues::Capacity; ++i)
        QVERIFY(q.tryPut(sampleFor(i)));

    // asked counts calls of the callback; result stays -1 until put returns, then holds 1 for
    // success or 0 for giving up.
    std::atomic<int> asked{0};
    std::atomic<int> result{-1};
    std::thread producer([&] {
        // A callback returning true tells put to keep waiting while the queue is full.
        result = q.put(sampleFor(10), [&] {
            ++asked;
            return true;
        }) ? 1 : 0;
    });

    // Still full: the put must be waiting, not dropping or overfilling.
    // Asked twice, it has found the queues full and waited once.
    const bool waited = waitUntil([&] { return asked.load() >= 2; });
    // Read before take, so these show the state while the producer is blocked; the take then frees
    // one slot and lets the put finish.
    const int resultWhileFull = result.load();
    const int sizeWhileFull = q.size();

    const auto first = q.take();
    {
        HangGuard guard("a put given room", 30000);
        producer.join();
    }
    QVERIFY2(waited, "the put never waited for room");
    QCOMPARE(resultWhileFull, -1);
    QCOMPARE(sizeWhileFull, SeriesQueues::Capacity);
    QVERIFY(first && isSampleFor(*first, 0));
    QCOMPARE(result.load(), 1);
    // The freed slot is refilled, so the queue holds samples 1 to 10 in order, the waiting sample
    // last.
    QCOMPARE(q.size(), SeriesQueues::Capacity);

    for (int i = 1; i <= 10; ++i) {
        const auto s = q.take();
        QVERIFY(s && isSampleFor(*s, i));
    }
}

void TestSeriesQueues::putGivesUpWhenToldToStopWaiting_data()
{
    QTest::addColumn<bool>("stopWhileWaiting");
    QTest::newRow("already stopped") << false;
    QTest::newRow("stopped while waiting") << true;
}

void TestSeriesQueues::putGivesUpWhenToldToStopWaiting()
{
    QFETCH(bool, stopWhileWaiting);
    SeriesQueues q;
    for (int i = 0; i < SeriesQueues::Capacity; ++i)
        QVERIFY(q.tryPut(sampleFor(i)));

    // In the first row the callback says stop from the start, so put gives up at its first ask;
    // askedAgain keeps its true default there because no second ask is required.
    std::atomic<bool> keepPolling{stopWhileWaiting};
    std::atomic<int> asked{0};
    std::atomic<int> result{-1};
    std::thread producer([&] {
        result = q.put(sampleFor(77), [&] {
            ++asked;
            return keepPolling.load();
        }) ? 1 : 0;
    });

    // While told to keep waiting it is asked again and again, and the put
    // stays undone while the queues are full.
    bool askedAgain = true;
    int resultWhileFull = -1;
    if (stopWhileWaiting) {
        askedAgain = waitUntil([&] { return asked.load() >= 2; });
        resultWhileFull = result.load();
        // From here the callback returns false, so the waiting put returns 0 without inserting
        // anything.
        keepPolling = false;
    }
    {
        HangGuard guard("a put told to stop waiting", 30000);
        producer.join();
    }
    QVERIFY2(askedAgain, qPrintable(QString("asked %1 times").arg(asked.load())));
    QCOMPARE(resultWhileFull, -1);
    QCOMPARE(result.load(), 0);

    // Nothing of the abandoned sample went in.
    QCOMPARE(q.size(), SeriesQueues::Capacity);
    for (int i = 0; i < SeriesQueues::Capacity; ++i) {
        const auto s = q.take();
        QVERIFY(s && isSampleFor(*s, i));
    }
    QVERIFY(!q.take().has_value());
}

void TestSeriesQueues::putWithRoomDoesNotWait()
{
    SeriesQueues q;
    // With room the sample goes in whatever the caller's state.
    QVERIFY(q.put(sampleFor(3), [] { return false; }));
    const auto s = q.take();
    QVERIFY(s && isSampleFor(*s, 3));
}

void TestSeriesQueues::concurrentProducerAndConsumer()
{
    SeriesQueues q;
    // 3000 samples through a capacity of 10 make the producer wait for room many times over.
    constexpr int total = 3000;
    std::atomic<bool> overfull{false};
    std::atomic<bool> producerFailed{false};

    std::thread producer([&] {
        for (int i = 0; i < total; ++i) {
            if (!q.put(sampleFor(i), [] { return true; }))
                producerFailed = true;
        }
    });

    std::vector<int> order;
    order.reserve(total);
    bool torn = false;
    // The consumer polls take, yielding when it gets nothing, and stops after all samples or 60
    // seconds; order and torn are plain variables read only after join, which orders their writes
    // before the checks.
    std::thread consumer([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (int(order.size()) < total && std::chrono::steady_clock::now() < deadline) {
            // size is sampled between takes; any reading above Capacity means a put overfilled the
            // queue.
            if (q.size() > SeriesQueues::Capacity)
                overfull = true;
            const auto s = q.take();
            if (!s) {
                std::this_thread::yield();
                continue;
            }
            const int i = int(s->v);
            if (!isSampleFor(*s, i))
                torn = true;
            order.push_back(i);
        }
    });

    producer.join();
    consumer.join();
    QVERIFY(!producerFailed.load());
    QVERIFY(!overfull.load());
    QVERIFY(!torn);
    QCOMPARE(int(order.size()), total);
    for (int i = 0; i < total; ++i)
        QCOMPARE(order[size_t(i)], i);
    QVERIFY(!q.take().has_value());
}

QTEST_APPLESS_MAIN(TestSeriesQueues)
#include "tst_seriesqueues.moc"
