/*
 * Wraps one serial device, either a Windows handle or a POSIX file descriptor, opened exclusively
 * as a raw line: 8 data bits, no parity, one stop bit and no flow control. Each public method
 * takes m_mutex, and the *Locked helpers expect it held, so readWaiting() counts and reads the
 * waiting bytes in one step. Name and baud rate are used only by open() and can change only while
 * the port is closed. The read time-out bounds how long a read waits for the bytes it asks for.
 * Failures are thrown as SerialError carrying the system's message.
 */
#include "serial/serialport.h"

#include <chrono>
#include <system_error>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32

// Asks the system for the text of `code`. When none is found, the number itself is given, as
// "error 5". trimmed() removes the line break that system messages end with.
QString systemMessage(DWORD code)
{
    wchar_t buffer[512];
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, buffer,
                                   static_cast<DWORD>(sizeof(buffer) / sizeof(buffer[0])), nullptr);
    if (n == 0)
        return QStringLiteral("error %1").arg(code);
    return QString::fromWCharArray(buffer, static_cast<int>(n)).trimmed();
}

SerialError windowsError(const QString &what, DWORD code)
{
    return SerialError(QStringLiteral("%1: %2").arg(what, systemMessage(code)));
}

#else

QString systemMessage(int code)
{
    // std::generic_category is thread-safe, unlike strerror.
    return QString::fromStdString(std::generic_category().message(code));
}

SerialError posixError(const QString &what, int code)
{
    return SerialError(QStringLiteral("%1: %2").arg(what, systemMessage(code)));
}

// Throws for the failure in errno; `what` holds %1 for the port's name.
[[noreturn]] void throwPosix(const char *what, const QString &name)
{
    const int code = errno;   // before anything else can change it
    throw posixError(QString::fromLatin1(what).arg(name), code);
}

SerialError disconnected(const QString &name)
{
    return SerialError(QStringLiteral("Device %1 disconnected").arg(name));
}

// Only the listed rates map to a termios speed, and 460800 and 921600 only where the system
// headers define them. Any other rate, such as 14400, gives false, and open() refuses it.
bool speedFor(qint32 baud, speed_t *speed)
{
    switch (baud) {
    case 1200: *speed = B1200; return true;
    case 2400: *speed = B2400; return true;
    case 4800: *speed = B4800; return true;
    case 9600: *speed = B9600; return true;
    case 19200: *speed = B19200; return true;
    case 38400: *speed = B38400; return true;
    case 57600: *speed = B57600; return true;
    case 115200: *speed = B115200; return true;
    case 230400: *speed = B230400; return true;
#ifdef B460800
    case 460800: *speed = B460800; return true;
#endif
#ifdef B921600
    case 921600: *speed = B921600; return true;
#endif
    default: return false;
    }
}

// Clamped at 0 because poll() waits without limit on a negative time-out. A deadline that has
// passed makes poll return at once.
int remainingMs(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

#endif

} // namespace

SerialPort::SerialPort(const QString &name, qint32 baudRate)
    : m_name(name), m_baudRate(baudRate)
{
}

SerialPort::~SerialPort()
{
    // Closing here releases the device, and on POSIX its lock, whenever a port object is replaced
    // or destroyed.
    close();
}

void SerialPort::setPortName(const QString &name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Name and rate are used only by open(), so while the port is open a change is refused with
    // SerialError.
    if (isOpenLocked())
        throw SerialError(QStringLiteral("Cannot rename port %1 while it is open").arg(m_name));
    m_name = name;
}

void SerialPort::setBaudRate(qint32 baudRate)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (isOpenLocked())
        throw SerialError(QStringLiteral("Cannot change the baud rate of port %1 while it is open").arg(m_name));
    m_baudRate = baudRate;
}

QString SerialPort::portName() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_name;
}

void SerialPort::setReadTimeout(int ms)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Negative time-outs become 0. On Windows an open handle gets the new value at once; on POSIX
    // each read takes m_readTimeoutMs when it starts.
    m_readTimeoutMs = ms < 0 ? 0 : ms;
#ifdef _WIN32
    if (m_handle) {
        COMMTIMEOUTS timeouts = {};
        timeouts.ReadTotalTimeoutConstant = static_cast<DWORD>(m_readTimeoutMs);
        SetCommTimeouts(static_cast<HANDLE>(m_handle), &timeouts);
    }
#endif
}

bool SerialPort::isOpen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return isOpenLocked();
}

// Called with m_mutex held. The handle or descriptor is the only record of whether the port is
// open.
bool SerialPort::isOpenLocked() const
{
#ifdef _WIN32
    return m_handle != nullptr;
#else
    return m_fd >= 0;
#endif
}

// Also expects m_mutex held. The message names the port when it has a name.
void SerialPort::requireOpen() const
{
    if (!isOpenLocked())
        throw SerialError(m_name.isEmpty() ? QStringLiteral("Port not open")
                                           : QStringLiteral("Port %1 not open").arg(m_name));
}

void SerialPort::close() noexcept
{
    std::lock_guard<std::mutex> lock(m_mutex);
    closeLocked();
}

qint64 SerialPort::bytesAvailable()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return bytesAvailableLocked();
}

QByteArray SerialPort::read(qint64 maxBytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return readLocked(maxBytes);
}

QByteArray SerialPort::readWaiting()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Counting and reading happen under one lock, so no other thread can take bytes in between.
    // With nothing waiting, readLocked returns an empty array without waiting for the time-out.
    const qint64 n = bytesAvailableLocked();
    return readLocked(n);
}

#ifdef _WIN32

void SerialPort::open()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (isOpenLocked())
        throw SerialError(QStringLiteral("Port %1 is already open").arg(m_name));
    if (m_name.isEmpty())
        throw SerialError(QStringLiteral("No port name given"));
    if (m_baudRate <= 0)
        throw SerialError(QStringLiteral("Invalid baud rate %1").arg(m_baudRate));

    QString path = m_name;
    if (!path.startsWith(QLatin1String("\\\\.\\")))
        path.prepend(QLatin1String("\\\\.\\"));
    // Share mode 0: the port is exclusive to this handle.
    HANDLE h = CreateFileW(reinterpret_cast<LPCWSTR>(path.utf16()), GENERIC_READ | GENERIC_WRITE,
                           0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        // A port that another handle holds is refused with one of these.
        if (code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION)
            throw SerialError(QStringLiteral("Port %1 is in use").arg(m_name));
        throw windowsError(QStringLiteral("Cannot open %1").arg(m_name), code);
    }

    DCB dcb;
    ZeroMemory(&dcb, sizeof(dcb));
    dcb.DCBlength = sizeof(dcb);
    // From here on, each failure closes the new handle before throwing. m_handle is not yet set,
    // so close() would not reach it.
    if (!GetCommState(h, &dcb)) {
        const DWORD code = GetLastError();
        CloseHandle(h);
        throw windowsError(QStringLiteral("Cannot configure %1").arg(m_name), code);
    }
    // Sets 8 data bits, no parity, one stop bit and no CTS/DSR or XON/XOFF flow control, with DTR
    // and RTS kept asserted. fAbortOnError off keeps a line error from cancelling later reads and
    // writes.
    dcb.BaudRate = static_cast<DWORD>(m_baudRate);
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fAbortOnError = FALSE;
    if (!SetCommState(h, &dcb)) {
        const DWORD code = GetLastError();
        CloseHandle(h);
        throw windowsError(QStringLiteral("Cannot configure %1").arg(m_name), code);
    }

    // A read waits at most the time-out for the bytes it asks for; writes
    // have no time-out.
    COMMTIMEOUTS timeouts = {};
    // With every other field zero, ReadFile returns when the bytes asked for arrive, or after this
    // many milliseconds with fewer.
    timeouts.ReadTotalTimeoutConstant = static_cast<DWORD>(m_readTimeoutMs);
    if (!SetCommTimeouts(h, &timeouts)) {
        const DWORD code = GetLastError();
        CloseHandle(h);
        throw windowsError(QStringLiteral("Cannot configure %1").arg(m_name), code);
    }
    // Input received before the open is dropped. The handle becomes the port's only after all
    // setup has succeeded.
    PurgeComm(h, PURGE_RXCLEAR | PURGE_RXABORT);
    m_handle = h;
}

void SerialPort::closeLocked() noexcept
{
    if (m_handle) {
        CloseHandle(static_cast<HANDLE>(m_handle));
        m_handle = nullptr;
    }
}

qint64 SerialPort::bytesAvailableLocked()
{
    requireOpen();
    DWORD errors = 0;
    COMSTAT status = {};
    // ClearCommError also clears the line's error state; cbInQue is the number of bytes in the
    // input queue.
    if (!ClearCommError(static_cast<HANDLE>(m_handle), &errors, &status)) {
        const DWORD code = GetLastError();
        throw windowsError(QStringLiteral("Cannot read from %1").arg(m_name), code);
    }
    return static_cast<qint64>(status.cbInQue);
}

QByteArray SerialPort::readLocked(qint64 maxBytes)
{
    requireOpen();
    QByteArray data;
    if (maxBytes <= 0)
        return data;
    // The buffer is sized for the request and cut back to what arrived, which is fewer bytes on a
    // time-out.
    data.resize(static_cast<int>(maxBytes));
    DWORD got = 0;
    if (!ReadFile(static_cast<HANDLE>(m_handle), data.data(), static_cast<DWORD>(maxBytes), &got, nullptr)) {
        const DWORD code = GetLastError();
        throw windowsError(QStringLiteral("Cannot read from %1").arg(m_name), code);
    }
    data.resize(static_cast<int>(got));
    return data;
}

void SerialPort::write(const QByteArray &data)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    requireOpen();
    const char *p = data.constData();
    DWORD left = static_cast<DWORD>(data.size());
    while (left > 0) {
        DWORD written = 0;
        if (!WriteFile(static_cast<HANDLE>(m_handle), p, left, &written, nullptr)) {
            const DWORD code = GetLastError();
            throw windowsError(QStringLiteral("Cannot write to %1").arg(m_name), code);
        }
        // A write that succeeds yet sends nothing would loop forever, so it is reported as a
        // failure.
        if (written == 0)
            throw SerialError(QStringLiteral("Cannot write to %1").arg(m_name));
        p += written;
        left -= written;
    }
}

#else // POSIX

void SerialPort::open()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (isOpenLocked())
        throw SerialError(QStringLiteral("Port %1 is already open").arg(m_name));
    if (m_name.isEmpty())
        throw SerialError(QStringLiteral("No port name given"));
    speed_t speed;
    if (!speedFor(m_baudRate, &speed))
        throw SerialError(QStringLiteral("Unsupported baud rate %1").arg(m_baudRate));

    const QByteArray path = m_name.toLocal8Bit();
    // O_NONBLOCK keeps open from waiting on the modem lines and makes read and write return at
    // once, leaving the waiting to poll. O_NOCTTY keeps the port from becoming the controlling
    // terminal, and O_CLOEXEC keeps it out of child programs.
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // A tty that another program holds in exclusive mode refuses the
        // open itself (only root passes on to the lock below).
        if (errno == EBUSY)
            throw SerialError(QStringLiteral("Port %1 is in use").arg(m_name));
        throwPosix("Cannot open %1", m_name);
    }

    // Closes the descriptor and describes the failure; errno is taken first.
    auto fail = [&](const char *what) {
        const int code = errno;
        ::close(fd);
        return posixError(QString::fromLatin1(what).arg(m_name), code);
    };

    if (!isatty(fd)) {
        ::close(fd);
        throw SerialError(QStringLiteral("%1 is not a serial port").arg(m_name));
    }
    // The flock covers a second open from this process too, and
    // TIOCEXCL keeps other (non-privileged) programs out.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno;
        ::close(fd);
        if (code == EWOULDBLOCK)
            throw SerialError(QStringLiteral("Port %1 is in use").arg(m_name));
        throw posixError(QStringLiteral("Cannot lock %1").arg(m_name), code);
    }
    ioctl(fd, TIOCEXCL);

    termios tio;
    if (tcgetattr(fd, &tio) != 0)
        throw fail("Cannot configure %1");
    // cfmakeraw turns off echo, line editing and character translation. The lines after it force 8
    // data bits, no parity, one stop bit and no hardware flow control.
    cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB);
#ifdef CRTSCTS
    tio.c_cflag &= ~CRTSCTS;
#endif
    // CLOCAL ignores the modem control lines and CREAD enables the receiver; the next line turns
    // off XON/XOFF.
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    // VMIN 0 and VTIME 0 make read() return whatever is there at once, so the read time-out comes
    // only from poll in readLocked.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (cfsetispeed(&tio, speed) != 0 || cfsetospeed(&tio, speed) != 0)
        throw fail("Cannot set baud rate of %1");
    if (tcsetattr(fd, TCSANOW, &tio) != 0)
        throw fail("Cannot configure %1");
    // Input that arrived before the open is discarded. m_fd is set last, so any failure above
    // leaves the port closed.
    tcflush(fd, TCIFLUSH);
    m_fd = fd;
}

void SerialPort::closeLocked() noexcept
{
    if (m_fd >= 0) {
        // Clears exclusive mode before the descriptor is closed.
        ioctl(m_fd, TIOCNXCL);
        ::close(m_fd);   // also releases the flock
        m_fd = -1;
    }
}

qint64 SerialPort::bytesAvailableLocked()
{
    requireOpen();
    // A poll with zero time-out only reports the line's state: a hang-up, an error or an invalid
    // descriptor.
    pollfd p = {m_fd, POLLIN, 0};
    int r;
    do {
        r = ::poll(&p, 1, 0);
    } while (r < 0 && errno == EINTR);
    if (r < 0)
        throwPosix("Cannot read from %1", m_name);
    if (p.revents & POLLNVAL)
        throw SerialError(QStringLiteral("Port %1 not open").arg(m_name));

    int n = 0;
    // FIONREAD gives the number of bytes waiting. If it fails on a line that has hung up, the
    // failure is reported as a disconnect.
    if (ioctl(m_fd, FIONREAD, &n) != 0) {
        if (p.revents & (POLLHUP | POLLERR))
            throw disconnected(m_name);
        throwPosix("Cannot read from %1", m_name);
    }
    // A hung-up line that still holds input gives it first.
    if (n == 0 && (p.revents & (POLLHUP | POLLERR)))
        throw disconnected(m_name);
    return n;
}

QByteArray SerialPort::readLocked(qint64 maxBytes)
{
    requireOpen();
    QByteArray data;
    if (maxBytes <= 0)
        return data;
    data.resize(static_cast<int>(maxBytes));
    qint64 got = 0;
    // One deadline covers the whole read, and each poll waits only the time left. Example: with a
    // 300 ms time-out, if 60 of 100 bytes arrive after 50 ms, the read waits about 250 ms more and
    // then returns the 60.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_readTimeoutMs);
    while (got < maxBytes) {
        pollfd p = {m_fd, POLLIN, 0};
        const int r = ::poll(&p, 1, remainingMs(deadline));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            throwPosix("Cannot read from %1", m_name);
        }
        if (r == 0)
            break;   // time-out
        if (p.revents & POLLNVAL)
            throw SerialError(QStringLiteral("Port %1 not open").arg(m_name));
        // A hang-up or error also goes to read(), which then reports it: 0 bytes, or EIO, ENXIO or
        // ENODEV, mean the device is gone.
        if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::read(m_fd, data.data() + got, static_cast<size_t>(maxBytes - got));
            if (n > 0) {
                got += n;
                continue;
            }
            if (n == 0)
                throw disconnected(m_name);   // end of file on a tty: hang-up
            // EAGAIN after a readiness report simply polls again, still bounded by the deadline.
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            if (errno == EIO || errno == ENXIO || errno == ENODEV)
                throw disconnected(m_name);
            throwPosix("Cannot read from %1", m_name);
        }
    }
    data.resize(static_cast<int>(got));
    return data;
}

void SerialPort::write(const QByteArray &data)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    requireOpen();
    const char *p = data.constData();
    size_t left = static_cast<size_t>(data.size());
    while (left > 0) {
        // The descriptor is non-blocking, so a full output buffer shows as EAGAIN instead of a
        // blocked call.
        const ssize_t n = ::write(m_fd, p, left);
        if (n > 0) {
            p += n;
            left -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Output buffer full: wait for room, but notice a hang-up.
            pollfd w = {m_fd, POLLOUT, 0};
            // Waits up to 100 ms at a time and then retries the write. A poll interrupted by a
            // signal retries too.
            const int r = ::poll(&w, 1, 100);
            if (r < 0 && errno != EINTR)
                throwPosix("Cannot write to %1", m_name);
            if (r > 0 && (w.revents & (POLLHUP | POLLERR | POLLNVAL)))
                throw disconnected(m_name);
            continue;
        }
        if (n < 0 && (errno == EIO || errno == ENXIO || errno == ENODEV))
            throw disconnected(m_name);
        // A write of 0 bytes has no errno of its own, so it is reported as EIO.
        const int code = n < 0 ? errno : EIO;
        throw posixError(QStringLiteral("Cannot write to %1").arg(m_name), code);
    }
}

#endif
