#pragma once

// Runs a step of the test inside one of the console's reads of the
// controller port: after the read's pause, before it counts the waiting
// bytes. What the step sends or waits for is then in that very read, however
// late the machine runs. Create it before the console reads.

#include "serial/controller_link.h"

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class ReadGate
{
public:
    explicit ReadGate(ControllerLink &link)
    {
        link.set_read_gate([state = m_state] {
            std::function<void()> step;
            {
                std::lock_guard<std::mutex> lock(state->mutex);
                if (state->steps.empty())
                    return;
                step = std::move(state->steps.front());
                state->steps.pop_front();
            }
            ++state->entered;
            step();
        });
    }

    // Each read that reaches the gate from now on takes the next step, on
    // the reading thread.
    void arm(std::function<void()> step)
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->steps.push_back(std::move(step));
    }
    // Reads that have entered a step so far.
    int entered() const { return m_state->entered.load(); }

private:
    struct State
    {
        std::mutex mutex;
        std::deque<std::function<void()>> steps;
        std::atomic<int> entered{0};
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};
