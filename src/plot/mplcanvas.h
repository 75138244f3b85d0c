#pragma once

#include <qcustomplot.h>

// The trend plot's canvas: one white figure holding one framed plot area with
// a black face. The left value axis is yAxis, the right one yAxis2; both share
// the time axis xAxis. The left axis carries a dotted grid in both directions.
// The figure always fills the widget; its preferred size is width x height
// inches at dpi dots per inch.
class MplCanvas : public QCustomPlot
{
    Q_OBJECT

public:
    // parent is ignored: the canvas takes its parent from the layout it is
    // placed into.
    explicit MplCanvas(QWidget *parent = nullptr, double width = 5, double height = 4,
                       int dpi = 100);

    QSize sizeHint() const override;

    // Sets the axis to run from first to second, as given. Equal ends are
    // widened by 5 % of their size on each side (0..0 becomes -0.05..0.05);
    // a first end above the second runs the axis the other way round.
    // Non-finite ends leave the axis alone.
    static void setLimits(QCPAxis *axis, double first, double second);

    // The range, lower end first, that setLimits gives an axis for these ends.
    static QCPRange limitsRange(double first, double second);

    // Adds a solid line of width 1 in colour, without markers, over xAxis and
    // the given value axis (yAxis or yAxis2).
    QCPGraph *addLine(QCPAxis *valueAxis, const QColor &colour);

    // The value to hand a line for a sample: one that is not finite becomes
    // NaN, which the line draws as a gap.
    static double plotValue(double value);

    // The plot area.
    QCPAxisRect *axes;

private:
    QSize m_preferredSize;
};
