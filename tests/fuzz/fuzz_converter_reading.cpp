// The K-71 converter's text: parse_readings on any text, and ConverterStep
// over a run of reads cut from it.

#include "fuzz_input.h"

#include "serial/converter_reading.h"

namespace {

using converter::ConverterReadings;

const ConverterReadings kOld{QStringLiteral("old\u0001v"), QStringLiteral("old\u0001a"), QStringLiteral("old\u0001w")};
const ConverterReadings kPlaceholders{converter::kVoltPlaceholder, converter::kAmpPlaceholder,
                                      converter::kWattPlaceholder};

bool same(const ConverterReadings &a, const ConverterReadings &b)
{
    return a.v == b.v && a.a == b.a && a.w == b.w;
}

bool same(const std::optional<ConverterReadings> &a, const std::optional<ConverterReadings> &b)
{
    return a.has_value() == b.has_value() && (!a || same(*a, *b));
}

// Parses from two different starting readings: the values taken agree and
// hold no blank, the ones not reached keep the old texts.
void checkParse(const QString &text)
{
    ConverterReadings first = kOld;
    ConverterReadings second = kPlaceholders;
    const bool ok = converter::parse_readings(text, first);
    FUZZ_CHECK(converter::parse_readings(text, second) == ok);

    const bool hasV = text.contains(QLatin1String("V_out:"));
    const bool hasI = text.contains(QLatin1String("I_out:"));
    const bool hasP = text.contains(QLatin1String("P_out:"));
    FUZZ_CHECK(ok == (hasV && hasI && hasP));
    const int taken = !hasV ? 0 : !hasI ? 1 : !hasP ? 2 : 3;

    const QString ConverterReadings::*fields[] = {&ConverterReadings::v, &ConverterReadings::a,
                                                  &ConverterReadings::w};
    for (int i = 0; i < 3; ++i) {
        const auto field = fields[i];
        if (i < taken) {
            FUZZ_CHECK(first.*field == second.*field);
            FUZZ_CHECK(!(first.*field).contains(QLatin1Char(' ')));
        } else {
            FUZZ_CHECK(first.*field == kOld.*field);
            FUZZ_CHECK(second.*field == kPlaceholders.*field);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const FuzzInput in = split_fuzz_input(data, size);
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(in.payload), int(in.size));
    checkParse(text);

    // One polling thread: every third pass reads the converter.
    converter::ConverterStep step;
    std::optional<ConverterReadings> readings;
    int pass = 0;
    int failures = 0;
    for (const auto &[start, length] : fuzz_pieces(in.lengths, text.size())) {
        const QString read = text.mid(start, length);
        checkParse(read);
        ++pass;
        const bool readNow = step.next_pass();
        FUZZ_CHECK(readNow == (pass % 3 == 0));
        if (!readNow)
            continue;

        ConverterReadings parsed = readings.value_or(ConverterReadings{});
        const bool ok = converter::parse_readings(read, parsed);
        const std::optional<ConverterReadings> before = readings;
        step.apply(read, readings);
        if (ok) {
            FUZZ_CHECK(same(readings, parsed));
        } else if (++failures % 2 == 1) {
            FUZZ_CHECK(same(readings, kPlaceholders));
        } else {
            // Left as they were, or with the values taken before the
            // missing marker.
            FUZZ_CHECK(same(readings, before) || (before && same(readings, parsed)));
        }
    }
    return 0;
}
