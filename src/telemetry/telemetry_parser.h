#pragma once

// The telemetry parser: one controller screen in, everything it decides out.
// Widget-free; the console applies the result to its labels, queues, status
// display and CSV log.

#include "plot/seriesqueues.h"
#include "serial/converter_reading.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace telemetry {

// The stasis button's whole style sheet for a reported mode.
inline const QString kStasisOnSheet = QStringLiteral("background-color : rgb(180,0,0); color: white;border-radius: 5");
inline const QString kStasisOffSheet = QStringLiteral("background-color : rgb(40,40,40); color: white;border-radius: 5");

// One widget change of a screen, in parse order: a label text (object name
// "l_" + key; the console skips names that are no label of the window), or
// a stasis report (0 or 1).
struct WidgetChange
{
    enum Kind { Label, Stasis } kind = Label;
    QString name;       // Label: object name
    QString text;       // Label: the value as received
    int stasis = 0;     // Stasis: 1 when the value is exactly "1", else 0
};

struct ScreenResult
{
    QStringList row;                       // time stamp, values, and the error text once there is a sample
    std::vector<WidgetChange> changes;     // in parse order
    bool valid = false;                    // the validity count ended at 7
    // The six samples, present only when the screen is valid and gave all six.
    std::optional<SeriesQueues::Sample> sample;
    // Present when there is a sample and the screen holds "!" after its
    // fourth character: the text after that "!" up to the next "!" or the end.
    std::optional<QString> status_text;
    // The row is complete (sample and status text present): it goes to the
    // CSV log while logging is on.
    bool row_complete = false;
};

// "%x-%X" in the C locale: 02/14/24-11:26:05.
QString time_stamp(const QDateTime &when);

// Parses one screen. `error_text` becomes the row's last column;
// `converter` is absent until the converter has given a reading.
ScreenResult parse_screen(const QString &screen, const QString &stamp, const QString &error_text,
                          const std::optional<converter::ConverterReadings> &converter);

} // namespace telemetry
