#include "telemetry/telemetry_parser.h"

#include "serial/controller_link.h"
#include "telemetry/number_grammar.h"

#include <QDate>
#include <QTime>

namespace telemetry {

namespace {

// Two decimal digits, zero-padded (0 to 99).
void appendTwoDigits(QString *out, int n)
{
    n = ((n % 100) + 100) % 100;
    out->append(QLatin1Char(char('0' + n / 10)));
    out->append(QLatin1Char(char('0' + n % 10)));
}

// The index after the first `count` characters of `text` (a surrogate pair
// is one character), or its size when it is shorter.
int afterCharacters(const QString &text, int count)
{
    int i = 0;
    for (int n = 0; n < count && i < text.size(); ++n) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            i += 2;
        else
            i += 1;
    }
    return i;
}

// The counted quantities of one screen; each exists once the screen gave it.
struct ScreenValues
{
    std::optional<double> fc_a;
    std::optional<double> fc_v;
    std::optional<double> fc_w;
    std::optional<double> energy;
    std::optional<double> battv;
    std::optional<double> fct1;
    std::optional<double> temperature;
};

// The key of a field: the text before its first ":" (the whole field without
// one), trimmed of link white space and lower-cased.
QString fieldKey(const QStringRef &field, int colon)
{
    return trim_link_ref(colon < 0 ? field : field.left(colon)).toString().toLower();
}

// The value of a field with a ":" at `colon`: up to the second ":" or the
// end, trimmed of link white space, then cut before its first blank.
QString fieldValue(const QStringRef &field, int colon)
{
    const int second = field.indexOf(QLatin1Char(':'), colon + 1);
    const int length = second < 0 ? -1 : second - colon - 1;
    QStringRef value = trim_link_ref(field.mid(colon + 1, length));
    const int blank = value.indexOf(QLatin1Char(' '));
    if (blank >= 0)
        value = value.left(blank);
    return value.toString();
}

void addLabel(ScreenResult *result, const QString &key, const QString &value)
{
    WidgetChange change;
    change.kind = WidgetChange::Label;
    change.name = QStringLiteral("l_") + key;
    change.text = value;
    result->changes.push_back(std::move(change));
}

// One field (steps 1 to 8 of a field). `dataOk` is the validity count.
void handleField(const QStringRef &field, ScreenResult *result, ScreenValues *values, int *dataOk,
                 const std::optional<converter::ConverterReadings> &converter)
{
    const int colon = field.indexOf(QLatin1Char(':'));
    QString key = fieldKey(field, colon);
    if (key.isEmpty())
        return;
    if (colon < 0)
        return;
    const QString value = fieldValue(field, colon);

    // The count.
    auto countSample = [&](std::optional<double> *slot) {
        const std::optional<double> number = parse_number(value);
        if (number) {
            *slot = number;
            ++*dataOk;
        } else {
            *dataOk = 0;
        }
    };
    if (key == QLatin1String("fc_a")) {
        countSample(&values->fc_a);
    } else if (key == QLatin1String("fc_v")) {
        countSample(&values->fc_v);
    } else if (key == QLatin1String("fc_w")) {
        countSample(&values->fc_w);
    } else if (key == QLatin1String("energy")) {
        countSample(&values->energy);
    } else if (key == QLatin1String("battv")) {
        countSample(&values->battv);
    } else if (key == QLatin1String("fct1")) {
        const std::optional<double> number = parse_number(value);
        if (number)
            values->fct1 = number;
        else
            *dataOk = 0;
    } else if (key == QLatin1String("fct2")) {
        const std::optional<double> number = parse_number(value);
        if (number && values->fct1) {
            const double fct1 = *values->fct1;
            const double fct2 = *number;
            if (fct1 >= fct2)
                values->temperature = fct1;
            else if (fct1 < fct2)
                values->temperature = fct2;
            // Neither (a NaN): the temperature stays as it was.
            ++*dataOk;
        } else {
            *dataOk = 0;
        }
    }

    // Key renames.
    if (key == QLatin1String("tank-p"))
        key = QStringLiteral("tank_p");
    else if (key == QLatin1String("tank-t"))
        key = QStringLiteral("tank_t");

    // Converter fields: the reading first, nothing without one.
    if (key == QLatin1String("dcdcv") || key == QLatin1String("dcdca") || key == QLatin1String("dcdcw")) {
        if (!converter)
            return;
        const QChar quantity = key.at(4);
        result->row.append(quantity == QLatin1Char('v') ? converter->v
                           : quantity == QLatin1Char('a') ? converter->a
                                                          : converter->w);
    } else if (key == QLatin1String("number_of_cell")) {
        if (!is_whole_number(value))
            return;
    } else if (key == QLatin1String("stasis_selector")) {
        WidgetChange change;
        change.kind = WidgetChange::Stasis;
        change.stasis = value == QLatin1String("1") ? 1 : 0;
        result->changes.push_back(std::move(change));
        return;
    }

    result->row.append(value);
    addLabel(result, key, value);
}

} // namespace

QString time_stamp(const QDateTime &when)
{
    // "%x-%X" in the C locale: %m/%d/%y-%H:%M:%S, ASCII digits whatever the
    // process's or Qt's locale.
    const QDate date = when.date();
    const QTime time = when.time();
    QString out;
    out.reserve(17);
    appendTwoDigits(&out, date.month());
    out.append(QLatin1Char('/'));
    appendTwoDigits(&out, date.day());
    out.append(QLatin1Char('/'));
    appendTwoDigits(&out, date.year());
    out.append(QLatin1Char('-'));
    appendTwoDigits(&out, time.hour());
    out.append(QLatin1Char(':'));
    appendTwoDigits(&out, time.minute());
    out.append(QLatin1Char(':'));
    appendTwoDigits(&out, time.second());
    return out;
}

ScreenResult parse_screen(const QString &screen, const QString &stamp, const QString &error_text,
                          const std::optional<converter::ConverterReadings> &converter)
{
    ScreenResult result;
    try {
        result.row.reserve(24);
        result.row.append(stamp);
        if (!screen.contains(QLatin1Char('!')))
            return result;
    } catch (...) {
        return result;
    }

    int dataOk = 1;
    ScreenValues values;
    try {
        result.changes.reserve(24);
    } catch (...) {
    }

    // The fields: the screen from its fifth character on, cut at every "|".
    const int size = screen.size();
    const int fifth = afterCharacters(screen, 4);
    int start = fifth;
    while (true) {
        int bar = screen.indexOf(QLatin1Char('|'), start);
        const int stop = bar < 0 ? size : bar;
        try {
            handleField(screen.midRef(start, stop - start), &result, &values, &dataOk, converter);
        } catch (...) {
            // A failure ends this field only; what it did stays.
        }
        if (bar < 0)
            break;
        start = bar + 1;
    }

    try {
        result.valid = dataOk == 7;
        if (!result.valid)
            return result;
        if (!values.fc_a || !values.fc_v || !values.fc_w || !values.energy || !values.battv
            || !values.temperature)
            return result;
        result.sample = SeriesQueues::Sample{*values.fc_v,   *values.fc_w,  *values.fc_a,
                                             *values.energy, *values.battv, *values.temperature};
        result.row.append(error_text);

        const int bang = screen.indexOf(QLatin1Char('!'), fifth);
        if (bang < 0)
            return result;
        const int next = screen.indexOf(QLatin1Char('!'), bang + 1);
        result.status_text = screen.mid(bang + 1, next < 0 ? -1 : next - bang - 1);
        result.row_complete = true;
    } catch (...) {
        // Never fails the caller; the result holds what was decided.
    }
    return result;
}

} // namespace telemetry
