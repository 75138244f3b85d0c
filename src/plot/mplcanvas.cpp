#include "plot/mplcanvas.h"

#include <QCoreApplication>
#include <QEvent>

#include <cmath>
#include <limits>

MplCanvas::MplCanvas(QWidget *parent, double width, double height, int dpi)
    : QCustomPlot(nullptr)
    , axes(axisRect())
    , m_preferredSize(qRound(width * dpi), qRound(height * dpi))
{
    Q_UNUSED(parent)
    // QCustomPlot's constructor queues a first replot. The canvas is not on
    // screen yet, and the resize event that it gets when first shown replots
    // anyway: drop the queued one, so that the window comes up without
    // drawing a plot that nobody sees yet.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    mReplotQueued = false;

    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    setBackground(QBrush(Qt::white));
    axes->setBackground(QBrush(Qt::black));

    // Frame on all four sides: the top edge is a bare line, the right edge is
    // the second value axis.
    xAxis2->setVisible(true);
    xAxis2->setTicks(false);
    xAxis2->setTickLabels(false);
    yAxis2->setVisible(true);
    yAxis2->setTicks(true);
    yAxis2->setTickLabels(true);

    for (QCPAxis *axis : {xAxis, yAxis, yAxis2})
        axis->setRange(0, 1);

    const QPen dotted(QColor(0xb0, 0xb0, 0xb0), 0, Qt::DotLine);
    for (QCPAxis *axis : {xAxis, yAxis}) {
        axis->grid()->setPen(dotted);
        axis->grid()->setZeroLinePen(Qt::NoPen);
        axis->grid()->setSubGridVisible(false);
        axis->grid()->setVisible(true);
    }
    for (QCPAxis *axis : {xAxis2, yAxis2})
        axis->grid()->setVisible(false);
}

QSize MplCanvas::sizeHint() const
{
    return m_preferredSize;
}

QCPRange MplCanvas::limitsRange(double first, double second)
{
    if (first == second) {
        if (first == 0)
            return QCPRange(-0.05, 0.05);
        const double size = std::fabs(first);
        return QCPRange(first - 0.05 * size, second + 0.05 * size);
    }
    return first < second ? QCPRange(first, second) : QCPRange(second, first);
}

void MplCanvas::setLimits(QCPAxis *axis, double first, double second)
{
    if (!axis || !std::isfinite(first) || !std::isfinite(second))
        return;
    axis->setRangeReversed(first > second);
    axis->setRange(limitsRange(first, second));
}

QCPGraph *MplCanvas::addLine(QCPAxis *valueAxis, const QColor &colour)
{
    QCPGraph *line = addGraph(xAxis, valueAxis);
    line->setPen(QPen(colour, 1, Qt::SolidLine));
    line->setLineStyle(QCPGraph::lsLine);
    line->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssNone));
    return line;
}

double MplCanvas::plotValue(double value)
{
    return std::isfinite(value) ? value : std::numeric_limits<double>::quiet_NaN();
}
