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
    m_box = text;
}

QString KeyboardMirror::text() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_box.startsWith(m_pending))
        return m_box.mid(m_pending.size());
    // The box no longer starts with the sent text, but the GUI has not said
    // that it removed it (a removal in progress, or an edit of sent text):
    // nothing is offered until removed() settles what the box holds, so that
    // no line goes out twice.
    return QString();
}

void KeyboardMirror::mark_sent(const QString &sent)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pending += sent;
}

void KeyboardMirror::removed(const QString &sent, const QString &boxText)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_pending.startsWith(sent))
        m_pending.remove(0, sent.size());
    m_box = boxText;
}

void KeyboardMirror::cleared()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_box.clear();
    m_pending.clear();
}

QString without_sent_prefix(const QString &boxText, const QString &sent)
{
    if (!sent.isEmpty() && boxText.startsWith(sent))
        return boxText.mid(sent.size());
    return boxText;
}

} // namespace keyboard
