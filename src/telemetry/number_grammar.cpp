#include "telemetry/number_grammar.h"

#include "serial/controller_link.h"

#include <charconv>
#include <limits>
#include <string>
#include <system_error>

namespace telemetry {

namespace {

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

bool isSign(QChar c)
{
    return c.unicode() == '+' || c.unicode() == '-';
}

// The text between link white space at both ends, as [begin, end).
void trimmedBounds(const QString &text, int *begin, int *end)
{
    const QStringRef trimmed = trim_link_ref(QStringRef(&text));
    *begin = trimmed.position();
    *end = trimmed.position() + trimmed.size();
}

// Reads a run of ASCII digits with single "_" only between two digits,
// starting at *pos and stopping at the first character that cannot continue
// it. Appends the digits (without "_") to *out. Returns the number of digits,
// or -1 when an "_" is not followed by a digit (the run is then malformed).
// An "_" is only taken after a digit, so a run never begins with one.
int readDigitRun(const QString &text, int *pos, int end, std::string *out)
{
    int digits = 0;
    int i = *pos;
    while (i < end) {
        const QChar c = text.at(i);
        if (isAsciiDigit(c)) {
            if (out)
                out->push_back(char(c.unicode()));
            ++digits;
            ++i;
        } else if (c.unicode() == '_' && digits > 0) {
            if (i + 1 >= end || !isAsciiDigit(text.at(i + 1)))
                return -1;
            ++i;
        } else {
            break;
        }
    }
    *pos = i;
    return digits;
}

bool equalsIgnoringCase(const QString &text, int begin, int end, const char *word)
{
    int i = begin;
    for (; *word; ++word, ++i) {
        if (i >= end)
            return false;
        ushort u = text.at(i).unicode();
        if (u >= 'A' && u <= 'Z')
            u = ushort(u - 'A' + 'a');
        if (u != ushort(*word))
            return false;
    }
    return i == end;
}

// The C-locale value of an accepted ASCII decimal text (no "_"). Out of
// range: an infinity for a too large magnitude, zero for a too small one.
double convertDecimal(const std::string &ascii, bool negative, bool mantissaIsZero, long long approxExponent)
{
    double value = 0;
    const char *first = ascii.data();
    const char *last = first + ascii.size();
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        if (mantissaIsZero || approxExponent < 0)
            value = 0.0;
        else
            value = std::numeric_limits<double>::infinity();
    } else if (result.ec != std::errc() || result.ptr != last) {
        // Cannot happen for a text the grammar accepted.
        value = std::numeric_limits<double>::quiet_NaN();
    }
    return negative ? -value : value;
}

} // namespace

std::optional<double> parse_number(const QString &text)
{
    int begin = 0;
    int end = 0;
    trimmedBounds(text, &begin, &end);
    if (begin >= end)
        return std::nullopt;

    int i = begin;
    bool negative = false;
    if (isSign(text.at(i))) {
        negative = text.at(i).unicode() == '-';
        ++i;
    }
    if (i >= end)
        return std::nullopt;

    if (equalsIgnoringCase(text, i, end, "inf") || equalsIgnoringCase(text, i, end, "infinity"))
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    if (equalsIgnoringCase(text, i, end, "nan"))
        return negative ? -std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::quiet_NaN();

    std::string ascii;
    ascii.reserve(size_t(end - i) + 1);

    // Mantissa: digits, optionally ".", digits; at least one digit in all.
    const int intStart = int(ascii.size());
    const int intDigits = readDigitRun(text, &i, end, &ascii);
    if (intDigits < 0)
        return std::nullopt;
    const std::string intPart = ascii.substr(size_t(intStart));
    int fracDigits = 0;
    if (i < end && text.at(i).unicode() == '.') {
        ascii.push_back('.');
        ++i;
        fracDigits = readDigitRun(text, &i, end, &ascii);
        if (fracDigits < 0)
            return std::nullopt;
    }
    if (intDigits + fracDigits == 0)
        return std::nullopt;

    bool mantissaIsZero = true;
    for (char c : ascii) {
        if (c >= '1' && c <= '9') {
            mantissaIsZero = false;
            break;
        }
    }

    // Exponent: e or E, an optional sign, digits.
    long long exponent = 0;
    if (i < end && (text.at(i).unicode() == 'e' || text.at(i).unicode() == 'E')) {
        ascii.push_back('e');
        ++i;
        bool expNegative = false;
        if (i < end && isSign(text.at(i))) {
            expNegative = text.at(i).unicode() == '-';
            ascii.push_back(expNegative ? '-' : '+');
            ++i;
        }
        const size_t expStart = ascii.size();
        const int expDigits = readDigitRun(text, &i, end, &ascii);
        if (expDigits <= 0)
            return std::nullopt;
        // Only the sign and rough size matter (for out-of-range results).
        for (size_t k = expStart; k < ascii.size() && exponent < 1000000000LL; ++k)
            exponent = exponent * 10 + (ascii[k] - '0');
        if (expNegative)
            exponent = -exponent;
    }
    if (i != end)
        return std::nullopt;

    // Rough decimal magnitude: the exponent plus the significant integer
    // digits, or minus the leading zeros of the fraction.
    long long magnitude = exponent;
    size_t firstNonZero = intPart.find_first_not_of('0');
    if (firstNonZero != std::string::npos) {
        magnitude += (long long)(intPart.size() - firstNonZero);
    } else {
        const size_t dot = ascii.find('.');
        if (dot != std::string::npos) {
            size_t k = dot + 1;
            while (k < ascii.size() && ascii[k] == '0')
                ++k;
            magnitude -= (long long)(k - dot - 1);
        }
    }
    return convertDecimal(ascii, negative, mantissaIsZero, magnitude);
}

bool is_whole_number(const QString &text)
{
    int begin = 0;
    int end = 0;
    trimmedBounds(text, &begin, &end);
    int i = begin;
    if (i < end && isSign(text.at(i)))
        ++i;
    const int digits = readDigitRun(text, &i, end, nullptr);
    return digits > 0 && i == end;
}

} // namespace telemetry
