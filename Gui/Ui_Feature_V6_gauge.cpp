// Gauge panel of the main window form: frame_10 with its grid gridLayout_5.
//
// Column 0 holds the three image labels, the stasis button and the start of
// the separator lines; columns 1 to 3 hold one gauge row each (header, value,
// unit). The value labels are named "l_" + telemetry key, which is how the
// console finds them.
//
// Qt 5 does not propagate fonts below a widget that carries a style sheet, and
// the main window, the tab widget and frame_10 all carry one; so every widget
// here gets its whole font set explicitly, including the attributes it would
// otherwise take from the tab widget (bold, italic) and from frame_10 (13 pt).

#include "Ui_Feature_V6.h"
#include "form_build.h"
#include "form_theme.h"

using namespace FormBuild;

namespace {

// One gauge row: header label (column 1), value label (column 2), unit label
// (column 3).
struct GaugeRow
{
    int row;
    QLabel *Ui_MainWindow::*header;
    QLabel *Ui_MainWindow::*value;
    QLabel *Ui_MainWindow::*unit;
    const char *headerName;
    const char *valueName;
    const char *unitName;
    const char *headerText;
    const char *unitText;
    QSize headerMax;
    QSize valueMax;
    QSize unitMax;
};

// Degree sign U+00B0 as UTF-8, then "C".
#define QV_DEGREES_C "\xC2\xB0" "C"

const QSize kHeaderMin(110, 30);
const QSize kValueMin(80, 30);
const QSize kUnitMin(40, 30);

// Rows 0-10: header and value labels grow without height limit, units stop at
// 50 x 50. Rows 12-19: every label stops at 40 px high.
const QSize kHeaderMaxTop(140, kNoLimit);
const QSize kValueMaxTop(100, kNoLimit);
const QSize kUnitMaxTop(50, 50);
const QSize kHeaderMaxLow(140, 40);
const QSize kValueMaxLow(100, 40);
const QSize kUnitMaxH2(60, 40);
const QSize kUnitMaxLow(50, 40);

#define QV_ROW(r, h, v, u, ht, ut, hmax, vmax, umax) \
    { r, &Ui_MainWindow::h, &Ui_MainWindow::v, &Ui_MainWindow::u, #h, #v, #u, ht, ut, hmax, vmax, umax }

const GaugeRow kGaugeRows[] = {
    QV_ROW(0, label_37, l_fc_v, label_38, "FC_V", "V", kHeaderMaxTop, QSize(100, 30), kUnitMaxTop),
    QV_ROW(1, label_4, l_fc_a, label_39, "FC_A", "A", kHeaderMaxTop, kValueMaxTop, kUnitMaxTop),
    QV_ROW(2, label_5, l_fc_w, label_41, "FC_W", "W", kHeaderMaxTop, kValueMaxTop, kUnitMaxTop),
    QV_ROW(3, label_3, l_energy, label_40, "ENERGY", "Wh", kHeaderMaxTop, kValueMaxTop, kUnitMaxTop),
    QV_ROW(4, label_16, l_fct1, label_44, "FCT1", QV_DEGREES_C, kHeaderMaxTop, kValueMaxTop, kUnitMaxTop),
    QV_ROW(5, label_14, l_fct2, label_45, "FCT2", QV_DEGREES_C, kHeaderMaxTop, kValueMaxTop, kUnitMaxTop),
    QV_ROW(6, label_12, l_fan, label_43, "FAN", "%", kHeaderMaxTop, kValueMaxTop, kUnitMaxTop),
    QV_ROW(7, l_blw_header, l_blw, l_blw_unit, "BLW", "%", kHeaderMaxTop, kValueMaxTop, kUnitMaxTop),
    QV_ROW(9, l_exit_ip_header, l_ip, l_ip_unit, "EXIT - IP", "V", kHeaderMaxTop, kValueMaxTop, kUnitMaxTop),
    QV_ROW(10, l_entry_tp_header, l_tp, l_tp_unit, "ENTRY -TP", "V", kHeaderMaxTop, kValueMaxTop, kUnitMaxTop),
    QV_ROW(12, label_23, l_h2p1, label_48, "H2P1", "Bar", kHeaderMaxLow, kValueMaxLow, kUnitMaxH2),
    QV_ROW(13, label_20, l_h2p2, label_49, "H2P2", "Bar", kHeaderMaxLow, kValueMaxLow, kUnitMaxH2),
    QV_ROW(14, label_21, l_tank_p, label_47, "Tank-P", "Bar", kHeaderMaxLow, kValueMaxLow, kUnitMaxH2),
    QV_ROW(16, label_31, l_battv, label_50, "Aux_V", "V", kHeaderMaxLow, kValueMaxLow, kUnitMaxLow),
    QV_ROW(17, label_32, l_dcdcv, label_53, "DCDC_V", "V", kHeaderMaxLow, kValueMaxLow, kUnitMaxLow),
    QV_ROW(18, label_33, l_dcdca, label_54, "DCDC_A", "I", kHeaderMaxLow, kValueMaxLow, kUnitMaxLow),
    QV_ROW(19, label_36, l_dcdcw, label_55, "DCDC_W", "W", kHeaderMaxLow, kValueMaxLow, kUnitMaxLow),
};

#undef QV_ROW
#undef QV_DEGREES_C

// Separator lines across all four columns.
struct SeparatorLine
{
    int row;
    QFrame *Ui_MainWindow::*member;
    const char *name;
};

const SeparatorLine kLines[] = {
    { 8, &Ui_MainWindow::line, "line" },
    { 11, &Ui_MainWindow::line_2, "line_2" },
    { 15, &Ui_MainWindow::line_3, "line_3" },
    { 20, &Ui_MainWindow::line_4, "line_4" },
};

// What a widget in frame_10 without a font of its own ends up with: the tab
// widget's family, bold and italic at the panel's 13 pt.
QFont panelFont()
{
    QFont font = makeFont(kBoldItalic, 13, true, true);
    font.setWeight(75);
    return font;
}

// Gauge label font (8 pt bold) plus the italic of the tab widget.
QFont gaugeLabelFont()
{
    QFont font = makeFont(kRegularIt, 8, true, true);
    font.setWeight(75);
    return font;
}

QLabel *makeGaugeLabel(QFrame *panel, QGridLayout *grid, const char *name, int row, int column,
                       const QSize &minimum, const QSize &maximum)
{
    QLabel *label = new QLabel(panel);
    label->setObjectName(QString::fromLatin1(name));
    setPolicy(label, QSizePolicy::Expanding, QSizePolicy::Expanding);
    label->setMinimumSize(minimum);
    label->setMaximumSize(maximum);
    label->setPalette(FormTheme::labelPalette());
    label->setFont(gaugeLabelFont());
    grid->addWidget(label, row, column, 1, 1);
    return label;
}

// Image label without a palette of its own (hydrogen and battery images).
QLabel *makePlainImageLabel(QFrame *panel, QGridLayout *grid, const char *name, const char *pixmap,
                            QSizePolicy::Policy policy, const QSize &minimum, const QSize &maximum,
                            int row, int rowSpan)
{
    QLabel *label = new QLabel(panel);
    label->setObjectName(QString::fromLatin1(name));
    setPolicy(label, policy, policy);
    label->setMinimumSize(minimum);
    label->setMaximumSize(maximum);
    label->setFont(panelFont());
    label->setText(QString());
    label->setPixmap(QPixmap(QString::fromLatin1(pixmap)));
    label->setScaledContents(true);
    label->setIndent(0);
    grid->addWidget(label, row, 0, rowSpan, 1);
    return label;
}

} // namespace

void Ui_MainWindow::setupGaugePanel(QMainWindow *MainWindow)
{
    Q_UNUSED(MainWindow);

    frame_10 = new QFrame(tab_5);
    frame_10->setObjectName(QStringLiteral("frame_10"));
    setPolicy(frame_10, QSizePolicy::Expanding, QSizePolicy::Expanding);
    frame_10->setMinimumSize(QSize(400, 220));
    frame_10->setMaximumSize(QSize(kNoLimit, kNoLimit));
    frame_10->setFont(panelFont());
    frame_10->setStyleSheet(FormTheme::panelFrameSheet());
    frame_10->setFrameShape(QFrame::StyledPanel);
    frame_10->setFrameShadow(QFrame::Raised);
    gridLayout_5 = new QGridLayout(frame_10);
    gridLayout_5->setObjectName(QStringLiteral("gridLayout_5"));

    auto buildRow = [this](const GaugeRow &r) {
        this->*r.header = makeGaugeLabel(frame_10, gridLayout_5, r.headerName, r.row, 1, kHeaderMin, r.headerMax);
        this->*r.value = makeGaugeLabel(frame_10, gridLayout_5, r.valueName, r.row, 2, kValueMin, r.valueMax);
        this->*r.unit = makeGaugeLabel(frame_10, gridLayout_5, r.unitName, r.row, 3, kUnitMin, r.unitMax);
    };
    auto buildLine = [this](const SeparatorLine &l) {
        QFrame *sep = new QFrame(frame_10);
        sep->setObjectName(QString::fromLatin1(l.name));
        sep->setMinimumSize(QSize(380, 1));
        sep->setMaximumSize(QSize(kNoLimit, 1));
        sep->setFont(panelFont());
        sep->setStyleSheet(FormTheme::separatorSheet());
        sep->setFrameShape(QFrame::HLine);
        sep->setFrameShadow(QFrame::Sunken);
        gridLayout_5->addWidget(sep, l.row, 0, 1, 4);
        this->*l.member = sep;
    };

    for (const GaugeRow &r : kGaugeRows) {
        // Image labels that start in this row come first, except the fuel-cell
        // image, which follows the power rows.
        if (r.row == 13) {
            l_hydrogen_img = makePlainImageLabel(frame_10, gridLayout_5, "l_hydrogen_img", ":/logo/H2.png",
                                                 QSizePolicy::Preferred, QSize(110, 50), QSize(120, 50), 13, 1);
        } else if (r.row == 17) {
            l_battery_img = makePlainImageLabel(frame_10, gridLayout_5, "l_battery_img", ":/logo/Dc.png",
                                                QSizePolicy::Expanding, QSize(110, 60), QSize(120, 80), 17, 2);
        }

        buildRow(r);

        if (r.row == 3) {
            l_fc_img = new QLabel(frame_10);
            l_fc_img->setObjectName(QStringLiteral("l_fc_img"));
            setPolicy(l_fc_img, QSizePolicy::Expanding, QSizePolicy::Expanding);
            l_fc_img->setMinimumSize(QSize(110, 70));
            l_fc_img->setMaximumSize(QSize(120, 100));
            l_fc_img->setPalette(FormTheme::labelPalette());
            QFont font = makeFont(kImageFamily, 14, true, true);
            font.setStyleStrategy(QFont::PreferDefault);
            l_fc_img->setFont(font);
            l_fc_img->setLayoutDirection(Qt::LeftToRight);
            l_fc_img->setAutoFillBackground(false);
            l_fc_img->setStyleSheet(QString());
            l_fc_img->setFrameShape(QFrame::NoFrame);
            l_fc_img->setText(QString());
            l_fc_img->setPixmap(QPixmap(QStringLiteral(":/logo/Fc.png")));
            l_fc_img->setScaledContents(true);
            l_fc_img->setAlignment(Qt::AlignCenter);
            gridLayout_5->addWidget(l_fc_img, 1, 0, 4, 1);
        } else if (r.row == 10) {
            pb_stasis_select = new QPushButton(frame_10);
            pb_stasis_select->setObjectName(QStringLiteral("pb_stasis_select"));
            setPolicy(pb_stasis_select, QSizePolicy::Expanding, QSizePolicy::Expanding);
            pb_stasis_select->setMinimumSize(QSize(105, 60));
            pb_stasis_select->setMaximumSize(QSize(135, 140));
            pb_stasis_select->setPalette(FormTheme::commandButtonPalette());
            QFont font = makeFont(kBoldItalic, 9, true, true);
            font.setWeight(75);
            font.setKerning(false);
            font.setStyleStrategy(QFont::PreferDefault);
            pb_stasis_select->setFont(font);
            pb_stasis_select->setMouseTracking(true);
            pb_stasis_select->setTabletTracking(true);
            pb_stasis_select->setAcceptDrops(false);
            pb_stasis_select->setToolTipDuration(0);
            pb_stasis_select->setAutoFillBackground(false);
            pb_stasis_select->setStyleSheet(FormTheme::commandButtonSheet());
            pb_stasis_select->setShortcut(QKeySequence());
            pb_stasis_select->setAutoDefault(false);
            pb_stasis_select->setFlat(false);
            pb_stasis_select->setText(QStringLiteral("STASIS"));
            gridLayout_5->addWidget(pb_stasis_select, 9, 0, 2, 1);
        }

        for (const SeparatorLine &l : kLines) {
            if (l.row == r.row + 1)
                buildLine(l);
        }
    }

    gridLayout_6->addWidget(frame_10, 0, 0, 1, 1);
}

void Ui_MainWindow::retranslateGaugePanel(QMainWindow *MainWindow)
{
    Q_UNUSED(MainWindow);
    for (const GaugeRow &r : kGaugeRows) {
        (this->*r.header)->setText(QCoreApplication::translate("MainWindow", r.headerText, nullptr));
        (this->*r.value)->setText(QCoreApplication::translate("MainWindow", "0", nullptr));
        (this->*r.unit)->setText(QCoreApplication::translate("MainWindow", r.unitText, nullptr));
    }
}
