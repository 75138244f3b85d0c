/*
 * Plays the controller's end of a pseudo-terminal pair. The constructor opens the pair in raw mode
 * and starts a thread that polls the master side. That thread appends each byte it reads to a
 * buffer, with one arrival time per byte, and wakes any waiter. While a responder is set, the
 * thread also cuts the input into lines ended by carriage returns and sends back each non-empty
 * answer. send() and hangUp() share a separate send mutex, so no write is running when the
 * descriptors are closed.
 */
#include "controller_fixture.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

void makeRaw(int fd)
{
    termios tio;
    if (tcgetattr(fd, &tio) == 0) {
        cfmakeraw(&tio);
        tcsetattr(fd, TCSANOW, &tio);
    }
}

} // namespace

ControllerFixture::ControllerFixture()
{
    int master = -1;
    int slave = -1;
    // On failure m_master stays -1, so isValid() is false, no thread starts, and the destructor's
    // hangUp() finds nothing to join or close.
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        m_error = QStringLiteral("openpty: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    char name[256] = {};
    if (ttyname_r(slave, name, sizeof(name)) != 0) {
        m_error = QStringLiteral("ttyname_r failed");
        ::close(master);
        ::close(slave);
        return;
    }
    // FD_CLOEXEC closes both descriptors in any program the test process executes, so no child
    // keeps the pair open.
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    // No echo and no line editing on either side: bytes pass unchanged.
    makeRaw(master);
    makeRaw(slave);
    m_master = master;
    m_slave = slave;
    m_portName = QString::fromLocal8Bit(name);
    // The thread starts only after the descriptors and name are set, since recordLoop reads
    // m_master from its first round.
    m_thread = std::thread([this] { recordLoop(); });
}

ControllerFixture::~ControllerFixture()
{
    hangUp();
}

void ControllerFixture::recordLoop()
{
    char buffer[4096];
    while (!m_stop.load()) {
        pollfd p = {m_master, POLLIN, 0};
        // The 20 ms poll timeout bounds how long hangUp() waits for the loop to notice m_stop.
        const int r = ::poll(&p, 1, 20);
        if (r <= 0 || !(p.revents & POLLIN))
            continue;
        const ssize_t n = ::read(m_master, buffer, sizeof(buffer));
        // The time is taken once per read, so all n bytes of one read share the same arrival time.
        const auto now = Clock::now();
        if (n <= 0)
            continue;

        std::vector<QByteArray> lines;
        Responder responder;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_received.append(buffer, static_cast<int>(n));
            // One time entry is added per byte, so byteTimes()[i] is the arrival time of
            // received()[i].
            m_times.insert(m_times.end(), static_cast<size_t>(n), now);
            if (m_responder) {
                // Bytes feed m_line only while a responder is set, so input recorded before
                // setResponder is never answered. For example, "ver\rval" gives the line "ver" and
                // keeps "val" until its "\r" arrives.
                m_line.append(buffer, static_cast<int>(n));
                int cr;
                while ((cr = m_line.indexOf('\r')) >= 0) {
                    lines.push_back(m_line.left(cr));
                    m_line.remove(0, cr + 1);
                }
                // The responder is copied under the lock and called after the lock is released. A
                // slow responder, or one that calls send(), therefore does not block received() or
                // the waits, and waiters are notified before any answer goes out.
                responder = m_responder;
            }
        }
        m_cond.notify_all();
        for (const QByteArray &line : lines) {
            const QByteArray answer = responder(line);
            if (!answer.isEmpty())
                send(answer);
        }
    }
}

bool ControllerFixture::send(const QByteArray &bytes)
{
    std::lock_guard<std::mutex> lock(m_sendMutex);
    // Returns false without writing after hangUp(), or when the pair never opened.
    if (m_master < 0 || m_hungUp.load())
        return false;
    const char *p = bytes.constData();
    size_t left = static_cast<size_t>(bytes.size());
    while (left > 0) {
        // write() may take only part of the bytes, so the loop resumes where it stopped and
        // retries after EINTR. Any other error returns false, possibly after part of the bytes
        // went out.
        const ssize_t n = ::write(m_master, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

QByteArray ControllerFixture::received() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

std::vector<ControllerFixture::Clock::time_point> ControllerFixture::byteTimes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_times;
}

void ControllerFixture::clearReceived()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_received.clear();
    m_times.clear();
    // Dropping m_line discards a half-received command, so the next complete line starts clean.
    m_line.clear();
}

bool ControllerFixture::waitForBytes(int n, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // wait_for with a predicate returns the predicate's last value, so a count reached right at
    // the timeout still gives true. Counts are measured from the last clearReceived().
    return m_cond.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return m_received.size() >= n; });
}

bool ControllerFixture::waitForData(const QByteArray &needle, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cond.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return m_received.contains(needle); });
}

void ControllerFixture::setResponder(Responder responder)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_responder = std::move(responder);
    // A new responder sees only lines that start after it is set.
    m_line.clear();
}

void ControllerFixture::hangUp()
{
    // The thread is stopped and joined before anything closes, so recordLoop never polls a closed
    // descriptor. Taking the send mutex lets a send() already in progress finish, and m_hungUp
    // makes later sends return false. A second call finds no joinable thread and both descriptors
    // at -1.
    m_stop.store(true);
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard<std::mutex> lock(m_sendMutex);
    m_hungUp.store(true);
    if (m_slave >= 0) {
        ::close(m_slave);
        m_slave = -1;
    }
    if (m_master >= 0) {
        ::close(m_master);
        m_master = -1;
    }
}
