// The controller's text through ScreenAssembler and parse_screen, cut into
// reads anywhere: the pieces and the marks between them give back the text,
// and every piece parses as a screen, with and without converter readings.

#include "fuzz_input.h"

#include "serial/controller_link.h"
#include "telemetry/screen_assembler.h"
#include "telemetry/telemetry_parser.h"

#include <algorithm>
#include <cstring>

namespace {

const QString kMark = QStringLiteral("[2J");
const QString kStamp = QStringLiteral("02/14/24-11:26:05");

bool sameSample(const std::optional<SeriesQueues::Sample> &a, const std::optional<SeriesQueues::Sample> &b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || std::memcmp(&*a, &*b, sizeof(SeriesQueues::Sample)) == 0;
}

void checkScreen(const QString &screen, const QString &errorText)
{
    const telemetry::ScreenResult plain = telemetry::parse_screen(screen, kStamp, errorText, std::nullopt);
    const telemetry::ScreenResult withConverter = telemetry::parse_screen(
        screen, kStamp, errorText,
        converter::ConverterReadings{QStringLiteral("48.12"), QStringLiteral("3.50"), QStringLiteral("168.4")});

    for (const telemetry::ScreenResult *r : {&plain, &withConverter}) {
        FUZZ_CHECK(!r->row.isEmpty() && r->row.first() == kStamp);
        FUZZ_CHECK(!r->sample || r->valid);
        FUZZ_CHECK(!r->status_text || r->sample);
        FUZZ_CHECK(r->row_complete == (r->sample && r->status_text));
        FUZZ_CHECK(!r->sample || r->row.last() == errorText);
        if (!screen.contains(QLatin1Char('!')))
            FUZZ_CHECK(r->row.size() == 1 && r->changes.empty() && !r->valid);
        for (const telemetry::WidgetChange &c : r->changes) {
            if (c.kind == telemetry::WidgetChange::Label)
                FUZZ_CHECK(c.name.startsWith(QLatin1String("l_")) && c.name.size() > 2);
            else
                FUZZ_CHECK(c.stasis == 0 || c.stasis == 1);
        }
    }
    // Converter readings add columns and labels, never change the samples.
    FUZZ_CHECK(plain.valid == withConverter.valid);
    FUZZ_CHECK(sameSample(plain.sample, withConverter.sample));
    FUZZ_CHECK(plain.status_text == withConverter.status_text);
    FUZZ_CHECK(plain.row.size() <= withConverter.row.size());
    FUZZ_CHECK(plain.changes.size() <= withConverter.changes.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const FuzzInput in = split_fuzz_input(data, size);
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(in.payload), int(in.size));

    std::vector<QString> reads;
    for (const auto &[start, length] : fuzz_pieces(in.lengths, text.size()))
        reads.push_back(text.mid(start, length));

    // Each read's tag names it, so that a piece tells the read it began in.
    std::vector<QString> errorTexts;
    std::vector<int> readStart;
    telemetry::ScreenAssembler assembler;
    std::vector<telemetry::Piece> pieces;
    int offset = 0;
    for (int r = 0; r < int(reads.size()); ++r) {
        const QString &read = reads[r];
        readStart.push_back(offset);
        offset += read.size();

        const QString errorText = telemetry::error_text_of(read);
        const int error = read.indexOf(QLatin1String("Error:"));
        if (error < 0) {
            FUZZ_CHECK(errorText.isEmpty());
        } else {
            FUZZ_CHECK(read.midRef(error + 6).startsWith(errorText));
            FUZZ_CHECK(!errorText.contains(QLatin1Char('\n')) && !errorText.contains(QLatin1Char('\r')));
            FUZZ_CHECK(!errorText.contains(QLatin1String("Error:")));
        }
        errorTexts.push_back(errorText);

        telemetry::ReadTag tag;
        tag.error_text = QString::number(r);
        tag.from_request = r % 2 == 1;
        for (telemetry::Piece &piece : assembler.feed(read, tag)) {
            FUZZ_CHECK(!piece.text.contains(kMark));
            pieces.push_back(std::move(piece));
        }
    }
    // Reads that bring nothing end the last piece; only the start of a mark
    // cut at the very end stays open.
    auto remainder = [&] {
        QString joined;
        for (const telemetry::Piece &piece : pieces)
            joined += (piece.after_mark ? kMark : QString()) + piece.text;
        FUZZ_CHECK(text.startsWith(joined));
        return text.mid(joined.size());
    };
    for (int quiet = 0; quiet < 64 && assembler.has_open_piece(); ++quiet) {
        const QString rest = remainder();
        if (rest == QLatin1String("[") || rest == QLatin1String("[2"))
            break;
        reads.push_back(QString());
        readStart.push_back(offset);
        errorTexts.push_back(QString());
        telemetry::ReadTag tag;
        tag.error_text = QString::number(reads.size() - 1);
        tag.from_request = (reads.size() - 1) % 2 == 1;
        for (telemetry::Piece &piece : assembler.feed(QString(), tag))
            pieces.push_back(std::move(piece));
    }
    const QString held = remainder();
    FUZZ_CHECK(assembler.has_open_piece() ? held == QLatin1String("[") || held == QLatin1String("[2")
                                          : held.isEmpty());

    // The read that holds the character at `at`.
    auto readAt = [&](int at) {
        int r = int(std::upper_bound(readStart.begin(), readStart.end(), at) - readStart.begin()) - 1;
        while (reads[r].isEmpty())
            --r;
        return r;
    };

    // The pieces and the marks between them make up the whole text (checked
    // above), each piece tagged with the read it began in.
    QString joined;
    for (const telemetry::Piece &piece : pieces) {
        const int markAt = joined.size();
        if (piece.after_mark)
            joined += kMark;
        const int textAt = joined.size();
        joined += piece.text;

        bool known = false;
        const int r = piece.tag.error_text.toInt(&known);
        FUZZ_CHECK(known && r >= 0 && r < int(reads.size()));
        FUZZ_CHECK(piece.tag.from_request == (r % 2 == 1));
        // A piece's tag is that of the read that brought its first
        // character (or its mark).
        if (!piece.text.isEmpty())
            FUZZ_CHECK(r == readAt(textAt) || (piece.after_mark && r == readAt(markAt)));
    }

    for (const telemetry::Piece &piece : pieces)
        checkScreen(kMark + trim_link_text(piece.text), errorTexts[piece.tag.error_text.toInt()]);
    return 0;
}
