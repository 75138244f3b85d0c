#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

// The six bounded FIFO queues that carry plot samples from the parser (polling
// thread) to the plot timer (GUI thread): FC_V, FC_W, FC_A, ENERGY, AUX_V and
// FC_T. The six always move together: a put hands over one sample to each
// queue in one step and a take removes the oldest sample of each in one step,
// so the plot never sees some series of a screen and not the others.
class SeriesQueues
{
public:
    static constexpr int Capacity = 10;

    struct Sample
    {
        double v;      // FC_V   (qv)
        double p;      // FC_W   (qp)
        double a;      // FC_A   (qa)
        double energy; // ENERGY (qenergy)
        double auxv;   // AUX_V  (qauxvdata)
        double temp;   // FC_T   (qtempdata)
    };

    SeriesQueues() = default;
    SeriesQueues(const SeriesQueues &) = delete;
    SeriesQueues &operator=(const SeriesQueues &) = delete;

    // Waits while the queues are full. Returns true once the sample is in;
    // false, with nothing put, as soon as keepWaiting() turns false (it is
    // asked again every PollIntervalMs while waiting; an empty one waits for
    // room without end). keepWaiting is called without the queues' lock held.
    bool put(const Sample &sample, const std::function<bool()> &keepWaiting);

    // Never waits: false, with nothing put, when the queues are full.
    bool tryPut(const Sample &sample);

    // Never waits: the oldest sample of each queue, or nothing when empty.
    std::optional<Sample> take();

    // Number of samples waiting in each queue.
    int size() const;

    static constexpr int PollIntervalMs = 20;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_notFull;
    std::deque<Sample> m_samples;
};
