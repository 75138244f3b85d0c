// A long run of controller output through the console's read pipeline, as
// the polling loop runs it: each read decoded as UTF-8, cut into screens,
// trimmed, parsed, and the complete rows appended to the CSV log. Every
// valid screen gives one row, in order, with its values and the error text
// of the read it began in; nothing else gives a row.
//
// QV_SOAK_SCREENS sets the number of valid screens (default 100000).

#include "serial/controller_link.h"
#include "telemetry/csv_log.h"
#include "telemetry/screen_assembler.h"
#include "telemetry/telemetry_parser.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include "support/csv_reader.h"

#include <QtTest>

#include <algorithm>
#include <vector>

namespace {

const QByteArray kClear = "\x1b[2J";
const QString kEsc = QString(QChar(0x1b));

// Status texts of valid screens: ASCII, Latin-1, CJK and one outside the
// BMP, so that reads cut 2-, 3- and 4-byte characters. None holds "!", "|"
// or ":" (a ":" after the "!" would make one more field).
const char *const kStatuses[] = {
    " System Running",
    " Stack 41.5 \xc2\xb0""C",
    " Temp\xc3\xa9rature pile 38 \xc2\xb0""C",
    " \xe7\x8a\xb6\xe6\x85\x8b OK",
    " Battery \xf0\x9f\x94\x8b full",
    " Entering to Starting phase...",
};
// Messages the controller writes after a screen without a clear-screen mark.
const char *const kMessages[] = {
    "Purge done\r\n",
    "Fan speed 35 %\r\n",
    "Stack heating 40 \xc2\xb0""C\r\n",
    "\r\nBlower auto\r\n",
};
// Error screens (each with its own mark). The text of the first "Error:" of
// a read becomes the Remark of the screens that begin in that read.
const char *const kErrors[] = {
    "Error: FCT2 high\r\n",
    "Error: H2 leak, check valves\r\n",
    "Error: Low \"H2\" pressure\r\nError: Tank empty\r\n",
    "Error:\r\n",
    "Error: Fan stalled   \r\n",
};
// Screens with a mark but no "|": shown, never parsed.
const char *const kNotices[] = {
    "System Off\r\n",
    "Firmware version: QV-S 2.1\r\n",
};

// The fields of a screen in the controller's order; the last two are not
// counted, the counted ones are marked.
struct FieldDef
{
    const char *key;
    const char *unit;
    bool counted;
};
const FieldDef kFields[] = {
    {"FC_V", " V", true},   {"FCT1", " C", true},    {"H2P1", " B", false},
    {"FC_A", " A", true},   {"FCT2", " C", true},    {"H2P2", " B", false},
    {"FC_W", " W", true},   {"FAN", " %", false},    {"Tank-P", " Bar", false},
    {"ENERGY", " Wh", true}, {"BLW", " %", false},   {"Tank-T", " C", false},
    {"BattV", " V", true},  {"IP", " V", false},     {"TP", " V", false},
    {"Number_of_Cell", "", false},
};
constexpr int kFieldCount = int(sizeof(kFields) / sizeof(kFields[0]));

struct ValidScreen
{
    QStringList values;   // the 16 row values, FC_V first
    int barAt = 0;        // byte offset of the screen's first "|"
    QString remark;       // filled once the reads are known
};

// The controller's output: bytes, the valid screens in order, and the
// offsets where the controller falls silent between two bursts.
struct ControllerStream
{
    QByteArray bytes;
    std::vector<ValidScreen> valid;
    std::vector<int> quietAt;
    QSet<QString> invalidFcV;   // FC_V values of screens that must give no row
    int invalid = 0;
    int errorScreens = 0;
    int messages = 0;
};

QString decimal(QRandomGenerator &rng, int maxWhole, int decimals)
{
    QString s = QString::number(rng.bounded(maxWhole));
    if (decimals > 0) {
        s += QLatin1Char('.');
        for (int i = 0; i < decimals; ++i)
            s += QLatin1Char(char('0' + rng.bounded(10)));
    }
    return s;
}

// One screen numbered n. A missing "!" or a "--" in a counted field makes
// it invalid.
void appendScreen(ControllerStream &out, int n, QRandomGenerator &rng, bool valid)
{
    QStringList values;
    values << QStringLiteral("%1.%2").arg(n / 100).arg(n % 100, 2, 10, QLatin1Char('0'));
    for (int i = 1; i < kFieldCount; ++i)
        values << (i == kFieldCount - 1 ? QString::number(20 + rng.bounded(60)) : decimal(rng, 600, 1 + rng.bounded(2)));

    bool bang = true;
    if (!valid) {
        if (rng.bounded(2) == 0) {
            bang = false;
        } else {
            int pick = rng.bounded(7);
            for (int i = 0; i < kFieldCount; ++i) {
                if (kFields[i].counted && pick-- == 0) {
                    values[i] = QStringLiteral("--");
                    break;
                }
            }
        }
        if (values.first() != QLatin1String("--"))
            out.invalidFcV.insert(values.first());
        ++out.invalid;
    }

    const int start = out.bytes.size();
    out.bytes += kClear;
    for (int i = 0; i < kFieldCount; ++i) {
        out.bytes += '|';
        out.bytes += kFields[i].key;
        out.bytes += rng.bounded(4) == 0 ? " : " : ": ";
        out.bytes += values.at(i).toLatin1();
        out.bytes += kFields[i].unit;
    }
    out.bytes += "|stasis_selector: ";
    out.bytes += rng.bounded(2) ? "1" : "0";
    out.bytes += '|';
    if (bang)
        out.bytes += '!';
    out.bytes += kStatuses[rng.bounded(int(sizeof(kStatuses) / sizeof(kStatuses[0])))];
    out.bytes += "\r\n";
    if (valid)
        out.valid.push_back(ValidScreen{values, start + kClear.size(), QString()});
}

// The controller's output: `screens` valid screens in bursts of one to
// three items (a burst ends where the controller falls silent).
ControllerStream makeStream(int screens, QRandomGenerator &rng)
{
    ControllerStream out;
    out.bytes.reserve(screens * 330);
    int n = 0;
    while (int(out.valid.size()) < screens) {
        for (int items = 1 + rng.bounded(3); items > 0; --items) {
            const int kind = rng.bounded(100);
            if (kind < 80) {
                appendScreen(out, n++, rng, true);
                if (rng.bounded(6) == 0) {
                    out.bytes += kMessages[rng.bounded(int(sizeof(kMessages) / sizeof(kMessages[0])))];
                    ++out.messages;
                }
            } else if (kind < 88) {
                appendScreen(out, n++, rng, false);
            } else if (kind < 96) {
                out.bytes += kClear;
                out.bytes += kErrors[rng.bounded(int(sizeof(kErrors) / sizeof(kErrors[0])))];
                ++out.errorScreens;
            } else {
                out.bytes += kClear;
                out.bytes += kNotices[rng.bounded(int(sizeof(kNotices) / sizeof(kNotices[0])))];
                ++out.messages;
            }
        }
        out.quietAt.push_back(out.bytes.size());
    }
    return out;
}

struct Read
{
    int at;
    int size;   // 0: a read that found nothing waiting
};

// Cuts the stream into reads of 1 to 400 bytes (one in ten of 1 to 4) at any
// byte. Where the controller falls silent a read usually ends, followed by
// one or two empty reads; the stream ends with an empty read.
std::vector<Read> cutIntoReads(const ControllerStream &stream, QRandomGenerator &rng)
{
    std::vector<Read> reads;
    const int size = stream.bytes.size();
    size_t quiet = 0;
    int at = 0;
    while (at < size) {
        const int want = rng.bounded(10) == 0 ? 1 + rng.bounded(4) : 1 + rng.bounded(400);
        int to = std::min(size, at + want);
        while (quiet < stream.quietAt.size() && stream.quietAt[quiet] <= at)
            ++quiet;
        bool silent = false;
        if (quiet < stream.quietAt.size() && stream.quietAt[quiet] <= to && rng.bounded(10) < 7) {
            to = stream.quietAt[quiet];
            silent = true;
        }
        reads.push_back(Read{at, to - at});
        if (silent)
            for (int e = 1 + rng.bounded(2); e > 0; --e)
                reads.push_back(Read{to, 0});
        at = to;
    }
    reads.push_back(Read{size, 0});
    return reads;
}

// The error text that a read's bytes give: the read trimmed of trailing
// white space, then the text after its first "Error:" up to CR, LF, a
// further "Error:" or the end. The error lines are ASCII and an ESC always
// follows them in a read, so bytes stand for characters here.
QString errorTextOfBytes(const char *p, int n)
{
    QByteArray read = QByteArray::fromRawData(p, n);
    while (!read.isEmpty() && (read.endsWith(' ') || (uchar(read.back()) >= 0x09 && uchar(read.back()) <= 0x0D)
                               || (uchar(read.back()) >= 0x1C && uchar(read.back()) <= 0x1F)))
        read.chop(1);
    const int at = read.indexOf("Error:");
    if (at < 0)
        return QString();
    const int from = at + 6;
    int end = from;
    while (end < read.size() && read.at(end) != '\r' && read.at(end) != '\n'
           && !(read.at(end) == 'E' && read.mid(end, 6) == "Error:"))
        ++end;
    return QString::fromLatin1(read.mid(from, end - from));
}

int soakScreens()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("QV_SOAK_SCREENS", &ok);
    return ok && n > 0 ? n : 100000;
}

} // namespace

class TestSoakPipeline : public QObject
{
    Q_OBJECT

private slots:
    void everyValidScreenGivesOneRow();
};

void TestSoakPipeline::everyValidScreenGivesOneRow()
{
    QElapsedTimer clock;
    clock.start();
    const int screens = soakScreens();
    QRandomGenerator rng(20240613);
    ControllerStream stream = makeStream(screens, rng);
    const std::vector<Read> reads = cutIntoReads(stream, rng);

    // The Remark of each valid screen: the error text of the read holding
    // its first character (the "|" after the mark).
    {
        size_t r = 0;
        for (ValidScreen &screen : stream.valid) {
            while (reads[r].size == 0 || reads[r].at + reads[r].size <= screen.barAt)
                ++r;
            screen.remark = errorTextOfBytes(stream.bytes.constData() + reads[r].at, reads[r].size);
        }
    }

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    telemetry::CsvLog log;
    log.set_path(dir.path());
    log.set_file_name(QStringLiteral("soak"));
    log.switch_on();
    QVERIFY(log.create_with_header().ok());

    // Every piece, with its mark, must give back the decoded stream once.
    const QString whole = QString::fromUtf8(stream.bytes);
    int rebuilt = 0;

    Utf8StreamDecoder decoder;
    telemetry::ScreenAssembler assembler;
    int rows = 0;
    int partOnly = 0;   // reads that brought only part of a character: no text
    for (const Read &read : reads) {
        QString text;
        QString error;
        if (!decoder.decode(QByteArray::fromRawData(stream.bytes.constData() + read.at, read.size), &text, &error))
            QFAIL(qPrintable(QStringLiteral("read at byte %1: %2").arg(read.at).arg(error)));
        partOnly += read.size > 0 && text.isEmpty() ? 1 : 0;
        const QString errorData = telemetry::error_text_of(trim_link_text(text));
        for (const telemetry::Piece &piece : assembler.feed(text, {errorData, false})) {
            if (piece.after_mark) {
                if (whole.midRef(rebuilt, 3) != QLatin1String("[2J"))
                    QFAIL(qPrintable(QStringLiteral("a mark that is not in the stream at %1").arg(rebuilt)));
                rebuilt += 3;
            }
            if (whole.midRef(rebuilt, piece.text.size()) != piece.text)
                QFAIL(qPrintable(QStringLiteral("a piece that is not the stream's next text at %1").arg(rebuilt)));
            rebuilt += piece.text.size();

            // As the polling loop handles a piece.
            const QString trimmed = trim_link_text(piece.text);
            if (trimmed.isEmpty() || trimmed == kEsc)
                continue;
            QString screen = trimmed + QLatin1Char('\n');
            if (piece.after_mark)
                screen.prepend(QLatin1String("[2J"));
            if (!screen.contains(QLatin1Char('|')))
                continue;
            const telemetry::ScreenResult result = telemetry::parse_screen(
                screen, telemetry::time_stamp(QDateTime::currentDateTime()), piece.tag.error_text, std::nullopt);
            if (!result.row_complete)
                continue;
            const telemetry::FileOutcome outcome = log.write_row(result.row);
            QVERIFY2(outcome.ok(), qPrintable(outcome.cause));
            ++rows;
        }
    }
    QCOMPARE(decoder.pendingBytes(), 0);
    QVERIFY(!assembler.has_open_piece());
    QCOMPARE(rebuilt, whole.size());

    // The CSV file: the header, then one row per valid screen, in order.
    QFile file(log.log_path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QList<QStringList> records;
    QString error;
    QVERIFY2(readCsv(QString::fromUtf8(file.readAll()), &records, &error), qPrintable(error));
    QVERIFY(!records.isEmpty());
    QCOMPARE(records.first(), telemetry::csv_header_columns());
    records.removeFirst();

    const QRegularExpression stamp(QStringLiteral("^\\d\\d/\\d\\d/\\d\\d-\\d\\d:\\d\\d:\\d\\d$"));
    const int common = std::min<int>(records.size(), int(stream.valid.size()));
    int remarks = 0;
    for (int i = 0; i < common; ++i) {
        const QStringList &row = records.at(i);
        const ValidScreen &sent = stream.valid.at(size_t(i));
        const QString where = QStringLiteral("row %1 (FC_V %2 sent): ").arg(i + 1).arg(sent.values.first());
        QVERIFY2(row.size() == 18, qPrintable(where + row.join(QLatin1Char(','))));
        QVERIFY2(stamp.match(row.first()).hasMatch(), qPrintable(where + row.first()));
        QVERIFY2(row.mid(1, 16) == sent.values, qPrintable(where + row.join(QLatin1Char(','))));
        QVERIFY2(row.last() == sent.remark,
                 qPrintable(where + QStringLiteral("Remark \"%1\", expected \"%2\"").arg(row.last(), sent.remark)));
        remarks += sent.remark.isEmpty() ? 0 : 1;
    }
    QCOMPARE(records.size(), int(stream.valid.size()));
    QCOMPARE(rows, int(stream.valid.size()));
    for (const QStringList &row : qAsConst(records))
        QVERIFY2(!stream.invalidFcV.contains(row.at(1)), qPrintable(QStringLiteral("a row for the invalid screen FC_V ") + row.at(1)));

    // The run met the cuts it is meant to: inside marks, inside multi-byte
    // characters, reads of part of a character only, and Remarks.
    int inMark = 0;
    int inCharacter = 0;
    for (const Read &read : reads) {
        const int cut = read.at;
        if (cut <= 0 || cut >= stream.bytes.size())
            continue;
        if (uchar(stream.bytes.at(cut)) >= 0x80 && (uchar(stream.bytes.at(cut)) & 0xC0) == 0x80)
            ++inCharacter;
        for (int k = 1; k < 4; ++k)
            if (cut >= k && stream.bytes.mid(cut - k, 4) == kClear)
                ++inMark;
    }
    qInfo("soak: %d screens, %d rows, %d reads", int(stream.valid.size()), rows, int(reads.size()));
    qInfo("soak: %d invalid screens, %d error screens, %d messages; %d cuts inside a mark, %d inside a "
          "character, %d reads of part of a character only, %d rows with a Remark; %lld ms",
          stream.invalid, stream.errorScreens, stream.messages, inMark, inCharacter, partOnly, remarks,
          clock.elapsed());
    if (screens >= 1000) {
        QVERIFY(inMark > 0);
        QVERIFY(inCharacter > 0);
        QVERIFY(partOnly > 0);
        QVERIFY(remarks > 0);
        QVERIFY(stream.invalid > 0);
    }
}

QTEST_GUILESS_MAIN(TestSoakPipeline)
#include "tst_soak_pipeline.moc"
