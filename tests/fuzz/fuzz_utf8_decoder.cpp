// Utf8StreamDecoder: the same bytes give the same outcome however the reads
// cut them, and valid UTF-8 decodes to what Qt makes of it.

#include "fuzz_input.h"

#include "serial/controller_link.h"

#include <QTextCodec>

namespace {

struct Outcome
{
    bool ok = true;
    QString text;
    int pending = 0;
};

Outcome decode(const QByteArray &bytes, const std::vector<std::pair<int, int>> &pieces)
{
    Utf8StreamDecoder decoder;
    Outcome result;
    for (const auto &[start, length] : pieces) {
        const QString before = result.text;
        QString error;
        if (!decoder.decode(bytes.mid(start, length), &result.text, &error)) {
            FUZZ_CHECK(result.text == before);   // nothing appended on a failure
            FUZZ_CHECK(!error.isEmpty());
            FUZZ_CHECK(decoder.pendingBytes() == 0);
            result.ok = false;
            return result;
        }
        FUZZ_CHECK(error.isEmpty());
        FUZZ_CHECK(decoder.pendingBytes() >= 0 && decoder.pendingBytes() <= 3);
    }
    result.pending = decoder.pendingBytes();
    return result;
}

// QString::fromUtf8 drops a leading byte order mark; the link keeps it.
// (Given a QByteArray it would also stop at the first NUL.)
QString qtText(const QByteArray &bytes)
{
    QString text = QString::fromUtf8(bytes.constData(), bytes.size());
    if (bytes.startsWith("\xEF\xBB\xBF"))
        text.prepend(QChar(0xFEFF));
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const FuzzInput in = split_fuzz_input(data, size);
    const QByteArray bytes(reinterpret_cast<const char *>(in.payload), int(in.size));

    const Outcome chunked = decode(bytes, fuzz_pieces(in.lengths, bytes.size()));
    const Outcome whole = decode(bytes, fuzz_pieces({}, bytes.size()));
    FUZZ_CHECK(chunked.ok == whole.ok);
    if (whole.ok) {
        FUZZ_CHECK(chunked.text == whole.text);
        FUZZ_CHECK(chunked.pending == whole.pending);
    }

    // Qt's own decoder tells valid from invalid and incomplete.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars > 0) {
        FUZZ_CHECK(!whole.ok);
    } else if (state.remainingChars == 0) {
        FUZZ_CHECK(whole.ok);
        FUZZ_CHECK(whole.pending == 0);
        FUZZ_CHECK(whole.text == qtText(bytes));
    } else if (whole.ok) {
        // Cut inside the last character: held back, the rest decoded.
        FUZZ_CHECK(whole.pending > 0);
        FUZZ_CHECK(whole.text == qtText(bytes.left(bytes.size() - whole.pending)));
    }
    return 0;
}
