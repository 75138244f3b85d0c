// Main window form: window settings, header bar, tab widget, status panel,
// command panel and TREND tab. The gauge panel is built in
// Ui_Feature_V6_gauge.cpp.
//
// Qt 5 does not propagate fonts below a widget that carries a style sheet,
// and the main window and the tab widget both carry one; so every widget
// gets its font set explicitly, including the attributes that it would
// otherwise take from the tab widget (family, bold, italic) or its panel.
//
// The form sets no tab order: the focus chain follows the order in which
// the widgets are created below, so that order matters.

#include "Ui_Feature_V6.h"
#include "form_build.h"
#include "form_theme.h"

#include <QtGui/QKeySequence>
#include <QtWidgets/QStackedWidget>

using namespace FormBuild;

namespace {

// Family only: the main window's font and what its direct children take.
QFont mainFamilyFont()
{
    // Only the family is set, so every other attribute stays unresolved, and the widget still
    // takes size, weight and style from its parent or the application.
    QFont font;
    font.setFamily(QString::fromLatin1(kMainFamily));
    return font;
}

// The tab widget's font (family, bold, italic, no size): also what every
// widget on the two pages takes for whatever its own font leaves unset.
QFont tabFont(int pointSize = 0)
{
    // Every call in this file uses the default pointSize of 0, so the size is never set here and
    // is left to be resolved from elsewhere.
    return makeFont(kBoldItalic, pointSize, true, true);
}

QFrame *makePanelFrame(QWidget *parent, const char *name)
{
    // The frame is not put into any layout here, so each caller must add it to a grid cell itself
    // and also set its own size limits and, where needed, a style sheet.
    QFrame *frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setFont(tabFont());
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    return frame;
}

QGridLayout *makeGrid(QWidget *parent, const char *name)
{
    // Building the grid with a parent installs it as that widget's layout, so call this at most
    // once for each widget; nested grids such as gridLayout are built without a parent instead.
    QGridLayout *grid = new QGridLayout(parent);
    grid->setObjectName(QString::fromLatin1(name));
    return grid;
}

// A tab page, created straight in the tab widget's page stack, where addTab()
// leaves it. Built without a parent, a page would take the tab widget's style
// sheet only when added, and Qt would then polish every panel below it a
// second time.
QWidget *makeTabPage(QTabWidget *tabs, const char *name)
{
    // The page stack is looked up among the tab widget's direct children only. If no such child is
    // found, findChild returns null and the page starts without a parent until addTab takes it.
    QWidget *page = new QWidget(tabs->findChild<QStackedWidget *>(QString(), Qt::FindDirectChildrenOnly));
    page->setObjectName(QString::fromLatin1(name));
    page->setFont(tabFont());
    return page;
}

// This sheet is given to the tab widget in setupUi. A selected tab that is hovered matches no
// hover rule, so it keeps the selected colour; only unselected tabs darken on hover.
const QString kTabBarSheet = QStringLiteral(
    "\n"
    "QTabBar::tab \n"
    "{ \n"
    "    height: 320px;\n"
    "    width: 25px \n"
    "}\n"
    "QTabBar::tab:!selected\n"
    "{\n"
    "    background-color:rgb(70,70,70);\n"
    "    color:rgb(255,255,255);\n"
    "}\n"
    "QTabBar::tab:selected\n"
    "{\n"
    "    background-color:rgb(200,200,200);\n"
    "}\n"
    "QTabBar::tab:!selected:hover\n"
    "{\n"
    "    background-color:rgb(60,60,60);\n"
    "}\n");

// The rich text that Qt writes for the keyboard box's empty document.
const char kKeyboardHtml[] =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\" \"http://www.w3.org/TR/REC-html40/strict.dtd\">\n"
    "<html><head><meta name=\"qrichtext\" content=\"1\" /><style type=\"text/css\">\n"
    "p, li { white-space: pre-wrap; }\n"
    "</style></head><body style=\" font-family:'GeomGraphicW03-RegularIt'; font-size:10pt; "
    "font-weight:400; font-style:normal;\">\n"
    "<p style=\"-qt-paragraph-type:empty; margin-top:0px; margin-bottom:0px; margin-left:0px; "
    "margin-right:0px; -qt-block-indent:0; text-indent:0px;\"><br /></p></body></html>";

// ---------------------------------------------------------------------------
// Status panel

QComboBox *makePortList(Ui_MainWindow &ui, const char *name, int row)
{
    // Needs ui.frame and ui.gridLayout_4 to exist already, so it may only be called from within
    // buildStatusPanel after both are made. The box fills columns 4 to 6 of the given row, next to
    // the port label in columns 2 to 3.
    QComboBox *box = new QComboBox(ui.frame);
    box->setObjectName(QString::fromLatin1(name));
    setPolicy(box, QSizePolicy::Preferred, QSizePolicy::Preferred);
    box->setMinimumSize(QSize(80, 30));
    box->setMaximumSize(QSize(110, 30));
    // The width may vary from 80 to 110 px, while the height is held at 30 px by equal minimum and
    // maximum.
    box->setFont(makeFont(kRegularIt, 7, true, true));
    box->setAutoFillBackground(false);
    box->setStyleSheet(QStringLiteral("background-color: rgb(131, 131, 131);"));
    box->setFrame(false);
    box->setModelColumn(0);
    ui.gridLayout_4->addWidget(box, row, 4, 1, 3);
    return box;
}

QLabel *makePortLabel(Ui_MainWindow &ui, const char *name, int row)
{
    // The label sits in columns 2 to 3 of the same row as its port list. Row 4 pairs label_34 with
    // cb_com_port, and row 5 pairs label_35 with cb_com_port_k71.
    QLabel *label = new QLabel(ui.frame);
    label->setObjectName(QString::fromLatin1(name));
    setPolicy(label, QSizePolicy::Preferred, QSizePolicy::Preferred);
    label->setMinimumSize(QSize(80, 30));
    label->setMaximumSize(QSize(120, 30));
    label->setPalette(FormTheme::labelPalette());
    QFont font = makeFont(kBoldItalic, 7, true, true);
    // In Qt 5 a weight of 75 is QFont::Bold.
    font.setWeight(75);
    label->setFont(font);
    ui.gridLayout_4->addWidget(label, row, 2, 1, 2);
    return label;
}

// Light buttons sit in row 2, in columns 5 and 6, to the right of te_keyboard, which spans columns
// 0 to 4. Their look comes only from the border-image, because their text is cleared.
QPushButton *makeLightButton(Ui_MainWindow &ui, const char *name, const char *image, int column)
{
    QPushButton *button = new QPushButton(ui.frame);
    button->setObjectName(QString::fromLatin1(name));
    setPolicy(button, QSizePolicy::Fixed, QSizePolicy::Fixed);
    button->setMinimumSize(QSize(35, 30));
    button->setMaximumSize(QSize(kNoLimit, kNoLimit));
    button->setPalette(FormTheme::lightButtonPalette());
    QFont font = makeFont(kBoldItalic, 8, true, false);
    font.setWeight(75);
    font.setKerning(false);
    font.setStyleStrategy(QFont::PreferDefault);
    button->setFont(font);
    button->setMouseTracking(true);
    button->setTabletTracking(false);
    button->setAcceptDrops(true);
    button->setAutoFillBackground(false);
    // The image is a Qt resource path and is put into the sheet's url() by arg(); an unknown path
    // leaves the button without a picture.
    button->setStyleSheet(QStringLiteral("border-image: url(%1);").arg(QString::fromLatin1(image)));
    button->setText(QString());
    // An empty key sequence means that no keyboard shortcut triggers the button.
    button->setShortcut(QKeySequence());
    button->setAutoDefault(false);
    button->setFlat(false);
    ui.gridLayout_4->addWidget(button, 2, column, 1, 1);
    return button;
}

// Start/stop and save buttons: equal but for their column.
QPushButton *makeRunButton(Ui_MainWindow &ui, const char *name, int column)
{
    // Each run button fills rows 4 to 6 of one column. pb_save takes column 0 and pb_start_stop
    // takes column 1, so the two stand side by side below the keyboard box.
    QPushButton *button = new QPushButton(ui.frame);
    button->setObjectName(QString::fromLatin1(name));
    setPolicy(button, QSizePolicy::Maximum, QSizePolicy::Maximum, 1, 1);
    button->setMinimumSize(QSize(90, 140));
    button->setMaximumSize(QSize(200, 240));
    button->setPalette(FormTheme::startStopButtonPalette());
    button->setFont(tabFont());
    button->setAutoFillBackground(false);
    button->setStyleSheet(FormTheme::commandButtonSheet());
    button->setText(QString());
    ui.gridLayout_4->addWidget(button, 4, column, 3, 1);
    return button;
}

void buildStatusPanel(Ui_MainWindow &ui)
{
    // Needs ui.tab_5 and ui.gridLayout_6, so setupUi calls it after making the UI tab's page and
    // grid. The frame ends up in the middle cell, between the gauge panel at (0, 0) and the
    // command panel at (0, 2).
    ui.frame = makePanelFrame(ui.tab_5, "frame");
    setPolicy(ui.frame, QSizePolicy::Expanding, QSizePolicy::Expanding);
    ui.frame->setMinimumSize(QSize(480, 0));
    ui.frame->setMaximumSize(QSize(1000, kNoLimit));
    ui.frame->setStyleSheet(FormTheme::panelFrameSheet());
    // Grid map: row 0 holds the header label and row 1 the status text, both across columns 0 to
    // 6. Row 2 holds the keyboard box in columns 0 to 4 and the light buttons in columns 5 to 6.
    // Rows 4 to 6 hold the run buttons in columns 0 and 1. Rows 4 and 5 hold the port labels and
    // lists, and row 6 holds the file name in columns 2 to 6.
    ui.gridLayout_4 = makeGrid(ui.frame, "gridLayout_4");

    // The widgets below are created in focus-chain order, not in grid order, so moving a block
    // changes the order in which Tab visits the widgets.
    ui.cb_com_port = makePortList(ui, "cb_com_port", 4);

    ui.l_file_name_csv = new QLabel(ui.frame);
    ui.l_file_name_csv->setObjectName(QStringLiteral("l_file_name_csv"));
    setPolicy(ui.l_file_name_csv, QSizePolicy::Preferred, QSizePolicy::Expanding);
    ui.l_file_name_csv->setMinimumSize(QSize(170, 0));
    ui.l_file_name_csv->setMaximumSize(QSize(kNoLimit, 30));
    ui.l_file_name_csv->setPalette(FormTheme::fileNamePalette());
    ui.l_file_name_csv->setFont(makeFont(kRegularIt, 7, true, true));
    ui.l_file_name_csv->setText(QString());
    ui.gridLayout_4->addWidget(ui.l_file_name_csv, 6, 2, 1, 5);

    ui.label = new QLabel(ui.frame);
    ui.label->setObjectName(QStringLiteral("label"));
    ui.label->setEnabled(true);
    setPolicy(ui.label, QSizePolicy::Expanding, QSizePolicy::Expanding);
    ui.label->setMinimumSize(QSize(445, 40));
    ui.label->setMaximumSize(QSize(1000, 50));
    ui.label->setPalette(FormTheme::statusHeaderPalette());
    {
        QFont font = makeFont(kRegularIt, 10, true, true);
        font.setWeight(75);
        font.setStyleStrategy(QFont::PreferDefault);
        ui.label->setFont(font);
    }
    ui.label->setStyleSheet(QStringLiteral("background-color: rgb(40, 40, 40)"));
    ui.gridLayout_4->addWidget(ui.label, 0, 0, 1, 7);

    ui.pb_light_on = makeLightButton(ui, "pb_light_on", ":/logo/Img_Lights_On.png", 6);

    // The keyboard box's content is set by retranslateUi from kKeyboardHtml. Its Fixed vertical
    // policy, together with a 50 px maximum, keeps it to one line's height.
    ui.te_keyboard = new QTextEdit(ui.frame);
    ui.te_keyboard->setObjectName(QStringLiteral("te_keyboard"));
    setPolicy(ui.te_keyboard, QSizePolicy::Expanding, QSizePolicy::Fixed);
    ui.te_keyboard->setMinimumSize(QSize(320, 0));
    ui.te_keyboard->setMaximumSize(QSize(1000, 50));
    ui.te_keyboard->setPalette(FormTheme::keyboardBoxPalette());
    {
        QFont font = makeFont(kRegularIt, 10, true, true);
        font.setKerning(false);
        ui.te_keyboard->setFont(font);
    }
    ui.te_keyboard->setLayoutDirection(Qt::LeftToRight);
    ui.te_keyboard->setAutoFillBackground(false);
    ui.te_keyboard->setStyleSheet(QStringLiteral("background-color: rgb(40,40,40);"));
    ui.te_keyboard->setFrameShape(QFrame::NoFrame);
    ui.te_keyboard->setFrameShadow(QFrame::Plain);
    ui.te_keyboard->setLineWidth(0);
    ui.te_keyboard->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui.te_keyboard->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With this set to false, the Tab key types a tab character into the box instead of moving
    // focus to the next widget.
    ui.te_keyboard->setTabChangesFocus(false);
    ui.te_keyboard->setUndoRedoEnabled(true);
    ui.gridLayout_4->addWidget(ui.te_keyboard, 2, 0, 1, 5);

    // The welcome message is set in retranslateUi. Its 340 px minimum height makes this box the
    // tallest item in the status grid.
    ui.pte_status_message = new QPlainTextEdit(ui.frame);
    ui.pte_status_message->setObjectName(QStringLiteral("pte_status_message"));
    ui.pte_status_message->setEnabled(true);
    setPolicy(ui.pte_status_message, QSizePolicy::Expanding, QSizePolicy::Expanding);
    ui.pte_status_message->setMinimumSize(QSize(445, 340));
    ui.pte_status_message->setMaximumSize(QSize(1000, 1360));
    ui.pte_status_message->setPalette(FormTheme::statusDisplayPalette());
    {
        QFont font = makeFont(kRegularIt, 9, true, true);
        font.setKerning(true);
        ui.pte_status_message->setFont(font);
    }
    ui.pte_status_message->setAutoFillBackground(false);
    ui.pte_status_message->setStyleSheet(QStringLiteral("background-color: rgb(25, 25,25)"));
    ui.pte_status_message->setFrameShape(QFrame::NoFrame);
    ui.pte_status_message->setFrameShadow(QFrame::Plain);
    ui.pte_status_message->setLineWidth(1);
    ui.pte_status_message->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ui.pte_status_message->setUndoRedoEnabled(true);
    ui.gridLayout_4->addWidget(ui.pte_status_message, 1, 0, 1, 7);

    // The order of these calls is the focus order. For example, pb_start_stop is created before
    // pb_save even though pb_save is to its left.
    ui.label_35 = makePortLabel(ui, "label_35", 5);
    ui.pb_start_stop = makeRunButton(ui, "pb_start_stop", 1);
    ui.pb_save = makeRunButton(ui, "pb_save", 0);
    ui.label_34 = makePortLabel(ui, "label_34", 4);
    ui.cb_com_port_k71 = makePortList(ui, "cb_com_port_k71", 5);
    ui.pb_light_off = makeLightButton(ui, "pb_light_off", ":/logo/Img_Lights_off.png", 5);

    // Column 1 of the UI tab's grid; the gauge panel is added to column 0 by setupGaugePanel.
    ui.gridLayout_6->addWidget(ui.frame, 0, 1, 1, 1);
}

// ---------------------------------------------------------------------------
// Command panel

enum class Width { Full, Half };
// NotSet leaves the underline attribute unresolved, so it is still resolved from the parent font.
// Off sets it explicitly to false, which marks it as set and stops resolution.
enum class Underline { NotSet, Off };
// These values are bit flags, so they can be combined with | and are tested with &. NoExtra is
// zero, so no test matches it.
enum Extra { NoExtra = 0, IconSize16 = 1, DefaultOff = 2 };

// One entry per command button. buildCommandPanel reads this table in order to create, style and
// place each button, and then stores the button into the Ui_MainWindow member that the entry
// names.
struct CommandButton
{
    // A pointer to member lets one loop write each new button into its own field of Ui_MainWindow.
    QPushButton *Ui_MainWindow::*member;
    const char *name;
    const char *face;
    int row;
    int column;
    // Full spans both grid columns with a minimum width of 240 px; Half takes one column with a
    // minimum of 110 px and an Expanding horizontal policy.
    Width width;
    int minimumHeight;
    int maximumHeight;
    // When true, the button uses the fine-step palette; only the ±1% fan buttons set it.
    bool fineStep;
    bool tabletTracking;
    bool acceptDrops;
    Underline underline;
    int toolTipDuration; // -1: Qt's default, left alone
    int extras;          // Extra flags: settings only one button has
};

// Gives the member pointer and the stringized member name from one token, so each object name
// matches its field. For example, QV_CMD(pb_start) yields &Ui_MainWindow::pb_start and "pb_start".
#define QV_CMD(m) &Ui_MainWindow::m, #m

// In creation order, which is also the focus order.
const CommandButton kCommandButtons[] = {
    {QV_CMD(pb_start), "START", 0, 0, Width::Full, 60, 200, false, true, false, Underline::NotSet, 0, NoExtra},
    {QV_CMD(pb_purge), "PURGE", 1, 0, Width::Full, 40, 160, false, false, true, Underline::Off, -1, NoExtra},
    {QV_CMD(pb_blower_increase_3), "Blower\n+3%", 2, 0, Width::Half, 60, 160, false, true, true, Underline::Off, -1, NoExtra},
    {QV_CMD(pb_blower_decrease_3), "Blower\n-3%", 2, 1, Width::Half, 60, 160, false, true, true, Underline::Off, -1, NoExtra},
    {QV_CMD(pb_fan_auto), "Fan\nAuto", 3, 0, Width::Half, 60, 160, false, true, true, Underline::Off, -1, IconSize16},
    {QV_CMD(pb_blower_auto), "Blower\nAuto", 3, 1, Width::Half, 60, 160, false, true, true, Underline::Off, 1, NoExtra},
    {QV_CMD(pb_fan_speed_increase_5), "Fan\n+5%", 4, 0, Width::Half, 60, 160, false, true, true, Underline::Off, -1, NoExtra},
    {QV_CMD(pb_fan_speed_decrease_5), "Fan\n-5%", 4, 1, Width::Half, 60, 160, false, true, true, Underline::Off, -1, DefaultOff},
    {QV_CMD(pb_fan_speed_increase_1), "Fan\n+1%", 5, 0, Width::Half, 60, 160, true, true, true, Underline::Off, -1, NoExtra},
    {QV_CMD(pb_fan_speed_decrease_1), "Fan\n-1%", 5, 1, Width::Half, 60, 160, true, true, true, Underline::Off, -1, NoExtra},
    {QV_CMD(pb_end), "END", 6, 0, Width::Full, 60, 200, false, true, true, Underline::NotSet, -1, NoExtra},
    {QV_CMD(pb_version), "VERSION", 7, 0, Width::Full, 40, 140, false, true, true, Underline::Off, -1, NoExtra},
    {QV_CMD(pb_help), "HELP", 8, 0, Width::Full, 40, 140, false, true, true, Underline::NotSet, -1, NoExtra},
    {QV_CMD(pb_refresh), "REFRESH", 9, 0, Width::Full, 40, 140, false, true, true, Underline::NotSet, -1, NoExtra},
};

#undef QV_CMD

// Like buildStatusPanel, this needs tab_5 and gridLayout_6 to exist. The buttons fill rows 0 to 9
// of gridLayout_3, and the ± pairs take columns 0 and 1 of the same row.
void buildCommandPanel(Ui_MainWindow &ui)
{
    ui.frame_4 = makePanelFrame(ui.tab_5, "frame_4");
    setPolicy(ui.frame_4, QSizePolicy::Preferred, QSizePolicy::Preferred);
    ui.frame_4->setMinimumSize(QSize(260, 0));
    ui.frame_4->setMaximumSize(QSize(kNoLimit, kNoLimit));
    ui.frame_4->setPalette(FormTheme::windowPalette());
    ui.frame_4->setStyleSheet(FormTheme::panelFrameSheet());
    ui.frame_4->setLineWidth(0);
    ui.frame_4->setMidLineWidth(0);
    ui.gridLayout_3 = makeGrid(ui.frame_4, "gridLayout_3");

    // Example: pb_fan_auto is Half, so it goes to row 3, column 0, span 1, with a minimum of 110 x
    // 60 and a maximum height of 160. It gets the command palette because fineStep is false, and a
    // 16 x 16 icon size from its IconSize16 flag.
    for (const CommandButton &c : kCommandButtons) {
        QPushButton *button = new QPushButton(ui.frame_4);
        button->setObjectName(QString::fromLatin1(c.name));
        const bool full = c.width == Width::Full;
        setPolicy(button, full ? QSizePolicy::Preferred : QSizePolicy::Expanding, QSizePolicy::Preferred);
        button->setMinimumSize(QSize(full ? 240 : 110, c.minimumHeight));
        button->setMaximumSize(QSize(kNoLimit, c.maximumHeight));
        button->setPalette(c.fineStep ? FormTheme::fineStepButtonPalette()
                                      : FormTheme::commandButtonPalette());
        QFont font = makeFont(kRegularIt, 10, true, false);
        font.setWeight(75);
        // Only the Off entries touch the underline; NotSet entries such as START and END leave it
        // unresolved.
        if (c.underline == Underline::Off)
            font.setUnderline(false);
        font.setKerning(false);
        font.setStyleStrategy(QFont::PreferDefault);
        button->setFont(font);
        button->setMouseTracking(true);
        button->setTabletTracking(c.tabletTracking);
        button->setAcceptDrops(c.acceptDrops);
        // A negative value keeps Qt's default; pb_start sets 0 and pb_blower_auto sets 1.
        if (c.toolTipDuration >= 0)
            button->setToolTipDuration(c.toolTipDuration);
        button->setAutoFillBackground(false);
        button->setStyleSheet(FormTheme::commandButtonSheet());
        if (c.extras & IconSize16)
            button->setIconSize(QSize(16, 16));
        button->setShortcut(QKeySequence());
        button->setAutoDefault(false);
        if (c.extras & DefaultOff)
            button->setDefault(false);
        button->setFlat(false);
        button->setText(QString::fromLatin1(c.face));
        ui.gridLayout_3->addWidget(button, c.row, c.column, 1, full ? 2 : 1);
        // Without this store, the Ui_MainWindow member would stay unset, and retranslateUi or any
        // caller that uses it would read a garbage pointer.
        ui.*c.member = button;
    }

    ui.gridLayout_6->addWidget(ui.frame_4, 0, 2, 1, 1);
}

// ---------------------------------------------------------------------------
// TREND tab

void buildPlotFrame(Ui_MainWindow &ui)
{
    // frame_6 takes rows 1 to 2 of column 1 in the TREND grid, beside the series box. Its inner
    // gridLayout is left empty here, with no spacing and a fixed-size constraint, and is nested in
    // cell (0, 0) of gridLayout_12.
    ui.frame_6 = makePanelFrame(ui.tab_6, "frame_6");
    ui.frame_6->setMinimumSize(QSize(1000, 400));
    ui.gridLayout_12 = makeGrid(ui.frame_6, "gridLayout_12");
    // Built without a parent, because frame_6 already has gridLayout_12 as its layout; addLayout
    // below makes gridLayout a child of gridLayout_12.
    ui.gridLayout = new QGridLayout();
    ui.gridLayout->setSpacing(0);
    ui.gridLayout->setObjectName(QStringLiteral("gridLayout"));
    ui.gridLayout->setSizeConstraint(QLayout::SetFixedSize);
    ui.gridLayout_12->addLayout(ui.gridLayout, 0, 0, 1, 1);
    ui.gridLayout_15->addWidget(ui.frame_6, 1, 1, 2, 1);
}

// One item of the limit bar: a limit label or a limit field.
struct LimitItem
{
    // In each entry exactly one of label and field is non-null, and the loop chooses the widget
    // type by testing label first.
    QLabel *Ui_MainWindow::*label;
    QLineEdit *Ui_MainWindow::*field;
    const char *name;
    int column;
    bool fixedPolicy; // labels only: label_17 and label_18 keep QLabel's policy
};

// In creation order (the fields' focus order follows it).
const LimitItem kLimitItems[] = {
    {nullptr, &Ui_MainWindow::le_y1_max_lim, "le_y1_max_lim", 3, true},
    {nullptr, &Ui_MainWindow::le_y2_min_lim, "le_y2_min_lim", 6, true},
    {&Ui_MainWindow::label_15, nullptr, "label_15", 2, true},
    {nullptr, &Ui_MainWindow::le_y2_max_lim, "le_y2_max_lim", 8, true},
    {&Ui_MainWindow::label_17, nullptr, "label_17", 5, false},
    {&Ui_MainWindow::label_18, nullptr, "label_18", 7, false},
    {&Ui_MainWindow::label_11, nullptr, "label_11", 0, true},
    {nullptr, &Ui_MainWindow::le_y1_min_lim, "le_y1_min_lim", 1, true},
};

// Columns: label_11 at 0, le_y1_min_lim at 1, label_15 at 2 and le_y1_max_lim at 3 form the first
// group. A spacer fills column 4, and label_17 at 5, le_y2_min_lim at 6, label_18 at 7 and
// le_y2_max_lim at 8 form the second group.
void buildLimitBar(Ui_MainWindow &ui)
{
    ui.frame_9 = makePanelFrame(ui.tab_6, "frame_9");
    ui.frame_9->setMinimumSize(QSize(0, 50));
    ui.frame_9->setMaximumSize(QSize(kNoLimit, 60));
    ui.gridLayout_14 = makeGrid(ui.frame_9, "gridLayout_14");

    for (const LimitItem &item : kLimitItems) {
        QWidget *widget;
        if (item.label) {
            QLabel *label = new QLabel(ui.frame_9);
            label->setObjectName(QString::fromLatin1(item.name));
            // label_17 and label_18 skip this, so they keep QLabel's own size policy while the
            // other labels are fixed.
            if (item.fixedPolicy)
                setPolicy(label, QSizePolicy::Fixed, QSizePolicy::Fixed);
            label->setMinimumSize(QSize(50, 30));
            label->setFont(makeFont(kRegularIt, 8, true, true));
            label->setStyleSheet(FormTheme::whiteTextSheet());
            label->setFrameShape(QFrame::NoFrame);
            ui.*item.label = label;
            widget = label;
        } else {
            QLineEdit *field = new QLineEdit(ui.frame_9);
            field->setObjectName(QString::fromLatin1(item.name));
            setPolicy(field, QSizePolicy::Fixed, QSizePolicy::Fixed);
            field->setMinimumSize(QSize(75, 25));
            field->setFont(tabFont());
            field->setStyleSheet(FormTheme::whiteTextSheet());
            ui.*item.field = field;
            widget = field;
        }
        ui.gridLayout_14->addWidget(widget, 0, item.column, 1, 1);
    }
    // The expanding spacer in column 4 pushes the two label-and-field groups to opposite ends of
    // the bar.
    ui.gridLayout_14->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Minimum),
                              0, 4, 1, 1);

    // The limit bar takes row 0, column 1, above the plot frame.
    ui.gridLayout_15->addWidget(ui.frame_9, 0, 1, 1, 1);
}

struct PlotButton
{
    QPushButton *Ui_MainWindow::*member;
    const char *name;
    const char *face;
    int column;
    // The arrow buttons use size 9 and the rest use size 8.
    int pointSize;
};

// Works as QV_CMD does: the member pointer and the object name come from one token.
#define QV_PLOT(m) &Ui_MainWindow::m, #m

// In creation order (and focus order), not from left to right.
const PlotButton kPlotButtons[] = {
    {QV_PLOT(pb_zoom_out), "ZOOM \nOUT", 7, 8},
    {QV_PLOT(pb_move_right), ">", 5, 9},
    {QV_PLOT(pb_set_range), "SET\n RANGE", 1, 8},
    {QV_PLOT(pb_zoom_auto_scale), "AUTO\nSCALE", 8, 8},
    {QV_PLOT(pb_screenshot), "CAPTURE", 3, 8},
    {QV_PLOT(pb_move_left), "<", 4, 9},
    {QV_PLOT(pb_zoom_in), "ZOOM \nIN", 6, 8},
    {QV_PLOT(pb_clear_graph), "REFRESH", 2, 8},
};

#undef QV_PLOT

// Grid columns from left to right are 1 SET RANGE, 2 REFRESH (pb_clear_graph), 3 CAPTURE, 4 <, 5
// >, 6 ZOOM IN, 7 ZOOM OUT and 8 AUTO SCALE. All buttons are in row 1, so column 0 and row 0 stay
// empty.
void buildPlotButtonBar(Ui_MainWindow &ui)
{
    ui.frame_8 = makePanelFrame(ui.tab_6, "frame_8");
    ui.frame_8->setMaximumSize(QSize(kNoLimit, 100));
    ui.gridLayout_13 = makeGrid(ui.frame_8, "gridLayout_13");

    for (const PlotButton &p : kPlotButtons) {
        QPushButton *button = new QPushButton(ui.frame_8);
        button->setObjectName(QString::fromLatin1(p.name));
        setPolicy(button, QSizePolicy::Preferred, QSizePolicy::Preferred);
        button->setMinimumSize(QSize(80, 80));
        button->setMaximumSize(QSize(kNoLimit, kNoLimit));
        button->setSizeIncrement(QSize(120, 100));
        button->setBaseSize(QSize(0, 0));
        button->setPalette(FormTheme::plotButtonPalette());
        QFont font = makeFont(kBoldItalic, p.pointSize, true, false);
        font.setWeight(75);
        font.setKerning(false);
        font.setStyleStrategy(QFont::PreferDefault);
        button->setFont(font);
        button->setMouseTracking(true);
        button->setTabletTracking(false);
        button->setAcceptDrops(true);
        button->setAutoFillBackground(false);
        button->setStyleSheet(FormTheme::plotButtonSheet());
        button->setShortcut(QKeySequence());
        button->setAutoDefault(false);
        button->setFlat(false);
        button->setText(QString::fromLatin1(p.face));
        ui.gridLayout_13->addWidget(button, 1, p.column, 1, 1);
        ui.*p.member = button;
    }

    // The bar spans both columns of row 3, under the series box and the plot frame.
    ui.gridLayout_15->addWidget(ui.frame_8, 3, 0, 1, 2);
}

struct SeriesBox
{
    QCheckBox *Ui_MainWindow::*member;
    const char *name;
    // A CSS declaration with no selector; buildSeriesBox appends the text colour to it.
    const char *background;
};

#define QV_SERIES(m) &Ui_MainWindow::m, #m

// One per row, top to bottom; each background is its series' line colour.
const SeriesBox kSeriesBoxes[] = {
    {QV_SERIES(ckb_fc_v), "background-color: rgb(30, 225, 0);"},
    {QV_SERIES(ckb_fc_a), "background-color: rgb(85, 255, 255);"},
    {QV_SERIES(ckb_fc_w), "background-color: rgb(255, 139, 186);"},
    {QV_SERIES(ckb_energy), "background-color: rgb(255, 255, 0);"},
    {QV_SERIES(ckb_aux_v), "background-color: rgb(138, 35, 255);"},
    {QV_SERIES(ckb_fc_t), "background-color: rgb(255, 170, 0);"},
};

#undef QV_SERIES

// The frame has a Fixed horizontal policy, so the series column keeps its width while the plot
// frame next to it takes any extra space.
void buildSeriesBox(Ui_MainWindow &ui)
{
    ui.frame_7 = makePanelFrame(ui.tab_6, "frame_7");
    setPolicy(ui.frame_7, QSizePolicy::Fixed, QSizePolicy::Expanding);
    ui.gridLayout_10 = makeGrid(ui.frame_7, "gridLayout_10");

    int row = 0;
    for (const SeriesBox &s : kSeriesBoxes) {
        QCheckBox *box = new QCheckBox(ui.frame_7);
        box->setObjectName(QString::fromLatin1(s.name));
        setPolicy(box, QSizePolicy::Preferred, QSizePolicy::Preferred);
        box->setMinimumSize(QSize(100, 30));
        box->setMaximumSize(QSize(130, 30));
        box->setFont(tabFont());
        // Example: ckb_fc_v gets "background-color: rgb(30, 225, 0);" followed by a newline and
        // "color: rgb(0, 0, 0);", so both declarations apply to that one box.
        box->setStyleSheet(QString::fromLatin1(s.background) + QStringLiteral("\ncolor: rgb(0, 0, 0);"));
        // Post-increment puts the first entry in row 0 and the sixth in row 5, one column wide.
        ui.gridLayout_10->addWidget(box, row++, 0, 1, 1);
        ui.*s.member = box;
    }

    ui.gridLayout_15->addWidget(ui.frame_7, 1, 0, 2, 1);
}

// The sub-builders run in focus order. frame_11 is created last even though it takes cell (0, 0),
// to the left of the limit bar.
void buildTrendTab(Ui_MainWindow &ui)
{
    // The page is created before its grid, and every sub-builder needs both tab_6 and
    // gridLayout_15 to exist.
    ui.tab_6 = makeTabPage(ui.tabWidget, "tab_6");
    ui.gridLayout_15 = makeGrid(ui.tab_6, "gridLayout_15");

    buildPlotFrame(ui);
    buildLimitBar(ui);
    buildPlotButtonBar(ui);
    buildSeriesBox(ui);

    ui.frame_11 = makePanelFrame(ui.tab_6, "frame_11");
    ui.frame_11->setMinimumSize(QSize(0, 50));
    ui.frame_11->setMaximumSize(QSize(kNoLimit, 60));
    ui.gridLayout_15->addWidget(ui.frame_11, 0, 0, 1, 1);
}

// ---------------------------------------------------------------------------
// Texts that retranslateUi sets from tables.

// A widget member and the text retranslateUi gives it.
template <typename Widget>
struct MemberText
{
    // A pointer to member, read through this->* in retranslateUi, so one loop can set texts on
    // widgets of the same type.
    Widget *Ui_MainWindow::*member;
    const char *text;
};

// These are the starting limits: 0 to 120 for the y1 pair and 0 to 3000 for the y2 pair.
// QT_TRANSLATE_NOOP only marks the strings for extraction; translated() does the lookup.
const MemberText<QLineEdit> kLimitFieldTexts[] = {
    {&Ui_MainWindow::le_y1_min_lim, QT_TRANSLATE_NOOP("MainWindow", "0")},
    {&Ui_MainWindow::le_y1_max_lim, QT_TRANSLATE_NOOP("MainWindow", "120")},
    {&Ui_MainWindow::le_y2_min_lim, QT_TRANSLATE_NOOP("MainWindow", "0")},
    {&Ui_MainWindow::le_y2_max_lim, QT_TRANSLATE_NOOP("MainWindow", "3000")},
};

// label_11 and label_15 head the y1 fields, and label_17 and label_18 head the y2 fields, as
// placed in kLimitItems.
const MemberText<QLabel> kLimitLabelTexts[] = {
    {&Ui_MainWindow::label_11, QT_TRANSLATE_NOOP("MainWindow", "Y-MIN :")},
    {&Ui_MainWindow::label_15, QT_TRANSLATE_NOOP("MainWindow", "Y-MAX :")},
    {&Ui_MainWindow::label_17, QT_TRANSLATE_NOOP("MainWindow", "Y-MIN :")},
    {&Ui_MainWindow::label_18, QT_TRANSLATE_NOOP("MainWindow", "Y-MAX :")},
};

// Same order as kSeriesBoxes, so each text lands on the check box whose background is its series
// colour.
const MemberText<QCheckBox> kSeriesTexts[] = {
    {&Ui_MainWindow::ckb_fc_v, QT_TRANSLATE_NOOP("MainWindow", "FC_V")},
    {&Ui_MainWindow::ckb_fc_a, QT_TRANSLATE_NOOP("MainWindow", "FC_A")},
    {&Ui_MainWindow::ckb_fc_w, QT_TRANSLATE_NOOP("MainWindow", "FC_W")},
    {&Ui_MainWindow::ckb_energy, QT_TRANSLATE_NOOP("MainWindow", "ENERGY")},
    {&Ui_MainWindow::ckb_aux_v, QT_TRANSLATE_NOOP("MainWindow", "AUX_V")},
    {&Ui_MainWindow::ckb_fc_t, QT_TRANSLATE_NOOP("MainWindow", "FC_T")},
};

// The context must match the "MainWindow" given to QT_TRANSLATE_NOOP, or the lookup finds no
// translation and returns the text unchanged.
QString translated(const char *text)
{
    return QCoreApplication::translate("MainWindow", text, nullptr);
}

} // namespace

// Builds the window top-down: window settings, central widget, header, tab widget, UI tab, TREND
// tab, the rest of the header, and the menu and status bars. It then sets the texts and connects
// slots; that last step needs every object name to be final.
void Ui_MainWindow::setupUi(QMainWindow *MainWindow)
{
    // Main window.
    MainWindow->setObjectName(QStringLiteral("MainWindow"));
    MainWindow->setWindowModality(Qt::WindowModal);
    // The starting size is 1251 x 750, one pixel wider than the 1250 x 750 minimum set below.
    MainWindow->resize(1251, 750);
    setPolicy(MainWindow, QSizePolicy::Expanding, QSizePolicy::Expanding);
    MainWindow->setMinimumSize(QSize(1250, 750));
    MainWindow->setMaximumSize(QSize(kNoLimit, kNoLimit));
    MainWindow->setPalette(FormTheme::windowPalette());
    MainWindow->setFont(mainFamilyFont());
    MainWindow->setStyleSheet(QStringLiteral("background-color: rgb(15, 15, 15);"));

    centralwidget = new QWidget(MainWindow);
    centralwidget->setObjectName(QStringLiteral("centralwidget"));
    centralwidget->setFont(mainFamilyFont());
    // Header grid row 0: spacer at 0, pb_company at 1, l_caption at 2, expanding spacer at 3,
    // l_date at 4, l_time at 5, pb_quit at 6 and spacer at 7. Row 1 holds the tab widget across
    // columns 1 to 6.
    gridLayout_2 = makeGrid(centralwidget, "gridLayout_2");

    // Header bar, first part.
    pb_company = new QPushButton(centralwidget);
    pb_company->setObjectName(QStringLiteral("pb_company"));
    setPolicy(pb_company, QSizePolicy::Expanding, QSizePolicy::Expanding);
    pb_company->setMinimumSize(QSize(240, 40));
    pb_company->setMaximumSize(QSize(480, 60));
    pb_company->setFont(mainFamilyFont());
    // NoFocus keeps the logo button out of the focus chain, so Tab never lands on it.
    pb_company->setFocusPolicy(Qt::NoFocus);
    pb_company->setLayoutDirection(Qt::LeftToRight);
    pb_company->setAutoFillBackground(false);
    pb_company->setStyleSheet(QStringLiteral("image: url(:/logo/quorinvael_log.jpeg);"));
    pb_company->setText(QString());
    pb_company->setFlat(true);
    gridLayout_2->addWidget(pb_company, 0, 1, 1, 1);

    l_time = new QLabel(centralwidget);
    l_time->setObjectName(QStringLiteral("l_time"));
    l_time->setMinimumSize(QSize(200, 0));
    l_time->setMaximumSize(QSize(400, kNoLimit));
    l_time->setFont(makeFont(kBoldItalic, 24, false, false));
    l_time->setStyleSheet(FormTheme::whiteTextSheet());
    l_time->setScaledContents(true);
    l_time->setAlignment(Qt::AlignBottom | Qt::AlignLeading | Qt::AlignLeft);
    gridLayout_2->addWidget(l_time, 0, 5, 1, 1);

    // Tab widget.
    tabWidget = new QTabWidget(centralwidget);
    tabWidget->setMinimumSize(QSize(1200, 625));
    tabWidget->setMaximumSize(QSize(kNoLimit, kNoLimit));
    {
        QFont font = tabFont();
        font.setWeight(75);
        tabWidget->setFont(font);
        // The tab bar is a child of the styled tab widget, so it gets the bold font explicitly as
        // well.
        tabWidget->tabBar()->setFont(font);
    }
    tabWidget->setStyleSheet(kTabBarSheet);
    // West places the tabs down the left side; the tall, narrow sizes in kTabBarSheet are meant
    // for that.
    tabWidget->setTabPosition(QTabWidget::West);
    tabWidget->setObjectName(QStringLiteral("tabWidget"));

    // UI tab: gauge, status and command panels.
    tab_5 = makeTabPage(tabWidget, "tab_5");
    gridLayout_6 = makeGrid(tab_5, "gridLayout_6");
    // The gauge panel is built first, so the focus chain starts in it, before the status and
    // command panels.
    setupGaugePanel(MainWindow);
    buildStatusPanel(*this);
    buildCommandPanel(*this);
    // The first page added is shown and polished at once; its layout waits for
    // the window, as the texts and pictures are not all in place yet.
    gridLayout_6->setEnabled(false);
    tabWidget->addTab(tab_5, QString());
    // Turning the layout on again only after addTab lets it lay out the page once the window is
    // shown.
    gridLayout_6->setEnabled(true);

    // TREND tab.
    buildTrendTab(*this);
    // Added second, so tab_6 has index 1 and the UI tab remains index 0.
    tabWidget->addTab(tab_6, QString());
    gridLayout_2->addWidget(tabWidget, 1, 1, 1, 6);

    // Header bar, the rest.
    gridLayout_2->addItem(new QSpacerItem(5, 50, QSizePolicy::Fixed, QSizePolicy::Minimum), 0, 7, 1, 1);

    l_date = new QLabel(centralwidget);
    l_date->setObjectName(QStringLiteral("l_date"));
    l_date->setMinimumSize(QSize(280, 25));
    l_date->setMaximumSize(QSize(560, 40));
    l_date->setFont(makeFont(kBoldItalic, 10, false, false));
    l_date->setStyleSheet(FormTheme::whiteTextSheet());
    l_date->setFrameShadow(QFrame::Plain);
    l_date->setLineWidth(1);
    l_date->setMidLineWidth(1);
    l_date->setScaledContents(true);
    l_date->setAlignment(Qt::AlignBottom | Qt::AlignRight | Qt::AlignTrailing);
    gridLayout_2->addWidget(l_date, 0, 4, 1, 1);

    gridLayout_2->addItem(new QSpacerItem(5, 20, QSizePolicy::Fixed, QSizePolicy::Minimum), 0, 0, 1, 1);
    gridLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 3, 1, 1);

    // Fixed policy and a 40 x 30 maximum keep the close button small; its hover rule turns it red.
    pb_quit = new QPushButton(centralwidget);
    pb_quit->setObjectName(QStringLiteral("pb_quit"));
    setPolicy(pb_quit, QSizePolicy::Fixed, QSizePolicy::Fixed);
    pb_quit->setMaximumSize(QSize(40, 30));
    pb_quit->setPalette(FormTheme::quitButtonPalette());
    {
        QFont font = makeFont(kBoldItalic, 12, false, false);
        // In Qt 5 a weight of 50 is QFont::Normal, so the quit button's text is not bold.
        font.setWeight(50);
        font.setKerning(true);
        font.setStyleStrategy(QFont::PreferAntialias);
        pb_quit->setFont(font);
    }
    pb_quit->setMouseTracking(true);
    pb_quit->setTabletTracking(true);
    pb_quit->setAcceptDrops(true);
    pb_quit->setAutoFillBackground(false);
    pb_quit->setStyleSheet(QStringLiteral("QPushButton::hover{background-color: rgb(170, 0, 0);}"));
    pb_quit->setShortcut(QKeySequence());
    pb_quit->setAutoDefault(false);
    pb_quit->setFlat(false);
    pb_quit->setText(QStringLiteral("x"));
    gridLayout_2->addWidget(pb_quit, 0, 6, 1, 1);

    l_caption = new QLabel(centralwidget);
    l_caption->setObjectName(QStringLiteral("l_caption"));
    l_caption->setMinimumSize(QSize(360, 10));
    l_caption->setMaximumSize(QSize(kNoLimit, 500));
    l_caption->setFont(makeFont(kBoldItalic, 7, false, false));
    l_caption->setStyleSheet(FormTheme::whiteTextSheet());
    l_caption->setFrameShadow(QFrame::Plain);
    l_caption->setLineWidth(1);
    l_caption->setMidLineWidth(1);
    l_caption->setText(QString());
    l_caption->setScaledContents(true);
    l_caption->setAlignment(Qt::AlignBottom | Qt::AlignLeading | Qt::AlignLeft);
    gridLayout_2->addWidget(l_caption, 0, 2, 1, 1);

    // From here on, the main window owns the central widget and, through it, every widget made
    // above.
    MainWindow->setCentralWidget(centralwidget);

    menubar = new QMenuBar(MainWindow);
    menubar->setObjectName(QStringLiteral("menubar"));
    // The width matches the 1251 px starting window width; once setMenuBar is called, QMainWindow
    // manages the bar's geometry.
    menubar->setGeometry(QRect(0, 0, 1251, 26));
    menubar->setFont(mainFamilyFont());
    MainWindow->setMenuBar(menubar);
    statusbar = new QStatusBar(MainWindow);
    statusbar->setObjectName(QStringLiteral("statusbar"));
    statusbar->setFont(mainFamilyFont());
    MainWindow->setStatusBar(statusbar);

    // Must run after every widget exists, because it sets texts on members without checking them
    // for null.
    retranslateUi(MainWindow);

    // Shows the UI tab on start.
    tabWidget->setCurrentIndex(0);

    // Connects each of MainWindow's slots named on_<objectName>_<signal> to that object, so
    // renaming an object name breaks its connection without any error.
    QMetaObject::connectSlotsByName(MainWindow);
}

// Can be run again after a language change; it sets every text once more through translated(),
// which uses the "MainWindow" context.
void Ui_MainWindow::retranslateUi(QMainWindow *MainWindow)
{
    MainWindow->setWindowTitle(translated("MainWindow"));
    l_time->setText(translated("11:26"));
    l_date->setText(translated("14 Feburary 2024"));

    retranslateGaugePanel(MainWindow);

    label->setText(translated(" STATUS DISPLAY"));
    // setHtml replaces the whole document and resets the box's undo and redo history.
    te_keyboard->setHtml(translated(kKeyboardHtml));
    pte_status_message->setPlainText(translated("\nWelcome to Quorinvale"));
    label_35->setText(translated("K-71 Port"));
    label_34->setText(translated("FC Port"));

    // Tabs are found with indexOf, so the texts follow the pages even if the tab order changes.
    tabWidget->setTabText(tabWidget->indexOf(tab_5), translated("UI"));
    tabWidget->setTabText(tabWidget->indexOf(tab_6), translated("TREND"));

    // Each table entry is read through its member pointer, so these loops need the pointed-to
    // widgets to have been built by setupUi.
    for (const auto &t : kLimitLabelTexts)
        (this->*t.member)->setText(translated(t.text));
    for (const auto &t : kLimitFieldTexts)
        (this->*t.member)->setText(translated(t.text));
    for (const auto &t : kSeriesTexts)
        (this->*t.member)->setText(translated(t.text));
}
