/*
 * Exercises TrendPlot against a real MplCanvas and SeriesQueues, wired through hidden TREND-tab
 * check boxes and limit fields inside a plain window. Each test builds a Fixture, puts samples
 * into the queues and calls update_plot_data once per sample. It then checks the plot's lists,
 * edges and counters together with what the canvas shows: graph data, visibility, axis ranges and
 * rendered pixels. The value lists start as {0} and grow by one entry per tick that takes a
 * sample. In following mode the shown x range lags one tick behind the edge each tick computes.
 * Navigation slots, set_range, clear_graph and click_handler are called directly, and the capture
 * tests replace the file dialog through captureFileChooser.
 */
#include <QtTest>

#include <QCheckBox>
#include <QDir>
#include <QImageReader>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "plot/mplcanvas.h"
#include "plot/seriesqueues.h"
#include "plot/trendplot.h"
#include "platform/user_name.h"

#include <cmath>
#include <memory>

namespace {

// Exact pen colours of the six lines. Fixture::line finds a line only by an exact colour match, so
// these must equal the colours TrendPlot sets.
const QString kFcV = QStringLiteral("#1EE100");
const QString kFcW = QStringLiteral("#FF8BBA");
const QString kFcA = QStringLiteral("#55FFFF");
const QString kEnergy = QStringLiteral("#FFFF00");
const QString kAuxV = QStringLiteral("#8A23FF");
const QString kFcT = QStringLiteral("#FFAA00");

// The TREND tab's widgets, a real canvas and real queues, built the way the
// main window builds them.
struct Fixture
{
    // The default texts give a left axis of 0..120 and a right one of 0..3000, the start values
    // that startState expects. limits.value(i) yields an empty text for any field the list leaves
    // out.
    explicit Fixture(const QStringList &limits = {"0", "120", "0", "3000"})
    {
        // 1251x750 is the size the capture rows call the form size.
        window.resize(1251, 750);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // Created without a parent; addWidget below reparents it to the window, which then owns
        // and deletes it.
        canvas = new MplCanvas(nullptr, 4, 4, 100);
        layout->addWidget(canvas);
        // Pointers to the member pointers, so one loop can create every box and store it in its
        // field.
        QCheckBox **boxes[] = {&ckb_fc_v, &ckb_fc_a, &ckb_fc_w, &ckb_energy, &ckb_aux_v, &ckb_fc_t};
        for (QCheckBox **box : boxes)
            *box = new QCheckBox(&window);
        QLineEdit **edits[] = {&le_y1_min_lim, &le_y1_max_lim, &le_y2_min_lim, &le_y2_max_lim};
        // Field i gets limits.value(i), in the order y1 min, y1 max, y2 min, y2 max.
        for (int i = 0; i < 4; ++i)
            *edits[i] = new QLineEdit(limits.value(i), &window);
        // These widgets are not in the layout, so only hiding them keeps them from being drawn
        // over the canvas, both in the window and in grabbed pictures.
        for (QCheckBox **box : boxes)
            (*box)->hide();
        for (QLineEdit **edit : edits)
            (*edit)->hide();

        // Positional aggregate: the order must match the fields of TrendPlotWidgets, with the
        // window last.
        TrendPlotWidgets widgets{ckb_fc_v,      ckb_fc_a,      ckb_fc_w,      ckb_energy,
                                 ckb_aux_v,     ckb_fc_t,      le_y1_min_lim, le_y1_max_lim,
                                 le_y2_min_lim, le_y2_max_lim, &window};
        // Built last from the canvas and queue addresses. Because plot is declared last among the
        // members, it is destroyed first, before the queues and before the window that owns the
        // canvas.
        plot = std::make_unique<TrendPlot>(canvas, &queues, widgets);
    }

    void checkAll(bool on = true)
    {
        // Only changes the check state; the lines follow at the next tick.
        for (QCheckBox *box : {ckb_fc_v, ckb_fc_a, ckb_fc_w, ckb_energy, ckb_aux_v, ckb_fc_t})
            box->setChecked(on);
    }

    // One sample per tick, then the tick.
    void feedAndTick(int ticks, double base = 1)
    {
        // Sample i carries base + i, so feedAndTick(3) puts 1, 2, 3 and feedAndTick(1, 50) puts
        // 50.
        for (int i = 0; i < ticks; ++i) {
            // A failed put records a failure and returns from this helper only; the calling test
            // goes on.
            QVERIFY(queues.tryPut(sample(base + i)));
            // The tests rely on each tick taking one queued sample.
            plot->update_plot_data();
        }
    }

    static SeriesQueues::Sample sample(double k)
    {
        // For k = 3 the fields are {3, 300, 1.5, 30, 24.3, 43}. The tests show the first field
        // reaching yv, the fourth yenergy and the last ytempdata.
        return SeriesQueues::Sample{k, 100 * k, k / 2, 10 * k, 24 + k / 10, 40 + k};
    }

    QCPGraph *line(const QString &colour) const
    {
        // Returns the first graph whose pen colour equals the given one, or nullptr when none
        // does.
        for (int i = 0; i < canvas->graphCount(); ++i)
            if (canvas->graph(i)->pen().color() == QColor(colour))
                return canvas->graph(i);
        return nullptr;
    }

    // Sets the time list to 0..n-1, as a complete tick leaves it.
    void setTimeList(int n)
    {
        // Writes the time list directly, without ticks, so the navigation tests can set n entries
        // without feeding n samples.
        plot->x.clear();
        for (int i = 0; i < n; ++i)
            plot->x.append(i);
    }

    // Member order matters: the window is built first and destroyed last, after plot and queues.
    QWidget window;
    MplCanvas *canvas = nullptr;
    QCheckBox *ckb_fc_v, *ckb_fc_a, *ckb_fc_w, *ckb_energy, *ckb_aux_v, *ckb_fc_t;
    QLineEdit *le_y1_min_lim, *le_y1_max_lim, *le_y2_min_lim, *le_y2_max_lim;
    // Declared before plot, so it exists when the plot receives its address and outlives the plot.
    SeriesQueues queues;
    std::unique_ptr<TrendPlot> plot;
};

bool near(double a, double b)
{
    // Relative tolerance of 1e-9 of |b|, but never below 1e-9 absolute. An expected -0.6 allows
    // 1e-9; an expected 220 allows 2.2e-7.
    return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b));
}

// On failure prints the expression text and both values to 17 significant digits, enough to tell
// apart doubles that look alike at default precision.
#define QVERIFY_NEAR(a, b)                                                                         \
    QVERIFY2(near((a), (b)), qPrintable(QString("%1 is %2, expected %3")                           \
                                            .arg(#a)                                               \
                                            .arg((a), 0, 'g', 17)                                  \
                                            .arg((b), 0, 'g', 17)))

// Values in the order the graph's data container keeps them, which is by key.
QVector<double> pointValues(const QCPGraph *graph)
{
    QVector<double> values;
    for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it)
        values.append(it->value);
    return values;
}

// Same order as pointValues, so keys and values pair up index by index.
QVector<double> pointKeys(const QCPGraph *graph)
{
    QVector<double> keys;
    for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it)
        keys.append(it->key);
    return keys;
}

// Widens the int time list so it can compare equal to a graph's double keys.
QVector<double> asDoubles(const QVector<int> &v)
{
    QVector<double> d;
    for (int i : v)
        d.append(i);
    return d;
}

} // namespace

// QtTest runs the private slots as test functions in declaration order. Each slot ending in _data
// supplies the rows that its namesake runs once per.
class TestTrendPlot : public QObject
{
    Q_OBJECT

private slots:
    // Construction
    void startState();
    void constructorReadsLimitFields();
    void userName();

    // Drawing
    void tickWithoutSamplesDrawsNothing();
    void followingModeTickByTick();
    void tickRunsNoPendingHandlers();
    void newestPointReachesRightEdgeAtTwelveEntries();
    void checkedSeriesColoursAndAxes_data();
    void checkedSeriesColoursAndAxes();
    void allSeriesDrawnOnScreen();
    void seriesCheckedLaterShowsWholeHistory();
    void lengthRule();
    void seriesAheadIsSkippedOnceThenDrawn();
    void nonFiniteSampleIsAGap();
    void longHistoryDrawsBoundedPoints();
    void longHistoryLooksLikeFullData();
    void zoomedViewShowsEverySample();
    void manualModeRangeStays();

    // Navigation
    void zoomInSequence();
    void zoomInStopsAtNinetySevenPercent();
    void zoomOut();
    void pans_data();
    void pans();
    void panKeepsMovingLeftPastZero();
    void navigationBeforeFirstSample();
    void autoScaleReturnsToFollowing();
    void panInFollowingModeStopsFollowing();

    // SET RANGE
    void setRangeAccepts_data();
    void setRangeAccepts();
    void setRangeRejects_data();
    void setRangeRejects();
    void setRangeReversedAndEqualLimits();

    // REFRESH
    void refreshRestartsLists();
    void refreshKeepsQueuedSamples();

    // CAPTURE
    void captureWritesJpeg_data();
    void captureWritesJpeg();
    void captureCancelledWritesNothing();
};

// --- Construction ------------------------------------------------------------

void TestTrendPlot::startState()
{
    // A new plot holds the time list {0}, one zero in every value list and both edges at 0 in
    // following mode (auto_y_axis 0). Its limits come from the fixture's default fields.
    Fixture f;
    TrendPlot &p = *f.plot;
    QCOMPARE(p.x, QVector<int>{0});
    for (const QVector<double> *list : {&p.yv, &p.yp, &p.ya, &p.yenergy, &p.yauxvdata, &p.ytempdata})
        QCOMPARE(*list, QVector<double>{0.0});
    QCOMPARE(p.x_axis, 0.0);
    QCOMPARE(p.y_axis, 0.0);
    QCOMPARE(p.auto_y_axis, 0);
    QCOMPARE(p.zoom_in_count, 0);
    QCOMPARE(p.shift_left_count, 0.0);
    QCOMPARE(p.y1_min_lim, 0);
    QCOMPARE(p.y1_max_lim, 120);
    QCOMPARE(p.y2_min_lim, 0);
    QCOMPARE(p.y2_max_lim, 3000);
    QCOMPARE(f.queues.size(), 0);
    // Six lines, none shown yet.
    QCOMPARE(f.canvas->graphCount(), 6);
    for (int i = 0; i < 6; ++i)
        QVERIFY(!f.canvas->graph(i)->visible());
}

void TestTrendPlot::constructorReadsLimitFields()
{
    // Leading and trailing blanks, a plus sign and leading zeros are all accepted: " -5" reads as
    // -5 and "007" as 7.
    Fixture read({" -5", "+80", "007", "2500 "});
    QCOMPARE(read.plot->y1_min_lim, -5);
    QCOMPARE(read.plot->y1_max_lim, 80);
    QCOMPARE(read.plot->y2_min_lim, 7);
    QCOMPARE(read.plot->y2_max_lim, 2500);

    // A field that does not read keeps all four at their start values.
    Fixture bad({"10", "x", "20", "30"});
    QCOMPARE(bad.plot->y1_min_lim, 0);
    QCOMPARE(bad.plot->y1_max_lim, 120);
    QCOMPARE(bad.plot->y2_min_lim, 0);
    QCOMPARE(bad.plot->y2_max_lim, 3000);
}

void TestTrendPlot::userName()
{
    // Only checked to be non-empty here; the fixture's plot must later hold the same name in
    // pc_username.
    const QString name = loggedInUserName();
    QVERIFY(!name.isEmpty());
#ifndef _WIN32
    // The system's answer wins over a misleading environment.
    const QByteArray saved = qgetenv("USER");
    // USER now names someone else, yet the result must not change.
    qputenv("USER", "somebody-else");
    QCOMPARE(loggedInUserName(), name);
    qputenv("USER", saved);
#endif
    Fixture f;
    QCOMPARE(f.plot->pc_username, name);
}

// --- Drawing -----------------------------------------------------------------

void TestTrendPlot::tickWithoutSamplesDrawsNothing()
{
    // Three ticks fill the lists. Two ticks with an empty queue must then change nothing that is
    // shown and emit no replot.
    Fixture f;
    f.checkAll();
    f.feedAndTick(3);
    const QCPRange shownX = f.canvas->xAxis->range();
    const QVector<double> shownV = pointValues(f.line(kFcV));
    const QVector<double> yvBefore = f.plot->yv;
    const double yAxisBefore = f.plot->y_axis;

    QSignalSpy replots(f.canvas, &QCustomPlot::afterReplot);
    f.plot->update_plot_data();
    f.plot->update_plot_data();
    QCOMPARE(replots.count(), 0);
    // An empty tick resets the time list to {0} but leaves the value lists and the right edge
    // untouched.
    QCOMPARE(f.plot->x, QVector<int>{0});
    QCOMPARE(f.plot->yv, yvBefore);
    QCOMPARE(f.plot->y_axis, yAxisBefore);
    // The canvas keeps its last picture.
    QCOMPARE(f.canvas->xAxis->range(), shownX);
    QCOMPARE(pointValues(f.line(kFcV)), shownV);
    QVERIFY(f.line(kFcV)->visible());

    // The next sample continues where the lists stopped.
    f.feedAndTick(1, 50);
    // The time list comes back as 0..4, matching the five entries of yv, although the empty ticks
    // had left it at {0}.
    QCOMPARE(f.plot->x, (QVector<int>{0, 1, 2, 3, 4}));
    QCOMPARE(f.plot->yv, (QVector<double>{0, 1, 2, 3, 50}));
    QCOMPARE(pointValues(f.line(kFcV)), f.plot->yv);
}

void TestTrendPlot::followingModeTickByTick()
{
    Fixture f;
    QSignalSpy replots(f.canvas, &QCustomPlot::afterReplot);

    // Tick 1: lists 0, s; the range shown is the constructed 0..0, widened.
    f.feedAndTick(1);
    QCOMPARE(replots.count(), 1);
    QCOMPARE(f.plot->x, (QVector<int>{0, 1}));
    QCOMPARE(f.plot->yv, (QVector<double>{0, 1}));
    QCOMPARE(f.plot->ytempdata, (QVector<double>{0, 41}));
    QCOMPARE(f.canvas->xAxis->range(), QCPRange(-0.05, 0.05));
    QVERIFY(!f.canvas->xAxis->rangeReversed());
    // Compared with == rather than a tolerance. The edge is newest * 10 / 100 + newest, so a
    // newest entry of 1 gives 0.1 + 1.
    QVERIFY(f.plot->y_axis == 1.1);

    // Tick 2 shows 0..1.1, the edge the previous tick worked out.
    f.feedAndTick(1, 2);
    QCOMPARE(f.plot->x, (QVector<int>{0, 1, 2}));
    QCOMPARE(f.canvas->xAxis->range().lower, 0.0);
    QVERIFY(f.canvas->xAxis->range().upper == 1.1);
    QVERIFY(f.plot->y_axis == 2.2);

    // Tick 3 shows 0..2.2 and sets 3.3 (not 1.1 * 3).
    f.feedAndTick(1, 3);
    QCOMPARE(f.plot->x, (QVector<int>{0, 1, 2, 3}));
    QVERIFY(f.canvas->xAxis->range().upper == 2.2);
    // 3 * 10 / 100 + 3 gives the double 3.3 exactly, while 1.1 * 3 lands just above it, so ==
    // tells the two formulas apart.
    QVERIFY2(f.plot->y_axis == 3.3, qPrintable(QString::number(f.plot->y_axis, 'g', 17)));

    // Labels and value ranges of a complete tick.
    QCOMPARE(f.canvas->xAxis->label(), QStringLiteral("Time"));
    QCOMPARE(f.canvas->yAxis->label(),
             QString::fromUtf8("FC_V (V) - FC_A (A) - FC_T (\xC2\xB0" "C) - AUX_V (V)"));
    QCOMPARE(f.canvas->yAxis2->label(), QStringLiteral("Power (W) - Energy (Wh)"));
    QCOMPARE(f.canvas->yAxis->range(), QCPRange(0, 120));
    QCOMPARE(f.canvas->yAxis2->range(), QCPRange(0, 3000));
    // Grid lines show on the time axis and the left axis only.
    QVERIFY(f.canvas->xAxis->grid()->visible());
    QVERIFY(f.canvas->yAxis->grid()->visible());
    QVERIFY(!f.canvas->yAxis2->grid()->visible());
}

void TestTrendPlot::tickRunsNoPendingHandlers()
{
    // A press queued while a tick runs takes effect after it, not inside it.
    Fixture f;
    f.checkAll();
    bool ran = false;
    QMetaObject::invokeMethod(
        f.plot.get(), [&] { ran = true; }, Qt::QueuedConnection);
    // The lambda waits in the plot's event queue. It stays pending through the tick, which shows
    // that update_plot_data does not process events; it runs only when the test processes them.
    f.feedAndTick(1);
    QVERIFY(!ran);
    QCoreApplication::processEvents();
    QVERIFY(ran);
}

void TestTrendPlot::newestPointReachesRightEdgeAtTwelveEntries()
{
    // Each tick shows the edge computed one tick earlier, 1.1 * (n - 2) for n entries from n = 3
    // on, while its newest entry is n - 1. The newest entry is beyond the edge while n < 12. At n
    // = 12 both are 11 (10 * 10 / 100 + 10), and from n = 13 on the edge is ahead.
    Fixture f;
    for (int n = 2; n <= 14; ++n) {
        f.feedAndTick(1);
        QCOMPARE(f.plot->x.size(), n);
        const double newest = f.plot->x.last();
        const double edge = f.canvas->xAxis->range().upper;
        if (n < 12)
            QVERIFY2(newest > edge, qPrintable(QString("n=%1").arg(n)));
        else if (n == 12)
            QCOMPARE(edge, newest);
        else
            QVERIFY2(newest < edge, qPrintable(QString("n=%1").arg(n)));
    }
}

void TestTrendPlot::checkedSeriesColoursAndAxes_data()
{
    // Each row names the boxes to check by their field names; the test maps these names to boxes,
    // colours, axes and lists.
    QTest::addColumn<QStringList>("checked");
    QTest::newRow("none") << QStringList{};
    QTest::newRow("FC_V only") << QStringList{"ckb_fc_v"};
    QTest::newRow("right axis pair") << QStringList{"ckb_fc_w", "ckb_energy"};
    QTest::newRow("left axis") << QStringList{"ckb_fc_v", "ckb_fc_a", "ckb_aux_v", "ckb_fc_t"};
    QTest::newRow("all") << QStringList{"ckb_fc_v", "ckb_fc_a", "ckb_fc_w",
                                        "ckb_energy", "ckb_aux_v", "ckb_fc_t"};
}

void TestTrendPlot::checkedSeriesColoursAndAxes()
{
    QFETCH(QStringList, checked);
    Fixture f;
    struct Expect
    {
        QCheckBox *box;
        QString name;
        QString colour;
        QCPAxis *axis;
        const QVector<double> *list;
    };
    // Expected pairing of each box with its colour, value axis and list. FC_W and energy sit on
    // the right axis yAxis2; the other four sit on the left.
    const Expect all[] = {
        {f.ckb_fc_v, "ckb_fc_v", kFcV, f.canvas->yAxis, &f.plot->yv},
        {f.ckb_fc_w, "ckb_fc_w", kFcW, f.canvas->yAxis2, &f.plot->yp},
        {f.ckb_fc_a, "ckb_fc_a", kFcA, f.canvas->yAxis, &f.plot->ya},
        {f.ckb_energy, "ckb_energy", kEnergy, f.canvas->yAxis2, &f.plot->yenergy},
        {f.ckb_aux_v, "ckb_aux_v", kAuxV, f.canvas->yAxis, &f.plot->yauxvdata},
        {f.ckb_fc_t, "ckb_fc_t", kFcT, f.canvas->yAxis, &f.plot->ytempdata},
    };
    for (const Expect &e : all)
        e.box->setChecked(checked.contains(e.name));

    QSignalSpy replots(f.canvas, &QCustomPlot::afterReplot);
    f.feedAndTick(4);
    // Four samples give four replots: each tick that takes a sample redraws once.
    QCOMPARE(replots.count(), 4);
    // The lists grow whether or not a series is shown.
    for (const Expect &e : all)
        QCOMPARE(e.list->size(), 5);

    for (const Expect &e : all) {
        QCPGraph *g = f.line(e.colour);
        QVERIFY2(g, qPrintable(e.colour));
        QCOMPARE(g->valueAxis(), e.axis);
        QCOMPARE(g->keyAxis(), f.canvas->xAxis);
        // Every line, shown or not, uses a 1-pixel solid pen without point markers.
        QCOMPARE(g->pen().widthF(), 1.0);
        QCOMPARE(g->pen().style(), Qt::SolidLine);
        QCOMPARE(g->scatterStyle().shape(), QCPScatterStyle::ssNone);
        QCOMPARE(g->visible(), e.box->isChecked());
        if (e.box->isChecked()) {
            // A shown line holds every entry of its list, keyed by the time list.
            QCOMPARE(pointValues(g), *e.list);
            QCOMPARE(pointKeys(g), asDoubles(f.plot->x));
        }
    }

    // Unchecking hides a line at the next tick; the lists go on growing.
    if (!checked.isEmpty()) {
        f.checkAll(false);
        f.feedAndTick(1);
        for (int i = 0; i < f.canvas->graphCount(); ++i)
            QVERIFY(!f.canvas->graph(i)->visible());
    }
}

void TestTrendPlot::allSeriesDrawnOnScreen()
{
    // Picture of the canvas with all six series: each colour shows, on black.
    Fixture f;
    f.window.resize(1000, 400);
    f.checkAll();
    // Limits are written straight to the members, bypassing the fields. The ticks apply them to
    // the axes, which keeps every series here inside its axis.
    f.plot->y1_max_lim = 100;
    f.plot->y2_max_lim = 1000;
    for (int i = 0; i < 40; ++i) {
        const double t = i / 6.0;
        QVERIFY(f.queues.tryPut(SeriesQueues::Sample{60 + 20 * std::sin(t), 400 + 200 * std::cos(t),
                                                     30 + 10 * std::sin(t / 2), 100.0 + 15 * i,
                                                     24 + std::sin(t * 2), 50 + 30 * std::cos(t / 3)}));
        f.plot->update_plot_data();
    }
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    const QImage image = f.canvas->grab().toImage();
    // Setting QV_PLOT_PNG to a file path saves the grabbed picture for inspection.
    if (!qEnvironmentVariableIsEmpty("QV_PLOT_PNG"))
        image.save(qEnvironmentVariable("QV_PLOT_PNG"));

    const QRect area = f.canvas->axes->rect();
    // The pixel at (2, 2), outside the plot area, must be white. Inside the area, black must cover
    // more than half of it.
    QCOMPARE(QColor(image.pixel(2, 2)), QColor(Qt::white));
    int black = 0;
    QHash<QRgb, int> seen;
    for (int y = area.top() + 1; y < area.bottom(); ++y) {
        for (int x = area.left() + 1; x < area.right(); ++x) {
            // Alpha is masked off, so pixels are counted by colour alone.
            const QRgb px = image.pixel(x, y) & 0xFFFFFF;
            if (px == 0)
                ++black;
            seen[px]++;
        }
    }
    QVERIFY(black > area.width() * area.height() / 2);
    // Lines are antialiased: count the pixels close to each series colour.
    for (const QString &colour : {kFcV, kFcW, kFcA, kEnergy, kAuxV, kFcT}) {
        const QColor want(colour);
        int close = 0;
        for (auto it = seen.cbegin(); it != seen.cend(); ++it) {
            const QColor c(it.key());
            // A pixel counts toward a series when its summed RGB difference from the series colour
            // is below 60. More than 40 such pixels must show for every series.
            if (std::abs(c.red() - want.red()) + std::abs(c.green() - want.green())
                    + std::abs(c.blue() - want.blue())
                < 60)
                close += it.value();
        }
        QVERIFY2(close > 40, qPrintable(QString("%1: %2 pixels").arg(colour).arg(close)));
    }
}

void TestTrendPlot::seriesCheckedLaterShowsWholeHistory()
{
    Fixture f;
    // Six ticks with the energy box unchecked: the list grows, but the line stays hidden.
    f.feedAndTick(6);
    QVERIFY(!f.line(kEnergy)->visible());
    f.ckb_energy->setChecked(true);
    f.feedAndTick(1, 7);
    QCPGraph *g = f.line(kEnergy);
    QVERIFY(g->visible());
    // Energy is 10 * k, so after samples 1..7 the line holds 0, 10, ..., 70 at keys 0..7. That is
    // the whole history, not only the samples since checking.
    QCOMPARE(pointValues(g), (QVector<double>{0, 10, 20, 30, 40, 50, 60, 70}));
    QCOMPARE(pointKeys(g), (QVector<double>{0, 1, 2, 3, 4, 5, 6, 7}));

    // Unchecked for a while, then checked again: still the whole history.
    f.ckb_energy->setChecked(false);
    f.feedAndTick(3, 8);
    f.ckb_energy->setChecked(true);
    f.feedAndTick(1, 11);
    QCOMPARE(pointValues(g), f.plot->yenergy);
    // One start entry plus 11 samples gives 12 points, including the three fed while unchecked.
    QCOMPARE(g->data()->size(), 12);
}

void TestTrendPlot::lengthRule()
{
    Fixture f;
    // Calls the per-line helper directly with a three-entry time list.
    const QVector<int> x{0, 1, 2};

    // Unchecked: both lists come back unchanged, even the longer value list, and the line is
    // hidden.
    auto unchecked = f.plot->x_y_axis(false, f.canvas->yAxis, x, {0, 5, 6, 7}, kFcV);
    QCOMPARE(unchecked.first, x);
    QCOMPARE(unchecked.second, (QVector<double>{0, 5, 6, 7}));
    QVERIFY(!f.line(kFcV)->visible());

    // Checked, but with one value more than the time list: the newest value is cut off, and the
    // line is hidden with its data emptied.
    auto longer = f.plot->x_y_axis(true, f.canvas->yAxis, x, {0, 5, 6, 7}, kFcV);
    QCOMPARE(longer.first, x);
    QCOMPARE(longer.second, (QVector<double>{0, 5, 6}));
    QVERIFY(!f.line(kFcV)->visible());
    QCOMPARE(f.line(kFcV)->data()->size(), 0);

    // Equal lengths are the only case here that shows the line and gives it data.
    auto equal = f.plot->x_y_axis(true, f.canvas->yAxis, x, {0, 5, 6}, kFcV);
    QCOMPARE(equal.second, (QVector<double>{0, 5, 6}));
    QVERIFY(f.line(kFcV)->visible());
    QCOMPARE(pointValues(f.line(kFcV)), (QVector<double>{0, 5, 6}));
}

void TestTrendPlot::seriesAheadIsSkippedOnceThenDrawn()
{
    Fixture f;
    f.checkAll();
    f.feedAndTick(2);
    // FC_V one entry ahead of the others.
    f.plot->yv.append(99);
    // Sample 3 makes yv five entries long while the other lists and the time list have four. yv
    // therefore loses its newest entry, the 3, and FC_V is hidden for this tick.
    f.feedAndTick(1, 3);
    QCOMPARE(f.plot->x.size(), 4);
    QCOMPARE(f.plot->yv, (QVector<double>{0, 1, 2, 99})); // newest entry dropped
    QVERIFY(!f.line(kFcV)->visible());
    QVERIFY(f.line(kFcW)->visible());

    // With sample 4 every list has five entries again, so FC_V draws; it keeps the 99 and lacks
    // the lost 3.
    f.feedAndTick(1, 4);
    QCOMPARE(f.plot->x.size(), 5);
    QVERIFY(f.line(kFcV)->visible());
    QCOMPARE(pointValues(f.line(kFcV)), (QVector<double>{0, 1, 2, 99, 4}));
}

void TestTrendPlot::nonFiniteSampleIsAGap()
{
    Fixture f;
    f.ckb_fc_v->setChecked(true);
    f.feedAndTick(1);
    // An infinite FC_V value between samples 1 and 3.
    QVERIFY(f.queues.tryPut({std::numeric_limits<double>::infinity(), 1, 1, 1, 1, 1}));
    f.plot->update_plot_data();
    f.feedAndTick(1, 3);
    const QVector<double> values = pointValues(f.line(kFcV));
    QCOMPARE(values.size(), 4);
    // The infinite sample becomes a NaN point, which QCustomPlot draws as a break in the line; the
    // sample after it still draws.
    QVERIFY(std::isnan(values[2]));
    QCOMPARE(values[3], 3.0);
}

// A run of `count` noisy samples, as many hours of polling leave the lists.
static void fillHistory(Fixture &f, int count)
{
    // Appends straight to the value lists and leaves the time list alone; the next tick builds a
    // time list to match. Energy rises steadily by 0.01 per entry, and the other series are slow
    // sines plus a fast-changing term of amplitude 3.
    for (int i = 1; i <= count; ++i) {
        const double t = i / 300.0;
        const double noise = std::sin(i * 12.9898) * 3;
        f.plot->yv.append(60 + 25 * std::sin(t) + noise);
        f.plot->yp.append(1500 + 700 * std::sin(t / 3) + 30 * noise);
        f.plot->ya.append(30 + 10 * std::cos(t / 2) + noise);
        f.plot->yenergy.append(i * 0.01);
        f.plot->yauxvdata.append(24 + std::sin(t * 5));
        f.plot->ytempdata.append(45 + 10 * std::sin(t / 7) + noise);
    }
}

void TestTrendPlot::longHistoryDrawsBoundedPoints()
{
    Fixture f;
    f.window.resize(1000, 400);
    f.checkAll();
    fillHistory(f, 100000);
    // The right edge is set beyond the run, so the following-mode view covers all samples from the
    // first tick on.
    f.plot->y_axis = 110000;
    f.feedAndTick(2, 70);
    const int n = f.plot->x.size();
    // One start entry, 100000 history entries and the two fed samples, 70 and 71.
    QCOMPARE(n, 100003);

    QCPGraph *g = f.line(kFcV);
    QVERIFY(g->visible());
    // Far fewer points than samples, but the whole run's extremes and its
    // newest sample are among them.
    QVERIFY2(g->data()->size() <= 2 * 2 * 1000 + 8, qPrintable(QString::number(g->data()->size())));
    QVERIFY(g->data()->size() >= 500);
    const QVector<double> values = pointValues(g);
    const double lo = *std::min_element(f.plot->yv.cbegin(), f.plot->yv.cend());
    const double hi = *std::max_element(f.plot->yv.cbegin(), f.plot->yv.cend());
    QCOMPARE(*std::min_element(values.cbegin(), values.cend()), lo);
    QCOMPARE(*std::max_element(values.cbegin(), values.cend()), hi);
    // The first point is the start entry 0 at key 0 and the last is sample 71 at key 100002, so
    // both ends survive the reduction.
    QCOMPARE(pointKeys(g).constFirst(), 0.0);
    QCOMPARE(pointKeys(g).constLast(), double(n - 1));
    QCOMPARE(values.constFirst(), 0.0);
    QCOMPARE(values.constLast(), 71.0);
    // Each point holds a sample from within a pixel's width of its place.
    for (auto it = g->data()->constBegin(); it != g->data()->constEnd(); ++it) {
        const int at = int(it->key);
        bool found = false;
        // Looks for the exact value within 512 samples either side of the point's key, clamped to
        // the list.
        for (int i = std::max(0, at - 512); i <= std::min(n - 1, at + 512) && !found; ++i)
            found = f.plot->yv.at(i) == it->value;
        QVERIFY2(found, qPrintable(QString("point at %1").arg(it->key)));
    }

    // After REFRESH the line starts again from the new lists.
    f.plot->clear_graph();
    f.feedAndTick(1, 5);
    QCOMPARE(pointValues(g), (QVector<double>{0, 5}));
}

void TestTrendPlot::longHistoryLooksLikeFullData()
{
    // The same series drawn from every one of its samples, by QCustomPlot
    // alone, must give the same picture.
    Fixture f;
    f.window.resize(1000, 400);
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    f.ckb_fc_v->setChecked(true);
    // 60001 entries of FC_V alone are drawn through TrendPlot, with the view set to cover them
    // all.
    fillHistory(f, 60000);
    f.plot->y_axis = 66000;
    f.feedAndTick(1, 60);
    const QImage ours = f.canvas->toPixmap(1000, 400).toImage();

    // Built with other constructor arguments but the same size, labels and ranges. The axis
    // rectangles are compared below, so pixel positions line up.
    MplCanvas reference(nullptr, 10, 4, 100);
    reference.resize(1000, 400);
    reference.xAxis->setLabel(f.canvas->xAxis->label());
    reference.yAxis->setLabel(f.canvas->yAxis->label());
    reference.yAxis2->setLabel(f.canvas->yAxis2->label());
    reference.xAxis->setRange(f.canvas->xAxis->range());
    reference.yAxis->setRange(f.canvas->yAxis->range());
    reference.yAxis2->setRange(f.canvas->yAxis2->range());
    QCPGraph *full = reference.addLine(reference.yAxis, QColor(kFcV));
    full->setAntialiased(false); // dense bands are drawn without antialiasing
    // Every sample is added one by one, with no reduction.
    for (int i = 0; i < f.plot->yv.size(); ++i)
        full->addData(i, f.plot->yv.at(i));
    reference.replot();
    const QImage theirs = reference.toPixmap(1000, 400).toImage();
    if (!qEnvironmentVariableIsEmpty("QV_PLOT_PNG")) {
        ours.save(qEnvironmentVariable("QV_PLOT_PNG") + ".ours.png");
        theirs.save(qEnvironmentVariable("QV_PLOT_PNG") + ".full.png");
    }

    const QRect area = f.canvas->axes->rect();
    QCOMPARE(reference.axes->rect(), area);
    auto lit = [&](const QImage &image, int x, int y) {
        const QColor c(image.pixel(x, y));
        // A pixel counts as part of the FC_V line when green is above 80 and blue below 60.
        return c.green() > 80 && c.blue() < 60;
    };
    // Share of the pixels lit in `a` that have a lit pixel next to them in `b`.
    auto covered = [&](const QImage &a, const QImage &b, int reach) {
        // Starts two pixels inside the area, so a reach of one never looks outside it. Returns the
        // lit count of a and the share covered in b, or 0 when a has none lit.
        int count = 0, near = 0;
        for (int y = area.top() + 2; y < area.bottom() - 1; ++y) {
            for (int x = area.left() + 2; x < area.right() - 1; ++x) {
                if (!lit(a, x, y))
                    continue;
                ++count;
                bool found = false;
                for (int dy = -reach; dy <= reach && !found; ++dy)
                    for (int dx = -reach; dx <= reach && !found; ++dx)
                        found = lit(b, x + dx, y + dy);
                near += found;
            }
        }
        return qMakePair(count, count ? double(near) / count : 0.0);
    };
    // Every lit pixel of either picture lies next to a lit pixel of the
    // other, and nearly all lie on one.
    QVERIFY(covered(theirs, ours, 0).first > 5000);
    for (const auto &share : {covered(theirs, ours, 1), covered(ours, theirs, 1)})
        QVERIFY2(share.second > 0.99, qPrintable(QString::number(share.second)));
    for (const auto &share : {covered(theirs, ours, 0), covered(ours, theirs, 0)})
        QVERIFY2(share.second > 0.8, qPrintable(QString::number(share.second)));
}

void TestTrendPlot::zoomedViewShowsEverySample()
{
    Fixture f;
    f.window.resize(1000, 400);
    f.checkAll();
    fillHistory(f, 50000);
    // One tick in following mode builds the 50002-entry time list before the manual range is set.
    f.feedAndTick(1, 7);
    // Manual range over 300 samples in the middle of the run.
    f.plot->auto_y_axis = 1;
    // In manual mode x_axis holds the left edge and y_axis the right one; half-integer edges put
    // no sample exactly on an edge.
    f.plot->x_axis = 20000.5;
    f.plot->y_axis = 20300.5;
    f.feedAndTick(1, 8);
    QCPGraph *g = f.line(kFcA);
    QCOMPARE(f.canvas->xAxis->range(), QCPRange(20000.5, 20300.5));
    const QVector<double> keys = pointKeys(g);
    // At least one sample beyond each edge is drawn, so the line reaches the frame. The keys
    // between must be consecutive, so no sample is skipped when the view holds few.
    QVERIFY(keys.constFirst() <= 20000);
    QVERIFY(keys.constLast() >= 20301);
    for (int i = 1; i < keys.size(); ++i)
        QCOMPARE(keys[i], keys[i - 1] + 1);
    for (auto it = g->data()->constBegin(); it != g->data()->constEnd(); ++it)
        QCOMPARE(it->value, f.plot->ya.at(int(it->key)));

    // Reversed range (left edge beyond the right one) works the same way.
    f.plot->x_axis = 30300;
    f.plot->y_axis = 30000;
    f.feedAndTick(1, 9);
    QVERIFY(f.canvas->xAxis->rangeReversed());
    QVERIFY(pointKeys(g).constFirst() <= 30000);
    QVERIFY(pointKeys(g).constLast() >= 30300);

    // Wholly left of the data: nothing to draw.
    f.plot->x_axis = -500;
    f.plot->y_axis = -100;
    f.feedAndTick(1, 10);
    QCOMPARE(g->data()->size(), 0);
}

void TestTrendPlot::manualModeRangeStays()
{
    Fixture f;
    // After thirty ticks, ZOOM IN switches to manual mode and fixes both edges. Five more ticks
    // must leave the edges and the shown range as they are.
    f.feedAndTick(30);
    f.plot->zoom_in_clicked();
    const double left = f.plot->x_axis;
    const double right = f.plot->y_axis;
    QCOMPARE(f.plot->auto_y_axis, 1);
    f.feedAndTick(5);
    QCOMPARE(f.plot->y_axis, right);
    QCOMPARE(f.canvas->xAxis->range(), QCPRange(left, right));
}

// --- Navigation --------------------------------------------------------------
// Following mode with n = 201 (L = 200): edges 0 and 220.

void TestTrendPlot::zoomInSequence()
{
    Fixture f;
    f.setTimeList(201);
    // The right edge that following mode would hold for L = 200: 200 * 10 / 100 + 200 = 220.
    f.plot->y_axis = 220;

    f.plot->zoom_in_clicked();
    QCOMPARE(f.plot->auto_y_axis, 1);
    QCOMPARE(f.plot->zoom_in_count, 5);
    QVERIFY(f.plot->x_axis == 10);
    QVERIFY(f.plot->x_axis_1 == 10.5);
    QVERIFY2(f.plot->y_axis == 30.6, qPrintable(QString::number(f.plot->y_axis, 'g', 17)));

    f.plot->zoom_in_clicked();
    QCOMPARE(f.plot->zoom_in_count, 95);
    QVERIFY(f.plot->x_axis == 19.5);
    QVERIFY2(f.plot->x_axis_1 == 28.525, qPrintable(QString::number(f.plot->x_axis_1, 'g', 17)));
    QVERIFY2(f.plot->y_axis == 48.625, qPrintable(QString::number(f.plot->y_axis, 'g', 17)));

    f.plot->zoom_in_clicked();
    QCOMPARE(f.plot->zoom_in_count, 95);

    // The next complete tick shows the zoomed range.
    Fixture g;
    // Two hundred samples through real ticks give the same 201 entries and right edge 220 as
    // setTimeList gives above.
    g.feedAndTick(200);
    QVERIFY(g.plot->y_axis == 220);
    g.plot->zoom_in_clicked();
    g.feedAndTick(1);
    QCOMPARE(g.canvas->xAxis->range().lower, 10.0);
    QVERIFY(g.canvas->xAxis->range().upper == 30.6);
}

void TestTrendPlot::zoomInStopsAtNinetySevenPercent()
{
    Fixture f;
    f.setTimeList(201);
    f.plot->y_axis = 220;
    // Records the last press that changed either edge. Every press after the 69th must leave both
    // edges alone, with the left edge stopped near 97 % of L, which is 194.
    int moved = 0;
    for (int press = 1; press <= 80; ++press) {
        const double left = f.plot->x_axis, right = f.plot->y_axis;
        f.plot->zoom_in_clicked();
        if (f.plot->x_axis != left || f.plot->y_axis != right)
            moved = press;
        else
            QVERIFY2(press > 69, qPrintable(QString("press %1 did not move").arg(press)));
    }
    QCOMPARE(moved, 69);
    QVERIFY(f.plot->x_axis >= 194);
    QVERIFY(f.plot->x_axis < 194.2);

    // At or beyond 97 % of L, pressed in following mode: only the mode changes.
    f.plot->zoom_auto_scale_clicked();
    f.plot->x_axis = 194;
    const double right = f.plot->y_axis;
    f.plot->zoom_in_clicked();
    QCOMPARE(f.plot->auto_y_axis, 1);
    QCOMPARE(f.plot->x_axis, 194.0);
    QCOMPARE(f.plot->y_axis, right);
    QCOMPARE(f.plot->zoom_in_count, 0);
}

void TestTrendPlot::zoomOut()
{
    Fixture f;
    f.setTimeList(201);
    f.plot->y_axis = 220;
    f.plot->zoom_in_clicked();
    f.plot->zoom_in_clicked();
    QVERIFY(f.plot->x_axis == 19.5);

    // One ZOOM OUT from 19.5 goes below zero to -0.6. The next lands exactly on 0, and further
    // presses stay there, while the right edge and zoom_in_count keep their zoomed values.
    f.plot->zoom_out_clicked();
    QVERIFY_NEAR(f.plot->x_axis, -0.6);
    f.plot->zoom_out_clicked();
    QCOMPARE(f.plot->x_axis, 0.0);
    f.plot->zoom_out_clicked();
    QCOMPARE(f.plot->x_axis, 0.0);
    QVERIFY(f.plot->y_axis == 48.625);
    QCOMPARE(f.plot->zoom_in_count, 95);
    QCOMPARE(f.plot->auto_y_axis, 1);

    // From following mode at 0: only the mode changes.
    f.plot->zoom_auto_scale_clicked();
    f.plot->zoom_out_clicked();
    QCOMPARE(f.plot->auto_y_axis, 1);
    QCOMPARE(f.plot->x_axis, 0.0);
}

void TestTrendPlot::pans_data()
{
    // Rows give the presses in order, then the expected shift_left_count and both edges, all
    // starting from edges 0..220.
    QTest::addColumn<QString>("presses");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("right");
    // One press moves both edges by 1 % of the right edge: 220 / 100 = 2.2.
    QTest::newRow("<") << "<" << 2.2 << -2.2 << 217.8;
    QTest::newRow(">") << ">" << 2.2 << 2.2 << 222.2;
    // Each press adds 1 % of the current right edge to the step, then moves by the whole step.
    // Here 2.2 + 217.8 / 100 = 4.378, so the left edge goes from -2.2 to -6.578.
    QTest::newRow("< <") << "<<" << 4.378 << -6.578 << 213.422;
    // ">" after "<" grows the step the same way and moves right by it: -2.2 + 4.378 = 2.178.
    QTest::newRow("< >") << "<>" << 4.378 << 2.178 << 222.178;
}

void TestTrendPlot::pans()
{
    QFETCH(QString, presses);
    QFETCH(double, step);
    QFETCH(double, left);
    QFETCH(double, right);
    Fixture f;
    f.setTimeList(201);
    f.plot->y_axis = 220;
    // Presses are applied in row order, since each step depends on the edges the earlier presses
    // left.
    for (QChar c : presses) {
        if (c == '<')
            f.plot->move_left_clicked();
        else
            f.plot->move_right_clicked();
    }
    QCOMPARE(f.plot->auto_y_axis, 1);
    QVERIFY_NEAR(f.plot->shift_left_count, step);
    QVERIFY_NEAR(f.plot->x_axis, left);
    QVERIFY_NEAR(f.plot->y_axis, right);
    // Panning keeps the width at 220 and leaves the zoom count alone.
    QVERIFY_NEAR(f.plot->y_axis - f.plot->x_axis, 220.0);
    QCOMPARE(f.plot->zoom_in_count, 0);
}

void TestTrendPlot::panKeepsMovingLeftPastZero()
{
    Fixture f;
    f.setTimeList(201);
    f.plot->y_axis = 220;
    // Each of eighty left presses must move left, keep the step positive and keep the width at
    // 220. The right edge first drops below zero at press 16.
    for (int press = 1; press <= 80; ++press) {
        const double left = f.plot->x_axis;
        f.plot->move_left_clicked();
        QVERIFY2(f.plot->x_axis < left, qPrintable(QString("press %1 moved right").arg(press)));
        QVERIFY2(f.plot->shift_left_count > 0, qPrintable(QString("press %1").arg(press)));
        QVERIFY(std::fabs(f.plot->y_axis - f.plot->x_axis - 220) < 1e-6);
        if (press == 15)
            QVERIFY(f.plot->y_axis >= 0);
        if (press == 16)
            QVERIFY(f.plot->y_axis < 0);
    }
    // And ">" from there moves right.
    const double left = f.plot->x_axis;
    f.plot->move_right_clicked();
    QVERIFY(f.plot->x_axis > left);
}

void TestTrendPlot::navigationBeforeFirstSample()
{
    Fixture f;
    // Time list 0, both edges 0, step 0.
    f.plot->zoom_auto_scale_clicked();
    QCOMPARE(f.plot->auto_y_axis, 0);
    // With a one-entry time list ZOOM IN changes no edge and no count. The presses below still end
    // in manual mode, with both edges at 0 and no step.
    f.plot->zoom_in_clicked();
    QCOMPARE(f.plot->zoom_in_count, 0);
    QCOMPARE(f.plot->x_axis, 0.0);
    QCOMPARE(f.plot->y_axis, 0.0);
    f.plot->move_left_clicked();
    f.plot->move_right_clicked();
    f.plot->zoom_out_clicked();
    QCOMPARE(f.plot->x_axis, 0.0);
    QCOMPARE(f.plot->y_axis, 0.0);
    QCOMPARE(f.plot->shift_left_count, 0.0);
    QCOMPARE(f.plot->auto_y_axis, 1);

    // Manual mode holds 0..0 however many samples arrive.
    f.feedAndTick(20);
    QCOMPARE(f.plot->y_axis, 0.0);
    // The 0..0 manual range is shown as -0.05..0.05.
    QCOMPARE(f.canvas->xAxis->range(), QCPRange(-0.05, 0.05));

    // With a single-entry time list ZOOM OUT moves a positive left edge by 0.1.
    f.plot->update_plot_data(); // ends early: time list 0
    f.plot->x_axis = 5;
    f.plot->zoom_out_clicked();
    QVERIFY_NEAR(f.plot->x_axis, 4.9);
}

void TestTrendPlot::autoScaleReturnsToFollowing()
{
    Fixture f;
    f.setTimeList(201);
    f.plot->y_axis = 220;
    f.plot->zoom_in_clicked(); // 10..30.6
    f.plot->move_left_clicked();
    // AUTO SCALE resets the mode, zoom count, step and left edge. It keeps x_axis_1 and the right
    // edge, which holds 30.6 minus the 0.306 step of the left press.
    f.plot->zoom_auto_scale_clicked();
    QCOMPARE(f.plot->auto_y_axis, 0);
    QCOMPARE(f.plot->zoom_in_count, 0);
    QCOMPARE(f.plot->shift_left_count, 0.0);
    QCOMPARE(f.plot->x_axis, 0.0);
    QVERIFY(f.plot->x_axis_1 == 10.5);
    // The right edge stays until a tick moves it.
    QCOMPARE(f.plot->y_axis, 30.6 - 0.306);

    // First complete tick still shows the old right edge, then follows.
    Fixture g;
    // The same return through real ticks: zoom after 10 samples, two ticks in manual mode, then
    // AUTO SCALE.
    g.feedAndTick(10);
    g.plot->zoom_in_clicked();
    const double zoomedRight = g.plot->y_axis;
    g.feedAndTick(2);
    g.plot->zoom_auto_scale_clicked();
    g.feedAndTick(1);
    // The first tick back still shows 0 to the zoomed right edge. It then computes 13 * 10 / 100 +
    // 13 = 14.3 from its newest entry, 13.
    QCOMPARE(g.canvas->xAxis->range(), QCPRange(0, zoomedRight));
    const double last = g.plot->x.last();
    QCOMPARE(g.plot->y_axis, last * 10 / 100 + last);
    g.feedAndTick(1);
    QCOMPARE(g.canvas->xAxis->range().upper, last * 10 / 100 + last);
}

void TestTrendPlot::panInFollowingModeStopsFollowing()
{
    Fixture f;
    f.feedAndTick(10);
    const double right = f.plot->y_axis; // 1.1 * 10
    // A pan in following mode switches to manual. Ten ticks left the right edge at 11, the step is
    // 11 / 100 = 0.11, and three more ticks keep the range at 0.11..11.11.
    f.plot->move_right_clicked();
    const double step = right / 100;
    f.feedAndTick(3);
    QCOMPARE(f.plot->auto_y_axis, 1);
    QCOMPARE(f.canvas->xAxis->range(), QCPRange(step, right + step));
    QCOMPARE(f.plot->y_axis, right + step);
}

// --- SET RANGE ---------------------------------------------------------------

void TestTrendPlot::setRangeAccepts_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QList<qint64>>("limits");
    // Each row gives four field texts and the limits they must parse to, in field order.
    QTest::newRow("plain") << QStringList{"10", "90", "100", "2000"}
                           << QList<qint64>{10, 90, 100, 2000};
    QTest::newRow("blanks, signs, zeros") << QStringList{" 50 ", "+7", "-20", "007"}
                                          << QList<qint64>{50, 7, -20, 7};
    // A tab counts as a blank, -0 reads as 0, and the largest 64-bit value is accepted.
    QTest::newRow("tab and large") << QStringList{"\t-1", "0", "-0", "9223372036854775807"}
                                   << QList<qint64>{-1, 0, 0, 9223372036854775807LL};
}

void TestTrendPlot::setRangeAccepts()
{
    QFETCH(QStringList, fields);
    QFETCH(QList<qint64>, limits);
    Fixture f;
    f.le_y1_min_lim->setText(fields[0]);
    f.le_y1_max_lim->setText(fields[1]);
    f.le_y2_min_lim->setText(fields[2]);
    f.le_y2_max_lim->setText(fields[3]);
    QSignalSpy replots(f.canvas, &QCustomPlot::afterReplot);
    f.plot->set_range();
    // set_range takes all four values at once into the limit members.
    QCOMPARE(f.plot->y1_min_lim, limits[0]);
    QCOMPARE(f.plot->y1_max_lim, limits[1]);
    QCOMPARE(f.plot->y2_min_lim, limits[2]);
    QCOMPARE(f.plot->y2_max_lim, limits[3]);
    QCOMPARE(replots.count(), 0); // SET RANGE draws nothing itself

    // The next complete tick applies them.
    f.feedAndTick(1);
    const QCPRange left = f.canvas->yAxis->range();
    // Only a min below its max is checked here; reversed and equal pairs are covered by
    // setRangeReversedAndEqualLimits.
    if (limits[0] < limits[1]) {
        QCOMPARE(left.lower, double(limits[0]));
        QCOMPARE(left.upper, double(limits[1]));
    }
    if (limits[2] < limits[3]) {
        QCOMPARE(f.canvas->yAxis2->range().lower, double(limits[2]));
        QCOMPARE(f.canvas->yAxis2->range().upper, double(limits[3]));
    }
}

void TestTrendPlot::setRangeRejects_data()
{
    // Each row puts one bad text into one field, numbered 0 to 3, while the other three hold valid
    // numbers.
    QTest::addColumn<QString>("bad");
    QTest::addColumn<int>("field");
    QTest::newRow("decimal") << "2.5" << 0;
    QTest::newRow("exponent") << "1e3" << 1;
    QTest::newRow("thousands separator") << "1,000" << 2;
    QTest::newRow("hexadecimal") << "0x10" << 3;
    QTest::newRow("empty") << "" << 3;
    QTest::newRow("blanks") << "   " << 0;
    QTest::newRow("sign alone") << "-" << 1;
    QTest::newRow("blank after sign") << "- 5" << 2;
    QTest::newRow("underscore") << "1_000" << 1;
    QTest::newRow("non-ASCII digits") << QString::fromUtf8("\xD9\xA1\xD9\xA2") << 0;
    // One more than the largest 64-bit value.
    QTest::newRow("too large") << "9223372036854775808" << 3;
    QTest::newRow("text") << "abc" << 2;
}

void TestTrendPlot::setRangeRejects()
{
    QFETCH(QString, bad);
    QFETCH(int, field);
    Fixture f;
    QLineEdit *fields[] = {f.le_y1_min_lim, f.le_y1_max_lim, f.le_y2_min_lim, f.le_y2_max_lim};
    // Valid values that differ from the start limits, so taking any of them would show.
    const char *good[] = {"5", "55", "500", "5000"};
    for (int i = 0; i < 4; ++i)
        fields[i]->setText(good[i]);
    fields[field]->setText(bad);
    f.plot->set_range();
    // All or nothing: the valid fields are not taken either.
    QCOMPARE(f.plot->y1_min_lim, 0);
    QCOMPARE(f.plot->y1_max_lim, 120);
    QCOMPARE(f.plot->y2_min_lim, 0);
    QCOMPARE(f.plot->y2_max_lim, 3000);
    // The next tick still draws with the start limits.
    f.feedAndTick(1);
    QCOMPARE(f.canvas->yAxis->range(), QCPRange(0, 120));
    QCOMPARE(f.canvas->yAxis2->range(), QCPRange(0, 3000));
}

void TestTrendPlot::setRangeReversedAndEqualLimits()
{
    Fixture f;
    // Min above max on the left axis, and min equal to max on the right.
    f.le_y1_min_lim->setText("120");
    f.le_y1_max_lim->setText("0");
    f.le_y2_min_lim->setText("50");
    f.le_y2_max_lim->setText("50");
    f.plot->set_range();
    // set_range applies the axes itself. The left axis becomes 0..120 reversed; the right is
    // widened to 2.5 either side of 50.
    QCOMPARE(f.canvas->yAxis->range(), QCPRange(0, 120));
    QVERIFY(f.canvas->yAxis->rangeReversed());
    QCOMPARE(f.canvas->yAxis2->range(), QCPRange(47.5, 52.5));
    // Two ticks keep both the reversal and the widened range.
    f.feedAndTick(2);
    QVERIFY(f.canvas->yAxis->rangeReversed());
    QCOMPARE(f.canvas->yAxis2->range(), QCPRange(47.5, 52.5));

    // Back to normal order.
    f.le_y1_min_lim->setText("0");
    f.le_y1_max_lim->setText("120");
    f.plot->set_range();
    // Putting the limits back in order clears the reversal at once.
    QVERIFY(!f.canvas->yAxis->rangeReversed());
}

// --- REFRESH -----------------------------------------------------------------

void TestTrendPlot::refreshRestartsLists()
{
    Fixture f;
    f.checkAll();
    // Two hundred ticks: 201 points per line and a right edge of 220.
    f.feedAndTick(200);
    QVERIFY(f.plot->y_axis == 220);
    QCOMPARE(f.line(kFcV)->data()->size(), 201);

    QSignalSpy replots(f.canvas, &QCustomPlot::afterReplot);
    // REFRESH neither replots nor moves the right edge.
    f.plot->clear_graph();
    QCOMPARE(replots.count(), 0);
    QCOMPARE(f.plot->x, QVector<int>{0});
    for (const QVector<double> *list : {&f.plot->yv, &f.plot->yp, &f.plot->ya, &f.plot->yenergy,
                                        &f.plot->yauxvdata, &f.plot->ytempdata})
        QCOMPARE(*list, QVector<double>{0.0});
    QVERIFY(f.plot->y_axis == 220);
    QCOMPARE(f.plot->auto_y_axis, 0);
    // Nothing redrawn yet: the old lines stay on screen until the next tick.
    QCOMPARE(f.line(kFcV)->data()->size(), 201);

    f.feedAndTick(1, 500);
    QCOMPARE(f.plot->x, (QVector<int>{0, 1}));
    // The first tick after REFRESH shows 0..220, the edge kept from before. It then computes 1.1
    // from the new one-sample list; energy is 10 * 500.
    QCOMPARE(f.canvas->xAxis->range(), QCPRange(0, 220));
    QVERIFY(f.plot->y_axis == 1.1);
    QCOMPARE(pointValues(f.line(kFcV)), (QVector<double>{0, 500}));
    QCOMPARE(pointValues(f.line(kEnergy)), (QVector<double>{0, 5000}));
    QCOMPARE(pointKeys(f.line(kFcT)), (QVector<double>{0, 1}));

    f.feedAndTick(1, 501);
    // The following tick shows the new edge.
    QVERIFY(f.canvas->xAxis->range().upper == 1.1);
    QCOMPARE(pointValues(f.line(kFcV)), (QVector<double>{0, 500, 501}));
}

void TestTrendPlot::refreshKeepsQueuedSamples()
{
    Fixture f;
    f.feedAndTick(3);
    // Two samples are left waiting in the queue when REFRESH is pressed.
    QVERIFY(f.queues.tryPut(Fixture::sample(7)));
    QVERIFY(f.queues.tryPut(Fixture::sample(8)));
    // ZOOM IN moves to manual mode; then a new limit is typed but not applied with SET RANGE.
    f.plot->zoom_in_clicked();
    const double left = f.plot->x_axis, right = f.plot->y_axis;
    f.le_y1_max_lim->setText("60");
    f.plot->clear_graph();
    // REFRESH keeps the queued samples, the manual edges and mode, and the applied limits; the
    // typed 60 is not read.
    QCOMPARE(f.queues.size(), 2);
    QCOMPARE(f.plot->x_axis, left);
    QCOMPARE(f.plot->y_axis, right);
    QCOMPARE(f.plot->auto_y_axis, 1);
    QCOMPARE(f.plot->y1_max_lim, 120);
    f.plot->update_plot_data();
    // One tick takes one queued sample, the older one (7), onto the restarted list.
    QCOMPARE(f.plot->yv, (QVector<double>{0, 7}));
}

// --- CAPTURE -----------------------------------------------------------------

void TestTrendPlot::captureWritesJpeg_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("picture");
    // In every row the picture is the window less 80 pixels of width and 290 of height: 1251 x 750
    // gives 1171 x 460.
    QTest::newRow("form size") << QSize(1251, 750) << "plot.jpeg" << QSize(1171, 460);
    QTest::newRow("smallest") << QSize(1250, 700) << "shot.jpeg" << QSize(1170, 410);
    // The name's suffix does not change the format: a .png name and a name without a suffix still
    // get JPEG data.
    QTest::newRow("other suffix") << QSize(1300, 800) << "picture.png" << QSize(1220, 510);
    QTest::newRow("no suffix") << QSize(1251, 750) << "capture" << QSize(1171, 460);
}

void TestTrendPlot::captureWritesJpeg()
{
    QFETCH(QSize, window);
    QFETCH(QString, name);
    QFETCH(QSize, picture);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(name);
    // An existing file is replaced without a question.
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // Written so the test can show that the capture replaces it.
        old.write("old contents");
    }

    Fixture f;
    f.checkAll();
    f.feedAndTick(20);
    f.window.resize(window);
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    // Waits until the resize has reached the window, then lets pending events such as layout run
    // before capturing.
    QTRY_COMPARE(f.window.size(), window);
    QCoreApplication::processEvents();

    QString proposed;
    int asked = 0;
    // Replaces the file dialog. It records the proposed path, counts calls and answers with the
    // temporary path.
    f.plot->captureFileChooser = [&](const QString &p) {
        proposed = p;
        ++asked;
        return path;
    };
    f.plot->click_handler();
    QCOMPARE(asked, 1);
#ifdef _WIN32
    // On Windows the proposal is built from pc_username; elsewhere it is built from the home
    // directory.
    QCOMPARE(proposed, QString("C:\\Users\\%1\\Desktop\\plot.jpeg").arg(f.plot->pc_username));
#else
    QCOMPARE(proposed, QDir::homePath() + "/Desktop/plot.jpeg");
#endif

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray head = file.read(3);
    // The leading bytes are checked directly; the format is then decided from the content, not
    // from the name's suffix.
    QCOMPARE(head, QByteArray("\xFF\xD8\xFF", 3));
    file.close();

    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    const QImage image = reader.read();
    QCOMPARE(image.size(), picture);
    // The area lies over the black plot area of the canvas, which fills the
    // window here: most of the picture is dark.
    int dark = 0;
    // Samples every fourth pixel in both directions; more than half of these samples must have a
    // gray level below 40.
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            if (qGray(image.pixel(x, y)) < 40)
                ++dark;
    QVERIFY2(dark > (image.width() / 4) * (image.height() / 4) / 2,
             qPrintable(QString("dark samples: %1").arg(dark)));
}

void TestTrendPlot::captureCancelledWritesNothing()
{
    // Home in an empty folder, so that the proposed file would land there.
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QVERIFY(QDir(home.path()).mkpath("Desktop"));
    const QByteArray savedHome = qgetenv("HOME");
    // HOME points at the empty folder, so a non-Windows proposal lands in its Desktop.
    qputenv("HOME", home.path().toLocal8Bit());

    Fixture f;
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    QString proposed;
    f.plot->captureFileChooser = [&](const QString &p) {
        proposed = p;
        // Answers with an empty path, as a cancelled dialog would, so nothing may be written.
        return QString();
    };
    const double right = f.plot->y_axis;
    f.plot->click_handler();
    // HOME is restored before any check, so a failing check cannot leave it pointing at the
    // temporary folder.
    qputenv("HOME", savedHome);

#ifndef _WIN32
    QCOMPARE(proposed, home.path() + "/Desktop/plot.jpeg");
#endif
    // Desktop must still be empty, and the plot's edge and mode untouched by the cancelled
    // capture.
    QCOMPARE(QDir(home.filePath("Desktop")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{});
    QCOMPARE(f.plot->y_axis, right);
    QCOMPARE(f.plot->auto_y_axis, 0);
}

// Creates the application and runs every test slot. The moc include supplies the meta-object for
// the class declared in this file.
QTEST_MAIN(TestTrendPlot)
#include "tst_trendplot.moc"
