// Gauge panel of the main window form: frame_10, its grid gridLayout_5 and the
// 59 widgets in it (51 gauge labels, 3 image labels, 4 separator lines and the
// stasis button), checked against the panel's layout table, plus the look of
// disabled rows and of the stasis button.

#include <QtTest/QtTest>

#include <QHash>
#include <QImage>
#include <QMainWindow>
#include <QSet>

#include "Ui_Feature_V6.h"
#include "form_theme.h"

namespace {

// Equals Qt's QWIDGETSIZE_MAX, the largest widget extent; a maximum size with this value in a
// dimension means that dimension is unbounded.
constexpr int kMax = 16777215;

const QString kPanelFrameSheet = QStringLiteral("background-color: rgb(15,15,15);");
// The test compares the separator's style sheet to this text exactly, so whitespace, line breaks
// and stop values must stay as they are.
const QString kSeparatorSheet = QStringLiteral(
    "background-color: rgb(100, 0, 0);\n"
    "border: 2px solid qconicalgradient(cx:1, cy:0, angle:220, stop:0 rgb(40,40,40), "
    "stop:0.373979 rgb(255,0,0), stop:0.373991 rgb(40,40,40), stop:0.624018 rgb(0,0,0), "
    "stop:0.624043 rgb(40,40,40), stop:1 rgb(40,40,40));");
// Three rules: rounded corners, a dark fill, and a red fill on hover; stasisButtonLook checks that
// the fill and hover colours appear in the rendered button.
const QString kCommandButtonSheet = QStringLiteral(
    "QPushButton {border-radius: 7;}\n"
    "QPushButton{background-color: rgb(35, 35, 35);}\n"
    "QPushButton::hover{background-color: rgb(180, 0, 0);}");

// Builds the unit text as the single degree-sign character U+00B0 followed by 'C', two characters
// in all; retranslatePutsTextsBack checks that length.
QString degreesC() { return QString(QChar(0x00B0)) + QLatin1Char('C'); }

// One gauge row as the layout table gives it.
struct Row
{
    // Grid row in gridLayout_5. Rows 8, 11, 15 and 20 are skipped because the separator lines hold
    // them, so the table's numbers are not consecutive.
    int row;
    // Object names of the header, value and unit labels, which go in grid columns 1, 2 and 3.
    const char *header, *value, *unit;
    QString headerText, unitText;
    // Maximum sizes only; the minimum sizes are the same for every row and are set in
    // gaugeLabels_data.
    QSize headerMax, valueMax, unitMax;
};

QVector<Row> rows()
{
    // The top block (rows 0 to 10) has no height limit, so headers and values reach kMax in height
    // and units stop at 50.
    const QSize hTop(140, kMax), vTop(100, kMax), uTop(50, 50);
    // Rows 12 and later are capped at 40 in height; the three hydrogen pressure rows give their
    // units a width of 60 instead of 50.
    const QSize hLow(140, 40), vLow(100, 40), uH2(60, 40), uLow(50, 40);
    // Row 0's value label is the one exception in the top block, with a maximum of 100 by 30
    // instead of vTop.
    return {
        {0, "label_37", "l_fc_v", "label_38", "FC_V", "V", hTop, QSize(100, 30), uTop},
        {1, "label_4", "l_fc_a", "label_39", "FC_A", "A", hTop, vTop, uTop},
        {2, "label_5", "l_fc_w", "label_41", "FC_W", "W", hTop, vTop, uTop},
        {3, "label_3", "l_energy", "label_40", "ENERGY", "Wh", hTop, vTop, uTop},
        {4, "label_16", "l_fct1", "label_44", "FCT1", degreesC(), hTop, vTop, uTop},
        {5, "label_14", "l_fct2", "label_45", "FCT2", degreesC(), hTop, vTop, uTop},
        {6, "label_12", "l_fan", "label_43", "FAN", "%", hTop, vTop, uTop},
        {7, "l_blw_header", "l_blw", "l_blw_unit", "BLW", "%", hTop, vTop, uTop},
        {9, "l_exit_ip_header", "l_ip", "l_ip_unit", "EXIT - IP", "V", hTop, vTop, uTop},
        {10, "l_entry_tp_header", "l_tp", "l_tp_unit", "ENTRY -TP", "V", hTop, vTop, uTop},
        {12, "label_23", "l_h2p1", "label_48", "H2P1", "Bar", hLow, vLow, uH2},
        {13, "label_20", "l_h2p2", "label_49", "H2P2", "Bar", hLow, vLow, uH2},
        {14, "label_21", "l_tank_p", "label_47", "Tank-P", "Bar", hLow, vLow, uH2},
        {16, "label_31", "l_battv", "label_50", "Aux_V", "V", hLow, vLow, uLow},
        {17, "label_32", "l_dcdcv", "label_53", "DCDC_V", "V", hLow, vLow, uLow},
        {18, "label_33", "l_dcdca", "label_54", "DCDC_A", "I", hLow, vLow, uLow},
        {19, "label_36", "l_dcdcw", "label_55", "DCDC_W", "W", hLow, vLow, uLow},
    };
}

struct Cell
{
    // The defaults are what cellOf returns for a widget missing from the grid, and they never
    // equal a real cell, so the comparison fails with a readable position.
    int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
    bool operator==(const Cell &o) const
    {
        return row == o.row && column == o.column && rowSpan == o.rowSpan && columnSpan == o.columnSpan;
    }
};

// Found by QCOMPARE through argument lookup to print both Cells when they differ; QTest::toString
// returns a newly allocated string that the test library then frees.
char *toString(const Cell &c)
{
    return QTest::toString(QStringLiteral("(%1, %2, %3, %4)").arg(c.row).arg(c.column).arg(c.rowSpan).arg(c.columnSpan));
}

// Returns the widget's row, column and spans in grid; if the widget is not an item of that grid,
// the -1/0 defaults come back unchanged.
Cell cellOf(QGridLayout *grid, QWidget *w)
{
    Cell c;
    const int index = grid->indexOf(w);
    if (index >= 0)
        grid->getItemPosition(index, &c.row, &c.column, &c.rowSpan, &c.columnSpan);
    return c;
}

QColor rgb(int r, int g, int b) { return QColor(r, g, b); }

// Largest red, green or blue value of any pixel.
int brightestChannel(const QImage &image)
{
    int best = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            best = qMax(best, qMax(c.red(), qMax(c.green(), c.blue())));
        }
    return best;
}

// Compares QColor::rgb() values, which are always opaque, so alpha has no effect. An exact match
// is needed, so antialiased edge pixels alone never count.
bool hasPixel(const QImage &image, const QColor &colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).rgb() == colour.rgb())
                return true;
    return false;
}

// Counts each distinct opaque colour; the most frequent wins. In a widget grab that is the
// background fill, because text covers far fewer pixels.
QColor dominantColour(const QImage &image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    QRgb best = 0;
    int bestCount = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > bestCount) {
            best = it.key();
            bestCount = it.value();
        }
    return QColor(best);
}

} // namespace

// Registers Cell so it can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(Cell)

class TstFormGauge : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void panelFrame();
    void gaugeLabels_data();
    void gaugeLabels();
    void imageLabels_data();
    void imageLabels();
    void separatorLines_data();
    void separatorLines();
    void stasisButton();
    void gridHoldsExactlyThePanel();
    void valueLabelFoundByTelemetryKey_data();
    void valueLabelFoundByTelemetryKey();
    void retranslatePutsTextsBack();
    void disabledRowTurnsGrey_data();
    void disabledRowTurnsGrey();
    void stasisButtonLook();
    void stasisButtonIsThePanelsOnlyFocusStop();

private:
    // Looks a widget up by its member name; see the definition for the extra objectName check.
    QWidget *member(const QString &name) const;

    QMainWindow w;
    Ui_MainWindow ui;
    // Keyed by the ui member's identifier; filled once in initTestCase and shared by all tests and
    // by cleanup.
    QHash<QString, QWidget *> members;
};

// Runs once before every test. The window must be shown and exposed so that layouts assign real
// geometry (separatorLines checks a height of 1) and grab() renders actual pixels.
void TstFormGauge::initTestCase()
{
    ui.setupUi(&w);
// The stringised name makes each key equal to the member identifier, which member() then checks
// against the widget's objectName.
#define M(n) members.insert(QStringLiteral(#n), ui.n)
    M(label_37); M(l_fc_v); M(label_38); M(label_4); M(l_fc_a); M(label_39);
    M(label_5); M(l_fc_w); M(label_41); M(label_3); M(l_energy); M(label_40);
    M(label_16); M(l_fct1); M(label_44); M(label_14); M(l_fct2); M(label_45);
    M(label_12); M(l_fan); M(label_43); M(l_blw_header); M(l_blw); M(l_blw_unit);
    M(l_exit_ip_header); M(l_ip); M(l_ip_unit); M(l_entry_tp_header); M(l_tp); M(l_tp_unit);
    M(label_23); M(l_h2p1); M(label_48); M(label_20); M(l_h2p2); M(label_49);
    M(label_21); M(l_tank_p); M(label_47); M(label_31); M(l_battv); M(label_50);
    M(label_32); M(l_dcdcv); M(label_53); M(label_33); M(l_dcdca); M(label_54);
    M(label_36); M(l_dcdcw); M(label_55);
    M(l_fc_img); M(l_hydrogen_img); M(l_battery_img);
    M(line); M(line_2); M(line_3); M(line_4);
    M(pb_stasis_select);
#undef M
    // A repeated name would overwrite its hash entry, so the count of 59 (51 gauge labels, 3
    // images, 4 lines, 1 button) also guards against duplicates.
    QCOMPARE(members.size(), 59);

    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
}

// QtTest calls this after every test function and every data row. It re-enables all panel widgets,
// so a test that fails midway after disabling a widget does not leave it disabled for later tests.
void TstFormGauge::cleanup()
{
    for (QWidget *wid : qAsConst(members))
        wid->setEnabled(true);
}

// The member of that name, checked to be the window's child of that name.
QWidget *TstFormGauge::member(const QString &name) const
{
    // Returns null for a name that was never registered, so each caller's QVERIFY2 reports that
    // name.
    QWidget *m = members.value(name);
    if (!m)
        return nullptr;
    // findChild searches recursively and returns the first match, so a widget with a different
    // objectName, or an earlier widget with the same name, makes this return null.
    QWidget *found = w.findChild<QWidget *>(name);
    return found == m ? m : nullptr;
}

void TstFormGauge::panelFrame()
{
    QFrame *f = ui.frame_10;
    QVERIFY(f);
    QCOMPARE(f->objectName(), QStringLiteral("frame_10"));
    QCOMPARE(f->metaObject()->className(), "QFrame");
    QCOMPARE(f->parentWidget(), ui.tab_5);
    // frame_10 must fill the single cell of tab_5's grid.
    QCOMPARE(cellOf(ui.gridLayout_6, f), (Cell{0, 0, 1, 1}));
    QCOMPARE(f->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(f->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(f->minimumSize(), QSize(400, 220));
    QCOMPARE(f->maximumSize(), QSize(kMax, kMax));
    QCOMPARE(f->styleSheet(), kPanelFrameSheet);
    QCOMPARE(f->styleSheet(), FormTheme::panelFrameSheet());
    QCOMPARE(f->frameShape(), QFrame::StyledPanel);
    QCOMPARE(f->frameShadow(), QFrame::Raised);
    // 13 pt of its own, the rest as the tab widget's font gives it.
    QCOMPARE(f->font().family(), QStringLiteral("GeomGraphicW03-BoldItalic"));
    QCOMPARE(f->font().pointSize(), 13);
    QVERIFY(f->font().bold());
    QVERIFY(f->font().italic());

    // Rows 0 to 20 and columns 0 to 3: column 0 holds the images, button and lines; columns 1 to 3
    // hold the gauge rows.
    QCOMPARE(f->layout(), static_cast<QLayout *>(ui.gridLayout_5));
    QCOMPARE(ui.gridLayout_5->objectName(), QStringLiteral("gridLayout_5"));
    QCOMPARE(ui.gridLayout_5->rowCount(), 21);
    QCOMPARE(ui.gridLayout_5->columnCount(), 4);
}

void TstFormGauge::gaugeLabels_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Cell>("cell");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QSize>("maximum");
    QTest::addColumn<QString>("text");

    for (const Row &r : rows()) {
        // Each of the 17 table rows yields three data rows (header, value and unit), 51 in all,
        // one per gauge label.
        QTest::newRow(r.header) << r.header << Cell{r.row, 1, 1, 1} << QSize(110, 30) << r.headerMax << r.headerText;
        // Value labels start out showing "0"; retranslatePutsTextsBack expects that text to come
        // back.
        QTest::newRow(r.value) << r.value << Cell{r.row, 2, 1, 1} << QSize(80, 30) << r.valueMax << QStringLiteral("0");
        QTest::newRow(r.unit) << r.unit << Cell{r.row, 3, 1, 1} << QSize(40, 30) << r.unitMax << r.unitText;
    }
}

void TstFormGauge::gaugeLabels()
{
    QFETCH(QString, name);
    QFETCH(Cell, cell);
    QFETCH(QSize, minimum);
    QFETCH(QSize, maximum);
    QFETCH(QString, text);

    QWidget *wid = member(name);
    QVERIFY2(wid, qPrintable(name));
    // An exact class-name match rejects subclasses, which is what makes the static_cast below
    // valid.
    QCOMPARE(wid->metaObject()->className(), "QLabel");
    auto *label = static_cast<QLabel *>(wid);
    QCOMPARE(label->parentWidget(), static_cast<QWidget *>(ui.frame_10));
    QCOMPARE(cellOf(ui.gridLayout_5, label), cell);
    QCOMPARE(label->minimumSize(), minimum);
    QCOMPARE(label->maximumSize(), maximum);
    QCOMPARE(label->text(), text);

    const QSizePolicy sp = label->sizePolicy();
    QCOMPARE(sp.horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(sp.verticalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(sp.horizontalStretch(), 0);
    QCOMPARE(sp.verticalStretch(), 0);
    QVERIFY(!sp.hasHeightForWidth());

    // The palette must equal the shared theme palette as a whole; the lines after it pin the
    // specific colours that disabledRowTurnsGrey relies on when rendering.
    QVERIFY(label->palette() == FormTheme::labelPalette());
    const QPalette &p = label->palette();
    QCOMPARE(p.color(QPalette::Active, QPalette::WindowText), rgb(255, 255, 255));
    QCOMPARE(p.color(QPalette::Inactive, QPalette::WindowText), rgb(255, 255, 255));
    QCOMPARE(p.color(QPalette::Disabled, QPalette::WindowText), rgb(127, 127, 127));
    QCOMPARE(p.color(QPalette::Active, QPalette::Window), rgb(15, 15, 15));

    // Gauge label font 8 pt bold; italic as inherited from the tab widget.
    QCOMPARE(label->font().family(), QStringLiteral("GeomGraphicW03-RegularIt"));
    QCOMPARE(label->font().pointSize(), 8);
    QVERIFY(label->font().bold());
    // 75 is QFont::Bold on Qt 5's weight scale.
    QCOMPARE(label->font().weight(), 75);
    QVERIFY(label->font().italic());

    QCOMPARE(label->styleSheet(), QString());
    QCOMPARE(label->focusPolicy(), Qt::NoFocus);
    QCOMPARE(label->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    QCOMPARE(label->textFormat(), Qt::AutoText);
    QVERIFY(!label->wordWrap());
    QCOMPARE(label->frameShape(), QFrame::NoFrame);
    // -1 is QLabel's default indent, which the label computes from the frame width.
    QCOMPARE(label->indent(), -1);
    QCOMPARE(label->margin(), 0);
    QCOMPARE(label->toolTip(), QString());
}

void TstFormGauge::imageLabels_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Cell>("cell");
    QTest::addColumn<QSizePolicy::Policy>("policy");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QSize>("maximum");
    QTest::addColumn<bool>("labelPalette");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<int>("indent");

    // Hydrogen and battery images set no font: they show what frame_10 passes on.
    QTest::newRow("l_fc_img") << "l_fc_img" << Cell{1, 0, 4, 1} << QSizePolicy::Expanding
                              << QSize(110, 70) << QSize(120, 100) << true << "Arial" << 14
                              << int(Qt::AlignCenter) << -1;
    // Single row 13; it keeps the inherited palette, so the labelPalette column is false.
    QTest::newRow("l_hydrogen_img") << "l_hydrogen_img" << Cell{13, 0, 1, 1} << QSizePolicy::Preferred
                                    << QSize(110, 50) << QSize(120, 50) << false
                                    << "GeomGraphicW03-BoldItalic" << 13
                                    << int(Qt::AlignLeft | Qt::AlignVCenter) << 0;
    // Spans rows 17 and 18.
    QTest::newRow("l_battery_img") << "l_battery_img" << Cell{17, 0, 2, 1} << QSizePolicy::Expanding
                                   << QSize(110, 60) << QSize(120, 80) << false
                                   << "GeomGraphicW03-BoldItalic" << 13
                                   << int(Qt::AlignLeft | Qt::AlignVCenter) << 0;
}

void TstFormGauge::imageLabels()
{
    QFETCH(QString, name);
    QFETCH(Cell, cell);
    QFETCH(QSizePolicy::Policy, policy);
    QFETCH(QSize, minimum);
    QFETCH(QSize, maximum);
    QFETCH(bool, labelPalette);
    QFETCH(QString, family);
    QFETCH(int, pointSize);
    QFETCH(int, alignment);
    QFETCH(int, indent);

    QWidget *wid = member(name);
    QVERIFY2(wid, qPrintable(name));
    QCOMPARE(wid->metaObject()->className(), "QLabel");
    auto *label = static_cast<QLabel *>(wid);
    QCOMPARE(label->parentWidget(), static_cast<QWidget *>(ui.frame_10));
    QCOMPARE(cellOf(ui.gridLayout_5, label), cell);
    QCOMPARE(label->sizePolicy().horizontalPolicy(), policy);
    QCOMPARE(label->sizePolicy().verticalPolicy(), policy);
    QCOMPARE(label->sizePolicy().horizontalStretch(), 0);
    QCOMPARE(label->sizePolicy().verticalStretch(), 0);
    QCOMPARE(label->minimumSize(), minimum);
    QCOMPARE(label->maximumSize(), maximum);

    // Works both ways: the label must use the theme palette when the data row says true, and must
    // not when it says false.
    QCOMPARE(label->palette() == FormTheme::labelPalette(), labelPalette);

    QCOMPARE(label->font().family(), family);
    QCOMPARE(label->font().pointSize(), pointSize);
    QVERIFY(label->font().bold());
    QVERIFY(label->font().italic());

    QCOMPARE(int(label->alignment()), alignment);
    QCOMPARE(label->indent(), indent);
    QCOMPARE(label->text(), QString());
    // Contents are scaled to the label's size, within the minimum and maximum checked above.
    QVERIFY(label->hasScaledContents());
    // The form's ":/logo/" images are never registered.
    QVERIFY(label->pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(label->styleSheet(), QString());
    QCOMPARE(label->frameShape(), QFrame::NoFrame);
    QVERIFY(!label->autoFillBackground());
    QCOMPARE(label->focusPolicy(), Qt::NoFocus);
}

void TstFormGauge::separatorLines_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("row");
    // Each line sits in one of the rows that the gauge table skips, and spans all four columns.
    QTest::newRow("line") << "line" << 8;
    QTest::newRow("line_2") << "line_2" << 11;
    QTest::newRow("line_3") << "line_3" << 15;
    QTest::newRow("line_4") << "line_4" << 20;
}

void TstFormGauge::separatorLines()
{
    QFETCH(QString, name);
    QFETCH(int, row);

    QWidget *wid = member(name);
    QVERIFY2(wid, qPrintable(name));
    QCOMPARE(wid->metaObject()->className(), "QFrame");
    auto *f = static_cast<QFrame *>(wid);
    QCOMPARE(f->parentWidget(), static_cast<QWidget *>(ui.frame_10));
    QCOMPARE(cellOf(ui.gridLayout_5, f), (Cell{row, 0, 1, 4}));
    QCOMPARE(f->minimumSize(), QSize(380, 1));
    QCOMPARE(f->maximumSize(), QSize(kMax, 1));
    QCOMPARE(f->frameShape(), QFrame::HLine);
    QCOMPARE(f->frameShadow(), QFrame::Sunken);
    QCOMPARE(f->styleSheet(), kSeparatorSheet);
    QCOMPARE(f->styleSheet(), FormTheme::separatorSheet());
    // Qt's own policy for a horizontal line.
    QCOMPARE(f->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
    QCOMPARE(f->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    QCOMPARE(f->font().family(), QStringLiteral("GeomGraphicW03-BoldItalic"));
    QCOMPARE(f->font().pointSize(), 13);
    // The one-pixel height is the applied geometry, not only the limits, and holds only because
    // the window was shown in initTestCase.
    QCOMPARE(f->height(), 1);
}

void TstFormGauge::stasisButton()
{
    QWidget *wid = member(QStringLiteral("pb_stasis_select"));
    QVERIFY(wid);
    QCOMPARE(wid->metaObject()->className(), "QPushButton");
    auto *b = static_cast<QPushButton *>(wid);
    QCOMPARE(b->parentWidget(), static_cast<QWidget *>(ui.frame_10));
    // Occupies column 0 of rows 9 and 10, beside the EXIT and ENTRY rows.
    QCOMPARE(cellOf(ui.gridLayout_5, b), (Cell{9, 0, 2, 1}));
    QCOMPARE(b->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(b->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(b->sizePolicy().horizontalStretch(), 0);
    QCOMPARE(b->sizePolicy().verticalStretch(), 0);
    QCOMPARE(b->minimumSize(), QSize(105, 60));
    QCOMPARE(b->maximumSize(), QSize(135, 140));

    QVERIFY(b->palette() == FormTheme::commandButtonPalette());
    QCOMPARE(b->palette().color(QPalette::Active, QPalette::ButtonText), rgb(255, 255, 255));
    // Black text when disabled; stasisButtonLook relies on this when it checks that nothing
    // lighter than the fill is rendered.
    QCOMPARE(b->palette().color(QPalette::Disabled, QPalette::ButtonText), rgb(0, 0, 0));
    QCOMPARE(b->palette().color(QPalette::Active, QPalette::Button), rgb(35, 35, 35));

    const QFont f = b->font();
    QCOMPARE(f.family(), QStringLiteral("GeomGraphicW03-BoldItalic"));
    QCOMPARE(f.pointSize(), 9);
    QVERIFY(f.bold());
    QCOMPARE(f.weight(), 75);
    QVERIFY(f.italic());
    QVERIFY(!f.kerning());
    QCOMPARE(f.styleStrategy(), QFont::PreferDefault);

    QVERIFY(b->hasMouseTracking());
    QVERIFY(b->hasTabletTracking());
    QVERIFY(!b->acceptDrops());
    QCOMPARE(b->toolTipDuration(), 0);
    QCOMPARE(b->toolTip(), QString());
    QCOMPARE(b->styleSheet(), kCommandButtonSheet);
    QCOMPARE(b->styleSheet(), FormTheme::commandButtonSheet());
    QCOMPARE(b->text(), QStringLiteral("STASIS"));
    QVERIFY(!b->autoFillBackground());
    QVERIFY(b->shortcut().isEmpty());
    QVERIFY(!b->autoDefault());
    QVERIFY(!b->isFlat());
    QVERIFY(b->isEnabled());
    // StrongFocus contains the TabFocus bit that stasisButtonIsThePanelsOnlyFocusStop looks for in
    // the focus chain.
    QCOMPARE(b->focusPolicy(), Qt::StrongFocus);
}

void TstFormGauge::gridHoldsExactlyThePanel()
{
    // Every item of the grid is one of the panel's widgets; no spacer, no extra.
    QSet<QWidget *> inGrid;
    for (int i = 0; i < ui.gridLayout_5->count(); ++i) {
        QWidget *wid = ui.gridLayout_5->itemAt(i)->widget();
        // A spacer or nested layout has no widget, so it fails here.
        QVERIFY2(wid, "grid item without a widget");
        inGrid.insert(wid);
    }
    // The count plus set equality with members means each of the 59 widgets appears exactly once.
    QCOMPARE(ui.gridLayout_5->count(), 59);
    QSet<QWidget *> expected;
    for (QWidget *wid : qAsConst(members))
        expected.insert(wid);
    QCOMPARE(inGrid, expected);

    const auto children = ui.frame_10->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    // Direct children only; a widget parented to frame_10 but left out of the grid would make this
    // differ from expected.
    QCOMPARE(QSet<QWidget *>(children.begin(), children.end()), expected);

    // Column 0 is empty beside these rows.
    for (int row : {0, 5, 6, 7, 12, 14, 16, 19})
        QVERIFY2(!ui.gridLayout_5->itemAtPosition(row, 0), qPrintable(QString::number(row)));
}

void TstFormGauge::valueLabelFoundByTelemetryKey_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    // The first column is the raw field name as written; the second is the expected label, or
    // empty when no label should match.
    const char *keys[][2] = {
        {"FC_V", "l_fc_v"}, {"FCT1", "l_fct1"}, {"H2P1", "l_h2p1"}, {"FC_A", "l_fc_a"},
        {"FCT2", "l_fct2"}, {"H2P2", "l_h2p2"}, {"FC_W", "l_fc_w"}, {"FAN", "l_fan"},
        {" Tank-P ", "l_tank_p"}, {"ENERGY", "l_energy"}, {"BLW", "l_blw"}, {"BattV", "l_battv"},
        {"IP", "l_ip"}, {"TP", "l_tp"}, {"dcdcv", "l_dcdcv"}, {"dcdca", "l_dcdca"},
        {"dcdcw", "l_dcdcw"},
        // Fields that show in no value label.
        {"Tank-T", ""}, {"number_of_cell", ""}, {"stasis_selector", ""},
    };
    // Each field name is also the data row's tag, padding spaces included.
    for (const auto &k : keys)
        QTest::newRow(k[0]) << QString::fromLatin1(k[0]) << QString::fromLatin1(k[1]);
}

void TstFormGauge::valueLabelFoundByTelemetryKey()
{
    QFETCH(QString, field);
    QFETCH(QString, expected);

    // For example, " Tank-P " becomes "tank-p", then "tank_p", and the lookup name is "l_tank_p";
    // "BattV" becomes "l_battv".
    QString key = field.trimmed().toLower();
    // Only the two tank fields get their dash replaced; any other field keeps its characters.
    if (key == QLatin1String("tank-p") || key == QLatin1String("tank-t"))
        key.replace(QLatin1Char('-'), QLatin1Char('_'));
    QLabel *label = w.findChild<QLabel *>(QStringLiteral("l_") + key);
    if (expected.isEmpty()) {
        // For example, "Tank-T" becomes "l_tank_t", which no widget in the window is named, so the
        // lookup must find nothing.
        QVERIFY(!label);
        return;
    }
    QVERIFY(label);
    QCOMPARE(label, static_cast<QLabel *>(member(expected)));
    // The label found must be a value label (column 2), not a header or unit in the same row.
    QCOMPARE(cellOf(ui.gridLayout_5, label).column, 2);
}

void TstFormGauge::retranslatePutsTextsBack()
{
    // Puts non-default text in every gauge label so the checks after retranslateUi can tell a
    // restored text from one that was never touched.
    for (const Row &r : rows()) {
        ui.frame_10->findChild<QLabel *>(r.header)->setText("x");
        ui.frame_10->findChild<QLabel *>(r.value)->setText("12.5");
        ui.frame_10->findChild<QLabel *>(r.unit)->clear();
    }
    // Called on the whole window, not just the panel.
    ui.retranslateUi(&w);
    for (const Row &r : rows()) {
        QCOMPARE(ui.frame_10->findChild<QLabel *>(r.header)->text(), r.headerText);
        QCOMPARE(ui.frame_10->findChild<QLabel *>(r.value)->text(), QStringLiteral("0"));
        QCOMPARE(ui.frame_10->findChild<QLabel *>(r.unit)->text(), r.unitText);
    }
    // The degree sign is one character, not a mis-decoded byte pair.
    QCOMPARE(ui.label_44->text().size(), 2);
    // 0x00B0 here is the degree sign that degreesC builds.
    QCOMPARE(ui.label_44->text().at(0).unicode(), ushort(0x00B0));
    // The stasis face is set by setupUi, not retranslated away.
    QCOMPARE(ui.pb_stasis_select->text(), QStringLiteral("STASIS"));
}

void TstFormGauge::disabledRowTurnsGrey_data()
{
    QTest::addColumn<QStringList>("names");
    // The groups that the console switches by model and edition.
    QTest::newRow("blower") << QStringList{"l_blw_header", "l_blw", "l_blw_unit"};
    // The two stasis rows, 9 and 10, beside the stasis button.
    QTest::newRow("stasis") << QStringList{"l_exit_ip_header", "l_ip", "l_ip_unit",
                                           "l_entry_tp_header", "l_tp", "l_tp_unit"};
    QTest::newRow("converter") << QStringList{"label_32", "l_dcdcv", "label_53", "label_33", "l_dcdca",
                                              "label_54", "label_36", "l_dcdcw", "label_55"};
    // Rows that are never switched still turn grey if disabled.
    QTest::newRow("power") << QStringList{"label_37", "l_fc_v", "label_38"};
}

void TstFormGauge::disabledRowTurnsGrey()
{
    QFETCH(QStringList, names);
    // Each label is checked on its own, with text long enough to give a fair number of text pixels
    // in the grab.
    for (const QString &name : names) {
        auto *label = qobject_cast<QLabel *>(member(name));
        QVERIFY2(label, qPrintable(name));
        label->setText(QStringLiteral("88.8"));

        const QImage on = label->grab().toImage();
        // An exact white pixel proves the enabled text colour is in use; the background of 15 grey
        // must still be the most common colour.
        QVERIFY2(hasPixel(on, rgb(255, 255, 255)), qPrintable(name));
        QCOMPARE(dominantColour(on), rgb(15, 15, 15));

        label->setEnabled(false);
        const QImage off = label->grab().toImage();
        QVERIFY2(hasPixel(off, rgb(127, 127, 127)), qPrintable(name));
        // Together with the exact grey pixel, this shows the disabled text colour replaced white
        // everywhere, not only in part.
        QVERIFY2(brightestChannel(off) <= 127, qPrintable(name));
        QCOMPARE(dominantColour(off), rgb(15, 15, 15));

        // A value written while disabled is grey at once; enabling brings white back.
        label->setText(QStringLiteral("12.3"));
        QVERIFY(brightestChannel(label->grab().toImage()) <= 127);
        // cleanup would also re-enable the label, but this step checks that re-enabling restores
        // the white text.
        label->setEnabled(true);
        QVERIFY(hasPixel(label->grab().toImage(), rgb(255, 255, 255)));
    }
    // Restores the gauge texts that this test changed to "88.8" and "12.3".
    ui.retranslateUi(&w);
}

void TstFormGauge::stasisButtonLook()
{
    QPushButton *b = ui.pb_stasis_select;

    const QImage on = b->grab().toImage();
    QCOMPARE(dominantColour(on), rgb(35, 35, 35));
    QVERIFY(hasPixel(on, rgb(255, 255, 255)));

    // Disabled: black face text on the same fill, nothing light anywhere.
    b->setEnabled(false);
    const QImage off = b->grab().toImage();
    QCOMPARE(dominantColour(off), rgb(35, 35, 35));
    // 35 is the fill's own channel value, so any lighter text or border pixel fails this.
    QVERIFY(brightestChannel(off) <= 35);
    b->setEnabled(true);

    // Under the mouse the fill turns red.
    QTest::mouseMove(b, b->rect().center());
    // Mouse moves are delivered as events, so QTRY_VERIFY polls until the button reports the
    // pointer is over it before the grab.
    QTRY_VERIFY(b->underMouse());
    QCOMPARE(dominantColour(b->grab().toImage()), rgb(180, 0, 0));
    // Moving onto another panel widget takes the pointer off the button, and the fill must go back
    // to the normal dark grey.
    QTest::mouseMove(ui.label_37, ui.label_37->rect().center());
    QTRY_VERIFY(!b->underMouse());
    QCOMPARE(dominantColour(b->grab().toImage()), rgb(35, 35, 35));

    // A disabled button does not take the hover colour.
    b->setEnabled(false);
    QTest::mouseMove(b, b->rect().center());
    QTRY_VERIFY(b->underMouse());
    // The disabled button keeps its normal fill even with the pointer over it.
    QCOMPARE(dominantColour(b->grab().toImage()), rgb(35, 35, 35));
    // The pointer is moved away at the end so a later test does not start with the button under
    // the mouse.
    QTest::mouseMove(ui.label_37, ui.label_37->rect().center());
    QTRY_VERIFY(!b->underMouse());
}

void TstFormGauge::stasisButtonIsThePanelsOnlyFocusStop()
{
    // Recursive search, unlike the direct-children check in gridHoldsExactlyThePanel, so nested
    // widgets are covered too.
    const auto all = ui.frame_10->findChildren<QWidget *>();
    for (QWidget *wid : all) {
        if (wid != ui.pb_stasis_select)
            QVERIFY2(wid->focusPolicy() == Qt::NoFocus, qPrintable(wid->objectName()));
    }

    // In the focus chain the stasis button is the UI tab's first stop,
    // followed by the controller port list.
    QList<QWidget *> stops;
    // Walks the window's circular focus chain starting from the tab widget and keeps only widgets
    // inside tab_5 that accept Tab focus.
    QWidget *wid = ui.tabWidget;
    do {
        wid = wid->nextInFocusChain();
        if (ui.tab_5->isAncestorOf(wid) && (wid->focusPolicy() & Qt::TabFocus))
            stops.append(wid);
    } while (wid != ui.tabWidget && stops.size() < 2);
    QCOMPARE(stops.size(), 2);
    QCOMPARE(stops.at(0), static_cast<QWidget *>(ui.pb_stasis_select));
    QCOMPARE(stops.at(1), static_cast<QWidget *>(ui.cb_com_port));
}

// Creates the application object and runs every private slot in declaration order. Later tests
// depend on the state earlier ones restore, such as the texts put back by retranslateUi.
QTEST_MAIN(TstFormGauge)
#include "tst_form_gauge.moc"
