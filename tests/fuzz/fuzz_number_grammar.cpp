// parse_number and is_whole_number against a regular expression of the
// grammar and the C library's strtod, on any text.

#include "fuzz_input.h"

#include "serial/controller_link.h"
#include "telemetry/number_grammar.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

bool sameValue(std::optional<double> a, std::optional<double> b)
{
    if (a.has_value() != b.has_value())
        return false;
    if (!a)
        return true;
    if (std::isnan(*a) || std::isnan(*b))
        return std::isnan(*a) && std::isnan(*b);
    return *a == *b && std::signbit(*a) == std::signbit(*b);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QRegularExpression decimal(QStringLiteral(
        "^[+-]?(([0-9]+(_[0-9]+)*)?\\.?[0-9]+(_[0-9]+)*|[0-9]+(_[0-9]+)*\\.)"
        "([eE][+-]?[0-9]+(_[0-9]+)*)?$"));
    static const QRegularExpression word(QStringLiteral("^[+-]?(inf|infinity|nan)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+(_[0-9]+)*$"));

    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    const std::optional<double> value = telemetry::parse_number(text);
    const bool isWhole = telemetry::is_whole_number(text);

    const QString trimmed = trim_link_text(text);
    const bool isWord = word.match(trimmed).hasMatch();
    FUZZ_CHECK(value.has_value() == (isWord || decimal.match(trimmed).hasMatch()));
    FUZZ_CHECK(isWhole == whole.match(trimmed).hasMatch());
    FUZZ_CHECK(!isWhole || value);

    // More link white space at the ends changes nothing.
    const QString padded = QStringLiteral(" \t\u3000") + text + QStringLiteral("\r\n\u00A0");
    FUZZ_CHECK(sameValue(telemetry::parse_number(padded), value));
    FUZZ_CHECK(telemetry::is_whole_number(padded) == isWhole);

    if (!value)
        return 0;
    if (isWord) {
        FUZZ_CHECK(std::isinf(*value) || std::isnan(*value));
        if (std::isinf(*value))
            FUZZ_CHECK(std::signbit(*value) == trimmed.startsWith(QLatin1Char('-')));
        return 0;
    }

    // The value is the C library's, out-of-range results included.
    std::string ascii = trimmed.toStdString();
    ascii.erase(std::remove(ascii.begin(), ascii.end(), '_'), ascii.end());
    const double expected = std::strtod(ascii.c_str(), nullptr);
    FUZZ_CHECK(sameValue(value, expected));

    // Seventeen significant digits give the same value back (QString::number
    // writes -0 as "0", so the sign of a zero is not compared).
    if (std::isfinite(*value)) {
        const std::optional<double> again = telemetry::parse_number(QString::number(*value, 'g', 17));
        FUZZ_CHECK(again && *again == *value);
    }
    return 0;
}
