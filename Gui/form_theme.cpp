/*
 * Turns compact tables of colour roles into the form's palettes, and builds its shared style-sheet
 * strings. Each table entry pairs a role with an active and a disabled colour. build() writes
 * every entry into a default palette, copying the active colour into the Inactive group as well.
 * The public functions keep their result in a function-local static, so each palette is built on
 * its first call and then only returned by value. The four dark-button palettes share one
 * generator that varies the grey and two text colours, and the two text-box palettes share another
 * that varies only the grey.
 */
#include "form_theme.h"

#include <QtGui/QBrush>
#include <QtGui/QColor>

#include <initializer_list>

namespace {

// Colours are kept as plain ints so that the tables and constants below can be constexpr; they
// become QColor only inside build().
struct Rgba
{
    int r, g, b, a;
};

constexpr Rgba rgb(int r, int g, int b) { return {r, g, b, 255}; }
// Gives an opaque colour with equal channels; for example grey(15) is rgb(15, 15, 15), the same
// grey that panelFrameSheet uses as its background.
constexpr Rgba grey(int v) { return {v, v, v, 255}; }

constexpr Rgba kWhite = grey(255);
constexpr Rgba kBlack = grey(0);
constexpr Rgba kToolTipBase = rgb(255, 255, 220);
// Placeholder text is white at alpha 128, and black at alpha 128 in the Disabled group.
constexpr Rgba kPlaceholder = {255, 255, 255, 128};
constexpr Rgba kPlaceholderDisabled = {0, 0, 0, 128};

// One role of a palette: its colour in the Active group (repeated in the
// Inactive group) and in the Disabled group.
struct Entry
{
    QPalette::ColorRole role;
    Rgba active;
    Rgba disabled;
    Qt::BrushStyle style;
};

// Uses one colour for all three groups; only statusHeaderPalette passes a style other than the
// solid default.
constexpr Entry same(QPalette::ColorRole role, Rgba c, Qt::BrushStyle style = Qt::SolidPattern)
{
    return {role, c, c, style};
}

// A split entry is always solid; only its Disabled colour differs from the active one.
constexpr Entry split(QPalette::ColorRole role, Rgba active, Rgba disabled)
{
    return {role, active, disabled, Qt::SolidPattern};
}

QColor toColor(const Rgba &c) { return QColor(c.r, c.g, c.b, c.a); }

QPalette build(std::initializer_list<Entry> entries)
{
    // Starts from a default QPalette, so any role that no entry names keeps its default colour. A
    // later entry for the same role overwrites an earlier one.
    QPalette p;
    for (const Entry &e : entries) {
        const QBrush active(toColor(e.active), e.style);
        p.setBrush(QPalette::Active, e.role, active);
        // Inactive repeats Active, so the widget keeps its look when its window loses focus.
        p.setBrush(QPalette::Inactive, e.role, active);
        p.setBrush(QPalette::Disabled, e.role, QBrush(toColor(e.disabled), e.style));
    }
    return p;
}

// The sixteen-role palette of the dark buttons: command, plot, light and
// quit buttons differ only in their grey and in two text colours.
QPalette darkButton(int fill, Rgba buttonText, Rgba brightText)
{
    // All four bevel roles (Light, Midlight, Dark, Mid) are black, and Base and Window take the
    // same grey as Button.
    return build({
        split(QPalette::WindowText, kWhite, kBlack),
        same(QPalette::Button, grey(fill)),
        same(QPalette::Light, kBlack),
        same(QPalette::Midlight, kBlack),
        same(QPalette::Dark, kBlack),
        same(QPalette::Mid, kBlack),
        split(QPalette::Text, kWhite, kBlack),
        same(QPalette::BrightText, brightText),
        split(QPalette::ButtonText, buttonText, kBlack),
        same(QPalette::Base, grey(fill)),
        same(QPalette::Window, grey(fill)),
        same(QPalette::Shadow, kBlack),
        same(QPalette::AlternateBase, kBlack),
        same(QPalette::ToolTipBase, kToolTipBase),
        same(QPalette::ToolTipText, kBlack),
        same(QPalette::PlaceholderText, kPlaceholder),
    });
}

// Text box palettes: keyboard box and status display differ in their grey.
QPalette textBox(int fill)
{
    // Disabled text becomes grey(120) on the same fill as Button, Base and Window.
    return build({
        split(QPalette::Text, kWhite, grey(120)),
        same(QPalette::Button, grey(fill)),
        same(QPalette::Base, grey(fill)),
        same(QPalette::Window, grey(fill)),
        split(QPalette::PlaceholderText, kPlaceholder, kPlaceholderDisabled),
    });
}

// Rounded dark buttons of the given grey, red under the mouse.
QString darkButtonSheet(int fill)
{
    // All three %1 markers take the same argument; for example, fill 35 gives "rgb(35, 35, 35)".
    return QStringLiteral("QPushButton {border-radius: 7;}\n"
                          "QPushButton{background-color: rgb(%1, %1, %1);}\n"
                          "QPushButton::hover{background-color: rgb(180, 0, 0);}")
        .arg(fill);
}

} // namespace

namespace FormTheme {

QPalette labelPalette()
{
    // The static is initialised once, on the first call; each later call returns that same
    // palette.
    static const QPalette p = build({
        split(QPalette::WindowText, kWhite, grey(127)),
        same(QPalette::Button, grey(15)),
        same(QPalette::Light, kWhite),
        same(QPalette::Midlight, kWhite),
        same(QPalette::Dark, grey(127)),
        same(QPalette::Mid, grey(170)),
        split(QPalette::Text, kWhite, grey(127)),
        same(QPalette::BrightText, kWhite),
        split(QPalette::ButtonText, kBlack, grey(127)),
        same(QPalette::Base, grey(15)),
        same(QPalette::Window, grey(15)),
        same(QPalette::Shadow, kBlack),
        same(QPalette::AlternateBase, kWhite),
        same(QPalette::ToolTipBase, kToolTipBase),
        same(QPalette::ToolTipText, kBlack),
        split(QPalette::PlaceholderText, kPlaceholder, kPlaceholderDisabled),
    });
    return p;
}

QPalette commandButtonPalette()
{
    static const QPalette p = darkButton(35, kWhite, kWhite);
    return p;
}

QPalette plotButtonPalette()
{
    static const QPalette p = darkButton(30, kWhite, kWhite);
    return p;
}

QPalette quitButtonPalette()
{
    static const QPalette p = darkButton(15, kWhite, kWhite);
    return p;
}

QPalette lightButtonPalette()
{
    // Shares the quit button's grey of 15, but its button text is grey(143) and its bright text
    // grey(216) instead of white.
    static const QPalette p = darkButton(15, grey(143), grey(216));
    return p;
}

QPalette windowPalette()
{
    static const QPalette p = build({
        same(QPalette::Button, grey(15)),
        same(QPalette::Base, grey(15)),
        same(QPalette::Window, grey(15)),
    });
    return p;
}

QPalette startStopButtonPalette()
{
    static const QPalette p = build({
        same(QPalette::Button, grey(35)),
        same(QPalette::Base, grey(35)),
        same(QPalette::Window, grey(35)),
        same(QPalette::AlternateBase, grey(45)),
        same(QPalette::HighlightedText, grey(45)),
    });
    return p;
}

QPalette fineStepButtonPalette()
{
    static const QPalette p = build({
        split(QPalette::ButtonText, kWhite, grey(120)),
        same(QPalette::Button, grey(35)),
        same(QPalette::Base, grey(35)),
        same(QPalette::Window, grey(35)),
    });
    return p;
}

QPalette fileNamePalette()
{
    static const QPalette p = build({
        split(QPalette::WindowText, rgb(50, 185, 50), grey(120)),
        split(QPalette::Text, rgb(50, 185, 50), grey(120)),
        split(QPalette::ButtonText, kWhite, grey(120)),
        same(QPalette::Button, grey(15)),
        same(QPalette::Base, grey(15)),
        same(QPalette::Window, grey(15)),
        split(QPalette::PlaceholderText, kPlaceholder, kPlaceholderDisabled),
    });
    return p;
}

QPalette statusHeaderPalette()
{
    static const QPalette p = build({
        same(QPalette::WindowText, kWhite),
        same(QPalette::Text, kWhite),
        same(QPalette::ButtonText, kWhite),
        same(QPalette::Button, grey(40)),
        same(QPalette::Base, grey(40)),
        same(QPalette::Window, grey(40)),
        same(QPalette::PlaceholderText, kPlaceholder, Qt::NoBrush),
    });
    return p;
}

QPalette keyboardBoxPalette()
{
    // Keyboard box and status display differ only in fill: 40 here and 25 below.
    static const QPalette p = textBox(40);
    return p;
}

QPalette statusDisplayPalette()
{
    static const QPalette p = textBox(25);
    return p;
}

QString whiteTextSheet()
{
    return QStringLiteral("color: rgb(255, 255, 255);");
}

QString panelFrameSheet()
{
    return QStringLiteral("background-color: rgb(15,15,15);");
}

QString separatorSheet()
{
    // The conical gradient is centred at the frame's top-right corner. Each pair of stops that lie
    // almost together makes a hard colour edge rather than a blend.
    return QStringLiteral(
        "background-color: rgb(100, 0, 0);\n"
        "border: 2px solid qconicalgradient(cx:1, cy:0, angle:220, "
        "stop:0 rgb(40,40,40), stop:0.373979 rgb(255,0,0), "
        "stop:0.373991 rgb(40,40,40), stop:0.624018 rgb(0,0,0), "
        "stop:0.624043 rgb(40,40,40), stop:1 rgb(40,40,40));");
}

QString commandButtonSheet()
{
    // The fill of 35 matches commandButtonPalette, so the sheet's background and the palette's
    // Button colour agree.
    return darkButtonSheet(35);
}

QString plotButtonSheet()
{
    // The fill of 30 matches plotButtonPalette in the same way.
    return darkButtonSheet(30);
}

} // namespace FormTheme
