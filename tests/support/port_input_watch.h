#pragma once

#include "controller_fixture.h"
#include "support/wait_until.h"

#include <QByteArray>
#include <QString>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

// A second descriptor on the console's end of the pseudo-terminal: it shows
// how many bytes the controller sent that no read of the console has taken
// yet. Open it before the console opens the port.
class PortInputWatch
{
public:
    explicit PortInputWatch(const QString &portName)
        : m_fd(::open(portName.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC))
    {
    }
    ~PortInputWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    PortInputWatch(const PortInputWatch &) = delete;
    PortInputWatch &operator=(const PortInputWatch &) = delete;

    bool isValid() const { return m_fd >= 0; }
    // Bytes waiting on the console's end; -1 when that cannot be told.
    int waiting() const
    {
        int n = 0;
        return m_fd >= 0 && ::ioctl(m_fd, FIONREAD, &n) == 0 ? n : -1;
    }
    // Until at least n bytes are waiting (the GUI thread does not run).
    bool waitFor(int n, int ms = 20000) const
    {
        int w = 0;
        return waitUntil([&] { return (w = waiting()) < 0 || w >= n; }, ms, GuiEvents::Hold) && w >= n;
    }
    // Sends and waits until the bytes are waiting on the console's end, so
    // a read that follows finds them however late the pty delivers.
    bool send(ControllerFixture &controller, const QByteArray &bytes) const
    {
        const int before = waiting();
        return before >= 0 && controller.send(bytes) && waitFor(before + bytes.size());
    }
    // After a send: waits until the bytes have reached the console's end (up
    // to 100 ms) and a read has taken all of them.
    bool waitTaken(int ms, GuiEvents events = GuiEvents::Run) const
    {
        waitUntil([&] { return waiting() != 0; }, 100, events);
        return waitUntil([&] { return waiting() == 0; }, ms, events);
    }

private:
    int m_fd = -1;
};
