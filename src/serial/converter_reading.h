#pragma once

// The K-71 converter's text: output voltage, current and power after the
// markers "V_out:", "I_out:" and "P_out:", and the placeholders that show
// after failed reads. Widget-free.

#include <QString>

#include <optional>

namespace converter {

// The converter's latest output voltage, current and power (texts).
struct ConverterReadings
{
    QString v;
    QString a;
    QString w;
};

inline const QString kVoltPlaceholder = QStringLiteral("xx.xx");
inline const QString kAmpPlaceholder = QStringLiteral("xx.xx");
inline const QString kWattPlaceholder = QStringLiteral("xxxx.xx");

// Parses `text` into `readings`, voltage, current and power in this order,
// each stored the moment it is taken (blanks removed, tabs and line breaks
// kept). A missing marker fails the parse there: readings taken before it
// keep their new texts, later ones their old. An empty text fails.
bool parse_readings(const QString &text, ConverterReadings &readings);

// Per polling thread: the pass counter and the display toggle.
class ConverterStep
{
public:
    // Counts a pass; true on every third (3rd, 6th, ...), when the converter
    // is read.
    bool next_pass();
    // Applies one converter read's text to the readings (absent until the
    // first read): a good parse shows its values; a failed one shows the
    // placeholders on the 1st, 3rd, 5th... failure of the thread and leaves
    // the readings on the others.
    void apply(const QString &text, std::optional<ConverterReadings> &readings);

    int count_k71 = 0;
    int display_count = 1;
};

} // namespace converter
