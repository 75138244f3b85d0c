// QV_THREADED_TEST: the producer/consumer cases run under ThreadSanitizer too.
#include <QtTest>

#include "plot/seriesqueues.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using Sample = SeriesQueues::Sample;

// Six distinct values that all derive from i, so a torn hand-over shows.
Sample sampleFor(int i)
{
    return Sample{i + 0.1, i + 0.2, i + 0.3, i + 0.4, i + 0.5, i + 0.6};
}

bool isSampleFor(const Sample &s, int i)
{
    const Sample e = sampleFor(i);
    return s.v == e.v && s.p == e.p && s.a == e.a && s.energy == e.energy && s.auxv == e.auxv
        && s.temp == e.temp;
}

bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 5000)
{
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

    std::atomic<int> result{-1};
    std::thread producer([&] { result = q.put(sampleFor(10), [] { return true; }) ? 1 : 0; });

    // Still full: the put must be waiting, not dropping or overfilling.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    QCOMPARE(result.load(), -1);
    QCOMPARE(q.size(), SeriesQueues::Capacity);

    const auto first = q.take();
    QVERIFY(first && isSampleFor(*first, 0));
    QVERIFY(waitUntil([&] { return result.load() != -1; }));
    producer.join();
    QCOMPARE(result.load(), 1);
    QCOMPARE(q.size(), SeriesQueues::Capacity);

    for (int i = 1; i <= 10; ++i) {
        const auto s = q.take();
        QVERIFY(s && isSampleFor(*s, i));
    }
}

void TestSeriesQueues::putGivesUpWhenToldToStopWaiting_data()
{
    QTest::addColumn<int>("stopAfterMs");
    QTest::newRow("already stopped") << 0;
    QTest::newRow("stopped while waiting") << 200;
}

void TestSeriesQueues::putGivesUpWhenToldToStopWaiting()
{
    QFETCH(int, stopAfterMs);
    SeriesQueues q;
    for (int i = 0; i < SeriesQueues::Capacity; ++i)
        QVERIFY(q.tryPut(sampleFor(i)));

    std::atomic<bool> keepPolling{stopAfterMs > 0};
    std::atomic<int> asked{0};
    std::atomic<int> result{-1};
    std::thread producer([&] {
        result = q.put(sampleFor(77), [&] {
            ++asked;
            return keepPolling.load();
        }) ? 1 : 0;
    });

    if (stopAfterMs > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(stopAfterMs));
        QCOMPARE(result.load(), -1);
        // Asked again and again while waiting (about every 20 ms; loose bound).
        QVERIFY2(asked.load() >= 2, qPrintable(QString("asked %1 times").arg(asked.load())));
        keepPolling = false;
    }
    QVERIFY(waitUntil([&] { return result.load() != -1; }, 2000));
    producer.join();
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
    std::thread consumer([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (int(order.size()) < total && std::chrono::steady_clock::now() < deadline) {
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
