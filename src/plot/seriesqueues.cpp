/*
 * One deque behind one mutex holds whole Samples, so a put or take moves all six series at once;
 * put polls, waiting on m_notFull between checks of keepWaiting, and take wakes it.
 */
#include "plot/seriesqueues.h"

#include <chrono>

bool SeriesQueues::put(const Sample &sample, const std::function<bool()> &keepWaiting)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (static_cast<int>(m_samples.size()) < Capacity) {
            m_samples.push_back(sample);
            return true;
        }
        // Released so keepWaiting may itself call size or take without deadlocking on the
        // non-recursive mutex.
        lock.unlock();
        if (keepWaiting && !keepWaiting())
            return false;
        lock.lock();
        // Room may have appeared while unlocked; checking again skips a needless wait.
        if (static_cast<int>(m_samples.size()) < Capacity)
            continue;
        m_notFull.wait_for(lock, std::chrono::milliseconds(PollIntervalMs));
    }
}

bool SeriesQueues::tryPut(const Sample &sample)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (static_cast<int>(m_samples.size()) >= Capacity)
        return false;
    m_samples.push_back(sample);
    return true;
}

std::optional<SeriesQueues::Sample> SeriesQueues::take()
{
    std::optional<Sample> sample;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_samples.empty())
            return sample;
        sample = m_samples.front();
        m_samples.pop_front();
    }
    m_notFull.notify_all();
    return sample;
}

int SeriesQueues::size() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_samples.size());
}
