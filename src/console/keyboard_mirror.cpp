#include "console/keyboard_mirror.h"

namespace keyboard {

CompletedLines completed_lines(const QString &text)
{
    CompletedLines result;
    int start = 0;
    int end;
    while ((end = text.indexOf(QLatin1Char('\n'), start)) >= 0) {
        result.lines << text.mid(start, end - start);
        start = end + 1;
    }
    result.consumed = start;
    return result;
}

void KeyboardMirror::set_box_text(const QString &text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The GUI's own removal of the oldest sent text shows up here before
    // removed() does; drop it from the pending text now, or the box would
    // look as if it still held all of it.
    if (!m_sentSizes.empty()) {
        const int size = m_sentSizes.front();
        if (m_box.size() - size == text.size() && m_box.startsWith(m_pending.left(size))
            && m_box.midRef(size) == text) {
            m_pending.remove(0, size);
            m_sentSizes.pop_front();
            ++m_seenRemoved;
        }
    }
    m_box = text;
}

QString KeyboardMirror::text() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A deep copy: the polling thread shares no string data with the GUI's.
    if (m_box.startsWith(m_pending))
        return QString(m_box.constData() + m_pending.size(), m_box.size() - m_pending.size());
    // The box no longer starts with the sent text (the operator edited it):
    // nothing is offered until removed() settles what the box holds, so
    // that no line goes out twice.
    return QString();
}

void KeyboardMirror::mark_sent(const QString &sent)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pending.append(sent.constData(), sent.size());
    m_sentSizes.push_back(sent.size());
}

void KeyboardMirror::removed(const QString &sent, const QString &boxText)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_seenRemoved > 0) {
        --m_seenRemoved;
    } else if (!m_sentSizes.empty() && m_sentSizes.front() == sent.size() && m_pending.startsWith(sent)) {
        m_pending.remove(0, sent.size());
        m_sentSizes.pop_front();
    }
    m_box = boxText;
}

void KeyboardMirror::cleared()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_box.clear();
    m_pending.clear();
    m_sentSizes.clear();
    m_seenRemoved = 0;
}

QString without_sent_prefix(const QString &boxText, const QString &sent)
{
    if (!sent.isEmpty() && boxText.startsWith(sent))
        return boxText.mid(sent.size());
    return boxText;
}

} // namespace keyboard
