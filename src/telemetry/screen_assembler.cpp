#include "telemetry/screen_assembler.h"

#include "serial/controller_link.h"

#include <QLatin1String>

#include <algorithm>
#include <utility>

namespace telemetry {

namespace {

const QLatin1String kMark("[2J");
const QLatin1String kError("Error:");

} // namespace

QString error_text_of(const QString &readText)
{
    const int at = readText.indexOf(kError);
    if (at < 0)
        return QString();
    const int from = at + kError.size();
    int end = from;
    while (end < readText.size()) {
        const QChar c = readText.at(end);
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            break;
        if (c == QLatin1Char('E') && readText.midRef(end, kError.size()) == kError)
            break;
        ++end;
    }
    return readText.mid(from, end - from);
}

std::vector<Piece> ScreenAssembler::feed(const QString &text, const ReadTag &tag)
{
    std::vector<Piece> done;
    if (text.isEmpty()) {
        if (!m_open)
            return done;
        // A screen whose "!" has not come yet (or nothing yet after its
        // mark) waits a little longer: a line that stalls inside a screen
        // must not cut it in two.
        const bool unfinished =
            (m_piece.text.contains(QLatin1Char('|')) && !m_piece.text.contains(QLatin1Char('!')))
            || (m_piece.after_mark && trim_link_text(m_piece.text).isEmpty());
        if (unfinished && ++m_quietReads <= kMaxQuietReads)
            return done;
        // A read may have stopped inside a mark ("[" or "[2" at the end):
        // that tail stays open, so the mark is still found when the rest
        // comes; the text before it is complete.
        int tail = 0;
        if (m_piece.text.endsWith(QLatin1String("[2")))
            tail = 2;
        else if (m_piece.text.endsWith(QLatin1Char('[')))
            tail = 1;
        // The tail takes the tag of the read that brought its first character.
        const int tailAt = m_piece.text.size() - tail;
        ReadTag tailTag = m_piece.tag;
        for (const auto &segment : m_segments) {
            if (segment.first <= tailAt)
                tailTag = segment.second;
        }
        Piece held{m_piece.text.right(tail), false, tailTag};
        m_piece.text.chop(tail);
        done.push_back(std::move(m_piece));
        reset();
        if (tail > 0) {
            m_piece = std::move(held);
            m_open = true;
            m_segments.push_back({0, m_piece.tag});
        }
        return done;
    }

    m_quietReads = 0;
    if (!m_open) {
        m_piece = Piece();
        m_open = true;
    }
    // A piece takes the tag of the read that brings its first character.
    if (m_piece.text.isEmpty())
        m_piece.tag = tag;

    // Only the open piece's last two characters can start a mark that this
    // read completes; the rest of it was searched before.
    QString &open = m_piece.text;
    const int oldSize = open.size();
    // Where each of the last reads began in the open piece (a held tail is
    // at most two characters long).
    if (m_segments.size() == 3)
        m_segments.erase(m_segments.begin());
    m_segments.push_back({oldSize, tag});
    open += text;
    int at = open.indexOf(kMark, std::max(0, oldSize - 2));
    if (at < 0)
        return done;

    const QString rest = open.mid(at + kMark.size());
    open.truncate(at);
    done.push_back(std::move(m_piece));

    int start = 0;
    while ((at = rest.indexOf(kMark, start)) >= 0) {
        done.push_back(Piece{rest.mid(start, at - start), true, tag});
        start = at + kMark.size();
    }
    m_piece = Piece{rest.mid(start), true, tag};
    m_segments.assign(1, {0, tag});
    return done;
}

void ScreenAssembler::read_lost()
{
    reset();
}

void ScreenAssembler::reset()
{
    m_open = false;
    m_quietReads = 0;
    m_piece = Piece();
    m_segments.clear();
}

} // namespace telemetry
