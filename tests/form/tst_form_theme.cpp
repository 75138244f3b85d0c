// Named palettes and shared style sheets of the form theme, checked role by
// role and group by group against tables of the intended colours.

#include "form_theme.h"

#include <QtTest/QtTest>
#include <QApplication>
#include <QLabel>

#include <functional>

namespace {

using PaletteFn = std::function<QPalette()>;

// Pairs a palette's row name with the function that builds it, so data rows, lookups and the
// once-only check all walk the same list.
struct Named
{
    const char *name;
    PaletteFn fn;
};

// Twelve entries: the five whose names fullTable knows and the seven whose names partialTable
// knows. A name added here without a table entry makes palette() fail on its empty table.
const Named kPalettes[] = {
    {"label", FormTheme::labelPalette},
    {"commandButton", FormTheme::commandButtonPalette},
    {"plotButton", FormTheme::plotButtonPalette},
    {"window", FormTheme::windowPalette},
    {"lightButton", FormTheme::lightButtonPalette},
    {"startStopButton", FormTheme::startStopButtonPalette},
    {"fineStepButton", FormTheme::fineStepButtonPalette},
    {"fileName", FormTheme::fileNamePalette},
    {"statusHeader", FormTheme::statusHeaderPalette},
    {"keyboardBox", FormTheme::keyboardBoxPalette},
    {"statusDisplay", FormTheme::statusDisplayPalette},
    {"quitButton", FormTheme::quitButtonPalette},
};

// Linear search by exact Latin-1 name; the first matching entry wins.
PaletteFn paletteByName(const QString &name)
{
    for (const Named &n : kPalettes) {
        if (name == QLatin1String(n.name))
            return n.fn;
    }
    // An unknown name yields an empty function, and calling it throws std::bad_function_call.
    // Every name passed in must therefore appear in kPalettes.
    return {};
}

// Every role a palette can set; a palette must leave the others unset.
const QPalette::ColorRole kAllRoles[] = {
    QPalette::WindowText, QPalette::Button, QPalette::Light, QPalette::Midlight,
    QPalette::Dark, QPalette::Mid, QPalette::Text, QPalette::BrightText,
    QPalette::ButtonText, QPalette::Base, QPalette::Window, QPalette::Shadow,
    QPalette::Highlight, QPalette::HighlightedText, QPalette::Link, QPalette::LinkVisited,
    QPalette::AlternateBase, QPalette::ToolTipBase, QPalette::ToolTipText,
    QPalette::PlaceholderText,
};

// Shorthands for the colour tables: W and B are opaque white and black, and g(v) is an opaque grey
// with all three channels set to v, so g(15) is rgb(15,15,15).
const QColor W(255, 255, 255);
const QColor B(0, 0, 0);
QColor g(int v) { return QColor(v, v, v); }
const QColor kTip(255, 255, 220);
// Both placeholder colours carry alpha 128. The comparison in palette() uses QColor equality, so a
// different alpha fails as surely as a different RGB.
const QColor kPh(255, 255, 255, 128);
const QColor kPhDis(0, 0, 0, 128);

// One table row. It gives a role's colour for Active (and Inactive) and for Disabled, plus the
// brush style that every group must use.
struct Expect
{
    QPalette::ColorRole role;
    QColor active;   // also Inactive
    QColor disabled;
    // Solid for rows built with e(); only the statusHeader placeholder row expects Qt::NoBrush.
    Qt::BrushStyle style;
};

// The two-argument form uses the same colour for every group. For example, e(Button, g(15))
// expects rgb(15,15,15) in Active, Inactive and Disabled.
Expect e(QPalette::ColorRole r, QColor a) { return {r, a, a, Qt::SolidPattern}; }
Expect e(QPalette::ColorRole r, QColor a, QColor d) { return {r, a, d, Qt::SolidPattern}; }

using Table = QVector<Expect>;

// The five full palettes, column by column.
Table fullTable(const QString &which)
{
    // The label palette has its own column of colours, so it is handled before the four button
    // palettes that share one shape.
    if (which == QLatin1String("label")) {
        return {
            e(QPalette::WindowText, W, g(127)), e(QPalette::Button, g(15)),
            e(QPalette::Light, W), e(QPalette::Midlight, W), e(QPalette::Dark, g(127)),
            e(QPalette::Mid, g(170)), e(QPalette::Text, W, g(127)), e(QPalette::BrightText, W),
            e(QPalette::ButtonText, B, g(127)), e(QPalette::Base, g(15)), e(QPalette::Window, g(15)),
            e(QPalette::Shadow, B), e(QPalette::AlternateBase, W), e(QPalette::ToolTipBase, kTip),
            e(QPalette::ToolTipText, B), e(QPalette::PlaceholderText, kPh, kPhDis),
        };
    }
    // For the button palettes, only these three values vary. For example, "plotButton" gives fill
    // 30, which is used for Button, Base and Window, with white ButtonText and BrightText.
    int fill = 0;
    QColor buttonText = W;
    QColor brightText = W;
    if (which == QLatin1String("commandButton")) {
        fill = 35;
    } else if (which == QLatin1String("plotButton")) {
        fill = 30;
    } else if (which == QLatin1String("quitButton")) {
        fill = 15;
    } else if (which == QLatin1String("lightButton")) {
        fill = 15;
        // lightButton is the quit column with dimmer text: ButtonText becomes g(143) and
        // BrightText g(216). In the returned rows, ButtonText still turns black when disabled.
        buttonText = g(143);
        brightText = g(216);
    } else {
        // An empty table means the name is not a full palette; expectedTable relies on this to
        // fall through to partialTable.
        return {};
    }
    return {
        e(QPalette::WindowText, W, B), e(QPalette::Button, g(fill)),
        e(QPalette::Light, B), e(QPalette::Midlight, B), e(QPalette::Dark, B),
        e(QPalette::Mid, B), e(QPalette::Text, W, B), e(QPalette::BrightText, brightText),
        e(QPalette::ButtonText, buttonText, B), e(QPalette::Base, g(fill)), e(QPalette::Window, g(fill)),
        e(QPalette::Shadow, B), e(QPalette::AlternateBase, B), e(QPalette::ToolTipBase, kTip),
        e(QPalette::ToolTipText, B), e(QPalette::PlaceholderText, kPh),
    };
}

// The seven partial palettes.
Table partialTable(const QString &which)
{
    // Each partial palette sets only the roles listed. palette() counts the set roles, so every
    // role left out here must stay unset in the palette.
    if (which == QLatin1String("window"))
        return {e(QPalette::Button, g(15)), e(QPalette::Base, g(15)), e(QPalette::Window, g(15))};
    if (which == QLatin1String("startStopButton")) {
        return {e(QPalette::Button, g(35)), e(QPalette::Base, g(35)), e(QPalette::Window, g(35)),
                e(QPalette::AlternateBase, g(45)), e(QPalette::HighlightedText, g(45))};
    }
    if (which == QLatin1String("fineStepButton")) {
        return {e(QPalette::ButtonText, W, g(120)), e(QPalette::Button, g(35)),
                e(QPalette::Base, g(35)), e(QPalette::Window, g(35))};
    }
    if (which == QLatin1String("fileName")) {
        const QColor green(50, 185, 50);
        return {e(QPalette::WindowText, green, g(120)), e(QPalette::Text, green, g(120)),
                e(QPalette::ButtonText, W, g(120)), e(QPalette::Button, g(15)),
                e(QPalette::Base, g(15)), e(QPalette::Window, g(15)),
                e(QPalette::PlaceholderText, kPh, kPhDis)};
    }
    if (which == QLatin1String("statusHeader")) {
        return {e(QPalette::WindowText, W), e(QPalette::Text, W), e(QPalette::ButtonText, W),
                e(QPalette::Button, g(40)), e(QPalette::Base, g(40)), e(QPalette::Window, g(40)),
                {QPalette::PlaceholderText, kPh, kPh, Qt::NoBrush}};
    }
    if (which == QLatin1String("keyboardBox") || which == QLatin1String("statusDisplay")) {
        // Both names share one shape and differ only in the fill grey: 40 for keyboardBox and 25
        // for statusDisplay.
        const int fill = which == QLatin1String("keyboardBox") ? 40 : 25;
        return {e(QPalette::Text, W, g(120)), e(QPalette::Button, g(fill)),
                e(QPalette::Base, g(fill)), e(QPalette::Window, g(fill)),
                e(QPalette::PlaceholderText, kPh, kPhDis)};
    }
    // Unknown names give an empty table, which palette() rejects with its isEmpty check.
    return {};
}

// Tries the full tables first and falls back to the partial ones. For example, "window" gets an
// empty full table and then three partial rows.
Table expectedTable(const QString &which)
{
    Table t = fullTable(which);
    return t.isEmpty() ? partialTable(which) : t;
}

bool roleIsSet(const QPalette &p, QPalette::ColorRole role)
{
    // Treats the palette's resolve mask as one bit per colour role. A role counts as set when its
    // bit is on, with no regard to colour group.
    return p.resolve() & (1u << role);
}

} // namespace

// Each slot with a _data partner runs once per row that the partner adds. QFETCH reads the columns
// in the order they were declared.
class TestFormTheme : public QObject
{
    Q_OBJECT

private slots:
    void palette_data();
    void palette();
    void paletteIsBuiltOnce();
    void fullPalettesShareTheirShape();
    void styleSheets_data();
    void styleSheets();
    void disabledLooks_data();
    void disabledLooks();
};

void TestFormTheme::palette_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<int>("roleCount");
    for (const Named &n : kPalettes) {
        const QString which = QString::fromLatin1(n.name);
        // roleCount is the size of the expected table: 16 for each full palette, and 3 to 7 for
        // partial ones (for example, 7 for fileName).
        QTest::newRow(n.name) << which << expectedTable(which).size();
    }
}

// Every role of the table is set in all three groups with the table's
// colour and brush style; Inactive repeats Active; no other role is set.
void TestFormTheme::palette()
{
    QFETCH(QString, which);
    QFETCH(int, roleCount);
    // Builds the palette fresh through the shared lookup; the row names come from kPalettes, so
    // the lookup always finds a function.
    const QPalette p = paletteByName(which)();
    const Table table = expectedTable(which);
    QVERIFY(!table.isEmpty());
    // Guards against the data row and the table drifting apart, since both are derived from
    // expectedTable at different times.
    QCOMPARE(table.size(), roleCount);

    for (const Expect &x : table) {
        const QByteArray where = which.toLatin1() + " role " + QByteArray::number(int(x.role));
        // The label names the palette and the numeric role, so a failure points to the exact table
        // row.
        QVERIFY2(roleIsSet(p, x.role), where.constData());
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            const QBrush &brush = p.brush(group, x.role);
            // Inactive is checked against the active colour, so a palette that dims inactive
            // windows fails here.
            const QColor want = group == QPalette::Disabled ? x.disabled : x.active;
            const QByteArray at = where + " group " + QByteArray::number(int(group));
            QVERIFY2(brush.color() == want,
                     (at + " got " + brush.color().name(QColor::HexArgb).toLatin1()
                      + " want " + want.name(QColor::HexArgb).toLatin1()).constData());
            QVERIFY2(brush.style() == x.style, at.constData());
        }
    }

    // Counts set roles over every role in kAllRoles. An equal count after the per-row checks means
    // no role outside the table was set, such as Highlight on a full palette.
    int setRoles = 0;
    for (QPalette::ColorRole role : kAllRoles) {
        if (roleIsSet(p, role))
            ++setRoles;
    }
    QCOMPARE(setRoles, roleCount);
}

// isCopyOf holds only when both palettes share the same implicitly shared data. Two calls must
// therefore hand out copies of one palette rather than build a new one each time.
void TestFormTheme::paletteIsBuiltOnce()
{
    for (const Named &n : kPalettes) {
        const QPalette a = n.fn();
        const QPalette b = n.fn();
        QVERIFY2(a.isCopyOf(b), n.name);
    }
}

// Command, plot and quit button palettes differ only in Button, Base and
// Window; the light button palette is the quit one with other ButtonText
// and BrightText.
void TestFormTheme::fullPalettesShareTheirShape()
{
    // Compares whole brushes (colour and style) across all three groups, skipping only the two
    // roles in which lightButton is meant to differ.
    const QPalette quit = FormTheme::quitButtonPalette();
    const QPalette light = FormTheme::lightButtonPalette();
    for (QPalette::ColorRole role : kAllRoles) {
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            if (role != QPalette::ButtonText && role != QPalette::BrightText)
                QCOMPARE(light.brush(group, role), quit.brush(group, role));
        }
    }
    // Spot-checks the two differing roles: active g(143), disabled black for ButtonText, and
    // g(216) for inactive BrightText.
    QCOMPARE(light.color(QPalette::Active, QPalette::ButtonText), g(143));
    QCOMPARE(light.color(QPalette::Disabled, QPalette::ButtonText), B);
    QCOMPARE(light.color(QPalette::Inactive, QPalette::BrightText), g(216));
}

void TestFormTheme::styleSheets_data()
{
    // Each row pairs a generated sheet with its exact text. Spacing, newlines and gradient stop
    // values must match character for character.
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");
    QTest::newRow("white text") << FormTheme::whiteTextSheet()
                                << QStringLiteral("color: rgb(255, 255, 255);");
    QTest::newRow("panel frame") << FormTheme::panelFrameSheet()
                                 << QStringLiteral("background-color: rgb(15,15,15);");
    QTest::newRow("separator")
        << FormTheme::separatorSheet()
        << QStringLiteral("background-color: rgb(100, 0, 0);\nborder: 2px solid qconicalgradient(cx:1, cy:0, "
                          "angle:220, stop:0 rgb(40,40,40), stop:0.373979 rgb(255,0,0), stop:0.373991 "
                          "rgb(40,40,40), stop:0.624018 rgb(0,0,0), stop:0.624043 rgb(40,40,40), stop:1 "
                          "rgb(40,40,40));");
    QTest::newRow("command button")
        << FormTheme::commandButtonSheet()
        << QStringLiteral("QPushButton {border-radius: 7;}\nQPushButton{background-color: rgb(35, 35, 35);}\n"
                          "QPushButton::hover{background-color: rgb(180, 0, 0);}");
    QTest::newRow("plot button")
        << FormTheme::plotButtonSheet()
        << QStringLiteral("QPushButton {border-radius: 7;}\nQPushButton{background-color: rgb(30, 30, 30);}\n"
                          "QPushButton::hover{background-color: rgb(180, 0, 0);}");
}

void TestFormTheme::styleSheets()
{
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    // A plain string compare, so an equivalent but differently written sheet still fails.
    QCOMPARE(actual, expected);
}

// Rows pick a palette by name, a role as an int, and the colours expected while enabled and while
// disabled.
void TestFormTheme::disabledLooks_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<int>("role");
    QTest::addColumn<QColor>("enabled");
    QTest::addColumn<QColor>("disabled");
    QTest::newRow("gauge label text") << "label" << int(QPalette::WindowText) << W << g(127);
    QTest::newRow("command button face") << "commandButton" << int(QPalette::ButtonText) << W << B;
    QTest::newRow("fine-step button face") << "fineStepButton" << int(QPalette::ButtonText) << W << g(120);
    QTest::newRow("quit button face") << "quitButton" << int(QPalette::ButtonText) << W << B;
    // The status header keeps white text when disabled, unlike the other rows, where the colour
    // drops to grey or black.
    QTest::newRow("status header keeps white") << "statusHeader" << int(QPalette::WindowText) << W << W;
    QTest::newRow("file name green") << "fileName" << int(QPalette::WindowText) << QColor(50, 185, 50) << g(120);
}

// The looks that the console relies on when it disables widgets, and that
// an inactive window looks like an active one.
void TestFormTheme::disabledLooks()
{
    QFETCH(QString, which);
    QFETCH(int, role);
    QFETCH(QColor, enabled);
    QFETCH(QColor, disabled);
    // Every name in these rows must be in kPalettes, or the empty function from paletteByName
    // throws.
    QPalette p = paletteByName(which)();
    const auto r = QPalette::ColorRole(role);
    QCOMPARE(p.color(QPalette::Active, r), enabled);
    QCOMPARE(p.color(QPalette::Inactive, r), enabled);
    QCOMPARE(p.color(QPalette::Disabled, r), disabled);

    // Applying the palette to a real widget checks that Qt keeps the Disabled colours once the
    // widget is switched off.
    QLabel widget;
    widget.setPalette(p);
    widget.setEnabled(false);
    QCOMPARE(widget.palette().color(QPalette::Disabled, r), disabled);
    // Once the widget is disabled, its palette's current group must resolve to Disabled, so it
    // paints with the disabled colour given in the row.
    QCOMPARE(widget.palette().color(widget.palette().currentColorGroup(), r), disabled);
}

// Supplies main(), which creates the application object that QLabel needs before any slot runs.
QTEST_MAIN(TestFormTheme)
#include "tst_form_theme.moc"
