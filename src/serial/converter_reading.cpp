#include "serial/converter_reading.h"

namespace converter {

namespace {

// The text after the first `marker`, up to the first of `stops` (searched
// from the value's start) or the end, blanks removed. Absent when the text
// lacks the marker.
std::optional<QString> cut(const QString &text, const QString &marker, std::initializer_list<QString> stops)
{
    const int at = text.indexOf(marker);
    if (at < 0)
        return std::nullopt;
    const int from = at + marker.size();
    int to = text.size();
    for (const QString &stop : stops) {
        const int found = text.indexOf(stop, from);
        if (found >= 0 && found < to)
            to = found;
    }
    QString value = text.mid(from, to - from);
    value.remove(QLatin1Char(' '));
    return value;
}

} // namespace

bool parse_readings(const QString &text, ConverterReadings &readings)
{
    if (text.isEmpty())
        return false;

    // "V_out:" itself begins with "V", so the next marker ends the voltage too.
    const auto v = cut(text, QStringLiteral("V_out:"), {QStringLiteral("V")});
    if (!v)
        return false;
    readings.v = *v;

    const auto a = cut(text, QStringLiteral("I_out:"), {QStringLiteral("A"), QStringLiteral("I_out:")});
    if (!a)
        return false;
    readings.a = *a;

    const auto w = cut(text, QStringLiteral("P_out:"), {QStringLiteral("W"), QStringLiteral("P_out:")});
    if (!w)
        return false;
    readings.w = *w;
    return true;
}

bool ConverterStep::next_pass()
{
    ++count_k71;
    return count_k71 % 3 == 0;
}

void ConverterStep::apply(const QString &text, std::optional<ConverterReadings> &readings)
{
    ConverterReadings taken = readings.value_or(ConverterReadings{});
    if (parse_readings(text, taken)) {
        readings = taken;
        return;
    }
    if (display_count == 1) {
        readings = ConverterReadings{kVoltPlaceholder, kAmpPlaceholder, kWattPlaceholder};
        display_count = 0;
    } else {
        display_count = 1;
        // Readings taken before the missing marker stay new.
        if (readings)
            readings = taken;
    }
}

} // namespace converter
