// Main window form: members, window settings, header bar, tab widget,
// status panel, command panel and TREND tab, checked against tables of the
// intended layout; plus the focus chain and the translated texts.

#include "Ui_Feature_V6.h"
#include "form_theme.h"

#include <QtTest/QtTest>
#include <QMap>
#include <QSet>
#include <QTabBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTranslator>

#include <algorithm>
#include <memory>
#include <type_traits>

namespace {

// kMax equals Qt's QWIDGETSIZE_MAX, the maximum size a widget reports when no limit has been set.
// The tables below use it wherever a widget's maximum is unbounded in a direction.
constexpr int kMax = 16777215;

// Every object the form creates, with its class.
#define QV_FORM_MEMBERS(X)                                                                          \
    X(QWidget, centralwidget) X(QGridLayout, gridLayout_2) X(QPushButton, pb_company)               \
    X(QLabel, l_time) X(QTabWidget, tabWidget) X(QWidget, tab_5) X(QGridLayout, gridLayout_6)       \
    X(QFrame, frame_10) X(QGridLayout, gridLayout_5)                                                \
    X(QLabel, label_37) X(QLabel, l_fc_v) X(QLabel, label_38) X(QLabel, label_4) X(QLabel, l_fc_a)  \
    X(QLabel, label_39) X(QLabel, label_5) X(QLabel, l_fc_w) X(QLabel, label_41) X(QLabel, label_3) \
    X(QLabel, l_energy) X(QLabel, label_40) X(QLabel, l_fc_img) X(QLabel, label_16)                 \
    X(QLabel, l_fct1) X(QLabel, label_44) X(QLabel, label_14) X(QLabel, l_fct2) X(QLabel, label_45) \
    X(QLabel, label_12) X(QLabel, l_fan) X(QLabel, label_43) X(QLabel, l_blw_header)               \
    X(QLabel, l_blw) X(QLabel, l_blw_unit) X(QFrame, line) X(QPushButton, pb_stasis_select)         \
    X(QLabel, l_exit_ip_header) X(QLabel, l_ip) X(QLabel, l_ip_unit) X(QLabel, l_entry_tp_header)   \
    X(QLabel, l_tp) X(QLabel, l_tp_unit) X(QFrame, line_2) X(QLabel, label_23) X(QLabel, l_h2p1)    \
    X(QLabel, label_48) X(QLabel, l_hydrogen_img) X(QLabel, label_20) X(QLabel, l_h2p2)            \
    X(QLabel, label_49) X(QLabel, label_21) X(QLabel, l_tank_p) X(QLabel, label_47)                 \
    X(QFrame, line_3) X(QLabel, label_31) X(QLabel, l_battv) X(QLabel, label_50)                    \
    X(QLabel, l_battery_img) X(QLabel, label_32) X(QLabel, l_dcdcv) X(QLabel, label_53)             \
    X(QLabel, label_33) X(QLabel, l_dcdca) X(QLabel, label_54) X(QLabel, label_36)                  \
    X(QLabel, l_dcdcw) X(QLabel, label_55) X(QFrame, line_4)                                        \
    X(QFrame, frame) X(QGridLayout, gridLayout_4) X(QComboBox, cb_com_port)                         \
    X(QLabel, l_file_name_csv) X(QLabel, label) X(QPushButton, pb_light_on)                         \
    X(QTextEdit, te_keyboard) X(QPlainTextEdit, pte_status_message) X(QLabel, label_35)             \
    X(QPushButton, pb_start_stop) X(QPushButton, pb_save) X(QLabel, label_34)                       \
    X(QComboBox, cb_com_port_k71) X(QPushButton, pb_light_off)                                      \
    X(QFrame, frame_4) X(QGridLayout, gridLayout_3) X(QPushButton, pb_start)                        \
    X(QPushButton, pb_purge) X(QPushButton, pb_blower_increase_3)                                   \
    X(QPushButton, pb_blower_decrease_3) X(QPushButton, pb_fan_auto) X(QPushButton, pb_blower_auto) \
    X(QPushButton, pb_fan_speed_increase_5) X(QPushButton, pb_fan_speed_decrease_5)                 \
    X(QPushButton, pb_fan_speed_increase_1) X(QPushButton, pb_fan_speed_decrease_1)                 \
    X(QPushButton, pb_end) X(QPushButton, pb_version) X(QPushButton, pb_help)                       \
    X(QPushButton, pb_refresh)                                                                      \
    X(QWidget, tab_6) X(QGridLayout, gridLayout_15) X(QFrame, frame_6) X(QGridLayout, gridLayout_12) \
    X(QGridLayout, gridLayout) X(QFrame, frame_9) X(QGridLayout, gridLayout_14)                     \
    X(QLineEdit, le_y1_max_lim) X(QLineEdit, le_y2_min_lim) X(QLabel, label_15)                     \
    X(QLineEdit, le_y2_max_lim) X(QLabel, label_17) X(QLabel, label_18) X(QLabel, label_11)         \
    X(QLineEdit, le_y1_min_lim) X(QFrame, frame_8) X(QGridLayout, gridLayout_13)                    \
    X(QPushButton, pb_zoom_out) X(QPushButton, pb_move_right) X(QPushButton, pb_set_range)          \
    X(QPushButton, pb_zoom_auto_scale) X(QPushButton, pb_screenshot) X(QPushButton, pb_move_left)   \
    X(QPushButton, pb_zoom_in) X(QPushButton, pb_clear_graph) X(QFrame, frame_7)                    \
    X(QGridLayout, gridLayout_10) X(QCheckBox, ckb_fc_v) X(QCheckBox, ckb_fc_a)                     \
    X(QCheckBox, ckb_fc_w) X(QCheckBox, ckb_energy) X(QCheckBox, ckb_aux_v) X(QCheckBox, ckb_fc_t)  \
    X(QFrame, frame_11) X(QLabel, l_date) X(QPushButton, pb_quit) X(QLabel, l_caption)              \
    X(QMenuBar, menubar) X(QStatusBar, statusbar)

// Each member is declared with the class of the table.
#define QV_CHECK_TYPE(cls, name) \
    static_assert(std::is_same<decltype(Ui_MainWindow::name), cls *>::value, #name);
// Expanding the member table through QV_CHECK_TYPE turns a renamed, removed or retyped member into
// a compile error before any test runs. The member's name becomes the assertion message.
QV_FORM_MEMBERS(QV_CHECK_TYPE)
#undef QV_CHECK_TYPE

struct Form
{
    // The window is declared before ui, so it already exists when the constructor hands it to
    // setupUi. Everything setupUi creates hangs below the window and is deleted with it; ui only
    // holds pointers into that tree.
    QMainWindow window;
    Ui_MainWindow ui;
    // Texts go through translation while setupUi runs. For that reason translatedTexts has to
    // install its translator before it constructs a Form, not after.
    Form() { ui.setupUi(&window); }
};

// What the 75 translated texts are, independently of the code that sets them.
QStringList expectedTranslatedTexts()
{
    // The order of entries is irrelevant, because translatedTexts sorts both lists before
    // comparing them. Only the multiset of texts counts, duplicates included.
    QStringList t;
    t << "MainWindow" << "11:26" << "14 Feburary 2024";
    // The sentinel is matched by pointer identity further down, not by content. Only rows that use
    // this very variable get the degree unit.
    const char *degreesC = "\x01"; // stands for the degree sign and "C"
    // Each row names one gauge and yields three texts: its title, its initial value "0" and its
    // unit. The 17 rows therefore supply 51 of the 75 texts.
    const char *rows[][2] = {
        {"FC_V", "V"}, {"FC_A", "A"}, {"FC_W", "W"}, {"ENERGY", "Wh"},
        {"FCT1", degreesC}, {"FCT2", degreesC}, {"FAN", "%"}, {"BLW", "%"},
        {"EXIT - IP", "V"}, {"ENTRY -TP", "V"}, {"H2P1", "Bar"}, {"H2P2", "Bar"},
        {"Tank-P", "Bar"}, {"Aux_V", "V"}, {"DCDC_V", "V"}, {"DCDC_A", "I"}, {"DCDC_W", "W"},
    };
    // For example, the row {"FCT1", degreesC} yields "FCT1", "0" and a degree sign followed by
    // "C". The row {"H2P1", "Bar"} yields "H2P1", "0" and "Bar".
    for (const auto &r : rows) {
        // This is a pointer comparison between two const char pointers. It holds only for entries
        // that store degreesC itself, so a literal that merely looks the same would be taken as
        // its own unit text.
        const QString unit = r[1] == degreesC ? QString(QChar(0x00B0)) + QLatin1Char('C')
                                              : QString::fromLatin1(r[1]);
        t << QString::fromLatin1(r[0]) << QStringLiteral("0") << unit;
    }
    // The leading space and the leading newline are part of the texts and must match exactly.
    // statusPanelDetails checks the same welcome text on the widget.
    t << " STATUS DISPLAY" << "\nWelcome to Quorinvale" << "K-71 Port" << "FC Port" << "UI" << "TREND";
    // The two Y-MIN/Y-MAX pairs are four separate labels, and the four numbers are the initial
    // texts of the limit fields. Repeated strings therefore appear once per widget.
    t << "Y-MIN :" << "Y-MAX :" << "Y-MIN :" << "Y-MAX :" << "0" << "120" << "0" << "3000";
    // The series check boxes repeat some names already produced by the gauge rows (FC_V, FC_A,
    // FC_W, ENERGY). Each occurrence counts separately toward the 75.
    t << "FC_V" << "FC_A" << "FC_W" << "ENERGY" << "AUX_V" << "FC_T";
    // The keyboard box's rich text is recognised by its doctype.
    t << "<keyboard document>";
    // The result has 75 entries, which translatedTexts checks against both the count and the
    // sorted contents of what was asked.
    return t;
}

// Records every text asked for in the context "MainWindow" and returns it
// marked, so a widget shows whether its text went through the call.
class RecordingTranslator : public QTranslator
{
public:
    // It is mutable because QTranslator::translate is a const override, yet every call must append
    // to the record.
    mutable QStringList asked;

    // disambiguation and n are ignored, so plural or disambiguated requests are recorded and
    // marked like any other text.
    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int n) const override
    {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        // An empty result tells Qt that no translation exists, so texts from other contexts keep
        // their source text. They are not recorded.
        if (qstrcmp(context, "MainWindow") != 0 || !sourceText)
            return QString();
        const QString source = QString::fromUtf8(sourceText);
        // Rich text is returned unchanged, so the keyboard box's document is built from the
        // original markup rather than from a marked copy. It is logged under a short key instead
        // of the full source.
        if (source.startsWith(QLatin1String("<!DOCTYPE"))) {
            asked << QStringLiteral("<keyboard document>");
            return source;
        }
        // Each call appends once. A text requested twice appears twice, which is why the expected
        // list counts duplicates.
        asked << source;
        // The "~" prefix lets a test tell, from a widget's text alone, whether that text passed
        // through this translator.
        return QStringLiteral("~") + source;
    }
    // A QTranslator with nothing loaded reports itself empty. This override makes it report
    // content even though it loads no file.
    bool isEmpty() const override { return false; }
};

} // namespace

// Most tests read the one shared form created in initTestCase. Tests that change widgets,
// disconnect signals, show the window or depend on translation or polishing build their own Form,
// so the shared one stays as setupUi left it.
class TestForm : public QObject
{
    Q_OBJECT

private:
    // The form is created in initTestCase and released in cleanupTestCase. Data functions may read
    // it because QtTest runs initTestCase before any of them.
    std::unique_ptr<Form> f;
    QMainWindow *mw() { return &f->window; }
    // A name is looked up among the window's descendants. The window itself is handled apart
    // because findChild never returns the object it is called on. Unknown names give nullptr,
    // which the tests catch with QVERIFY.
    QWidget *widget(const QString &name)
    {
        if (name == QLatin1String("MainWindow"))
            return mw();
        // findChild searches recursively and returns the first match. The members test proves that
        // every member name occurs once, so this match is unambiguous.
        return mw()->findChild<QWidget *>(name);
    }

private slots:
    // QtTest runs the private slots in declaration order, each x_data function just before its x.
    void initTestCase();
    void cleanupTestCase();

    void members_data();
    void members();
    void classCounts();
    void namedObjectsAreExactlyTheMembers();

    void mainWindow();
    void placement_data();
    void placement();
    void layoutItemCounts_data();
    void layoutItemCounts();
    void spacers_data();
    void spacers();
    void plotGridIsEmptyAndFixed();

    void sizes_data();
    void sizes();
    void frames_data();
    void frames();
    void texts_data();
    void texts();
    void styleSheets_data();
    void styleSheets();
    void fonts_data();
    void fonts();
    void fontDetails();
    void palettes_data();
    void palettes();

    void buttonFlags_data();
    void buttonFlags();
    void headerBarDetails();
    void tabs();
    void statusPanelDetails();
    void keyboardDocument();
    void trendDetails();
    void nothingIsConnected();

    void focusChain();
    void translatedTexts();
    void retranslateRestoresTexts();
    void layoutOnScreen();
};

// This single form serves every test that only reads widget state.
void TestForm::initTestCase()
{
    f.reset(new Form);
}

void TestForm::cleanupTestCase()
{
    // The shared form and all its widgets are deleted here, after the last test function.
    f.reset();
}

// ---------------------------------------------------------------------------
// Members

void TestForm::members_data()
{
    // The table has one row per member, named after it. It is built from the same QV_FORM_MEMBERS
    // list as the static_asserts.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("cls");
    // QObject* is a registered metatype, so raw member pointers can travel through the test table
    // and be fetched in members.
    QTest::addColumn<QObject *>("member");
    Ui_MainWindow &ui = f->ui;
// The row stores the declared class name, the member name and the pointer setupUi left in ui.
// members then checks all three against the live object.
#define QV_ROW(cls, name) \
    QTest::newRow(#name) << QStringLiteral(#name) << QStringLiteral(#cls) << static_cast<QObject *>(ui.name);
    QV_FORM_MEMBERS(QV_ROW)
#undef QV_ROW
}

void TestForm::members()
{
    QFETCH(QString, name);
    QFETCH(QString, cls);
    QFETCH(QObject *, member);
    // A null pointer means setupUi never assigned the member, which would make the remaining
    // checks dereference nothing.
    QVERIFY(member);
    QCOMPARE(member->objectName(), name);
    // Comparing the runtime class name catches a member whose pointer type matches the table while
    // the object itself is of a subclass.
    QCOMPARE(QString::fromLatin1(member->metaObject()->className()), cls);
    // Finding the same pointer by name ties the ui field to the object registered under that name
    // in the tree.
    QCOMPARE(mw()->findChild<QObject *>(name), member);
    // Exactly one descendant may carry the name. A duplicate would make every later lookup by name
    // ambiguous.
    QCOMPARE(mw()->findChildren<QObject *>(name).size(), 1);

    // Owned by the main window through the parent chain.
    QObject *o = member;
    // The loop climbs parent links until it reaches the window or runs out. A member parented
    // elsewhere, or orphaned, ends at nullptr and fails the comparison below.
    while (o && o != mw())
        o = o->parent();
    QCOMPARE(o, static_cast<QObject *>(mw()));
}

void TestForm::classCounts()
{
    QMap<QString, int> counts;
    int total = 0;
#define QV_COUNT(cls, name) ++counts[QStringLiteral(#cls)]; ++total;
    QV_FORM_MEMBERS(QV_COUNT)
#undef QV_COUNT
    QCOMPARE(total, 137);
    // These per-class counts add up to 137: 65 + 29 + 12 + 11 + 6 + 4 + 3 + 2 + 1 + 1 + 1 + 1 + 1.
    const QMap<QString, int> expected = {
        {"QLabel", 65}, {"QPushButton", 29}, {"QFrame", 12}, {"QGridLayout", 11},
        {"QCheckBox", 6}, {"QLineEdit", 4}, {"QWidget", 3}, {"QComboBox", 2},
        {"QTabWidget", 1}, {"QTextEdit", 1}, {"QPlainTextEdit", 1}, {"QMenuBar", 1},
        {"QStatusBar", 1},
    };
    QCOMPARE(counts, expected);

    // The live tree agrees.
    QMap<QString, int> live;
    // findChildren without a name returns every descendant, including Qt's internal helpers. The
    // filter below decides which of them count.
    for (QObject *o : mw()->findChildren<QObject *>()) {
        const QString cls = QString::fromLatin1(o->metaObject()->className());
        // Only named objects of the listed classes count, and qt_-prefixed helpers are skipped.
        // For example, the tab widget's internal stacked widget is excluded by its qt_ prefix, and
        // tool buttons are excluded because their class is not in the map.
        if (expected.contains(cls) && !o->objectName().isEmpty() && !o->objectName().startsWith("qt_"))
            ++live[cls];
    }
    // Equal maps mean the live tree holds exactly as many named objects of each class as the table
    // declares.
    QCOMPARE(live, expected);
}

// Every object with a name of its own is a member, so no spacer or stray
// widget can be found by name; Qt's own helpers are the only exceptions.
void TestForm::namedObjectsAreExactlyTheMembers()
{
    // The set collapses duplicates. Its size equals 137 only if every member name in the table is
    // distinct.
    QSet<QString> members;
#define QV_NAME(cls, name) members.insert(QStringLiteral(#name));
    QV_FORM_MEMBERS(QV_NAME)
#undef QV_NAME
    QCOMPARE(members.size(), 137);
    // The window's own name is checked separately, since the loop below only visits descendants.
    QCOMPARE(mw()->objectName(), QStringLiteral("MainWindow"));

    QSet<QString> found;
    for (QObject *o : mw()->findChildren<QObject *>()) {
        const QString n = o->objectName();
        // Unnamed objects and qt_ helpers cannot be reached by a member name and are ignored.
        if (n.isEmpty() || n.startsWith("qt_"))
            continue;
        // The tab bar creates its own named scroll buttons. They are recognised by their parent
        // and name prefix rather than listed as members.
        if (o->parent() == f->ui.tabWidget->tabBar() && n.startsWith("Scroll"))
            continue; // the tab bar's own scroll buttons
        // A QMainWindow keeps an internal layout parented directly to it. It is neither a member
        // nor one of the form's grids.
        if (o->parent() == mw() && qobject_cast<QLayout *>(o))
            continue; // the main window's own layout
        // Any other named object must be a member. The message names the stray object.
        QVERIFY2(members.contains(n), qPrintable(n));
        found.insert(n);
    }
    // Equality in the other direction proves that every member was found under the window.
    QCOMPARE(found, members);
}

// ---------------------------------------------------------------------------
// Window and layouts

void TestForm::mainWindow()
{
    QMainWindow *w = mw();
    QCOMPARE(w->windowModality(), Qt::WindowModal);
    // The window starts at 1251 wide, one pixel more than its minimum width of 1250.
    QCOMPARE(w->size(), QSize(1251, 750));
    QCOMPARE(w->minimumSize(), QSize(1250, 750));
    // kMax in both directions means the window's maximum was left unlimited.
    QCOMPARE(w->maximumSize(), QSize(kMax, kMax));
    QCOMPARE(w->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(w->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(w->sizePolicy().horizontalStretch(), 0);
    QCOMPARE(w->sizePolicy().verticalStretch(), 0);
    QCOMPARE(w->styleSheet(), QStringLiteral("background-color: rgb(15, 15, 15);"));
    QCOMPARE(w->windowTitle(), QStringLiteral("MainWindow"));
    QCOMPARE(w->centralWidget(), static_cast<QWidget *>(f->ui.centralwidget));
    QCOMPARE(w->menuBar(), f->ui.menubar);
    QCOMPARE(w->statusBar(), f->ui.statusbar);
    QCOMPARE(f->ui.centralwidget->layout(), static_cast<QLayout *>(f->ui.gridLayout_2));
    // The menu bar spans the full 1251-pixel starting width of the window.
    QCOMPARE(f->ui.menubar->geometry(), QRect(0, 0, 1251, 26));
    QVERIFY(f->ui.menubar->actions().isEmpty());
    QVERIFY(f->ui.statusbar->currentMessage().isEmpty());
    // The shared form is never shown, so geometry-dependent checks live in layoutOnScreen, which
    // shows its own form.
    QVERIFY(!w->isVisible());
    QVERIFY(!w->parentWidget());
}

void TestForm::placement_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("rowSpan");
    QTest::addColumn<int>("columnSpan");

    // The lambda names each row after the widget and stores its parent widget, its grid and the
    // grid cell with spans.
    auto add = [](const char *name, const char *parent, const char *layout, int r, int c, int rs, int cs) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(parent)
                            << QString::fromLatin1(layout) << r << c << rs << cs;
    };
    // Header bar and tab widget.
    add("pb_company", "centralwidget", "gridLayout_2", 0, 1, 1, 1);
    add("l_caption", "centralwidget", "gridLayout_2", 0, 2, 1, 1);
    add("l_date", "centralwidget", "gridLayout_2", 0, 4, 1, 1);
    add("l_time", "centralwidget", "gridLayout_2", 0, 5, 1, 1);
    add("pb_quit", "centralwidget", "gridLayout_2", 0, 6, 1, 1);
    // The tab widget spans columns 1 to 6 of row 1. Columns 0 and 7 are the narrow spacer columns
    // of the header row.
    add("tabWidget", "centralwidget", "gridLayout_2", 1, 1, 1, 6);
    // UI tab panels.
    add("frame_10", "tab_5", "gridLayout_6", 0, 0, 1, 1);
    add("frame", "tab_5", "gridLayout_6", 0, 1, 1, 1);
    add("frame_4", "tab_5", "gridLayout_6", 0, 2, 1, 1);
    // Status panel.
    add("label", "frame", "gridLayout_4", 0, 0, 1, 7);
    add("pte_status_message", "frame", "gridLayout_4", 1, 0, 1, 7);
    add("te_keyboard", "frame", "gridLayout_4", 2, 0, 1, 5);
    add("pb_light_off", "frame", "gridLayout_4", 2, 5, 1, 1);
    add("pb_light_on", "frame", "gridLayout_4", 2, 6, 1, 1);
    // The save and start/stop buttons span rows 4 to 6, alongside the two port rows and the
    // file-name row in columns 2 to 6.
    add("pb_save", "frame", "gridLayout_4", 4, 0, 3, 1);
    add("pb_start_stop", "frame", "gridLayout_4", 4, 1, 3, 1);
    add("label_34", "frame", "gridLayout_4", 4, 2, 1, 2);
    add("cb_com_port", "frame", "gridLayout_4", 4, 4, 1, 3);
    add("label_35", "frame", "gridLayout_4", 5, 2, 1, 2);
    add("cb_com_port_k71", "frame", "gridLayout_4", 5, 4, 1, 3);
    add("l_file_name_csv", "frame", "gridLayout_4", 6, 2, 1, 5);
    // Command panel.
    add("pb_start", "frame_4", "gridLayout_3", 0, 0, 1, 2);
    add("pb_purge", "frame_4", "gridLayout_3", 1, 0, 1, 2);
    add("pb_blower_increase_3", "frame_4", "gridLayout_3", 2, 0, 1, 1);
    add("pb_blower_decrease_3", "frame_4", "gridLayout_3", 2, 1, 1, 1);
    add("pb_fan_auto", "frame_4", "gridLayout_3", 3, 0, 1, 1);
    add("pb_blower_auto", "frame_4", "gridLayout_3", 3, 1, 1, 1);
    add("pb_fan_speed_increase_5", "frame_4", "gridLayout_3", 4, 0, 1, 1);
    add("pb_fan_speed_decrease_5", "frame_4", "gridLayout_3", 4, 1, 1, 1);
    add("pb_fan_speed_increase_1", "frame_4", "gridLayout_3", 5, 0, 1, 1);
    add("pb_fan_speed_decrease_1", "frame_4", "gridLayout_3", 5, 1, 1, 1);
    add("pb_end", "frame_4", "gridLayout_3", 6, 0, 1, 2);
    add("pb_version", "frame_4", "gridLayout_3", 7, 0, 1, 2);
    add("pb_help", "frame_4", "gridLayout_3", 8, 0, 1, 2);
    add("pb_refresh", "frame_4", "gridLayout_3", 9, 0, 1, 2);
    // TREND tab.
    add("frame_11", "tab_6", "gridLayout_15", 0, 0, 1, 1);
    add("frame_9", "tab_6", "gridLayout_15", 0, 1, 1, 1);
    // The series box and the plot frame span rows 1 and 2, and the button strip in row 3 spans
    // both columns.
    add("frame_7", "tab_6", "gridLayout_15", 1, 0, 2, 1);
    add("frame_6", "tab_6", "gridLayout_15", 1, 1, 2, 1);
    add("frame_8", "tab_6", "gridLayout_15", 3, 0, 1, 2);
    add("label_11", "frame_9", "gridLayout_14", 0, 0, 1, 1);
    add("le_y1_min_lim", "frame_9", "gridLayout_14", 0, 1, 1, 1);
    add("label_15", "frame_9", "gridLayout_14", 0, 2, 1, 1);
    add("le_y1_max_lim", "frame_9", "gridLayout_14", 0, 3, 1, 1);
    // Column 4 of the limit bar is left to the expanding spacer checked in spacers, which splits
    // the two Y pairs.
    add("label_17", "frame_9", "gridLayout_14", 0, 5, 1, 1);
    add("le_y2_min_lim", "frame_9", "gridLayout_14", 0, 6, 1, 1);
    add("label_18", "frame_9", "gridLayout_14", 0, 7, 1, 1);
    add("le_y2_max_lim", "frame_9", "gridLayout_14", 0, 8, 1, 1);
    add("pb_set_range", "frame_8", "gridLayout_13", 1, 1, 1, 1);
    add("pb_clear_graph", "frame_8", "gridLayout_13", 1, 2, 1, 1);
    add("pb_screenshot", "frame_8", "gridLayout_13", 1, 3, 1, 1);
    add("pb_move_left", "frame_8", "gridLayout_13", 1, 4, 1, 1);
    add("pb_move_right", "frame_8", "gridLayout_13", 1, 5, 1, 1);
    add("pb_zoom_in", "frame_8", "gridLayout_13", 1, 6, 1, 1);
    add("pb_zoom_out", "frame_8", "gridLayout_13", 1, 7, 1, 1);
    add("pb_zoom_auto_scale", "frame_8", "gridLayout_13", 1, 8, 1, 1);
    add("ckb_fc_v", "frame_7", "gridLayout_10", 0, 0, 1, 1);
    add("ckb_fc_a", "frame_7", "gridLayout_10", 1, 0, 1, 1);
    add("ckb_fc_w", "frame_7", "gridLayout_10", 2, 0, 1, 1);
    add("ckb_energy", "frame_7", "gridLayout_10", 3, 0, 1, 1);
    add("ckb_aux_v", "frame_7", "gridLayout_10", 4, 0, 1, 1);
    add("ckb_fc_t", "frame_7", "gridLayout_10", 5, 0, 1, 1);
}

void TestForm::placement()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QString, layout);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, rowSpan);
    QFETCH(int, columnSpan);

    // Looked up by name, so a member renamed in the form fails here before any position is read.
    QWidget *w = widget(name);
    QVERIFY(w);
    // The widget must be a direct child of the named parent, not merely a descendant of it.
    QCOMPARE(w->parentWidget(), widget(parent));
    auto *grid = mw()->findChild<QGridLayout *>(layout);
    QVERIFY(grid);
    // The grid must belong to the same parent, so a widget cannot pass while sitting in a grid on
    // another panel.
    QCOMPARE(grid->parentWidget(), widget(parent));
    // indexOf returns -1 unless the widget is a direct item of this grid. A widget placed in a
    // nested layout fails here.
    const int index = grid->indexOf(w);
    QVERIFY(index >= 0);
    int r, c, rs, cs;
    // getItemPosition reports the span given when the item was added. A cell that is free only
    // because of a span therefore still fails the comparison.
    grid->getItemPosition(index, &r, &c, &rs, &cs);
    QCOMPARE(r, row);
    QCOMPARE(c, column);
    QCOMPARE(rs, rowSpan);
    QCOMPARE(cs, columnSpan);
}

void TestForm::layoutItemCounts_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("owner");
    QTest::addColumn<int>("count");
    // The count covers 5 header widgets, the tab widget and 3 spacers, which gives 9.
    QTest::newRow("central grid") << "gridLayout_2" << "centralwidget" << 9;
    QTest::newRow("UI tab") << "gridLayout_6" << "tab_5" << 3;
    QTest::newRow("status panel") << "gridLayout_4" << "frame" << 12;
    QTest::newRow("command panel") << "gridLayout_3" << "frame_4" << 14;
    QTest::newRow("TREND tab") << "gridLayout_15" << "tab_6" << 5;
    // The limit bar holds 8 labels and fields plus 1 spacer, which gives 9.
    QTest::newRow("limit bar") << "gridLayout_14" << "frame_9" << 9;
    QTest::newRow("plot buttons") << "gridLayout_13" << "frame_8" << 8;
    QTest::newRow("series box") << "gridLayout_10" << "frame_7" << 6;
    // The plot frame's one item is the nested, empty grid checked in plotGridIsEmptyAndFixed.
    QTest::newRow("plot frame") << "gridLayout_12" << "frame_6" << 1;
}

// Together with the placement table this pins every cell: nothing else
// lies in these grids (so row 3 of the status panel stays empty, and
// columns 0 and 7 of the central grid's row 1).
void TestForm::layoutItemCounts()
{
    QFETCH(QString, layout);
    QFETCH(QString, owner);
    QFETCH(int, count);
    auto *grid = mw()->findChild<QGridLayout *>(layout);
    QVERIFY(grid);
    // QLayout::count includes spacer items and nested layouts, not only widgets.
    QCOMPARE(grid->count(), count);
    // The grid must be the owner's top-level layout, not one nested inside it.
    QCOMPARE(widget(owner)->layout(), static_cast<QLayout *>(grid));
}

void TestForm::spacers_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QSize>("hint");
    QTest::addColumn<int>("hPolicy");
    QTest::addColumn<int>("vPolicy");
    // Spacer sizes come from their size hints, and policies are stored as ints so they fit a plain
    // int column.
    QTest::newRow("header left") << "gridLayout_2" << 0 << 0 << QSize(5, 20) << int(QSizePolicy::Fixed)
                                 << int(QSizePolicy::Minimum);
    QTest::newRow("header middle") << "gridLayout_2" << 0 << 3 << QSize(40, 20) << int(QSizePolicy::Expanding)
                                   << int(QSizePolicy::Minimum);
    // The right header spacer is 5 wide like the left one but 50 high, and it sits in column 7,
    // next to the quit button in column 6.
    QTest::newRow("header right") << "gridLayout_2" << 0 << 7 << QSize(5, 50) << int(QSizePolicy::Fixed)
                                  << int(QSizePolicy::Minimum);
    QTest::newRow("limit bar") << "gridLayout_14" << 0 << 4 << QSize(10, 10) << int(QSizePolicy::Expanding)
                               << int(QSizePolicy::Minimum);
}

void TestForm::spacers()
{
    QFETCH(QString, layout);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QSize, hint);
    QFETCH(int, hPolicy);
    QFETCH(int, vPolicy);
    auto *grid = mw()->findChild<QGridLayout *>(layout);
    QVERIFY(grid);
    // itemAtPosition also returns items that only cover the cell through a span, so the spacerItem
    // check below confirms the kind of item.
    QLayoutItem *item = grid->itemAtPosition(row, column);
    QVERIFY(item);
    // spacerItem returns nullptr for widget and layout items, so a widget placed in the cell fails
    // here.
    QSpacerItem *spacer = item->spacerItem();
    QVERIFY(spacer);
    QCOMPARE(spacer->sizeHint(), hint);
    QCOMPARE(int(spacer->sizePolicy().horizontalPolicy()), hPolicy);
    QCOMPARE(int(spacer->sizePolicy().verticalPolicy()), vPolicy);

    // Only the four spacers of the form exist, in any grid.
    int spacers = 0;
    // The loop visits every grid below the window, nested ones included. Since it runs for each
    // data row, the total of four is rechecked four times.
    for (QGridLayout *g : mw()->findChildren<QGridLayout *>()) {
        for (int i = 0; i < g->count(); ++i)
            spacers += g->itemAt(i)->spacerItem() ? 1 : 0;
    }
    QCOMPARE(spacers, 4);
}

void TestForm::plotGridIsEmptyAndFixed()
{
    // gridLayout is the nested grid inside the plot frame, not the central grid.
    QGridLayout *g = f->ui.gridLayout;
    QCOMPARE(g->count(), 0);
    QCOMPARE(g->spacing(), 0);
    // SetFixedSize makes the grid take its own size hint. With no items and zero spacing, that
    // hint is governed only by its margins.
    QCOMPARE(g->sizeConstraint(), QLayout::SetFixedSize);
    // A nested layout's QObject parent is the enclosing layout, while parentWidget resolves to the
    // frame that owns the outer grid.
    QCOMPARE(g->parent(), static_cast<QObject *>(f->ui.gridLayout_12));
    QCOMPARE(g->parentWidget(), static_cast<QWidget *>(f->ui.frame_6));
    const int index = f->ui.gridLayout_12->indexOf(g);
    QVERIFY(index >= 0);
    int r, c, rs, cs;
    f->ui.gridLayout_12->getItemPosition(index, &r, &c, &rs, &cs);
    // The nested grid occupies the single cell (0, 0) of the outer grid without spanning.
    QCOMPARE(QVector<int>({r, c, rs, cs}), QVector<int>({0, 0, 1, 1}));
}

// ---------------------------------------------------------------------------
// Widget settings

void TestForm::sizes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QSize>("maximum");
    QTest::addColumn<int>("hPolicy");
    QTest::addColumn<int>("vPolicy");
    // One stretch value is checked against both the horizontal and the vertical stretch factor.
    QTest::addColumn<int>("stretch"); // both directions
    QTest::addColumn<int>("focus");

    using P = QSizePolicy;
    // Focus policies are stored as ints. Qt::StrongFocus and Qt::WheelFocus both include the
    // Qt::TabFocus bit that focusChain tests.
    const int none = Qt::NoFocus;
    const int strong = Qt::StrongFocus;
    auto add = [](const char *name, QSize mn, QSize mx, P::Policy h, P::Policy v, int stretch, int focus) {
        QTest::newRow(name) << QString::fromLatin1(name) << mn << mx << int(h) << int(v) << stretch << focus;
    };
    const QSize z(0, 0);
    const QSize big(kMax, kMax);

    add("pb_company", {240, 40}, {480, 60}, P::Expanding, P::Expanding, 0, none);
    add("l_caption", {360, 10}, {kMax, 500}, P::Preferred, P::Preferred, 0, none);
    add("l_date", {280, 25}, {560, 40}, P::Preferred, P::Preferred, 0, none);
    add("l_time", {200, 0}, {400, kMax}, P::Preferred, P::Preferred, 0, none);
    add("pb_quit", z, {40, 30}, P::Fixed, P::Fixed, 0, strong);
    // The tab widget accepts only tab focus. It is the first entry of the focus chain.
    add("tabWidget", {1200, 625}, big, P::Expanding, P::Expanding, 0, Qt::TabFocus);

    add("frame", {480, 0}, {1000, kMax}, P::Expanding, P::Expanding, 0, none);
    add("label", {445, 40}, {1000, 50}, P::Expanding, P::Expanding, 0, none);
    add("pte_status_message", {445, 340}, {1000, 1360}, P::Expanding, P::Expanding, 0, strong);
    // The keyboard box is vertically fixed with a 50-pixel maximum, which layoutOnScreen also
    // checks once the form is shown.
    add("te_keyboard", {320, 0}, {1000, 50}, P::Expanding, P::Fixed, 0, strong);
    add("pb_light_off", {35, 30}, big, P::Fixed, P::Fixed, 0, strong);
    add("pb_light_on", {35, 30}, big, P::Fixed, P::Fixed, 0, strong);
    // A stretch of 1 in both directions applies only to the save and start/stop buttons. Every
    // other row expects 0.
    add("pb_save", {90, 140}, {200, 240}, P::Maximum, P::Maximum, 1, strong);
    add("pb_start_stop", {90, 140}, {200, 240}, P::Maximum, P::Maximum, 1, strong);
    add("label_34", {80, 30}, {120, 30}, P::Preferred, P::Preferred, 0, none);
    add("cb_com_port", {80, 30}, {110, 30}, P::Preferred, P::Preferred, 0, Qt::WheelFocus);
    add("label_35", {80, 30}, {120, 30}, P::Preferred, P::Preferred, 0, none);
    add("cb_com_port_k71", {80, 30}, {110, 30}, P::Preferred, P::Preferred, 0, Qt::WheelFocus);
    add("l_file_name_csv", {170, 0}, {kMax, 30}, P::Preferred, P::Expanding, 0, none);

    add("frame_4", {260, 0}, big, P::Preferred, P::Preferred, 0, none);
    add("pb_start", {240, 60}, {kMax, 200}, P::Preferred, P::Preferred, 0, strong);
    add("pb_purge", {240, 40}, {kMax, 160}, P::Preferred, P::Preferred, 0, strong);
    // The eight half-width step buttons share one row of limits. The loop adds a separate data row
    // for each.
    for (const char *half : {"pb_blower_increase_3", "pb_blower_decrease_3", "pb_fan_auto", "pb_blower_auto",
                             "pb_fan_speed_increase_5", "pb_fan_speed_decrease_5", "pb_fan_speed_increase_1",
                             "pb_fan_speed_decrease_1"})
        add(half, {110, 60}, {kMax, 160}, P::Expanding, P::Preferred, 0, strong);
    add("pb_end", {240, 60}, {kMax, 200}, P::Preferred, P::Preferred, 0, strong);
    add("pb_version", {240, 40}, {kMax, 140}, P::Preferred, P::Preferred, 0, strong);
    add("pb_help", {240, 40}, {kMax, 140}, P::Preferred, P::Preferred, 0, strong);
    add("pb_refresh", {240, 40}, {kMax, 140}, P::Preferred, P::Preferred, 0, strong);

    add("frame_11", {0, 50}, {kMax, 60}, P::Preferred, P::Preferred, 0, none);
    add("frame_9", {0, 50}, {kMax, 60}, P::Preferred, P::Preferred, 0, none);
    // The series box has fixed horizontal policy and no minimum.
    add("frame_7", z, big, P::Fixed, P::Expanding, 0, none);
    add("frame_6", {1000, 400}, big, P::Preferred, P::Preferred, 0, none);
    add("frame_8", z, {kMax, 100}, P::Preferred, P::Preferred, 0, none);
    add("label_11", {50, 30}, big, P::Fixed, P::Fixed, 0, none);
    add("label_15", {50, 30}, big, P::Fixed, P::Fixed, 0, none);
    add("label_17", {50, 30}, big, P::Preferred, P::Preferred, 0, none);
    add("label_18", {50, 30}, big, P::Preferred, P::Preferred, 0, none);
    for (const char *field : {"le_y1_min_lim", "le_y1_max_lim", "le_y2_min_lim", "le_y2_max_lim"})
        add(field, {75, 25}, big, P::Fixed, P::Fixed, 0, strong);
    for (const char *plot : {"pb_set_range", "pb_clear_graph", "pb_screenshot", "pb_move_left", "pb_move_right",
                             "pb_zoom_in", "pb_zoom_out", "pb_zoom_auto_scale"})
        add(plot, {80, 80}, big, P::Preferred, P::Preferred, 0, strong);
    for (const char *box : {"ckb_fc_v", "ckb_fc_a", "ckb_fc_w", "ckb_energy", "ckb_aux_v", "ckb_fc_t"})
        add(box, {100, 30}, {130, 30}, P::Preferred, P::Preferred, 0, strong);
}

void TestForm::sizes()
{
    QFETCH(QString, name);
    QFETCH(QSize, minimum);
    QFETCH(QSize, maximum);
    QFETCH(int, hPolicy);
    QFETCH(int, vPolicy);
    QFETCH(int, stretch);
    QFETCH(int, focus);
    QWidget *w = widget(name);
    QVERIFY(w);
    // The minimum and maximum are compared as whole QSize values, so a single wrong dimension
    // fails the row.
    QCOMPARE(w->minimumSize(), minimum);
    QCOMPARE(w->maximumSize(), maximum);
    QCOMPARE(int(w->sizePolicy().horizontalPolicy()), hPolicy);
    QCOMPARE(int(w->sizePolicy().verticalPolicy()), vPolicy);
    QCOMPARE(w->sizePolicy().horizontalStretch(), stretch);
    QCOMPARE(w->sizePolicy().verticalStretch(), stretch);
    // The focus policy is compared as an int against the table's Qt::FocusPolicy values.
    QCOMPARE(int(w->focusPolicy()), focus);
}

void TestForm::frames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("shape");
    QTest::addColumn<int>("shadow");
    // Every panel frame is a raised styled panel.
    for (const char *panel : {"frame", "frame_4", "frame_6", "frame_7", "frame_8", "frame_9", "frame_11"})
        QTest::newRow(panel) << QString::fromLatin1(panel) << int(QFrame::StyledPanel) << int(QFrame::Raised);
    // The text boxes and labels are QFrame subclasses, so the same qobject_cast and checks cover
    // them.
    QTest::newRow("te_keyboard") << "te_keyboard" << int(QFrame::NoFrame) << int(QFrame::Plain);
    QTest::newRow("pte_status_message") << "pte_status_message" << int(QFrame::NoFrame) << int(QFrame::Plain);
    for (const char *label : {"label_11", "label_15", "label_17", "label_18", "l_caption", "l_date", "l_time"})
        QTest::newRow(label) << QString::fromLatin1(label) << int(QFrame::NoFrame) << int(QFrame::Plain);
}

void TestForm::frames()
{
    QFETCH(QString, name);
    QFETCH(int, shape);
    QFETCH(int, shadow);
    // qobject_cast returns nullptr for a widget that is not a QFrame, and QVERIFY reports that as
    // a failure.
    auto *frame = qobject_cast<QFrame *>(widget(name));
    QVERIFY(frame);
    QCOMPARE(int(frame->frameShape()), shape);
    QCOMPARE(int(frame->frameShadow()), shadow);
}

void TestForm::texts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    auto add = [](const char *name, const QString &text) {
        QTest::newRow(name) << QString::fromLatin1(name) << text;
    };
    // Header bar.
    add("pb_company", QString());
    add("l_caption", QString());
    add("l_date", "14 Feburary 2024");
    add("l_time", "11:26");
    add("pb_quit", "x");
    // Status panel.
    add("label", " STATUS DISPLAY");
    add("label_34", "FC Port");
    add("label_35", "K-71 Port");
    add("l_file_name_csv", QString());
    add("pb_light_on", QString());
    add("pb_light_off", QString());
    add("pb_save", QString());
    add("pb_start_stop", QString());
    // Command panel faces.
    add("pb_start", "START");
    add("pb_purge", "PURGE");
    add("pb_blower_increase_3", "Blower\n+3%");
    add("pb_blower_decrease_3", "Blower\n-3%");
    add("pb_fan_auto", "Fan\nAuto");
    add("pb_blower_auto", "Blower\nAuto");
    add("pb_fan_speed_increase_5", "Fan\n+5%");
    add("pb_fan_speed_decrease_5", "Fan\n-5%");
    add("pb_fan_speed_increase_1", "Fan\n+1%");
    add("pb_fan_speed_decrease_1", "Fan\n-1%");
    add("pb_end", "END");
    add("pb_version", "VERSION");
    add("pb_help", "HELP");
    add("pb_refresh", "REFRESH");
    // Limit bar.
    add("label_11", "Y-MIN :");
    add("le_y1_min_lim", "0");
    add("label_15", "Y-MAX :");
    add("le_y1_max_lim", "120");
    add("label_17", "Y-MIN :");
    add("le_y2_min_lim", "0");
    add("label_18", "Y-MAX :");
    add("le_y2_max_lim", "3000");
    // Plot buttons.
    add("pb_set_range", "SET\n RANGE");
    add("pb_clear_graph", "REFRESH");
    add("pb_screenshot", "CAPTURE");
    add("pb_move_left", "<");
    add("pb_move_right", ">");
    add("pb_zoom_in", "ZOOM \nIN");
    add("pb_zoom_out", "ZOOM \nOUT");
    add("pb_zoom_auto_scale", "AUTO\nSCALE");
    // Series box.
    add("ckb_fc_v", "FC_V");
    add("ckb_fc_a", "FC_A");
    add("ckb_fc_w", "FC_W");
    add("ckb_energy", "ENERGY");
    add("ckb_aux_v", "AUX_V");
    add("ckb_fc_t", "FC_T");
}

void TestForm::texts()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QWidget *w = widget(name);
    QVERIFY(w);
    // The text is read through the meta-property, so one test covers labels, buttons, line edits
    // and check boxes alike.
    const QVariant actual = w->property("text");
    // An invalid QVariant means the widget's class has no "text" property at all.
    QVERIFY(actual.isValid());
    QCOMPARE(actual.toString(), text);
}

void TestForm::styleSheets_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("sheet");
    // Style sheets are compared as exact strings, so spacing matters. The panel sheet writes
    // "rgb(15,15,15)" without spaces, while the window's sheet has them.
    const QString white = QStringLiteral("color: rgb(255, 255, 255);");
    const QString panel = QStringLiteral("background-color: rgb(15,15,15);");
    // The command sheet differs from the plot sheet only in the resting background colour.
    const QString command = QStringLiteral("QPushButton {border-radius: 7;}\n"
                                           "QPushButton{background-color: rgb(35, 35, 35);}\n"
                                           "QPushButton::hover{background-color: rgb(180, 0, 0);}");
    const QString plot = QStringLiteral("QPushButton {border-radius: 7;}\n"
                                        "QPushButton{background-color: rgb(30, 30, 30);}\n"
                                        "QPushButton::hover{background-color: rgb(180, 0, 0);}");
    const QString ports = QStringLiteral("background-color: rgb(131, 131, 131);");
    // The tab-bar sheet keeps its newlines and trailing spaces exactly.
    const QString tabBar = QStringLiteral(
        "\nQTabBar::tab \n{ \n    height: 320px;\n    width: 25px \n}\n"
        "QTabBar::tab:!selected\n{\n    background-color:rgb(70,70,70);\n    color:rgb(255,255,255);\n}\n"
        "QTabBar::tab:selected\n{\n    background-color:rgb(200,200,200);\n}\n"
        "QTabBar::tab:!selected:hover\n{\n    background-color:rgb(60,60,60);\n}\n");
    auto add = [](const char *name, const QString &sheet) {
        QTest::newRow(name) << QString::fromLatin1(name) << sheet;
    };

    // The window's sheet is repeated here so the same exact comparison also covers it.
    add("MainWindow", "background-color: rgb(15, 15, 15);");
    add("centralwidget", QString());
    add("pb_company", "image: url(:/logo/quorinvael_log.jpeg);");
    add("l_caption", white);
    add("l_date", white);
    add("l_time", white);
    add("pb_quit", "QPushButton::hover{background-color: rgb(170, 0, 0);}");
    add("tabWidget", tabBar);
    add("tab_5", QString());
    add("tab_6", QString());

    add("frame", panel);
    add("label", "background-color: rgb(40, 40, 40)");
    add("pte_status_message", "background-color: rgb(25, 25,25)");
    add("te_keyboard", "background-color: rgb(40,40,40);");
    add("pb_light_off", "border-image: url(:/logo/Img_Lights_off.png);");
    add("pb_light_on", "border-image: url(:/logo/Img_Lights_On.png);");
    add("pb_save", command);
    add("pb_start_stop", command);
    add("label_34", QString());
    add("label_35", QString());
    add("cb_com_port", ports);
    add("cb_com_port_k71", ports);
    add("l_file_name_csv", QString());

    add("frame_4", panel);
    for (const char *b : {"pb_start", "pb_purge", "pb_blower_increase_3", "pb_blower_decrease_3", "pb_fan_auto",
                          "pb_blower_auto", "pb_fan_speed_increase_5", "pb_fan_speed_decrease_5",
                          "pb_fan_speed_increase_1", "pb_fan_speed_decrease_1", "pb_end", "pb_version", "pb_help",
                          "pb_refresh"})
        add(b, command);

    for (const char *fr : {"frame_6", "frame_7", "frame_8", "frame_9", "frame_11"})
        add(fr, QString());
    for (const char *w : {"label_11", "label_15", "label_17", "label_18", "le_y1_min_lim", "le_y1_max_lim",
                          "le_y2_min_lim", "le_y2_max_lim"})
        add(w, white);
    for (const char *b : {"pb_set_range", "pb_clear_graph", "pb_screenshot", "pb_move_left", "pb_move_right",
                          "pb_zoom_in", "pb_zoom_out", "pb_zoom_auto_scale"})
        add(b, plot);
    // The leading newline is part of each check box's sheet, between its background colour and its
    // black text colour.
    const QString black = QStringLiteral("\ncolor: rgb(0, 0, 0);");
    add("ckb_fc_v", "background-color: rgb(30, 225, 0);" + black);
    add("ckb_fc_a", "background-color: rgb(85, 255, 255);" + black);
    add("ckb_fc_w", "background-color: rgb(255, 139, 186);" + black);
    add("ckb_energy", "background-color: rgb(255, 255, 0);" + black);
    add("ckb_aux_v", "background-color: rgb(138, 35, 255);" + black);
    add("ckb_fc_t", "background-color: rgb(255, 170, 0);" + black);
}

void TestForm::styleSheets()
{
    QFETCH(QString, name);
    QFETCH(QString, sheet);
    QWidget *w = widget(name);
    QVERIFY(w);
    QCOMPARE(w->styleSheet(), sheet);
}

void TestForm::fonts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("family");
    // A point size of 0 in the table stands for QApplication's default size, which fonts
    // substitutes before comparing.
    QTest::addColumn<int>("pointSize"); // 0: the application's default size
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");

    const char *BI = "GeomGraphicW03-BoldItalic";
    const char *RI = "GeomGraphicW03-RegularIt";
    const char *MIRIAM = "Miriam CLM";
    auto add = [](const char *name, const char *family, int size, bool bold, bool italic) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(family) << size << bold
                            << italic;
    };

    // The main window's family reaches only these.
    add("MainWindow", MIRIAM, 0, false, false);
    add("centralwidget", MIRIAM, 0, false, false);
    add("pb_company", MIRIAM, 0, false, false);
    add("menubar", MIRIAM, 0, false, false);
    add("statusbar", MIRIAM, 0, false, false);
    // Header bar.
    add("l_caption", BI, 7, false, false);
    add("l_date", BI, 10, false, false);
    add("l_time", BI, 24, false, false);
    add("pb_quit", BI, 12, false, false);
    // Tab widget and what it passes on.
    add("tabWidget", BI, 0, true, true);
    // The tab bar is reached by its Qt-assigned name, since findChild searches below the tab
    // widget as well.
    add("qt_tabwidget_tabbar", BI, 0, true, true);
    add("tab_5", BI, 0, true, true);
    add("tab_6", BI, 0, true, true);
    // Status panel.
    add("frame", BI, 0, true, true);
    add("label", RI, 10, true, true);
    add("pte_status_message", RI, 9, true, true);
    add("te_keyboard", RI, 10, true, true);
    add("pb_light_off", BI, 8, true, false);
    add("pb_light_on", BI, 8, true, false);
    add("pb_save", BI, 0, true, true);
    add("pb_start_stop", BI, 0, true, true);
    add("label_34", BI, 7, true, true);
    add("label_35", BI, 7, true, true);
    add("cb_com_port", RI, 7, true, true);
    add("cb_com_port_k71", RI, 7, true, true);
    add("l_file_name_csv", RI, 7, true, true);
    // Command panel: italic off on the buttons although the panel is italic.
    add("frame_4", BI, 0, true, true);
    // All command buttons share one font row: the regular family, 10 points, bold but not italic.
    for (const char *b : {"pb_start", "pb_purge", "pb_blower_increase_3", "pb_blower_decrease_3", "pb_fan_auto",
                          "pb_blower_auto", "pb_fan_speed_increase_5", "pb_fan_speed_decrease_5",
                          "pb_fan_speed_increase_1", "pb_fan_speed_decrease_1", "pb_end", "pb_version", "pb_help",
                          "pb_refresh"})
        add(b, RI, 10, true, false);
    // TREND tab.
    for (const char *fr : {"frame_6", "frame_7", "frame_8", "frame_9", "frame_11"})
        add(fr, BI, 0, true, true);
    for (const char *l : {"label_11", "label_15", "label_17", "label_18"})
        add(l, RI, 8, true, true);
    for (const char *le : {"le_y1_min_lim", "le_y1_max_lim", "le_y2_min_lim", "le_y2_max_lim"})
        add(le, BI, 0, true, true);
    for (const char *b : {"pb_set_range", "pb_clear_graph", "pb_screenshot", "pb_zoom_in", "pb_zoom_out",
                          "pb_zoom_auto_scale"})
        add(b, BI, 8, true, false);
    add("pb_move_left", BI, 9, true, false);
    add("pb_move_right", BI, 9, true, false);
    for (const char *c : {"ckb_fc_v", "ckb_fc_a", "ckb_fc_w", "ckb_energy", "ckb_aux_v", "ckb_fc_t"})
        add(c, BI, 0, true, true);
}

// The requested font, before and after the style sheets have been applied.
void TestForm::fonts()
{
    QFETCH(QString, name);
    QFETCH(QString, family);
    QFETCH(int, pointSize);
    QFETCH(bool, bold);
    QFETCH(bool, italic);

    // A fresh form is used so the first pass sees fonts before any polishing, whatever earlier
    // tests did to the shared form.
    Form fresh;
    // For example, the pb_save row stores 0, so the expected size becomes the application font's
    // point size.
    const int size = pointSize ? pointSize : QApplication::font().pointSize();
    for (int pass = 0; pass < 2; ++pass) {
        // The widget is looked up again on each pass, in the fresh window instead of the shared
        // one.
        QWidget *w = name == QLatin1String("MainWindow") ? &fresh.window
                                                          : fresh.window.findChild<QWidget *>(name);
        QVERIFY(w);
        const QFont font = w->font();
        QCOMPARE(font.family(), family);
        QCOMPARE(font.pointSize(), size);
        QCOMPARE(font.bold(), bold);
        QCOMPARE(font.italic(), italic);
        // ensurePolished on the window applies the style sheets. The second pass then reads each
        // font again, after polishing.
        fresh.window.ensurePolished();
    }
}

void TestForm::fontDetails()
{
    const Ui_MainWindow &ui = f->ui;
    const QFont quit = ui.pb_quit->font();
    // On this QFont API, 50 is QFont::Normal and 75 is QFont::Bold.
    QCOMPARE(quit.weight(), 50);
    QVERIFY(quit.kerning());
    QCOMPARE(quit.styleStrategy(), QFont::PreferAntialias);

    // These six sample buttons come from the command, light and plot groups. The message names any
    // button that keeps kerning.
    for (QPushButton *b : {ui.pb_start, ui.pb_fan_speed_decrease_1, ui.pb_refresh, ui.pb_light_on, ui.pb_zoom_in,
                           ui.pb_move_left}) {
        QVERIFY2(!b->font().kerning(), qPrintable(b->objectName()));
        QCOMPARE(b->font().weight(), 75);
        QCOMPARE(b->font().styleStrategy(), QFont::PreferDefault);
        QVERIFY(!b->font().underline());
    }
    QCOMPARE(ui.tabWidget->font().weight(), 75);
    // The keyboard box turns kerning off, while the status display keeps it on.
    QVERIFY(!ui.te_keyboard->font().kerning());
    QVERIFY(ui.pte_status_message->font().kerning());
    QCOMPARE(ui.label->font().weight(), 75);
    QCOMPARE(ui.label->font().styleStrategy(), QFont::PreferDefault);
}

void TestForm::palettes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPalette>("palette");
    // The lambda stores the expected palette by value in the test row. FormTheme builds each
    // palette.
    auto add = [](const char *name, const QPalette &p) { QTest::newRow(name) << QString::fromLatin1(name) << p; };
    add("MainWindow", FormTheme::windowPalette());
    add("frame_4", FormTheme::windowPalette());
    add("pb_quit", FormTheme::quitButtonPalette());
    add("label", FormTheme::statusHeaderPalette());
    add("pte_status_message", FormTheme::statusDisplayPalette());
    add("te_keyboard", FormTheme::keyboardBoxPalette());
    add("pb_light_off", FormTheme::lightButtonPalette());
    add("pb_light_on", FormTheme::lightButtonPalette());
    add("pb_save", FormTheme::startStopButtonPalette());
    add("pb_start_stop", FormTheme::startStopButtonPalette());
    add("label_34", FormTheme::labelPalette());
    add("label_35", FormTheme::labelPalette());
    add("l_file_name_csv", FormTheme::fileNamePalette());
    for (const char *b : {"pb_start", "pb_purge", "pb_blower_increase_3", "pb_blower_decrease_3", "pb_fan_auto",
                          "pb_blower_auto", "pb_fan_speed_increase_5", "pb_fan_speed_decrease_5", "pb_end",
                          "pb_version", "pb_help", "pb_refresh"})
        add(b, FormTheme::commandButtonPalette());
    add("pb_fan_speed_increase_1", FormTheme::fineStepButtonPalette());
    add("pb_fan_speed_decrease_1", FormTheme::fineStepButtonPalette());
    for (const char *b : {"pb_set_range", "pb_clear_graph", "pb_screenshot", "pb_move_left", "pb_move_right",
                          "pb_zoom_in", "pb_zoom_out", "pb_zoom_auto_scale"})
        add(b, FormTheme::plotButtonPalette());
}

// Every role that the named palette sets, in every group, holds on the
// widget, before and after the style sheets have been applied.
void TestForm::palettes()
{
    QFETCH(QString, name);
    QFETCH(QPalette, palette);
    // A zero resolve mask would mean the palette sets no role, and the loop would check nothing.
    QVERIFY(palette.resolve() != 0);

    // A fresh form is used, as in fonts, so the first pass runs before any polishing.
    Form fresh;
    for (int pass = 0; pass < 2; ++pass) {
        QWidget *w = name == QLatin1String("MainWindow") ? &fresh.window
                                                          : fresh.window.findChild<QWidget *>(name);
        QVERIFY(w);
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            // Only roles set in the expected palette are checked. Each role maps to bit 1 << role
            // of the resolve mask.
            if (!(palette.resolve() & (1u << role)))
                continue;
            // Each set role is compared in the active, inactive and disabled groups.
            for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
                const auto r = QPalette::ColorRole(role);
                // The message names the pass, role and group, since one row checks many brushes.
                QVERIFY2(w->palette().brush(g, r) == palette.brush(g, r),
                         qPrintable(QStringLiteral("pass %1 role %2 group %3").arg(pass).arg(role).arg(int(g))));
            }
        }
        // Polishing between the passes shows whether a style sheet overrides a palette role.
        fresh.window.ensurePolished();
    }
}

void TestForm::buttonFlags_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("mouseTracking");
    QTest::addColumn<bool>("tabletTracking");
    QTest::addColumn<bool>("acceptDrops");
    QTest::addColumn<int>("toolTipDuration");
    auto add = [](const char *name, bool mouse, bool tablet, bool drops, int tip) {
        QTest::newRow(name) << QString::fromLatin1(name) << mouse << tablet << drops << tip;
    };
    // The logo button is the only one with all three flags off. It is also the only flat button.
    add("pb_company", false, false, false, -1);
    add("pb_quit", true, true, true, -1);
    add("pb_light_off", true, false, true, -1);
    add("pb_light_on", true, false, true, -1);
    // The hover rule of their style sheet makes Qt track the mouse.
    add("pb_save", true, false, false, -1);
    add("pb_start_stop", true, false, false, -1);
    // The start and blower-auto buttons are the only ones with a non-default tool-tip duration (0
    // and 1).
    add("pb_start", true, true, false, 0);
    add("pb_purge", true, false, true, -1);
    add("pb_blower_auto", true, true, true, 1);
    for (const char *b : {"pb_blower_increase_3", "pb_blower_decrease_3", "pb_fan_auto", "pb_fan_speed_increase_5",
                          "pb_fan_speed_decrease_5", "pb_fan_speed_increase_1", "pb_fan_speed_decrease_1", "pb_end",
                          "pb_version", "pb_help", "pb_refresh"})
        add(b, true, true, true, -1);
    for (const char *b : {"pb_set_range", "pb_clear_graph", "pb_screenshot", "pb_move_left", "pb_move_right",
                          "pb_zoom_in", "pb_zoom_out", "pb_zoom_auto_scale"})
        add(b, true, false, true, -1);
}

void TestForm::buttonFlags()
{
    QFETCH(QString, name);
    QFETCH(bool, mouseTracking);
    QFETCH(bool, tabletTracking);
    QFETCH(bool, acceptDrops);
    QFETCH(int, toolTipDuration);
    // qobject_cast returns nullptr for a widget that is not a QPushButton, so a non-button name
    // fails at the QVERIFY.
    auto *b = qobject_cast<QPushButton *>(widget(name));
    QVERIFY(b);
    QCOMPARE(b->hasMouseTracking(), mouseTracking);
    QCOMPARE(b->hasTabletTracking(), tabletTracking);
    QCOMPARE(b->acceptDrops(), acceptDrops);
    QCOMPARE(b->toolTipDuration(), toolTipDuration);
    // The remaining checks apply to every button row alike: no tool tip, no shortcut, no icon,
    // enabled and never a default button.
    QVERIFY(b->toolTip().isEmpty());
    QVERIFY(b->isEnabled());
    QVERIFY(!b->autoDefault());
    QVERIFY(!b->isDefault());
    // The expected value is computed from the name, so only pb_company may be flat.
    QCOMPARE(b->isFlat(), name == QLatin1String("pb_company"));
    QVERIFY(b->shortcut().isEmpty());
    QVERIFY(b->icon().isNull());
    QVERIFY(!b->autoFillBackground());
}

void TestForm::headerBarDetails()
{
    const Ui_MainWindow &ui = f->ui;
    QCOMPARE(ui.pb_company->layoutDirection(), Qt::LeftToRight);
    // The caption and time labels align bottom-left, while the date aligns bottom-right toward the
    // time label.
    QCOMPARE(ui.l_caption->alignment(), Qt::AlignBottom | Qt::AlignLeft);
    QCOMPARE(ui.l_date->alignment(), Qt::AlignBottom | Qt::AlignRight);
    QCOMPARE(ui.l_time->alignment(), Qt::AlignBottom | Qt::AlignLeft);
    // All three header labels scale their contents.
    for (QLabel *l : {ui.l_caption, ui.l_date, ui.l_time})
        QVERIFY2(l->hasScaledContents(), qPrintable(l->objectName()));
    QCOMPARE(ui.l_caption->midLineWidth(), 1);
    QCOMPARE(ui.l_date->midLineWidth(), 1);
    // Only the time label has a mid-line width of 0.
    QCOMPARE(ui.l_time->midLineWidth(), 0);
}

void TestForm::tabs()
{
    const Ui_MainWindow &ui = f->ui;
    QTabWidget *t = ui.tabWidget;
    QCOMPARE(t->count(), 2);
    QCOMPARE(t->widget(0), ui.tab_5);
    QCOMPARE(t->widget(1), ui.tab_6);
    // The UI tab is current after setup, so layoutOnScreen has to switch to the TREND tab itself.
    QCOMPARE(t->currentIndex(), 0);
    // The tabs are on the west side, which matches the tab-bar sheet's tall, narrow tabs.
    QCOMPARE(t->tabPosition(), QTabWidget::West);
    QCOMPARE(t->tabText(t->indexOf(ui.tab_5)), QStringLiteral("UI"));
    QCOMPARE(t->tabText(t->indexOf(ui.tab_6)), QStringLiteral("TREND"));
    QCOMPARE(ui.tab_5->layout(), static_cast<QLayout *>(ui.gridLayout_6));
    QCOMPARE(ui.tab_6->layout(), static_cast<QLayout *>(ui.gridLayout_15));
    QVERIFY(t->isAncestorOf(ui.tab_5));
    QVERIFY(t->isAncestorOf(ui.tab_6));
}

void TestForm::statusPanelDetails()
{
    const Ui_MainWindow &ui = f->ui;
    const QString welcome = ui.pte_status_message->toPlainText();
    QCOMPARE(welcome, QStringLiteral("\nWelcome to Quorinvale"));
    // A length of 22 is one newline plus the 21 characters of the greeting line.
    QCOMPARE(welcome.size(), 22);
    QCOMPARE(ui.pte_status_message->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    QCOMPARE(ui.pte_status_message->lineWidth(), 1);
    QVERIFY(!ui.pte_status_message->isReadOnly());
    // Tab is typed into both boxes rather than moving the focus, and both stay editable.
    QVERIFY(!ui.pte_status_message->tabChangesFocus());
    QVERIFY(ui.pte_status_message->isUndoRedoEnabled());

    QCOMPARE(ui.te_keyboard->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(ui.te_keyboard->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(ui.te_keyboard->lineWidth(), 0);
    QCOMPARE(ui.te_keyboard->layoutDirection(), Qt::LeftToRight);
    QVERIFY(!ui.te_keyboard->isReadOnly());
    QVERIFY(!ui.te_keyboard->tabChangesFocus());
    QVERIFY(ui.te_keyboard->isUndoRedoEnabled());

    for (QComboBox *c : {ui.cb_com_port, ui.cb_com_port_k71}) {
        // Both port lists start empty, not editable and without a frame.
        QCOMPARE(c->count(), 0);
        QVERIFY(!c->isEditable());
        QVERIFY(!c->hasFrame());
        QCOMPARE(c->modelColumn(), 0);
    }
}

// The keyboard box starts as one empty paragraph in GeomGraphicW03-RegularIt
// 10 pt, normal weight, upright, without margins or indents.
void TestForm::keyboardDocument()
{
    QTextDocument *doc = f->ui.te_keyboard->document();
    QCOMPARE(doc->blockCount(), 1);
    QVERIFY(doc->toPlainText().isEmpty());
    // QTextDocument counts the block separator, so an empty document holds exactly one character.
    QCOMPARE(doc->characterCount(), 1); // the block's own separator only

    const QTextBlock block = doc->firstBlock();
    const QTextBlockFormat bf = block.blockFormat();
    QCOMPARE(bf.topMargin(), 0.0);
    QCOMPARE(bf.bottomMargin(), 0.0);
    QCOMPARE(bf.leftMargin(), 0.0);
    QCOMPARE(bf.rightMargin(), 0.0);
    QCOMPARE(bf.indent(), 0);
    QCOMPARE(bf.textIndent(), 0.0);

    // What the operator types takes the paragraph's character format.
    const QTextCharFormat cf = QTextCursor(doc).charFormat();
    QCOMPARE(cf.fontFamily(), QStringLiteral("GeomGraphicW03-RegularIt"));
    QCOMPARE(cf.fontPointSize(), 10.0);
    QCOMPARE(cf.fontWeight(), int(QFont::Normal));
    // Italic is set explicitly off rather than left unset, so it overrides the italic font the
    // widget inherits.
    QVERIFY(cf.hasProperty(QTextFormat::FontItalic));
    QVERIFY(!cf.fontItalic());
}

void TestForm::trendDetails()
{
    const Ui_MainWindow &ui = f->ui;
    for (QLineEdit *le : {ui.le_y1_min_lim, ui.le_y1_max_lim, ui.le_y2_min_lim, ui.le_y2_max_lim}) {
        QVERIFY(!le->validator());
        QVERIFY(le->inputMask().isEmpty());
        // 32767 is QLineEdit's default maximum length, so no limit was set.
        QCOMPARE(le->maxLength(), 32767);
        QVERIFY(!le->isReadOnly());
        QVERIFY(le->placeholderText().isEmpty());
        bool ok = false;
        // The initial texts "0", "120", "0" and "3000" must parse as integers, since no validator
        // guards them.
        le->text().toInt(&ok);
        QVERIFY(ok);
    }
    for (QCheckBox *c : {ui.ckb_fc_v, ui.ckb_fc_a, ui.ckb_fc_w, ui.ckb_energy, ui.ckb_aux_v, ui.ckb_fc_t}) {
        QVERIFY(!c->isChecked());
        QVERIFY(!c->isTristate());
    }
    for (QPushButton *b : {ui.pb_set_range, ui.pb_clear_graph, ui.pb_screenshot, ui.pb_move_left,
                           ui.pb_move_right, ui.pb_zoom_in, ui.pb_zoom_out, ui.pb_zoom_auto_scale})
        QCOMPARE(b->sizeIncrement(), QSize(120, 100));
    QCOMPARE(ui.pb_fan_auto->iconSize(), QSize(16, 16));
    QCOMPARE(ui.frame_4->lineWidth(), 0);
    QCOMPARE(ui.frame_4->midLineWidth(), 0);
    // frame_11 is an empty placeholder with no layout and no child objects at all.
    QVERIFY(!ui.frame_11->layout());
    QVERIFY(ui.frame_11->children().isEmpty());
}

// Disconnecting reports whether anything was connected.
void TestForm::nothingIsConnected()
{
    // A fresh form is used because each disconnect call removes any connection it finds.
    Form form;
    int buttons = 0;
    for (QAbstractButton *b : form.window.findChildren<QAbstractButton *>()) {
        // Unnamed and qt_ buttons, and the tab bar's scroll buttons, belong to Qt, not to the
        // form.
        if (b->objectName().isEmpty() || b->objectName().startsWith("qt_")
            || b->parent() == form.ui.tabWidget->tabBar())
            continue;
        ++buttons;
        // Disconnecting with a null receiver and method returns true only if the signal had at
        // least one connection.
        QVERIFY2(!QObject::disconnect(b, &QAbstractButton::clicked, nullptr, nullptr), qPrintable(b->objectName()));
        QVERIFY2(!QObject::disconnect(b, &QAbstractButton::toggled, nullptr, nullptr), qPrintable(b->objectName()));
    }
    // 29 push buttons plus 6 check boxes gives 35 form buttons.
    QCOMPARE(buttons, 29 + 6);
    // A tab change must not trigger anything either.
    QVERIFY(!QObject::disconnect(form.ui.tabWidget, &QTabWidget::currentChanged, nullptr, nullptr));
}

// ---------------------------------------------------------------------------
// Focus chain and texts

void TestForm::focusChain()
{
    const QStringList expected = {
        "tabWidget", "qt_tabwidget_tabbar", "pb_stasis_select",
        // status panel
        "cb_com_port", "pb_light_on", "te_keyboard", "pte_status_message", "pb_start_stop", "pb_save",
        "cb_com_port_k71", "pb_light_off",
        // command panel
        "pb_start", "pb_purge", "pb_blower_increase_3", "pb_blower_decrease_3", "pb_fan_auto", "pb_blower_auto",
        "pb_fan_speed_increase_5", "pb_fan_speed_decrease_5", "pb_fan_speed_increase_1", "pb_fan_speed_decrease_1",
        "pb_end", "pb_version", "pb_help", "pb_refresh",
        // TREND tab
        "le_y1_max_lim", "le_y2_min_lim", "le_y2_max_lim", "le_y1_min_lim", "pb_zoom_out", "pb_move_right",
        "pb_set_range", "pb_zoom_auto_scale", "pb_screenshot", "pb_move_left", "pb_zoom_in", "pb_clear_graph",
        "ckb_fc_v", "ckb_fc_a", "ckb_fc_w", "ckb_energy", "ckb_aux_v", "ckb_fc_t",
        // header bar
        "pb_quit",
    };

    // Names are collected in tab order, starting from the widget after the main window.
    QStringList chain;
    QWidget *tabBar = f->ui.tabWidget->tabBar();
    QWidget *w = mw();
    // nextInFocusChain walks the circular chain. Reaching the window again marks a full turn.
    do {
        w = w->nextInFocusChain();
        // The tab bar itself counts, but its internal scroll buttons are filtered out.
        const bool insideTabBar = w != tabBar && tabBar->isAncestorOf(w); // its scroll buttons
        // Only widgets with the TabFocus bit can be reached with Tab. Labels and the logo button
        // (NoFocus) are skipped.
        if ((w->focusPolicy() & Qt::TabFocus) && !insideTabBar)
            chain << w->objectName();
    } while (w != mw() && chain.size() < 200);

    const int first = chain.indexOf("tabWidget");
    // The tab widget must be the first focusable widget after the window.
    QCOMPARE(first, 0); // nothing focusable comes before the tab widget
    const int last = chain.indexOf("pb_quit");
    QVERIFY(last > 0);
    // The slice runs from the tab widget to the quit button and is compared joined into one
    // string. The failure message then shows the whole order at once.
    QCOMPARE(chain.mid(first, last - first + 1).join(' '), expected.join(' '));
    // The company-logo button never takes the focus.
    QVERIFY(!chain.contains("pb_company"));
}

// Exactly the 75 texts go through the translation call, with the context
// "MainWindow"; no button face does.
void TestForm::translatedTexts()
{
    RecordingTranslator translator;
    // The translator is installed before the form is built, so setupUi's texts pass through it.
    QVERIFY(QCoreApplication::installTranslator(&translator));
    Form form;
    // It is removed immediately afterwards, before the stack object is destroyed, so later forms
    // see untranslated texts.
    QCoreApplication::removeTranslator(&translator);

    // The count is checked first. Sorted equality alone could hide a missing text beside an extra
    // one only if the lengths differed, and this comparison rules that out.
    QCOMPARE(translator.asked.size(), 75);
    QStringList asked = translator.asked;
    QStringList expected = expectedTranslatedTexts();
    // Both lists are sorted, so the order of the translate calls does not matter.
    std::sort(asked.begin(), asked.end());
    std::sort(expected.begin(), expected.end());
    QCOMPARE(asked, expected);

    // Each text reached its widget through the call.
    const Ui_MainWindow &ui = form.ui;
    QCOMPARE(form.window.windowTitle(), QStringLiteral("~MainWindow"));
    QCOMPARE(ui.tabWidget->tabText(0), QStringLiteral("~UI"));
    QCOMPARE(ui.tabWidget->tabText(1), QStringLiteral("~TREND"));
    QCOMPARE(ui.pte_status_message->toPlainText(), QStringLiteral("~\nWelcome to Quorinvale"));
    for (QLabel *l : form.window.findChildren<QLabel *>()) {
        const QString text = l->text();
        // These five labels carry no text, so translation has nothing to mark.
        const bool empty = l == ui.l_caption || l == ui.l_file_name_csv || l == ui.l_fc_img
                           || l == ui.l_hydrogen_img || l == ui.l_battery_img;
        if (empty)
            QVERIFY2(text.isEmpty(), qPrintable(l->objectName()));
        else if (!l->objectName().isEmpty())
            QVERIFY2(text.startsWith('~'), qPrintable(l->objectName()));
    }
    for (QLineEdit *le : {ui.le_y1_min_lim, ui.le_y1_max_lim, ui.le_y2_min_lim, ui.le_y2_max_lim})
        QVERIFY(le->text().startsWith('~'));
    for (QCheckBox *c : form.window.findChildren<QCheckBox *>())
        QVERIFY(c->text().startsWith('~'));
    // Push-button faces must never carry the marker, since none of them is translated.
    for (QPushButton *b : form.window.findChildren<QPushButton *>())
        QVERIFY2(!b->text().startsWith('~'), qPrintable(b->objectName()));
}

void TestForm::retranslateRestoresTexts()
{
    Form form;
    Ui_MainWindow &ui = form.ui;
    // Translatable and untranslatable texts are overwritten alike before retranslation.
    form.window.setWindowTitle("Quorinvale Fuel Cell - GUI");
    ui.l_time->setText("09:00");
    ui.le_y2_max_lim->setText("abc");
    ui.pte_status_message->setPlainText("other");
    ui.te_keyboard->setPlainText("typed");
    ui.l_caption->setText("VRN - BASIC");
    ui.pb_start->setText("changed");
    ui.ckb_aux_v->setText("?");
    ui.tabWidget->setTabText(1, "?");

    // retranslateUi resets every text that setupUi translated.
    ui.retranslateUi(&form.window);

    QCOMPARE(form.window.windowTitle(), QStringLiteral("MainWindow"));
    QCOMPARE(ui.l_time->text(), QStringLiteral("11:26"));
    QCOMPARE(ui.le_y2_max_lim->text(), QStringLiteral("3000"));
    QCOMPARE(ui.pte_status_message->toPlainText(), QStringLiteral("\nWelcome to Quorinvale"));
    // The keyboard box's document is rebuilt, so the typed text is gone.
    QVERIFY(ui.te_keyboard->toPlainText().isEmpty());
    QCOMPARE(ui.ckb_aux_v->text(), QStringLiteral("AUX_V"));
    QCOMPARE(ui.tabWidget->tabText(1), QStringLiteral("TREND"));
    // Caption and faces are not retranslateUi's.
    QCOMPARE(ui.l_caption->text(), QStringLiteral("VRN - BASIC"));
    QCOMPARE(ui.pb_start->text(), QStringLiteral("changed"));
}

// Shown, the layout keeps the limits that the console relies on.
void TestForm::layoutOnScreen()
{
    Form form;
    Ui_MainWindow &ui = form.ui;
    // Showing the window makes the layouts assign real geometries. The shared form is never shown.
    form.window.show();
    // qWaitForWindowExposed blocks until the window is mapped, so the sizes read below are final.
    QVERIFY(QTest::qWaitForWindowExposed(&form.window));

    QVERIFY(form.window.width() >= 1250);
    QVERIFY(form.window.height() >= 750);
    // Tab widget inset by the spacer columns, never on the window's edges.
    const QRect tabs = ui.tabWidget->geometry();
    // A left edge of at least 5 leaves room for the 5-wide spacer in column 0.
    QVERIFY(tabs.left() >= 5);
    // QRect::right() is left + width - 1. For example, with a central width of 1240, right() may
    // be at most 1234, leaving 5 pixels for the spacer in column 7.
    QVERIFY(tabs.right() <= ui.centralwidget->width() - 1 - 5);
    QVERIFY(tabs.width() >= 1200);
    QVERIFY(tabs.height() >= 625);
    // Header bar: quit button at most 40 x 30, logo button 40 to 60 high.
    QVERIFY(ui.pb_quit->width() <= 40 && ui.pb_quit->height() <= 30);
    QVERIFY(ui.pb_company->height() >= 40 && ui.pb_company->height() <= 60);
    // The header widgets must follow each other left to right without overlapping.
    QVERIFY(ui.pb_company->x() < ui.l_caption->x());
    QVERIFY(ui.l_caption->geometry().right() < ui.l_date->x());
    QVERIFY(ui.l_date->geometry().right() < ui.l_time->x());
    QVERIFY(ui.l_time->geometry().right() < ui.pb_quit->x());
    // UI tab panels in one row: gauge, status, command.
    QVERIFY(ui.frame_10->geometry().right() < ui.frame->x());
    QVERIFY(ui.frame->geometry().right() < ui.frame_4->x());
    QVERIFY(ui.frame_4->width() >= 260);
    QVERIFY(ui.te_keyboard->height() <= 50);

    // The TREND tab is shown first, because hidden pages are not laid out.
    ui.tabWidget->setCurrentIndex(1);
    // qWait processes events so the newly shown page is laid out before it is measured.
    QTest::qWait(10);
    QVERIFY(ui.frame_9->height() >= 50 && ui.frame_9->height() <= 60);
    QVERIFY(ui.frame_8->height() <= 100);
    QVERIFY(ui.frame_6->width() >= 1000 && ui.frame_6->height() >= 400);
    for (QCheckBox *c : {ui.ckb_fc_v, ui.ckb_fc_t})
        QCOMPARE(c->height(), 30);
}

// QTEST_MAIN creates the application object and runs TestForm's private slots in declaration
// order.
QTEST_MAIN(TestForm)
#include "tst_form.moc"
