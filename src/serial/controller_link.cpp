/*
 * Carries text to and from the controller's serial port. Utf8StreamDecoder turns each batch of
 * received bytes into text and holds back a character cut at the batch's end. ControllerLink reads
 * the waiting bytes and decodes them under one port lock, so the stream stays in order across
 * threads. Commands go out a character at a time under a separate command lock. The port list can
 * be enumerated on a worker thread ahead of time and then taken once by list_serial_ports().
 */
#include "serial/controller_link.h"

#include <QSerialPortInfo>

#include <chrono>
#include <future>
#include <thread>

namespace {

// The position counts from the first held-back byte, not from the start of the chunk, because
// decode works on the held-back bytes and the chunk joined together.
QString invalidUtf8(int position, uchar byte, const char *reason)
{
    return QStringLiteral("Invalid UTF-8 data: byte 0x%1 at position %2 (%3)")
        .arg(byte, 2, 16, QLatin1Char('0'))
        .arg(position)
        .arg(QLatin1String(reason));
}

// Code points above U+FFFF need a UTF-16 surrogate pair: U+1F600 becomes D83D followed by DE00.
// Every other code point fits in one QChar.
void appendCodePoint(QString &out, char32_t cp)
{
    if (cp > 0xFFFF) {
        out.append(QChar(QChar::highSurrogate(cp)));
        out.append(QChar(QChar::lowSurrogate(cp)));
    } else {
        out.append(QChar(static_cast<ushort>(cp)));
    }
}

void pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

bool Utf8StreamDecoder::decode(const QByteArray &chunk, QString *out, QString *error)
{
    // The bytes held back by the last call come first, so a character split across chunks is
    // decoded whole. They are cleared at once, which drops them on any failure below.
    const QByteArray buffer = m_pending + chunk;
    m_pending.clear();
    const auto *s = reinterpret_cast<const uchar *>(buffer.constData());
    const int n = buffer.size();

    QString decoded;
    // Each byte gives at most one UTF-16 unit (a four-byte sequence gives two), so n units are
    // always enough.
    decoded.reserve(n);
    int i = 0;
    while (i < n) {
        const uchar b = s[i];
        if (b < 0x80) {
            decoded.append(QChar(b));
            ++i;
            continue;
        }
        int need;
        char32_t cp;
        uchar lo = 0x80, hi = 0xBF;   // range of the second byte
        // Worked example: C3 A9 takes this branch with cp = 0x03. The continuation byte then gives
        // (0x03 << 6) | 0x29 = 0xE9, which is é.
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1; cp = b & 0x1F;
        } else if (b == 0xE0) {
            need = 2; cp = b & 0x0F; lo = 0xA0;          // no overlong forms
        } else if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) {
            need = 2; cp = b & 0x0F;
        } else if (b == 0xED) {
            need = 2; cp = b & 0x0F; hi = 0x9F;          // no surrogates
        } else if (b == 0xF0) {
            need = 3; cp = b & 0x07; lo = 0x90;          // no overlong forms
        } else if (b >= 0xF1 && b <= 0xF3) {
            need = 3; cp = b & 0x07;
        } else if (b == 0xF4) {
            need = 3; cp = b & 0x07; hi = 0x8F;          // nothing above U+10FFFF
        } else {
            // Stray continuation bytes 0x80-0xBF, the leads C0 and C1, and F5-FF all reach this
            // branch.
            if (error)
                *error = invalidUtf8(i, b, "invalid start byte");
            return false;
        }
        int j = i + 1;
        for (int k = 0; k < need; ++k, ++j) {
            if (j >= n) {
                // Cut by the end of the chunk: complete it with the next one.
                m_pending = buffer.mid(i);
                out->append(decoded);
                return true;
            }
            const uchar c = s[j];
            // Only the first continuation byte has the narrowed range chosen above; later ones
            // take the full 0x80-0xBF.
            const uchar l = k == 0 ? lo : 0x80;
            const uchar h = k == 0 ? hi : 0xBF;
            if (c < l || c > h) {
                if (error)
                    *error = invalidUtf8(i, b, "invalid continuation byte");
                return false;
            }
            cp = (cp << 6) | (c & 0x3F);
        }
        appendCodePoint(decoded, cp);
        i = j;
    }
    out->append(decoded);
    return true;
}

// Controls up to the blank are checked first. ESC (0x1B) falls below 0x20 but outside the listed
// ranges, so it is not white space, and nothing from 0x21 to 0x84 is either.
bool is_link_space(QChar c)
{
    const ushort u = c.unicode();
    if (u <= 0x20)
        return u == 0x20 || (u >= 0x09 && u <= 0x0D) || (u >= 0x1C && u <= 0x1F);
    if (u < 0x85)
        return false;
    return u == 0x85 || u == 0xA0 || u == 0x1680 || (u >= 0x2000 && u <= 0x200A)
        || u == 0x2028 || u == 0x2029 || u == 0x202F || u == 0x205F || u == 0x3000;
}

// Trims both ends by moving indices over the reference. An empty or all-white-space text gives an
// empty reference.
QStringRef trim_link_ref(const QStringRef &text)
{
    int begin = 0;
    int end = text.size();
    while (begin < end && is_link_space(text.at(begin)))
        ++begin;
    while (end > begin && is_link_space(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

QString trim_link_text(const QString &text)
{
    const QStringRef trimmed = trim_link_ref(QStringRef(&text));
    // The same text comes back when nothing was trimmed; only a shortened one is turned into a new
    // string.
    return trimmed.size() == text.size() ? text : trimmed.toString();
}

namespace {

// Guards g_prefetch, which prefetch and list may touch from different threads.
std::mutex g_prefetchMutex;
std::future<QStringList> g_prefetch;

QStringList enumerate_serial_ports()
{
    QStringList names;
    const auto ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports) {
#ifdef Q_OS_WIN
        names.append(info.portName());
#else
        names.append(info.systemLocation());
#endif
    }
    return names;
}

} // namespace

// Starts at most one enumeration. While a result waits untaken, a second call does nothing.
void prefetch_serial_ports()
{
    std::lock_guard<std::mutex> lock(g_prefetchMutex);
    if (!g_prefetch.valid())
        g_prefetch = std::async(std::launch::async, enumerate_serial_ports);
}

QStringList list_serial_ports()
{
    std::future<QStringList> prefetched;
    {
        std::lock_guard<std::mutex> lock(g_prefetchMutex);
        // Moving the future out leaves g_prefetch empty. So only one caller takes the result, and
        // a later prefetch can start afresh. The wait in get() happens after the lock is released.
        prefetched = std::move(g_prefetch);
    }
    // Without a prefetch, the ports are enumerated here on the calling thread.
    return prefetched.valid() ? prefetched.get() : enumerate_serial_ports();
}

ControllerLink::ControllerLink() = default;
ControllerLink::~ControllerLink() = default;

bool ControllerLink::serial_configure(const QString &com, const QString &baud_rate, QString *error)
{
    bool numeric = false;
    // The text is trimmed first, so " 57600 " reads as 57600. "abc", "0" and negative texts are
    // refused before any port is made. Whether the rate is supported is decided by
    // SerialPort::open.
    const qint32 baud = baud_rate.trimmed().toInt(&numeric);
    if (!numeric || baud <= 0) {
        if (error)
            *error = QStringLiteral("Invalid baud rate \"%1\"").arg(baud_rate);
        return false;
    }
    // The new port is opened before the old one is released. So asking again for the device that
    // is open here fails as in use and keeps the current port.
    auto port = std::make_unique<SerialPort>(com, baud);
    port->setReadTimeout(kReadTimeoutMs);
    try {
        port->open();
    } catch (const SerialError &e) {
        if (error)
            *error = e.message();
        return false;
    }
    std::lock_guard<std::mutex> lock(m_portMutex);
    ser = std::move(port);   // the port it replaces closes as it goes
    // Bytes held back from the old port must not be joined to the new port's first bytes.
    m_decoder.reset();
    return true;
}

bool ControllerLink::has_port() const
{
    std::lock_guard<std::mutex> lock(m_portMutex);
    return ser != nullptr;
}

bool ControllerLink::is_open() const
{
    std::lock_guard<std::mutex> lock(m_portMutex);
    return ser && ser->isOpen();
}

QString ControllerLink::port_name() const
{
    std::lock_guard<std::mutex> lock(m_portMutex);
    return ser ? ser->portName() : QString();
}

void ControllerLink::set_port(const QString &name, qint32 baudRate)
{
    std::lock_guard<std::mutex> lock(m_portMutex);
    if (!ser)
        throw SerialError(QStringLiteral("No serial port configured"));
    ser->setPortName(name);
    ser->setBaudRate(baudRate);
}

bool ControllerLink::open(QString *error)
{
    std::lock_guard<std::mutex> lock(m_portMutex);
    try {
        if (!ser)
            throw SerialError(QStringLiteral("No serial port configured"));
        ser->open();
    } catch (const SerialError &e) {
        if (error)
            *error = e.message();
        return false;
    }
    // A reopened port starts a fresh stream, so no held-back bytes carry over.
    m_decoder.reset();
    return true;
}

void ControllerLink::close()
{
    std::lock_guard<std::mutex> lock(m_portMutex);
    if (ser)
        ser->close();
    // The decoder is reset even when there is no port.
    m_decoder.reset();
}

ReadResult ControllerLink::read_fc()
{
    ReadResult result = read_untrimmed();
    // Only a successful read is trimmed; a failed one keeps its empty text and its error.
    if (result.ok)
        result.text = trim_link_text(result.text);
    return result;
}

ReadResult ControllerLink::read_untrimmed()
{
    // Counted before the pause, so reads_begun() includes reads that are still sleeping.
    ++m_readsBegun;
    pause(kReadPauseMs);
    if (m_readGate)
        m_readGate();

    ReadResult result;
    QString text;
    {
        // Counting, reading and decoding are one step: a read takes exactly
        // the bytes that were waiting, whichever thread reads next gets the rest.
        std::lock_guard<std::mutex> lock(m_portMutex);
        try {
            if (!ser)
                throw SerialError(QStringLiteral("No serial port configured"));
            const QByteArray bytes = ser->readWaiting();
            // A decode failure returns with ok still false and the error filled. The decoder has
            // already dropped its held-back bytes.
            if (!m_decoder.decode(bytes, &text, &result.error))
                return result;
        } catch (const SerialError &e) {
            // After a port failure, held-back bytes are dropped so they are not joined to bytes
            // read later.
            m_decoder.reset();
            result.error = e.message();
            return result;
        }
    }
    result.ok = true;
    result.text = text;
    return result;
}

void ControllerLink::write_to_fc(const QString &command)
{
    // The command lock is held for the whole command, but the port lock only for each character.
    // Reads from other threads can run between characters, while another command's characters
    // cannot.
    std::lock_guard<std::mutex> commandLock(m_commandMutex);
    const QString line = command + QLatin1Char('\r');
    for (int i = 0; i < line.size();) {
        // One character: a surrogate pair counts as one; a lone surrogate
        // has no UTF-8 form.
        const QChar c = line.at(i);
        // A pair is taken only when a high surrogate is followed by a low one. For example,
        // U+1F600 is two units and goes out as one four-byte write.
        const int units =
            c.isHighSurrogate() && i + 1 < line.size() && line.at(i + 1).isLowSurrogate() ? 2 : 1;
        if (units == 1 && c.isSurrogate())
            throw SerialError(QStringLiteral("Cannot encode U+%1 as UTF-8 (surrogate)")
                                  .arg(QString::number(c.unicode(), 16).toUpper()));
        // One character may give several bytes: é goes out as C3 A9 in a single write.
        const QByteArray bytes = line.mid(i, units).toUtf8();
        i += units;
        {
            std::lock_guard<std::mutex> lock(m_portMutex);
            if (!ser)
                throw SerialError(QStringLiteral("No serial port configured"));
            ser->write(bytes);
        }
        // The pause follows every character, the carriage return included, so "AB" takes three
        // writes and about 150 ms.
        pause(kCharPauseMs);
    }
}
