// The converter's text: the three readings cut after their markers, and the
// display toggle that decides what a failed read shows.

#include "serial/converter_reading.h"

#include <QtTest>

namespace {

// Starting values put into the readings before each parse, so a row can tell which fields the
// parse overwrote and which it left alone.
const converter::ConverterReadings kOld{QStringLiteral("old v"), QStringLiteral("old a"), QStringLiteral("old w")};
// Well-formed converter texts; the toggle rows expect kGood1 to show as 48.12|3.50|168.4 and
// kGood2 as 24.00|1.25|30.0.
const QString kGood1 = QStringLiteral("V_out: 48.12 V\nI_out: 3.50 A\nP_out: 168.4 W");
const QString kGood2 = QStringLiteral("V_out: 24.00 V\nI_out: 1.25 A\nP_out: 30.0 W");

// One displayed state as "v|a|w", or "absent".
QString shown(const std::optional<converter::ConverterReadings> &r)
{
    // No toggle row expects "absent", so each apply leaves a value in the optional, the
    // placeholder included.
    return r ? r->v + QLatin1Char('|') + r->a + QLatin1Char('|') + r->w : QStringLiteral("absent");
}

} // namespace

class TestConverterReading : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void toggle_data();
    void toggle();
    void everyThirdPass();
};

// Rows give the text, whether parse_readings reports success, and the three fields afterwards. The
// rows drop only U+0020 blanks and keep every other character, so "16 8.4" becomes "168.4" while
// tab, CR, LF and no-break space stay. A value ends at its unit letter or at its own marker's next
// occurrence, and otherwise runs to the end of the text.
void TestConverterReading::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("v");
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("w");

    QTest::newRow("three lines") << kGood1 << true << "48.12" << "3.50" << "168.4";
    QTest::newRow("another order") << "P_out: 168.4 W I_out: 3.50 A V_out: 48.12 V" << true << "48.12" << "3.50"
                                   << "168.4";
    QTest::newRow("voltage without unit runs to the end")
        << "V_out: 48.12\r\nI_out: 3.50 A\nP_out: 168.4 W" << true << "48.12\r\nI_out:3.50A\nP_out:168.4W"
        << "3.50" << "168.4";
    QTest::newRow("tab and line break after the marker kept")
        << "V_out:\t48.12 V I_out:\n3.50 A P_out: 16 8.4 W" << true << "\t48.12" << "\n3.50" << "168.4";
    QTest::newRow("only U+0020 is a blank") << QString::fromUtf8("V_out: 4\u00a08 V I_out: 2 A P_out: 3 W") << true
                                            << QString::fromUtf8("4\u00a08") << "2" << "3";
    QTest::newRow("next marker ends each reading")
        << "V_out: 1.5 V_out: 2 V I_out: 0.5 I_out: 2 A P_out: 7 P_out: 9 W" << true << "1.5" << "0.5" << "7";
    QTest::newRow("first marker counts") << "V_out: 1 V I_out: 2 A P_out: 3 W V_out: 9 V" << true << "1" << "2"
                                         << "3";
    QTest::newRow("units missing: current and power run to the end")
        << "P_out: 3 I_out: 2 V_out: 1" << true << "1" << "2V_out:1" << "3I_out:2V_out:1";
    QTest::newRow("empty value") << "V_out:V I_out:A P_out:W" << true << "" << "" << "";
    // A missing marker fails the parse, yet fields taken before it, in the order voltage, current,
    // power, keep their new values: the voltage is set, I_out is not found, and current and power
    // stay at kOld.
    QTest::newRow("no I_out: voltage new, the rest old") << "V_out: 48.12 V\nP_out: 168.4 W" << false << "48.12"
                                                         << "old a" << "old w";
    QTest::newRow("no P_out: power old") << "V_out: 48.12 V\nI_out: 3.50 A" << false << "48.12" << "3.50"
                                         << "old w";
    QTest::newRow("no V_out: all old") << "I_out: 3.50 A\nP_out: 168.4 W" << false << "old v" << "old a"
                                       << "old w";
    // Lower-case v_out is no marker, so nothing is found and all three fields stay old.
    QTest::newRow("markers are case-sensitive") << "v_out: 1 V I_out: 2 A P_out: 3 W" << false << "old v"
                                                << "old a" << "old w";
    QTest::newRow("empty text") << "" << false << "old v" << "old a" << "old w";
}

void TestConverterReading::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QString, v);
    QFETCH(QString, a);
    QFETCH(QString, w);

    converter::ConverterReadings readings = kOld;
    QCOMPARE(converter::parse_readings(text, readings), ok);
    QCOMPARE(readings.v, v);
    QCOMPARE(readings.a, a);
    QCOMPARE(readings.w, w);
}

// The rows fit a toggle that flips on each failed read: odd-numbered failures show the
// placeholder, and even-numbered ones keep the last readings. In row one, failure 1 gives ph, the
// good read gives g1, failure 2 keeps g1, failure 3 gives ph, the good read gives g2 and failure 4
// keeps g2.
void TestConverterReading::toggle_data()
{
    QTest::addColumn<QStringList>("reads");
    QTest::addColumn<QStringList>("expected");   // shown after each read

    const QString ph = QStringLiteral("xx.xx|xx.xx|xxxx.xx");
    const QString g1 = QStringLiteral("48.12|3.50|168.4");
    const QString g2 = QStringLiteral("24.00|1.25|30.0");

    QTest::newRow("F G F F G F") << QStringList{"", kGood1, "garbage", "", kGood2, ""}
                                 << QStringList{ph, g1, g1, ph, g2, g2};
    QTest::newRow("failures from the start") << QStringList{"", "", ""} << QStringList{ph, ph, ph};
    QTest::newRow("good first") << QStringList{kGood1, "", kGood2} << QStringList{g1, ph, g2};
    // Failure 2 still applies its partial parse, so the voltage becomes 50.0 while current and
    // power stay from kGood1; failure 3 then shows the placeholder.
    QTest::newRow("even failure keeps a voltage taken before the missing marker")
        << QStringList{"", kGood1, "V_out: 50.0 V", "V_out: 51.0 V"}
        << QStringList{ph, g1, QStringLiteral("50.0|3.50|168.4"), ph};
}

void TestConverterReading::toggle()
{
    QFETCH(QStringList, reads);
    QFETCH(QStringList, expected);

    // One step and one optional reading carry across all reads of a row, because what a read shows
    // depends on the reads before it.
    converter::ConverterStep step;
    std::optional<converter::ConverterReadings> readings;
    QStringList seen;
    for (const QString &text : reads) {
        step.apply(text, readings);
        seen << shown(readings);
    }
    QCOMPARE(seen, expected);
}

// Over ten calls next_pass is true only on the 3rd, 6th and 9th, counting from the first call.
void TestConverterReading::everyThirdPass()
{
    converter::ConverterStep step;
    QList<int> reads;
    for (int pass = 1; pass <= 10; ++pass)
        if (step.next_pass())
            reads << pass;
    QCOMPARE(reads, (QList<int>{3, 6, 9}));
}

QTEST_GUILESS_MAIN(TestConverterReading)
#include "tst_converter_reading.moc"
