// The two number grammars of the telemetry values: which texts read as a
// number (and as what), and which as a whole number.

#include "telemetry/number_grammar.h"

#include <QLocale>
#include <QtTest>

#include <clocale>
#include <cmath>
#include <limits>

namespace {

// Data-driven QtTest checks of two telemetry text grammars: telemetry::parse_number, which accepts
// or rejects a text and yields a double, and telemetry::is_whole_number, which only accepts or
// rejects. Each _data slot builds a table of text rows with the expected verdict, and the matching
// slot runs once per row, fetching its columns and comparing the result. numberIgnoresLocale
// switches both Qt's default locale and the C library's numeric locale to a decimal-comma locale,
// parses, and restores both before asserting.
constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

// QtTest pairs each slot with the slot of the same name plus _data, which supplies its rows.
class TestNumberGrammar : public QObject
{
    Q_OBJECT

private slots:
    void number_data();
    void number();
    void numberIgnoresLocale();
    void wholeNumber_data();
    void wholeNumber();
};

void TestNumberGrammar::number_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<double>("value");   // when accepted (NaN compares equal to NaN)

    // Accepted.
    QTest::newRow("underscore between digits") << "1_000.5" << true << 1000.5;
    QTest::newRow("exponent") << "1e3" << true << 1000.0;
    QTest::newRow("leading point") << ".5" << true << 0.5;
    QTest::newRow("trailing point") << "5." << true << 5.0;
    QTest::newRow("inf") << "inf" << true << kInf;
    QTest::newRow("-Infinity") << "-Infinity" << true << -kInf;
    QTest::newRow("NaN") << "NaN" << true << kNaN;
    QTest::newRow("link white space") << " 42\n" << true << 42.0;
    QTest::newRow("capital exponent, negative") << "1E-3" << true << 0.001;
    QTest::newRow("plus sign") << "+7" << true << 7.0;
    QTest::newRow("minus sign") << "-3.25" << true << -3.25;
    QTest::newRow("+INF") << "+INF" << true << kInf;
    QTest::newRow("-nan") << "-nan" << true << kNaN;
    QTest::newRow("iNfInItY") << "iNfInItY" << true << kInf;
    QTest::newRow("exponent plus sign") << "2.5e+2" << true << 250.0;
    QTest::newRow("point then exponent") << "5.e1" << true << 50.0;
    // With the underscores removed the text is 0.12e10, so the expected value is 1.2e9.
    QTest::newRow("underscores in fraction and exponent") << "0.1_2e1_0" << true << 0.12e10;
    QTest::newRow("leading zeros") << "007" << true << 7.0;
    QTest::newRow("tab, CR, NBSP, U+3000 around")
        << QString::fromUtf8("\t\r\xC2\xA0" "12.30\xE3\x80\x80") << true << 12.3;
    // Out-of-range magnitudes are accepted, not rejected: overflow becomes infinity with the
    // text's sign, and underflow becomes a positive zero, which the signbit check in number() pins
    // down.
    QTest::newRow("huge exponent gives inf") << "1e400" << true << kInf;
    QTest::newRow("huge negative gives -inf") << "-9e99999999999999999999" << true << -kInf;
    QTest::newRow("tiny gives zero") << "1e-400" << true << 0.0;
    // The expected literal is itself rounded to the nearest double, so the parser must round these
    // 30 digits to that same double.
    QTest::newRow("many digits") << "123456789012345678901234567890" << true << 123456789012345678901234567890.0;
    QTest::newRow("zero with huge exponent") << "0e99999" << true << 0.0;

    // Rejected.
    QTest::newRow("double underscore") << "1__0" << false << 0.0;
    QTest::newRow("leading underscore") << "_1" << false << 0.0;
    QTest::newRow("trailing underscore") << "1_" << false << 0.0;
    QTest::newRow("underscore before point") << "1_.5" << false << 0.0;
    QTest::newRow("underscore after point") << "1._5" << false << 0.0;
    QTest::newRow("underscore before exponent") << "1_e3" << false << 0.0;
    QTest::newRow("underscore after e") << "1e_3" << false << 0.0;
    QTest::newRow("underscore after sign") << "-_1" << false << 0.0;
    QTest::newRow("hex") << "0x10" << false << 0.0;
    QTest::newRow("hex float") << "0x1p3" << false << 0.0;
    QTest::newRow("sign alone") << "+" << false << 0.0;
    QTest::newRow("decimal comma") << "1,5" << false << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("white space only") << " \n" << false << 0.0;
    QTest::newRow("point alone") << "." << false << 0.0;
    QTest::newRow("exponent without mantissa") << "e3" << false << 0.0;
    QTest::newRow("exponent without digits") << "1e" << false << 0.0;
    QTest::newRow("exponent sign without digits") << "1e+" << false << 0.0;
    QTest::newRow("nan with payload") << "nan(1)" << false << 0.0;
    QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("\xD9\xA1\xD9\xA2") << false << 0.0;
    QTest::newRow("fullwidth digit") << QString::fromUtf8("\xEF\xBC\x91") << false << 0.0;
    QTest::newRow("glued unit") << "45.2V" << false << 0.0;
    QTest::newRow("two dashes") << "--" << false << 0.0;
    QTest::newRow("two signs") << "+-1" << false << 0.0;
    QTest::newRow("two points") << "1.2.3" << false << 0.0;
    QTest::newRow("inner blank") << "1 000" << false << 0.0;
    // Words must be exactly inf, infinity or nan in any case; prefixes and extensions such as
    // "infin", "in" and "nano" are rejected.
    QTest::newRow("infin") << "infin" << false << 0.0;
    QTest::newRow("in") << "in" << false << 0.0;
    QTest::newRow("nano") << "nano" << false << 0.0;
    QTest::newRow("infinity with blank") << "in finity" << false << 0.0;
    // Only some characters count as trimmable white space (tab, CR, line feed, NBSP, U+3000
    // above); ESC and zero-width space make the text invalid.
    QTest::newRow("ESC is no white space") << "\x1b" "5" << false << 0.0;
    QTest::newRow("zero-width space is no white space") << QString::fromUtf8("5\xE2\x80\x8B") << false << 0.0;
    QTest::newRow("inner line feed") << "45.\n20" << false << 0.0;
    QTest::newRow("decimal exponent") << "1e2.5" << false << 0.0;
}

void TestNumberGrammar::number()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(double, value);

    // An empty optional means the text was rejected.
    const std::optional<double> result = telemetry::parse_number(text);
    QCOMPARE(result.has_value(), accepted);
    if (!accepted)
        return;
    // For NaN only NaN-ness is checked, not its sign, so "-nan" passes whichever sign bit the
    // result has.
    if (std::isnan(value)) {
        QVERIFY(std::isnan(*result));
    } else {
        QCOMPARE(*result, value);
        // QCOMPARE treats 0.0 and -0.0 as equal, so the sign bit is compared separately; "1e-400"
        // must give +0, not -0.
        QCOMPARE(std::signbit(*result), std::signbit(value));
    }
}

void TestNumberGrammar::numberIgnoresLocale()
{
    // A locale with a decimal comma, for Qt and (when installed) for the C
    // library: neither changes what reads as a number, nor its value.
    const QLocale previous;
    // previous must be captured first, since a default-constructed QLocale copies the current
    // default.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Copied into a std::string because the C library may overwrite the returned buffer on the
    // next setlocale call.
    const std::string cPrevious = std::setlocale(LC_NUMERIC, nullptr);
    // If the locale is not installed the call fails and the C locale stays unchanged; the test
    // still runs with only Qt's locale changed.
    const bool haveGerman = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;

    const std::optional<double> point = telemetry::parse_number(QStringLiteral("1.5"));
    const std::optional<double> comma = telemetry::parse_number(QStringLiteral("1,5"));
    // German grouping with point as thousands separator, which must still be rejected.
    const std::optional<double> grouped = telemetry::parse_number(QStringLiteral("1.000,5"));

    // Both locales are restored before any QVERIFY, because a failing check returns from the slot
    // and would otherwise leave later tests in the German locale.
    std::setlocale(LC_NUMERIC, cPrevious.c_str());
    QLocale::setDefault(previous);

    QVERIFY(point.has_value());
    QCOMPARE(*point, 1.5);
    QVERIFY(!comma.has_value());
    QVERIFY(!grouped.has_value());
    // Informational only; the test passes without the C locale change.
    if (!haveGerman)
        qInfo("de_DE.UTF-8 is not installed: only Qt's default locale was changed");
}

void TestNumberGrammar::wholeNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");

    // Whole numbers follow the same sign, underscore and outer white space rules as numbers,
    // without point, exponent or inf/nan words.
    QTest::newRow("40") << "40" << true;
    QTest::newRow("-3") << "-3" << true;
    QTest::newRow("1_000") << "1_000" << true;
    QTest::newRow("+7") << "+7" << true;
    QTest::newRow("0") << "0" << true;
    QTest::newRow("link white space") << "\t40\r\n" << true;
    // Acceptance is purely grammatical, so length and integer range do not matter.
    QTest::newRow("longer than any integer type") << "123456789012345678901234567890" << true;

    QTest::newRow("40.0") << "40.0" << false;
    QTest::newRow("4_") << "4_" << false;
    QTest::newRow("_4") << "_4" << false;
    QTest::newRow("4__0") << "4__0" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("+") << "+" << false;
    QTest::newRow("--4") << "--4" << false;
    QTest::newRow("exponent") << "4e1" << false;
    QTest::newRow("trailing point") << "40." << false;
    QTest::newRow("inf") << "inf" << false;
    QTest::newRow("glued status") << "40!" << false;
    QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("\xD9\xA4\xD9\xA0") << false;
    QTest::newRow("inner blank") << "4 0" << false;
}

void TestNumberGrammar::wholeNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    // Only the verdict is compared, since is_whole_number yields a bool.
    QCOMPARE(telemetry::is_whole_number(text), accepted);
}

// Runs the tests without creating an application object; the moc include supplies the Q_OBJECT
// code for a class declared in a .cpp file.
QTEST_APPLESS_MAIN(TestNumberGrammar)
#include "tst_number_grammar.moc"
