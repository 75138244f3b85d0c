#pragma once

// The line discipline of the controller's serial link (also used for the
// K-71 converter's port): commands go out one character at a time, 50 ms
// after each, carriage return included; a read pauses 0.3 s, takes every
// byte waiting and decodes it as strict UTF-8, trimmed of white space.
//
// Widget-free: the port lists are filled by the window from list_serial_ports().

#include "serial/serialport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

// Strict UTF-8 (RFC 3629) decoding of a byte stream that arrives in chunks.
// A character cut by the end of a chunk is held back and completed by the
// next chunk; overlong forms, surrogates, code points above U+10FFFF and
// stray continuation bytes are invalid.
class Utf8StreamDecoder
{
public:
    // Appends the decoded text of `chunk` to *out. On invalid bytes returns
    // false, leaves *out untouched, fills *error and drops what was held back.
    bool decode(const QByteArray &chunk, QString *out, QString *error);
    void reset() { m_pending.clear(); }
    int pendingBytes() const { return m_pending.size(); }

private:
    QByteArray m_pending;
};

// White space of the link: blank, tab, LF, VT, FF, CR, the separators
// 0x1C-0x1F, NEL, NBSP and the Unicode spaces U+1680, U+2000-U+200A, U+2028,
// U+2029, U+202F, U+205F, U+3000. ESC and other controls are not white space.
bool is_link_space(QChar c);
QString trim_link_text(const QString &text);
QStringRef trim_link_ref(const QStringRef &text);

// Device names of the system's serial ports, in enumeration order, as they
// are opened (full device path on Linux, "COMn" on Windows).
QStringList list_serial_ports();
// Starts enumerating the ports on another thread; the next
// list_serial_ports() takes that result. Scanning the system's ttys can
// take longer than building the window, so the entry starts it first.
void prefetch_serial_ports();

struct ReadResult
{
    bool ok = false;
    QString text;    // the trimmed text when ok (may be empty)
    QString error;   // short description when not ok
    explicit operator bool() const { return ok; }
};

class ControllerLink
{
public:
    static constexpr int kReadPauseMs = 300;
    static constexpr int kCharPauseMs = 50;
    static constexpr int kReadTimeoutMs = 300;
    static constexpr qint32 kBaudRate = 57600;

    ControllerLink();
    ~ControllerLink();

    ControllerLink(const ControllerLink &) = delete;
    ControllerLink &operator=(const ControllerLink &) = delete;

    // Creates a port for `com` at `baud_rate` (text, e.g. "57600") and opens
    // it. On success it replaces the current port (closing it) and true is
    // returned; on failure the current port stays as it was.
    bool serial_configure(const QString &com, const QString &baud_rate, QString *error = nullptr);

    bool has_port() const;   // a port was ever configured
    bool is_open() const;
    QString port_name() const;

    // Gives the closed port a new device name and baud rate for the next
    // open. Throws SerialError when there is no port or it is open.
    void set_port(const QString &name, qint32 baudRate);
    bool open(QString *error = nullptr);
    void close();   // no effect on a closed or missing port

    // Pauses 0.3 s, then takes every waiting byte as text.
    ReadResult read_fc();
    // The same, with the text as decoded (not trimmed).
    ReadResult read_untrimmed();
    // Reads begun so far (counted as each begins its pause).
    int reads_begun() const { return m_readsBegun.load(); }
    // Test seam: when set, every read calls it after its pause, before it
    // counts the waiting bytes, on the reading thread. Set it before any
    // thread reads.
    void set_read_gate(std::function<void()> gate) { m_readGate = std::move(gate); }

    // Writes `command` and "\r", one character (its UTF-8 bytes) per write
    // and 50 ms after each. A failure, a lone surrogate included, throws
    // SerialError at once; characters before it have gone out. Whole
    // commands from different threads never interleave.
    void write_to_fc(const QString &command);

private:
    mutable std::mutex m_portMutex;   // the port object, each operation on it, the decoder
    std::mutex m_commandMutex;        // one whole command at a time
    std::unique_ptr<SerialPort> ser;
    Utf8StreamDecoder m_decoder;
    std::atomic<int> m_readsBegun{0};
    std::function<void()> m_readGate;
};
