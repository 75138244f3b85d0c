#pragma once

// The keyboard box as the polling thread sees it. The GUI thread keeps the
// mirror up to date with the box's plain text; the polling thread takes the
// completed lines from it and never waits on the GUI thread. Text that was
// sent is removed from the mirror at once and from the box by a queued call,
// so a line never goes out twice and text typed meanwhile stays.

#include <QString>
#include <QStringList>

#include <deque>
#include <mutex>

namespace keyboard {

// The completed lines of a box text (each ended by "\n"), in order, and how
// many characters they take up to and including the last "\n". Text after
// the last "\n" is a line still being typed.
struct CompletedLines
{
    QStringList lines;
    int consumed = 0;
};
CompletedLines completed_lines(const QString &text);

class KeyboardMirror
{
public:
    // GUI thread: the box's plain text changed. A change that takes the
    // oldest sent text off the box's start is taken as its removal, so the
    // box may report it before removed() is called.
    void set_box_text(const QString &text);
    // Polling thread: the box's text as it stands once every sent text is
    // gone from it; empty while the box no longer starts with sent text that
    // the GUI has not yet reported removed.
    QString text() const;
    // Polling thread: `sent` (a prefix of text()) went out; it is gone from
    // text() at once, and from the box once the GUI calls removed().
    void mark_sent(const QString &sent);
    // GUI thread: the box no longer holds `sent` (a prefix it had); the box
    // now holds `boxText`.
    void removed(const QString &sent, const QString &boxText);
    // GUI thread: the box was emptied.
    void cleared();

private:
    mutable std::mutex m_mutex;
    QString m_box;       // the box's text as the GUI last reported it
    QString m_pending;   // sent text the box still holds at its start
    std::deque<int> m_sentSizes; // the sizes of the texts in m_pending
    int m_seenRemoved = 0;       // removals seen in set_box_text, removed() to come
};

// Removes `sent` from the start of `boxText` when it stands there; otherwise
// gives `boxText` unchanged.
QString without_sent_prefix(const QString &boxText, const QString &sent);

} // namespace keyboard
