/*
 * Checks MplCanvas, the plot canvas, through what it exposes: a size hint taken from figure inches
 * times dots per inch, its default look, the lines addLine makes, how the static setLimits orders
 * and widens axis ranges, and how plotValue turns non-finite values into gaps. The pixel tests
 * resize the canvas, set both axis ranges, replot, render offscreen with toPixmap and then read
 * colours at pixels found through coordToPixel, so each reading depends on the ranges set just
 * before it. QTEST_MAIN provides the application object that the widgets and the shown window
 * need.
 */
#include <QtTest>

#include "plot/mplcanvas.h"

#include <cmath>
#include <limits>

class TestMplCanvas : public QObject
{
    Q_OBJECT

private slots:
    void preferredSizeFollowsFigure_data();
    void preferredSizeFollowsFigure();
    void setUp();
    void limits_data();
    void limits();
    void nonFiniteLimitsLeaveAxisAlone();
    void nonFiniteValuesBecomeGaps();
    void figureFollowsWidgetSize();
    void drawsLineInItsColourOnBlack();
};

void TestMplCanvas::preferredSizeFollowsFigure_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QSize>("expected");
    // The expected hint is inches times dpi, for example 2.5 × 80 = 200 and 1.5 × 80 = 120 in the
    // "half inches" row.
    QTest::newRow("console's canvas") << 4.0 << 4.0 << 100 << QSize(400, 400);
    QTest::newRow("wide") << 10.0 << 4.0 << 100 << QSize(1000, 400);
    QTest::newRow("half inches") << 2.5 << 1.5 << 80 << QSize(200, 120);
}

void TestMplCanvas::preferredSizeFollowsFigure()
{
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(int, dpi);
    QFETCH(QSize, expected);
    MplCanvas canvas(nullptr, width, height, dpi);
    QCOMPARE(canvas.sizeHint(), expected);
    // A Preferred policy in both directions lets a layout grow or shrink the canvas away from its
    // hint.
    QCOMPARE(canvas.sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
    QCOMPARE(canvas.sizePolicy().verticalPolicy(), QSizePolicy::Preferred);
}

void TestMplCanvas::setUp()
{
    QWidget parent;
    MplCanvas canvas(&parent);
    QCOMPARE(canvas.sizeHint(), QSize(500, 400));
    QVERIFY(canvas.parentWidget() == nullptr); // parent comes from the layout
    // The axes member is the same object as the default axis rect, so a test may use either name.
    QCOMPARE(canvas.axes, canvas.axisRect());
    QCOMPARE(canvas.axes->backgroundBrush().color(), QColor(Qt::black));
    // The right axis is shown with its tick labels, so a line added on it is read against its own
    // scale.
    QVERIFY(canvas.yAxis2->visible());
    QVERIFY(canvas.yAxis2->tickLabels());
    // Dotted grid on the left axis in both directions, none for the right axis.
    QVERIFY(canvas.xAxis->grid()->visible());
    QVERIFY(canvas.yAxis->grid()->visible());
    QCOMPARE(canvas.xAxis->grid()->pen().style(), Qt::DotLine);
    QCOMPARE(canvas.yAxis->grid()->pen().style(), Qt::DotLine);
    QVERIFY(!canvas.yAxis2->grid()->visible());

    // The checks below pin every pen and style property of a line from addLine, so a change to any
    // of them fails here.
    QCPGraph *line = canvas.addLine(canvas.yAxis2, QColor("#FF8BBA"));
    QCOMPARE(line->keyAxis(), canvas.xAxis);
    QCOMPARE(line->valueAxis(), canvas.yAxis2);
    QCOMPARE(line->pen().color(), QColor("#FF8BBA"));
    QCOMPARE(line->pen().widthF(), 1.0);
    QCOMPARE(line->pen().style(), Qt::SolidLine);
    QCOMPARE(line->lineStyle(), QCPGraph::lsLine);
    QCOMPARE(line->scatterStyle().shape(), QCPScatterStyle::ssNone);
}

void TestMplCanvas::limits_data()
{
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("second");
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    QTest::addColumn<bool>("reversed");
    QTest::newRow("plain") << 0.0 << 120.0 << 0.0 << 120.0 << false;
    QTest::newRow("fractional") << -2.2 << 217.8 << -2.2 << 217.8 << false;
    // A descending pair is stored as an ascending range with the axis flagged reversed, so
    // range().lower stays at or below range().upper.
    QTest::newRow("first above second") << 120.0 << 0.0 << 0.0 << 120.0 << true;
    // Equal limits are widened by 5% of the value each way (50 gives 47.5 to 52.5, -20 gives -21
    // to -19) and by 0.05 when the value is 0, so the axis never has zero span.
    QTest::newRow("both 0") << 0.0 << 0.0 << -0.05 << 0.05 << false;
    QTest::newRow("both 50") << 50.0 << 50.0 << 47.5 << 52.5 << false;
    QTest::newRow("both -20") << -20.0 << -20.0 << -21.0 << -19.0 << false;
}

void TestMplCanvas::limits()
{
    QFETCH(double, first);
    QFETCH(double, second);
    QFETCH(double, lower);
    QFETCH(double, upper);
    QFETCH(bool, reversed);
    MplCanvas canvas;
    // Start from the opposite direction so that a missed reset shows.
    canvas.yAxis->setRangeReversed(!reversed);
    MplCanvas::setLimits(canvas.yAxis, first, second);
    QCOMPARE(canvas.yAxis->range().lower, lower);
    QCOMPARE(canvas.yAxis->range().upper, upper);
    QCOMPARE(canvas.yAxis->rangeReversed(), reversed);
}

void TestMplCanvas::nonFiniteLimitsLeaveAxisAlone()
{
    MplCanvas canvas;
    MplCanvas::setLimits(canvas.xAxis, 3, 7);
    // A NaN or infinite limit makes setLimits leave the axis untouched, so the 3 to 7 range set
    // first survives both of these calls.
    MplCanvas::setLimits(canvas.xAxis, std::numeric_limits<double>::quiet_NaN(), 9);
    MplCanvas::setLimits(canvas.xAxis, 1, std::numeric_limits<double>::infinity());
    QCOMPARE(canvas.xAxis->range(), QCPRange(3, 7));
}

void TestMplCanvas::nonFiniteValuesBecomeGaps()
{
    QCOMPARE(MplCanvas::plotValue(1.5), 1.5);
    QCOMPARE(MplCanvas::plotValue(-0.0), 0.0);
    // Both infinities and NaN map to NaN, which the graph then treats as a missing point.
    QVERIFY(std::isnan(MplCanvas::plotValue(std::numeric_limits<double>::infinity())));
    QVERIFY(std::isnan(MplCanvas::plotValue(-std::numeric_limits<double>::infinity())));
    QVERIFY(std::isnan(MplCanvas::plotValue(std::numeric_limits<double>::quiet_NaN())));

    // A NaN breaks the line: nothing is drawn between its neighbours.
    MplCanvas canvas(nullptr, 4, 3, 100);
    // A fixed 400 by 300 size matches the rendered pixmap, so coordToPixel gives the same columns
    // and rows as the image.
    canvas.resize(400, 300);
    QCPGraph *line = canvas.addLine(canvas.yAxis, QColor("#1EE100"));
    line->addData(0, 5);
    line->addData(1, 5);
    line->addData(2, MplCanvas::plotValue(std::numeric_limits<double>::infinity()));
    line->addData(3, 5);
    line->addData(4, 5);
    MplCanvas::setLimits(canvas.xAxis, 0, 4);
    MplCanvas::setLimits(canvas.yAxis, 0, 10);
    canvas.replot();
    const QImage image = canvas.toPixmap(400, 300).toImage();
    const int y = qRound(canvas.yAxis->coordToPixel(5));
    // Looks for a green channel above 100 in a three-pixel band around the line's row at the key's
    // column; the black background never passes this test.
    auto lit = [&](double key) {
        const int px = qRound(canvas.xAxis->coordToPixel(key));
        for (int dy = -1; dy <= 1; ++dy)
            if (QColor(image.pixel(px, y + dy)).green() > 100)
                return true;
        return false;
    };
    QVERIFY(lit(0.5));
    QVERIFY(lit(3.5));
    // Keys 1.9 and 2.1 lie on the segments to and from the NaN point at key 2, so they must stay
    // dark, while 0.5 and 3.5, between finite neighbours, are lit.
    QVERIFY(!lit(1.9));
    QVERIFY(!lit(2.1));
}

void TestMplCanvas::figureFollowsWidgetSize()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // The canvas starts with a 400 by 400 hint; the layout, not the hint, must set its size.
    auto *canvas = new MplCanvas(nullptr, 4, 4, 100);
    layout->addWidget(canvas);
    window.resize(900, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    canvas->replot();
    QCOMPARE(canvas->size(), QSize(900, 300));
    QCOMPARE(canvas->viewport(), QRect(0, 0, 900, 300));
    // The axis rect taking more than 800 of the 900 pixels shows the plot is laid out for the
    // widget's real size rather than the figure's.
    QVERIFY(canvas->axes->outerRect().width() > 800);

    window.resize(500, 600);
    // The new size reaches the child through the layout's event handling, not at once, hence the
    // retrying compare.
    QTRY_COMPARE(canvas->size(), QSize(500, 600));
    canvas->replot();
    QCOMPARE(canvas->viewport(), QRect(0, 0, 500, 600));
    QVERIFY(canvas->axes->outerRect().height() > 500);
    QVERIFY(canvas->axes->outerRect().width() <= 500);
}

void TestMplCanvas::drawsLineInItsColourOnBlack()
{
    MplCanvas canvas(nullptr, 4, 3, 100);
    canvas.resize(400, 300);
    QCPGraph *line = canvas.addLine(canvas.yAxis, QColor("#FFAA00"));
    for (int i = 0; i <= 10; ++i)
        line->addData(i, 5);
    MplCanvas::setLimits(canvas.xAxis, 0, 10);
    MplCanvas::setLimits(canvas.yAxis, 0, 10);
    canvas.replot();
    const QImage image = canvas.toPixmap(400, 300).toImage();
    // rect() of the axes is the inner plot area, so a point 5 pixels inside its top-left corner is
    // background, clear of axis lines.
    const QRect area = canvas.axes->rect();
    // Figure white outside, plot area black inside, line in its colour across
    // the middle.
    QCOMPARE(QColor(image.pixel(2, 2)), QColor(Qt::white));
    QCOMPARE(QColor(image.pixel(area.left() + 5, area.top() + 5)), QColor(Qt::black));
    // The pixel coordinate is truncated to int here, so the search below covers one pixel above
    // and below it.
    const int y = canvas.yAxis->coordToPixel(5);
    const int xMid = area.center().x() + 3; // off the grid's ticks
    bool found = false;
    for (int dy = -1; dy <= 1 && !found; ++dy)
        found = QColor(image.pixel(xMid, y + dy)) == QColor("#FFAA00");
    QVERIFY(found);
}

QTEST_MAIN(TestMplCanvas)
#include "tst_mplcanvas.moc"
