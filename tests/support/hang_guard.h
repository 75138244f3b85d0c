#pragma once

// Tests wait on the event itself; this guard only ends one that hangs.

#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// Ends the process with a message naming the step when the scope is not
// left within `ms`: a hang fails the test at once instead of at its time-out.
class HangGuard
{
public:
    HangGuard(const char *step, int ms)
        : m_thread([this, step, ms] {
              std::unique_lock<std::mutex> lock(m_mutex);
              if (!m_cond.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_done; }))
                  qFatal("hang: %s did not finish within %d ms", step, ms);
          })
    {
    }
    ~HangGuard()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_cond.notify_all();
        m_thread.join();
    }
    HangGuard(const HangGuard &) = delete;
    HangGuard &operator=(const HangGuard &) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_done = false;
    std::thread m_thread;
};
