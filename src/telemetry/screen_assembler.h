#pragma once

// Cuts the controller's text into screens at its clear-screen marks "[2J",
// however the reads cut it: every screen comes out exactly once and whole.
// Widget-free; the polling loop feeds it every read.

#include <QString>

#include <utility>
#include <vector>

namespace telemetry {

// The text after a read's first "Error:", up to the first LF, CR or further
// "Error:" after it, untrimmed; empty when the read holds no "Error:" or
// nothing follows it.
QString error_text_of(const QString &readText);

// What the console knows of the read in which a piece began.
struct ReadTag
{
    QString error_text;         // error_text_of that read
    bool from_request = false;  // the read of a values request
};

struct Piece
{
    QString text;            // untrimmed, as received, without any mark
    bool after_mark = false; // a "[2J" came before it
    ReadTag tag;             // of the read in which it began
};

class ScreenAssembler
{
public:
    // Feeds the decoded, untrimmed text of one read. Gives the pieces that
    // this read completed, in arrival order:
    // - the text is cut at each "[2J"; every piece but the last is complete;
    // - the last piece is held open; the next read's text up to its first
    //   "[2J" is appended to it as it stands;
    // - an open piece is complete when a "[2J" follows it, or when a read
    //   brings no new text (empty `text`), or, for a telemetry screen whose
    //   "!" has not come yet ("|" but no "!", or only white space after its
    //   mark), after kMaxQuietReads such reads in a row; a "[" or "[2" at its end then
    //   stays open as the start of a mark cut by the read; an open piece that is still empty
    //   then comes out as an empty piece, so that the pieces and the marks
    //   between them (after_mark) give back the fed text exactly;
    // - a piece's tag is that of the read that brings its first character
    //   (of the read that opened it, when it stays empty).
    std::vector<Piece> feed(const QString &text, const ReadTag &tag);
    // A read of the stream was lost (it failed, its text went elsewhere, or
    // the port was closed between runs): the open piece lost its
    // continuation with it, so it is dropped and never completed by what
    // comes after. It is the head of a screen, not a screen. Pieces
    // completed before are not touched.
    void read_lost();
    bool has_open_piece() const { return m_open; }

    static constexpr int kMaxQuietReads = 6;

private:
    void reset();

    int m_quietReads = 0;
    bool m_open = false;
    Piece m_piece;
    std::vector<std::pair<int, ReadTag>> m_segments;   // (start in the open piece, tag)
};

} // namespace telemetry
