// Cutting the controller's byte stream into screens at its clear-screen
// marks, however the reads cut it, and the error text of a read.

#include "serial/controller_link.h"
#include "telemetry/screen_assembler.h"

#include <QRandomGenerator>
#include <QtTest>

using telemetry::Piece;
using telemetry::ReadTag;
using telemetry::ScreenAssembler;

namespace {

// ESC is plain text to the assembler, which cuts only at kMark, so the ESC in front of each mark
// ends the piece before it. The stream test shows this when it expects "Purge successful\r\n"
// followed by ESC.
const QString kEsc = QString(QChar(0x1b));
// This is the clear-screen mark the assembler cuts at. A piece's after_mark flag stands for these
// three characters, which are never part of its text.
const QString kMark = QStringLiteral("[2J");

// Builds one status screen as the controller writes it: ESC and the mark, "|"-separated fields,
// then a CRLF line that starts with "! " and holds the status.
QString screen(const QString &volts, const QString &status)
{
    return kEsc + kMark + QStringLiteral("|FC_V: ") + volts + QStringLiteral(" V|FC_A: 3.1 A|FC_W: 140.1 W|ENERGY: 12.0 Wh|")
           + QStringLiteral("FCT1: 41.5 °C|FCT2: 42.0 °C|BattV: 24.1 V|\r\n! ") + status + QStringLiteral("\r\n");
}

// Several screens, a message without a mark after a screen, a status screen
// and a message at the very end that no mark closes.
QString stream()
{
    // Fed whole, this gives a lone ESC before the first mark, then four screens. The second screen
    // ends with the unmarked message and the next ESC, and the last ends with the trailing message
    // once the final empty read closes it.
    return screen(QStringLiteral("45.2"), QStringLiteral("System Running"))
           + screen(QStringLiteral("45.3"), QStringLiteral("System Running"))
           + QStringLiteral("Error: FCT2 high (>75 °C)\r\nPurge successful\r\n")
           + kEsc + kMark + QStringLiteral("Firmware version : QV-S 2.1\r\n")
           + screen(QStringLiteral("44.9"), QStringLiteral("Entering to Starting phase..."))
           + QStringLiteral("\r\nStack temperature 41 °C ¡ok!\r\n");
}

// The read number goes into error_text so that check_tags can tell from a piece's tag which read
// it came from.
ReadTag tag_of(int read)
{
    ReadTag tag;
    tag.error_text = QString::number(read);
    return tag;
}

// Feeds the reads in order (read i tagged i), then one empty read.
std::vector<Piece> feed_all(const QStringList &reads)
{
    ScreenAssembler assembler;
    std::vector<Piece> pieces;
    // The loop runs once past the last read: with i == reads.size() it feeds an empty read tagged
    // reads.size(). That read gives out the piece still open at the end of the stream, which would
    // otherwise never be given.
    for (int i = 0; i <= reads.size(); ++i) {
        const auto done = assembler.feed(i < reads.size() ? reads.at(i) : QString(), tag_of(i));
        pieces.insert(pieces.end(), done.begin(), done.end());
    }
    return pieces;
}

// The screens the console handles: trimmed pieces, but the empty ones and a
// lone ESC.
QStringList screens_of(const std::vector<Piece> &pieces)
{
    QStringList screens;
    for (const Piece &piece : pieces) {
        // Skipping empty pieces and a lone ESC drops, among others, the ESC piece before the
        // stream's first mark, so only the screens remain.
        const QString text = trim_link_text(piece.text);
        if (!text.isEmpty() && text != kEsc)
            screens << text;
    }
    return screens;
}

// The pieces with the marks before them, which must give back the stream.
QString rebuilt(const std::vector<Piece> &pieces)
{
    QString text;
    for (const Piece &piece : pieces)
        text += (piece.after_mark ? kMark : QString()) + piece.text;
    return text;
}

// "^" stands for after_mark.
QStringList described(const std::vector<Piece> &pieces)
{
    QStringList out;
    for (const Piece &piece : pieces)
        out << (piece.after_mark ? QStringLiteral("^") : QString()) + piece.text;
    return out;
}

// Checks that every handled piece carries the tag of the read holding its
// first character; `reads` partition the stream.
void check_tags(const std::vector<Piece> &pieces, const QStringList &reads)
{
    int offset = 0;
    for (const Piece &piece : pieces) {
        // The mark's three characters come before the piece's text, so offset now points at the
        // piece's first character.
        offset += piece.after_mark ? kMark.size() : 0;
        // An empty piece has no first character, so there is no read to compare it with.
        if (!piece.text.isEmpty()) {
            int read = 0;
            int end = reads.at(0).size();
            // Walks the reads until one ends past offset; empty reads add nothing and are passed
            // over. Example: for reads "ab[2" and "Jcd", the piece "cd" starts at 2 + 3 = 5. Read
            // 0 ends at 4 and read 1 at 7, so the piece must carry tag "1".
            while (end <= offset)
                end += reads.at(++read).size();
            QCOMPARE(piece.tag.error_text, QString::number(read));
        }
        offset += piece.text.size();
    }
}

} // namespace

class TestScreenAssembler : public QObject
{
    Q_OBJECT

private slots:
    void errorText_data();
    void errorText();
    void reads_data();
    void reads();
    void tagIsThatOfTheReadWherePieceBegan();
    void lostReadDropsHeldMark();
    void lostReadDropsOpenPiece_data();
    void lostReadDropsOpenPiece();
    void streamCutAtEveryPosition();
    void streamCutIntoRandomReads();
    void emptyReadsAnywhereLoseNothing();
};

void TestScreenAssembler::errorText_data()
{
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("expected");

    // The text after the first "Error:" is taken up to CR, LF, a further "Error:" or the end, with
    // its leading space kept, so "Error: x\r\n" gives " x".
    QTest::newRow("up to CR") << "Error: x\r\n" << " x";
    QTest::newRow("up to LF") << "|a|Error:low H2\nnext" << "low H2";
    QTest::newRow("up to a further Error:") << "a Error:b Error:c" << "b ";
    // Only the first "Error:" is read. A line feed follows it at once, so the result is empty
    // although a later one has text.
    QTest::newRow("only the first counts") << "Error:\nError: second" << "";
    // The match is case-sensitive, so "error:" gives nothing.
    QTest::newRow("no Error") << "|FC_V: 45.2 V|error: x" << "";
    QTest::newRow("Error: at the end") << "screen Error:" << "";
    // Trailing spaces stay, because error_text_of trims nothing itself.
    QTest::newRow("to the end of the read") << "Error: stack °C  " << " stack °C  ";
    QTest::newRow("empty read") << "" << "";
}

void TestScreenAssembler::errorText()
{
    QFETCH(QString, read);
    QFETCH(QString, expected);
    QCOMPARE(telemetry::error_text_of(read), expected);
}

void TestScreenAssembler::reads_data()
{
    QTest::addColumn<QStringList>("reads");
    QTest::addColumn<QStringList>("expected");
    // open is has_open_piece() after the last read, that is, whether text or a mark is still held
    // back.
    QTest::addColumn<bool>("open");

    // Text after the last mark is held until a further mark or an empty read ends it.
    QTest::newRow("open piece waits for more")
        << QStringList{"a[2Jbc"} << QStringList{"a"} << true;
    QTest::newRow("no mark over several reads")
        << QStringList{"ab", "cd", ""} << QStringList{"abcd"} << false;
    // The empty piece in front of a leading mark is still given, as "".
    QTest::newRow("empty read completes the open piece")
        << QStringList{"[2Jabc", ""} << QStringList{"", "^abc"} << false;
    // A mark with nothing after it outlasts one empty read; the next row shows that seven empty
    // reads close it as an empty after_mark piece.
    QTest::newRow("nothing after a mark waits for the screen")
        << QStringList{"x[2J", ""} << QStringList{"x"} << true;
    QTest::newRow("nothing after a mark, for long")
        << QStringList{"x[2J", "", "", "", "", "", "", ""} << QStringList{"x", "^"} << false;
    QTest::newRow("empty reads with nothing open")
        << QStringList{"", ""} << QStringList{} << false;
    // A partial mark at the end of a read is held, and the next read decides whether it completes
    // a mark.
    QTest::newRow("mark cut [2 | J")
        << QStringList{"a[2", "Jb", ""} << QStringList{"a", "^b"} << false;
    QTest::newRow("mark cut [ | 2J")
        << QStringList{"a[", "2Jb", ""} << QStringList{"a", "^b"} << false;
    QTest::newRow("mark over three reads")
        << QStringList{"[", "2", "J", "x", ""} << QStringList{"", "^x"} << false;
    // The empty read gives out "a" and an empty piece, yet the held "[2" still joins the next
    // read's "J" into a mark.
    QTest::newRow("an empty read inside a mark keeps the mark whole")
        << QStringList{"a[2", "", "Jb", ""} << QStringList{"a", "", "^b"} << false;
    // A held "[" that no "2J" follows becomes text at the start of the next piece.
    QTest::newRow("an empty read after a lone [")
        << QStringList{"a[", "", "", "x", ""} << QStringList{"a", "", "[x"} << false;
    // Two empty reads do not close a piece that has a "|" but no "!" yet, so the rest of the
    // screen joins it.
    QTest::newRow("a screen before its \"!\" outlasts a stalled read")
        << QStringList{"[2J|FC_V: 4", "", "", "5 V|! ok", ""} << QStringList{"", "^|FC_V: 45 V|! ok"} << false;
    QTest::newRow("a screen without \"!\" ends after six quiet reads")
        << QStringList{"[2J|FC_V: 4", "", "", "", "", "", "", ""} << QStringList{"", "^|FC_V: 4"} << false;
    QTest::newRow("several marks in one read")
        << QStringList{"a[2Jb[2Jc", ""} << QStringList{"a", "^b", "^c"} << false;
    // The empty piece between the two marks is given. The second mark's piece has no text and
    // stays open.
    QTest::newRow("adjacent marks")
        << QStringList{"[2J[2J", ""} << QStringList{"", "^"} << true;
    // Only the exact "[2J" is a mark: the lowercase and spaced forms stay text. The final "[" is
    // held, which is why a piece is still open.
    QTest::newRow("mark-like text is kept")
        << QStringList{"[2j [2 J 2J[", ""} << QStringList{"[2j [2 J 2J"} << true;
    QTest::newRow("a held [ goes with the next text")
        << QStringList{"ab[", "", "c", ""} << QStringList{"ab", "[c"} << false;
}

void TestScreenAssembler::reads()
{
    QFETCH(QStringList, reads);
    QFETCH(QStringList, expected);
    QFETCH(bool, open);

    ScreenAssembler assembler;
    std::vector<Piece> pieces;
    for (const QString &read : reads) {
        // Tags do not matter here, so every read gets a default ReadTag.
        const auto done = assembler.feed(read, ReadTag());
        pieces.insert(pieces.end(), done.begin(), done.end());
    }
    QCOMPARE(described(pieces), expected);
    QCOMPARE(assembler.has_open_piece(), open);
}

void TestScreenAssembler::tagIsThatOfTheReadWherePieceBegan()
{
    ScreenAssembler assembler;
    // This tag differs from tag_of's in from_request too, which shows that a piece's tag is taken
    // whole from a single read.
    ReadTag request;
    request.from_request = true;
    request.error_text = QStringLiteral(" x");

    auto pieces = assembler.feed(QStringLiteral("a[2Jbc"), tag_of(0));
    QCOMPARE(described(pieces), QStringList{"a"});
    QCOMPARE(pieces.at(0).tag.error_text, QStringLiteral("0"));

    // "bc" began in read 0; the piece after the second mark has no text yet.
    pieces = assembler.feed(QStringLiteral("d[2J"), request);
    QCOMPARE(described(pieces), QStringList{"^bcd"});
    QCOMPARE(pieces.at(0).tag.error_text, QStringLiteral("0"));
    QVERIFY(!pieces.at(0).tag.from_request);

    // Its first character comes with read 2.
    pieces = assembler.feed(QStringLiteral("ef"), tag_of(2));
    // After "d[2J" the new piece was open and empty. "ef" fills it, but no mark or empty read has
    // closed it yet.
    QVERIFY(pieces.empty());
    pieces = assembler.feed(QString(), tag_of(3));
    QCOMPARE(described(pieces), QStringList{"^ef"});
    QCOMPARE(pieces.at(0).tag.error_text, QStringLiteral("2"));

    // A piece begun in a request's read keeps the request's tag.
    assembler.feed(QStringLiteral("[2Jgh"), request);
    pieces = assembler.feed(QStringLiteral("i[2J"), tag_of(5));
    QCOMPARE(described(pieces), QStringList{"^ghi"});
    QVERIFY(pieces.at(0).tag.from_request);
    QCOMPARE(pieces.at(0).tag.error_text, QStringLiteral(" x"));
}

void TestScreenAssembler::lostReadDropsHeldMark()
{
    ScreenAssembler assembler;
    assembler.feed(QStringLiteral("[2Jabc[2"), tag_of(0));
    QVERIFY(assembler.has_open_piece());
    // read_lost drops both the open "abc" piece and the held "[2".
    assembler.read_lost();
    QVERIFY(!assembler.has_open_piece());
    // With nothing held, an empty read has nothing to give.
    QVERIFY(assembler.feed(QString(), tag_of(1)).empty());

    // Nothing of the dropped piece comes back, nor its cut mark.
    const auto pieces = assembler.feed(QStringLiteral("Jdef[2J"), tag_of(2));
    QCOMPARE(described(pieces), QStringList{"Jdef"});
    QCOMPARE(pieces.at(0).tag.error_text, QStringLiteral("2"));
}

// A read between `before` and `after` was lost: no piece ever holds text
// from both sides of it. "" in `after` is a read with nothing new.
void TestScreenAssembler::lostReadDropsOpenPiece_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QStringList>("pieces");   // every piece given, described

    // head is a screen's start without its "!", tail is its end, and next is a whole screen; head
    // and next begin with ESC and the mark.
    const QString head = QStringLiteral("\x1b[2J|FC_V: 11.00 V|FC_W: 140.1 W|");
    const QString tail = QStringLiteral("FAN: 35 %|TP: 2.22 V|! Screen 2\r\n");
    const QString next = QStringLiteral("\x1b[2J|FC_V: 3.00 V|TP: 3.00 V|! Screen 3\r\n");

    // The mark gives out "Purge successful\r\n" with its ESC before the loss, and the head is
    // dropped. So tail comes without after_mark, carrying next's ESC, and next.mid(4) is next
    // without its ESC and mark.
    QTest::newRow("a message, then a screen's head")
        << QStringList{QStringLiteral("Purge successful\r\n") + head}
        << QStringList{tail + next, QString()}
        << QStringList{"Purge successful\r\n\x1b", tail + "\x1b", "^" + next.mid(4)};
    // Quiet reads first keep a screen without its "!" open; after the loss
    // none of them brings it out.
    QStringList quiet;
    // This adds kMaxQuietReads + 1 empty reads, more than enough to give out a piece that was
    // still kept.
    for (int i = 0; i <= ScreenAssembler::kMaxQuietReads; ++i)
        quiet << QString();
    QTest::newRow("a head kept open by quiet reads")
        << QStringList{head, QString(), QString()} << quiet << QStringList{"\x1b"};
    // Only the empty piece the mark opened is dropped. tail then makes a piece of its own, without
    // after_mark.
    QTest::newRow("nothing yet after a mark")
        << QStringList{QStringLiteral("done[2J")}
        << QStringList{tail, QString()}
        << QStringList{"done", tail};
}

void TestScreenAssembler::lostReadDropsOpenPiece()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(QStringList, pieces);

    ScreenAssembler assembler;
    std::vector<Piece> given;
    auto feed = [&](const QStringList &reads) {
        for (const QString &read : reads) {
            // All reads share tag 0, since only the pieces' text and marks are checked here.
            const auto done = assembler.feed(read, tag_of(0));
            given.insert(given.end(), done.begin(), done.end());
        }
    };
    feed(before);
    assembler.read_lost();
    // The loss must leave nothing held, whatever the before reads left open.
    QVERIFY(!assembler.has_open_piece());
    feed(after);
    QCOMPARE(described(given), pieces);
}

void TestScreenAssembler::streamCutAtEveryPosition()
{
    const QString text = stream();
    // The stream fed whole, plus the closing empty read, gives the reference pieces that every
    // split must reproduce.
    const std::vector<Piece> whole = feed_all({text});
    const QStringList expected = screens_of(whole);
    QCOMPARE(expected.size(), 4);
    // The unmarked message stays in the second screen's piece, up to the ESC of the next mark.
    QVERIFY(expected.at(1).endsWith(QStringLiteral("Purge successful\r\n") + kEsc));
    QVERIFY(expected.at(3).endsWith(QStringLiteral("¡ok!")));
    QCOMPARE(rebuilt(whole), text);

    // cut runs from 0 to text.size() inclusive, so the first and last splits each have an empty
    // read, and the others cut inside every mark.
    for (int cut = 0; cut <= text.size(); ++cut) {
        const QStringList reads{text.left(cut), text.mid(cut)};
        const std::vector<Piece> pieces = feed_all(reads);
        QCOMPARE(described(pieces), described(whole));
        QCOMPARE(screens_of(pieces), expected);
        check_tags(pieces, reads);
        // A failed QCOMPARE inside check_tags returns only from check_tags, so the failure is
        // checked here to stop at the first bad cut and print it.
        if (QTest::currentTestFailed()) {
            qWarning("cut at %d", cut);
            return;
        }
    }
}

void TestScreenAssembler::streamCutIntoRandomReads()
{
    // The controller pauses between screens: empty reads come just before a
    // mark, where a screen ends.
    const QString text = stream();
    const QStringList expected = screens_of(feed_all({text}));
    // A fixed seed makes the 500 splits the same on every run, so a failing split can be replayed.
    QRandomGenerator random(20240611);

    for (int round = 0; round < 500; ++round) {
        QStringList reads;
        int from = 0;
        while (from < text.size()) {
            // Each read takes 1 to 40 characters. The next mark is searched from from + 1, so a
            // read never ends where it starts.
            int to = std::min<int>(text.size(), from + 1 + random.bounded(40));
            const int mark = text.indexOf(kMark, from + 1);
            // Half the time, a read that would reach past a mark stops right before it instead.
            if (mark >= 0 && mark <= to && random.bounded(2) == 0)
                to = mark;
            reads << text.mid(from, to - from);
            // Zero to two empty reads follow only a read that ends just before a mark. No screen
            // is cut short, so the screens must match those of the whole stream.
            if (to == mark)
                for (int empty = random.bounded(3); empty > 0; --empty)
                    reads << QString();
            from = to;
        }
        const std::vector<Piece> pieces = feed_all(reads);
        QCOMPARE(screens_of(pieces), expected);
        QCOMPARE(rebuilt(pieces), text);
        check_tags(pieces, reads);
        if (QTest::currentTestFailed()) {
            qWarning("reads: %s", qPrintable(reads.join(QStringLiteral("|"))));
            return;
        }
    }
}

void TestScreenAssembler::emptyReadsAnywhereLoseNothing()
{
    // An empty read inside a screen cuts it short, but nothing of the text is
    // lost or given twice.
    const QString text = stream();
    QRandomGenerator random(7);

    for (int round = 0; round < 500; ++round) {
        QStringList reads;
        int from = 0;
        while (from < text.size()) {
            // Reads of 0 to 11 characters put empty reads anywhere, inside screens too; a size of
            // 0 just repeats the loop with from unchanged.
            const int size = random.bounded(12);
            reads << text.mid(from, size);
            from += size;
        }
        const std::vector<Piece> pieces = feed_all(reads);
        // Screens may come out split differently here, so only the rebuilt text is compared.
        QCOMPARE(rebuilt(pieces), text);
        if (QTest::currentTestFailed()) {
            qWarning("reads: %s", qPrintable(reads.join(QStringLiteral("|"))));
            return;
        }
    }
}

QTEST_GUILESS_MAIN(TestScreenAssembler)
#include "tst_screen_assembler.moc"
