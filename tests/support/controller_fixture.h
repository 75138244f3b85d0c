#pragma once

// A stand-in for the fuel-cell controller on a pseudo-terminal pair. The
// console opens portName() (the slave side) like any serial port; the
// fixture keeps the master side, records every byte the console writes with
// the time it arrived, and sends the controller's screens and messages.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class ControllerFixture
{
public:
    using Clock = std::chrono::steady_clock;
    // Given each command line the console completes (its bytes without the
    // carriage return), gives the bytes to send back (empty: no answer).
    using Responder = std::function<QByteArray(const QByteArray &line)>;

    ControllerFixture();
    ~ControllerFixture();

    ControllerFixture(const ControllerFixture &) = delete;
    ControllerFixture &operator=(const ControllerFixture &) = delete;

    bool isValid() const { return m_master >= 0; }
    QString errorString() const { return m_error; }
    QString portName() const { return m_portName; }

    // Writes bytes to the console; false once hung up.
    bool send(const QByteArray &bytes);

    QByteArray received() const;
    std::vector<Clock::time_point> byteTimes() const;   // one per received byte
    static qint64 msBetween(Clock::time_point a, Clock::time_point b)
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(b - a).count();
    }
    void clearReceived();

    // Wait until at least n bytes / the given bytes have been received.
    bool waitForBytes(int n, int timeoutMs) const;
    bool waitForData(const QByteArray &needle, int timeoutMs) const;

    // Answers each completed command line (see Responder).
    void setResponder(Responder responder);

    // Closes the controller's end: the console's port hangs up.
    void hangUp();
    bool isHungUp() const { return m_hungUp.load(); }

private:
    void recordLoop();

    int m_master = -1;
    int m_slave = -1;   // kept open so the pair lives while the console closes and reopens
    QString m_portName;
    QString m_error;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cond;
    QByteArray m_received;
    std::vector<Clock::time_point> m_times;
    QByteArray m_line;
    Responder m_responder;

    std::mutex m_sendMutex;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_hungUp{false};
    std::thread m_thread;
};
