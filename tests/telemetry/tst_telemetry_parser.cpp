// The telemetry parser: for each screen, the whole CSV row, the widget
// changes in parse order, the validity, the sample, the status text and
// whether the row goes to the log. Also the time stamp's format.

#include "telemetry/telemetry_parser.h"

#include <QLocale>
#include <QtTest>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace {

// The controller's normal screen.
const QString kExample = QStringLiteral(
    "[2J|FC_V : 45.20 V|FCT1: 38.5 C|H2P1: 0.55 B|FC_A: 12.30 A|FCT2: 40.1 C|H2P2: 0.54 B|FC_W: 556.0 W|"
    "FAN: 35 %|Tank-P: 150 Bar|ENERGY: 12.5 Wh|BLW: 40 %|Tank-T: 21.0 C|BattV: 25.10 V|IP: 5.0 V|TP: 3.3 V|"
    "Number_of_Cell: 40|stasis_selector: 0|! System Running");

// Every parse_screen call gets this stamp, and each expected row begins with it.
const QString kStamp = QStringLiteral("02/14/24-11:26:05");
// This is passed as the error text. It ends a row only when the screen gives a sample, as the
// "!"-in-the-first-four and "FC_V twice" rows show.
const QString kError = QStringLiteral("Error: E7, low H2");
const QString kStatus = QStringLiteral(" System Running");

// When passed, these readings go into the row just before the DCDCV, DCDCA and DCDCW values, in
// that order.
const converter::ConverterReadings kReadings{QStringLiteral("23.9"), QStringLiteral("1.2"),
                                             QStringLiteral("28.7")};

constexpr double kInf = std::numeric_limits<double>::infinity();

// Positions in the example's fields, its row values (after the stamp) and
// its changes: the three line up up to the stasis selector.
enum Pos {
    // Index i names the same field in exampleFields(), exampleValues() and exampleChanges(), so
    // with, inserted and removed edit all three alike. The values stop before Stasis (16 entries),
    // the changes before Tail (17), and the fields hold Tail as well (18).
    FcV, Fct1, H2p1, FcA, Fct2, H2p2, FcW, Fan, TankP, Energy, Blw, TankT, BattV, Ip, Tp, Cells, Stasis, Tail
};

// The example cut at "|" after the mark: 18 fields, the status field last.
QStringList exampleFields()
{
    // mid(4) drops "[2J|", the four characters parse_screen skips, so splitting the rest gives the
    // 18 fields.
    return kExample.mid(4).split(QLatin1Char('|'));
}

QStringList exampleValues()
{
    // The values are as the screen writes them, without units or spaces but with trailing zeros
    // ("45.20"). The stasis selector and the status give no value.
    return {"45.20", "38.5", "0.55", "12.30", "40.1", "0.54", "556.0", "35", "150",
            "12.5",  "40",   "21.0", "25.10", "5.0",  "3.3",  "40"};
}

QStringList exampleChanges()
{
    // A label is "l_" plus the key in lowercase with "-" made "_". The stasis selector gives a
    // Stasis change, which encode() writes as "stasis:N".
    return {"l_fc_v=45.20", "l_fct1=38.5", "l_h2p1=0.55",  "l_fc_a=12.30",  "l_fct2=40.1",
            "l_h2p2=0.54",  "l_fc_w=556.0", "l_fan=35",     "l_tank_p=150",  "l_energy=12.5",
            "l_blw=40",     "l_tank_t=21.0", "l_battv=25.10", "l_ip=5.0",     "l_tp=3.3",
            "l_number_of_cell=40", "stasis:0"};
}

// v, p, a, energy, auxv, temp
QList<double> exampleSample()
{
    // The sample is FC_V, FC_W, FC_A, ENERGY, BattV, and the higher of FCT1 and FCT2 (here FCT2,
    // 40.1), as the temperature rows show.
    return {45.2, 556.0, 12.3, 12.5, 25.1, 40.1};
}

QString screenOf(const QStringList &fields)
{
    // This mark has no ESC; its three characters and the "|" fill the four characters the parser
    // skips.
    return QStringLiteral("[2J|") + fields.join(QLatin1Char('|'));
}

// The helpers take the list by value and return the changed copy, so F, V and C stay the example.
QStringList with(QStringList list, int i, const QString &text)
{
    list[i] = text;
    return list;
}

QStringList inserted(QStringList list, int i, const QStringList &texts)
{
    for (int k = 0; k < texts.size(); ++k)
        list.insert(i + k, texts.at(k));
    return list;
}

QStringList removed(QStringList list, int i)
{
    list.removeAt(i);
    return list;
}

QStringList swapped(QStringList list, int i, int j)
{
    list.swapItemsAt(i, j);
    return list;
}

QStringList rowOf(const QStringList &values, bool withError)
{
    QStringList row{kStamp};
    row += values;
    if (withError)
        row.append(kError);
    return row;
}

// Turns the changes into strings so they can be compared with QCOMPARE, with labels as "name=text"
// and stasis changes as "stasis:N".
QStringList encode(const std::vector<telemetry::WidgetChange> &changes)
{
    QStringList out;
    for (const telemetry::WidgetChange &c : changes) {
        if (c.kind == telemetry::WidgetChange::Label)
            out.append(c.name + QLatin1Char('=') + c.text);
        else
            out.append(QStringLiteral("stasis:") + QString::number(c.stasis));
    }
    return out;
}

} // namespace

class TestTelemetryParser : public QObject
{
    Q_OBJECT

private slots:
    void exampleIsTheControllersScreen();
    void screen_data();
    void screen();
    void stasisChange();
    void oddScreensDoNotFail_data();
    void oddScreensDoNotFail();
    void timeStamp_data();
    void timeStamp();
    void timeStampIgnoresLocale();
};

void TestTelemetryParser::exampleIsTheControllersScreen()
{
    // Guards the tables: if they stopped matching kExample, every row derived from them would be
    // wrong too.
    QCOMPARE(exampleFields().size(), 18);
    QCOMPARE(screenOf(exampleFields()), kExample);
    QCOMPARE(exampleValues().size(), 16);
    QCOMPARE(exampleChanges().size(), 17);
}

void TestTelemetryParser::screen_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<bool>("converter");
    QTest::addColumn<QStringList>("row");
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QList<double>>("sample");   // empty: none
    QTest::addColumn<bool>("hasStatus");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("complete");

    const QStringList F = exampleFields();
    const QStringList V = exampleValues();
    const QStringList C = exampleChanges();
    const QList<double> S = exampleSample();
    const QList<double> none;

    // A complete, valid screen with the example's fields changed as given.
    auto complete = [&](const char *name, const QString &screen, bool converter, const QStringList &values,
                        const QStringList &changes, const QList<double> &sample,
                        const QString &status = kStatus) {
        QTest::newRow(name) << screen << converter << rowOf(values, true) << changes << true << sample << true
                            << status << true;
    };
    // A screen whose count is not 7: only the row values and the changes.
    auto invalid = [&](const char *name, const QString &screen, const QStringList &values,
                       const QStringList &changes) {
        QTest::newRow(name) << screen << false << rowOf(values, false) << changes << false << none << false
                            << QString() << false;
    };

    // The example: 18 columns, the sample, the status text.
    QCOMPARE(rowOf(V, true).size(), 18);
    complete("example", kExample, false, V, C, S);
    complete("example, converter has a reading", kExample, true, V, C, S);

    // The count.
    invalid("repeated counted key: count 8",
            screenOf(inserted(F, BattV + 1, {"FC_V : 46.00 V"})), inserted(V, BattV + 1, {"46.00"}),
            inserted(C, BattV + 1, {"l_fc_v=46.00"}));
    // A "--" value makes a counted field fail, although the row and the label keep it.
    invalid("counted key with two dashes", screenOf(with(F, FcA, "FC_A: -- A")), with(V, FcA, "--"),
            with(C, FcA, "l_fc_a=--"));
    // A unit glued to the number fails too, while the row keeps "45.2V".
    invalid("counted key with a glued unit", screenOf(with(F, FcV, "FC_V : 45.2V")), with(V, FcV, "45.2V"),
            with(C, FcV, "l_fc_v=45.2V"));
    invalid("counted key with an empty value", screenOf(with(F, FcA, "FC_A:")), with(V, FcA, ""),
            with(C, FcA, "l_fc_a="));
    invalid("FCT1 that is no number", screenOf(with(F, Fct1, "FCT1: warm C")), with(V, Fct1, "warm"),
            with(C, Fct1, "l_fct1=warm"));
    // FCT2 counts only when FCT1 has come before it, so swapping or dropping FCT1 makes the screen
    // invalid.
    invalid("FCT2 before FCT1", screenOf(swapped(F, Fct1, Fct2)), swapped(V, Fct1, Fct2),
            swapped(C, Fct1, Fct2));
    invalid("FCT2 without FCT1", screenOf(removed(F, Fct1)), removed(V, Fct1), removed(C, Fct1));
    // A failure, then seven successes: FC_A fails first, ENERGY comes twice.
    {
        // Cells is inserted at before position 0, so the first insertion's index is not moved by
        // the second. All three lists get the same insertions, so they stay lined up.
        const QStringList fields = inserted(inserted(F, Cells, {"ENERGY: 12.6 Wh"}), 0, {"FC_A: -- A"});
        const QStringList values = inserted(inserted(V, Cells, {"12.6"}), 0, {"--"});
        const QStringList changes = inserted(inserted(C, Cells, {"l_energy=12.6"}), 0, {"l_fc_a=--"});
        complete("seven successes after a failure", screenOf(fields), false, values, changes,
                 {45.2, 556.0, 12.3, 12.6, 25.1, 40.1});
    }
    // FC_V twice and no FC_W: count 7 but no sample, so no error text, no
    // status text, no log row.
    QTest::newRow("FC_V twice, no FC_W") << screenOf(with(F, FcW, "FC_V : 45.30 V")) << false
                                         << rowOf(with(V, FcW, "45.30"), false)
                                         << with(C, FcW, "l_fc_v=45.30") << true << none << false << QString()
                                         << false;

    // The temperature.
    complete("FCT1 above FCT2", screenOf(with(F, Fct1, "FCT1: 45.0 C")), false, with(V, Fct1, "45.0"),
             with(C, Fct1, "l_fct1=45.0"), {45.2, 556.0, 12.3, 12.5, 25.1, 45.0});
    // The temperature is the higher of the two, 30.5 here.
    complete("FCT1 below FCT2", screenOf(with(with(F, Fct1, "FCT1: 20 C"), Fct2, "FCT2: 30.5 C")), false,
             with(with(V, Fct1, "20"), Fct2, "30.5"), with(with(C, Fct1, "l_fct1=20"), Fct2, "l_fct2=30.5"),
             {45.2, 556.0, 12.3, 12.5, 25.1, 30.5});
    complete("FCT1 equal to FCT2", screenOf(with(F, Fct1, "FCT1: 40.1 C")), false, with(V, Fct1, "40.1"),
             with(C, Fct1, "l_fct1=40.1"), S);
    // A failed FCT1 keeps the earlier one, so FCT2 still counts; FC_V and
    // FC_A repeated at the end bring the count back to 7.
    complete("a failed FCT1 keeps the earlier FCT1",
             screenOf(inserted(inserted(F, Cells, {"FC_V : 45.20 V", "FC_A: 12.30 A"}), H2p1, {"FCT1: -- C"})),
             false, inserted(inserted(V, Cells, {"45.20", "12.30"}), H2p1, {"--"}),
             inserted(inserted(C, Cells, {"l_fc_v=45.20", "l_fc_a=12.30"}), H2p1, {"l_fct1=--"}), S);
    // NaN still counts toward validity but gives no temperature. That means no sample, so no error
    // text, no status and no log row.
    QTest::newRow("NaN FCT1: counts, no temperature")
        << screenOf(with(F, Fct1, "FCT1: NaN C")) << false << rowOf(with(V, Fct1, "NaN"), false)
        << with(C, Fct1, "l_fct1=NaN") << true << none << false << QString() << false;
    QTest::newRow("NaN FCT2: counts, no temperature")
        << screenOf(with(F, Fct2, "FCT2: nan C")) << false << rowOf(with(V, Fct2, "nan"), false)
        << with(C, Fct2, "l_fct2=nan") << true << none << false << QString() << false;
    // -Infinity counts and reaches the sample as -inf.
    complete("infinite FC_V", screenOf(with(F, FcV, "FC_V : -Infinity V")), false, with(V, FcV, "-Infinity"),
             with(C, FcV, "l_fc_v=-Infinity"), {-kInf, 556.0, 12.3, 12.5, 25.1, 40.1});

    // Converter fields.
    {
        // The DCDC keys match in any letter case. With readings, each screen value is preceded in
        // the row by its reading.
        const QStringList fields = inserted(F, Cells, {"DCDCV: 24.0 V", "dcdca : 1.25 A", "DcDcW: 30.0 W"});
        complete("converter fields with a reading", screenOf(fields), true,
                 inserted(V, Cells, {"23.9", "24.0", "1.2", "1.25", "28.7", "30.0"}),
                 inserted(C, Cells, {"l_dcdcv=24.0", "l_dcdca=1.25", "l_dcdcw=30.0"}), S);
        // Without readings, the DCDC fields give no value and no change.
        complete("converter fields without a reading", screenOf(fields), false, V, C, S);
    }

    // The cell count.
    complete("cell count 40.0", screenOf(with(F, Cells, "Number_of_Cell: 40.0")), false, removed(V, Cells),
             removed(C, Cells), S);
    // Unlike "40.0" in the row above, "1_000" is kept as written, and the key matches in capitals.
    complete("cell count 1_000", screenOf(with(F, Cells, "NUMBER_OF_CELL: 1_000")), false,
             with(V, Cells, "1_000"), with(C, Cells, "l_number_of_cell=1_000"), S);

    // The stasis selector.
    complete("stasis 1", screenOf(with(F, Stasis, "stasis_selector: 1")), false, V,
             with(C, Stasis, "stasis:1"), S);
    // "0", "on" and "1.0" all give stasis 0; only the rows with "1", alone or followed by a word,
    // give 1.
    complete("stasis 0", screenOf(with(F, Stasis, "stasis_selector: 0")), false, V, C, S);
    complete("stasis on", screenOf(with(F, Stasis, "stasis_selector: on")), false, V, C, S);
    complete("stasis 1.0", screenOf(with(F, Stasis, "stasis_selector: 1.0")), false, V, C, S);
    complete("stasis 1 followed by a unit", screenOf(with(F, Stasis, "Stasis_Selector : 1 mode")), false, V,
             with(C, Stasis, "stasis:1"), S);

    // The "!".
    QTest::newRow("no \"!\": only the stamp")
        << screenOf(removed(F, Tail)) << false << QStringList{kStamp} << QStringList() << false << none
        << false << QString() << false;
    // A "!" inside the first four characters is skipped with them. The fields still parse and give
    // a sample, but there is no status text and no log row.
    QTest::newRow("\"!\" only within the first four characters")
        << (QStringLiteral("!2J|") + removed(F, Tail).join(QLatin1Char('|'))) << false << rowOf(V, true) << C
        << true << S << false << QString() << false;
    // A screen shorter than four characters gives only the stamp.
    QTest::newRow("three characters with \"!\"") << QStringLiteral("[2!") << false << QStringList{kStamp}
                                                 << QStringList() << false << none << false << QString()
                                                 << false;
    // The status text ends at a second "!".
    complete("status text with a second \"!\"", screenOf(with(F, Tail, "! System Running! ignored")), false,
             V, C, S);
    // A bare "!" still gives a status, an empty one, and the row is complete.
    complete("empty status text", screenOf(with(F, Tail, "!")), false, V, C, S, QString());
    // Line ends inside the status are kept.
    complete("status text with line ends", screenOf(with(F, Tail, "! System\r\nRunning\n")), false, V, C, S,
             QStringLiteral(" System\r\nRunning\n"));
    // The status field holds a ":", so it is also read as a field with key "! Error" and value
    // "low", adding a column and a label after the example's.
    complete("status text with a \":\"", screenOf(with(F, Tail, "! Error: low H2")), false, V + QStringList{"low"},
             C + QStringList{"l_! error=low"}, S, QStringLiteral(" Error: low H2"));
    // The text after a "!" inside the cell count field becomes the status, and "40!..." gives no
    // cell count value or change.
    complete("\"!\" glued to the cell count",
             screenOf(removed(with(swapped(F, Cells, Stasis), Stasis, "Number_of_Cell: 40! System Running"), Tail)),
             false, removed(V, Cells), removed(C, Cells), S);

    // Keys.
    complete("keys in any letter case",
             screenOf(with(with(with(F, FcV, "Fc_V : 45.20 V"), FcA, "fc_a: 12.30 A"), TankP, "TANK-P: 150 Bar")),
             false, V, C, S);
    // Fields whose key is empty or blank are skipped.
    complete("empty key", screenOf(inserted(F, H2p2, {":5", " \t: 6 V"})), false, V, C, S);
    complete("field without \":\"", screenOf(inserted(F, H2p2, {"garbage text"})), false, V, C, S);
    // A "Time" value stops at the second ":", giving "11".
    complete("Time key: value up to the second \":\"", screenOf(inserted(F, 0, {"Time: 11:26:05"})), false,
             inserted(V, 0, {"11"}), inserted(C, 0, {"l_time=11"}), S);
    // An unknown key gets a column and a label where it stands, moving the later ones along.
    complete("unknown key shifts the columns", screenOf(inserted(F, Fan, {"XYZ: 7 u"})), false,
             inserted(V, Fan, {"7"}), inserted(C, Fan, {"l_xyz=7"}), S);
    // The skip counts code points, not UTF-16 units: the surrogate pair is one of the four, so
    // exactly F joined remains.
    complete("a character outside the BMP is one of the four",
             QString::fromUtf8("\xF0\x9F\x98\x80[2J") + F.join(QLatin1Char('|')), false, V, C, S);
    // Without the mark, skipping four characters eats "|FC_". The field reads as key "V", so FC_V
    // is not counted and the screen is invalid.
    invalid("screen without the mark loses four characters", kExample.mid(3), V, with(C, FcV, "l_v=45.20"));

    // Line feeds inside values.
    complete("line feed after a number", screenOf(with(F, FcV, "FC_V : 45.20\n V")), false,
             with(V, FcV, "45.20\n"), with(C, FcV, "l_fc_v=45.20\n"), S);
    // A line feed after the number still parses, but one inside the number fails.
    invalid("line feed inside a number", screenOf(with(F, FcV, "FC_V : 45.\n20 V")), with(V, FcV, "45.\n20"),
            with(C, FcV, "l_fc_v=45.\n20"));
}

void TestTelemetryParser::screen()
{
    QFETCH(QString, screen);
    QFETCH(bool, converter);
    QFETCH(QStringList, row);
    QFETCH(QStringList, changes);
    QFETCH(bool, valid);
    QFETCH(QList<double>, sample);
    QFETCH(bool, hasStatus);
    QFETCH(QString, status);
    QFETCH(bool, complete);

    // The converter readings are passed only for rows that ask for them.
    const telemetry::ScreenResult result = telemetry::parse_screen(
        screen, kStamp, kError,
        converter ? std::optional<converter::ConverterReadings>(kReadings) : std::nullopt);

    QCOMPARE(result.row, row);
    QCOMPARE(encode(result.changes), changes);
    QCOMPARE(result.valid, valid);
    QCOMPARE(result.sample.has_value(), !sample.isEmpty());
    if (result.sample) {
        const SeriesQueues::Sample &s = *result.sample;
        // The sample's fields in the order of exampleSample().
        QCOMPARE((QList<double>{s.v, s.p, s.a, s.energy, s.auxv, s.temp}), sample);
    }
    QCOMPARE(result.status_text.has_value(), hasStatus);
    if (result.status_text)
        QCOMPARE(*result.status_text, status);
    QCOMPARE(result.row_complete, complete);
}

void TestTelemetryParser::stasisChange()
{
    const telemetry::ScreenResult result =
        telemetry::parse_screen(screenOf(with(exampleFields(), Stasis, "stasis_selector: 1")), kStamp, kError,
                                std::nullopt);
    // The changes line up with the example's fields, so the stasis change sits at index Stasis.
    const telemetry::WidgetChange &change = result.changes.at(Stasis);
    QCOMPARE(change.kind, telemetry::WidgetChange::Stasis);
    QCOMPARE(change.stasis, 1);
    // A Stasis change carries only its number, with no name or text.
    QVERIFY(change.name.isEmpty());
    QVERIFY(change.text.isEmpty());
}

void TestTelemetryParser::oddScreensDoNotFail_data()
{
    QTest::addColumn<QString>("screen");
    QTest::newRow("empty") << QString();
    QTest::newRow("\"!\" alone") << QStringLiteral("!");
    QTest::newRow("bars only") << QStringLiteral("[2J||||||!");
    QTest::newRow("colons only") << QStringLiteral("[2J|:::|::|!:");
    // An unpaired surrogate is invalid UTF-16, yet parsing must still return a result.
    QTest::newRow("lone surrogate") << (QStringLiteral("[2J|FC_V: ") + QChar(0xD800) + QStringLiteral("|!"));
    QTest::newRow("astral characters in the first four")
        << (QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9F\x98\x80") + QStringLiteral("xy|FC_V: 1|!ok"));
}

void TestTelemetryParser::oddScreensDoNotFail()
{
    QFETCH(QString, screen);
    const telemetry::ScreenResult result = telemetry::parse_screen(screen, kStamp, kError, kReadings);
    // Whatever the input, the row holds at least the stamp, and the screen is neither valid nor
    // logged.
    QVERIFY(!result.row.isEmpty());
    QCOMPARE(result.row.first(), kStamp);
    QVERIFY(!result.valid);
    QVERIFY(!result.row_complete);
}

void TestTelemetryParser::timeStamp_data()
{
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QString>("expected");
    // The format is MM/dd/yy-HH:mm:ss with a two-digit year.
    QTest::newRow("example") << QDateTime(QDate(2024, 2, 14), QTime(11, 26, 5)) << "02/14/24-11:26:05";
    QTest::newRow("midnight of 2000") << QDateTime(QDate(2000, 1, 1), QTime(0, 0, 0)) << "01/01/00-00:00:00";
    // Milliseconds are dropped, not rounded, so 23:59:59.999 stays in 1999.
    QTest::newRow("last second of 1999") << QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999))
                                         << "12/31/99-23:59:59";
    QTest::newRow("afternoon") << QDateTime(QDate(2031, 7, 4), QTime(15, 7, 9)) << "07/04/31-15:07:09";
}

void TestTelemetryParser::timeStamp()
{
    QFETCH(QDateTime, when);
    QFETCH(QString, expected);
    QCOMPARE(telemetry::time_stamp(when), expected);
}

void TestTelemetryParser::timeStampIgnoresLocale()
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    // The string setlocale returns may be overwritten by the next call, so it is copied before the
    // locale is changed.
    const std::string cPrevious = std::setlocale(LC_TIME, nullptr);
    // If that locale is missing, the call fails and the C locale stays unchanged; the Qt default
    // is still changed.
    std::setlocale(LC_TIME, "de_DE.UTF-8");   // when installed
    const QString stamp = telemetry::time_stamp(QDateTime(QDate(2024, 2, 14), QTime(11, 26, 5)));
    // Both locales are restored before the QCOMPARE, since a failing QCOMPARE returns at once and
    // would leave them changed for the later tests.
    std::setlocale(LC_TIME, cPrevious.c_str());
    QLocale::setDefault(previous);
    QCOMPARE(stamp, QStringLiteral("02/14/24-11:26:05"));
}

// The tests create no widgets or QObject event handling, so no application object is made.
QTEST_APPLESS_MAIN(TestTelemetryParser)
#include "tst_telemetry_parser.moc"
