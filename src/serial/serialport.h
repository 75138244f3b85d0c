#pragma once

// A small blocking serial port: 8 data bits, no parity, one stop bit, no flow
// control. Opening is exclusive (a port held by another program, or by another
// SerialPort of this process, fails to open) and discards pending input.
//
// Every failing operation throws SerialError with a short, human-readable
// description. Each operation is atomic with respect to the others: the port
// may be shared between threads, and two operations never run at once.

#include <QByteArray>
#include <QString>

#include <mutex>
#include <stdexcept>
#include <string>

class SerialError : public std::runtime_error
{
public:
    explicit SerialError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

class SerialPort
{
public:
    SerialPort(const QString &name, qint32 baudRate);
    ~SerialPort();

    SerialPort(const SerialPort &) = delete;
    SerialPort &operator=(const SerialPort &) = delete;

    // Device name ("/dev/ttyUSB0", "COM3") and baud rate; only while closed.
    void setPortName(const QString &name);
    void setBaudRate(qint32 baudRate);
    QString portName() const;

    // How long read() waits for the bytes it asks for (default 300 ms).
    void setReadTimeout(int ms);

    void open();                 // throws SerialError; the port stays closed on failure
    void close() noexcept;       // no effect on a closed port
    bool isOpen() const;

    // Number of bytes waiting in the receive buffer. A port whose device has
    // gone (hang-up, unplugged) throws instead of reporting zero.
    qint64 bytesAvailable();

    // Reads up to maxBytes, waiting at most the read time-out for them.
    QByteArray read(qint64 maxBytes);

    // Counts the waiting bytes and reads exactly those, as one step.
    QByteArray readWaiting();

    // Hands all bytes to the port (no write time-out).
    void write(const QByteArray &data);

private:
    bool isOpenLocked() const;
    void requireOpen() const;
    qint64 bytesAvailableLocked();
    QByteArray readLocked(qint64 maxBytes);
    void closeLocked() noexcept;

    mutable std::mutex m_mutex;
    QString m_name;
    qint32 m_baudRate = 9600;
    int m_readTimeoutMs = 300;
#ifdef _WIN32
    void *m_handle = nullptr;   // HANDLE
#else
    int m_fd = -1;
#endif
};
