#include "plot/trendplot.h"

#include "plot/mplcanvas.h"
#include "plot/seriesqueues.h"
#include "platform/user_name.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <numeric>
#include <optional>

namespace {

const char *const colourFcV = "#1EE100";
const char *const colourFcW = "#FF8BBA";
const char *const colourFcA = "#55FFFF";
const char *const colourEnergy = "#FFFF00";
const char *const colourAuxV = "#8A23FF";
const char *const colourFcT = "#FFAA00";

void diagnostic(const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// A whole number: optional blanks, an optional sign, one or more decimal
// digits, optional blanks.
std::optional<qint64> parseWholeNumber(const QString &text)
{
    const QString t = text.trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-'))) {
        negative = t.at(i) == QLatin1Char('-');
        ++i;
    }
    if (i == t.size())
        return std::nullopt;
    const quint64 limit = negative ? quint64(1) << 63 : (quint64(1) << 63) - 1;
    quint64 value = 0;
    for (; i < t.size(); ++i) {
        const ushort c = t.at(i).unicode();
        if (c < '0' || c > '9')
            return std::nullopt;
        const quint64 digit = c - '0';
        if (value > (limit - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    if (negative)
        return value == (quint64(1) << 63) ? std::numeric_limits<qint64>::min()
                                           : -static_cast<qint64>(value);
    return static_cast<qint64>(value);
}

// A line keeps the smallest and largest sample of each aligned block of
// 4, 8, 16, ... samples of its series; level j holds the blocks of 4 << j
// samples. 24 levels reach blocks of 2^25 samples (about 194 days).
constexpr int kLevels = 24;
constexpr int kFirstShift = 2;

struct Extremes
{
    double min = std::numeric_limits<double>::infinity();
    double max = -std::numeric_limits<double>::infinity();

    void add(double v)
    {
        if (v < min)
            min = v;
        if (v > max)
            max = v;
    }
    void add(const Extremes &e)
    {
        if (e.min < min)
            min = e.min;
        if (e.max > max)
            max = e.max;
    }
    bool empty() const { return min > max; }
};

} // namespace

// One plotted line. A tick hands its graph only the points that show: every
// sample of the visible span while there are few samples to a pixel, and
// otherwise, like QCustomPlot's own sampling, a stroke from the smallest to
// the largest sample of each pixel column. The block extremes, kept up to
// date as samples arrive, give each column's extremes without walking its
// samples, so a tick costs the same after a day as after a minute.
struct TrendPlot::Line
{
    QCPAxis *axis;
    QString color;
    QCPGraph *graph;
    bool stale = false; // the series list was replaced: summarise it anew
    int summarised = 0; // entries of the series list in the levels
    std::vector<Extremes> levels[kLevels];
    QVector<QCPGraphData> points;

    void absorb(const QVector<double> &y)
    {
        if (stale || y.size() < summarised) {
            for (std::vector<Extremes> &level : levels)
                level.clear();
            summarised = 0;
            stale = false;
        }
        for (int i = summarised; i < y.size(); ++i) {
            const double v = y.at(i);
            for (int j = 0; j < kLevels; ++j) {
                std::vector<Extremes> &level = levels[j];
                if ((size_t(i) >> (kFirstShift + j)) == level.size())
                    level.emplace_back();
                if (std::isfinite(v))
                    level.back().add(v);
            }
        }
        summarised = y.size();
    }

    // Extremes of the samples first .. last (last < n), read from the blocks
    // of level j that overlap them, or from the samples themselves for j < 0.
    Extremes extremes(const QVector<double> &y, int first, int last, int j) const
    {
        Extremes e;
        if (j < 0) {
            for (int i = first; i <= last; ++i) {
                const double v = y.at(i);
                if (std::isfinite(v))
                    e.add(v);
            }
            return e;
        }
        const int shift = kFirstShift + j;
        const std::vector<Extremes> &level = levels[j];
        for (size_t b = size_t(first) >> shift, end = size_t(last) >> shift; b <= end; ++b)
            e.add(level[b]);
        return e;
    }

    // Hands the graph the points that show in view, `pixels` wide.
    void show(const QVector<int> &x, const QVector<double> &y, const QCPRange &view, int pixels)
    {
        points.clear();
        const int n = y.size();
        // One sample beyond each edge, so that lines run out of the view.
        const double from = std::floor(view.lower) - 1;
        const double to = std::ceil(view.upper) + 1;
        const int first = from < 0 ? 0 : from > n ? n : int(from);
        const int last = to < 0 ? -1 : to > n - 1 ? n - 1 : int(to);
        const double perPixel = view.size() / pixels;
        bool dense = false;
        if (first > last) {
            // nothing in view
        } else if (last - first + 1 <= 2 * pixels || perPixel <= 2) {
            points.reserve(last - first + 1);
            for (int i = first; i <= last; ++i)
                points.append(QCPGraphData(x.at(i), MplCanvas::plotValue(y.at(i))));
        } else {
            // Column c holds the samples whose places lie in
            // [view.lower + c * perPixel, view.lower + (c + 1) * perPixel).
            const auto columnOf = [&](int i) {
                return int(std::floor((i - view.lower) / perPixel));
            };
            const auto firstIn = [&](int c) {
                const double i = std::ceil(view.lower + c * perPixel);
                return i < first ? first : i > last + 1 ? last + 1 : int(i);
            };
            dense = true;
            const int c0 = columnOf(first), c1 = columnOf(last);
            // Blocks of at most an eighth of a column, so a column's extremes
            // take in no sample farther than that outside it.
            int j = -1;
            while (j + 1 < kLevels && (4 << (j + 1)) * 8 <= perPixel)
                ++j;
            points.reserve(2 * (c1 - c0 + 1) + 2);
            points.append(QCPGraphData(x.at(first), MplCanvas::plotValue(y.at(first))));
            for (int c = c0; c <= c1; ++c) {
                const int a = firstIn(c);
                const int b = firstIn(c + 1) - 1;
                if (a > b)
                    continue;
                const double left = x.at(a), width = x.at(b) - left;
                const Extremes e = extremes(y, a, b, j);
                if (e.empty()) {
                    points.append(QCPGraphData(left + 0.5 * width,
                                               std::numeric_limits<double>::quiet_NaN()));
                    continue;
                }
                points.append(QCPGraphData(left + 0.25 * width, e.min));
                points.append(QCPGraphData(left + 0.75 * width, e.max));
            }
            points.append(QCPGraphData(x.at(last), MplCanvas::plotValue(y.at(last))));
        }
        // Dense bands are drawn without antialiasing: at a stroke or more
        // per pixel column it changes little of the picture and costs most
        // of the drawing.
        graph->setAntialiased(!dense);
        graph->data()->set(points, true);
    }
};

TrendPlot::TrendPlot(MplCanvas *canvas, SeriesQueues *queues, const TrendPlotWidgets &widgets,
                     QObject *parent)
    : QObject(parent)
    , pc_username(loggedInUserName())
    , m_canvas(canvas)
    , m_queues(queues)
    , m_widgets(widgets)
    , ax1(canvas->yAxis)
    , ax2(canvas->yAxis2)
{
    // Lines of the right axis lie over those of the left one; on each axis a
    // later series lies over an earlier one.
    lineFor(ax1, QLatin1String(colourFcV));
    lineFor(ax1, QLatin1String(colourFcA));
    lineFor(ax1, QLatin1String(colourAuxV));
    lineFor(ax1, QLatin1String(colourFcT));
    lineFor(ax2, QLatin1String(colourFcW));
    lineFor(ax2, QLatin1String(colourEnergy));

    x_axis = 0;
    y_axis = 0;
    zoom_auto_scale_clicked();

    if (!readLimits())
        diagnostic(QStringLiteral("y limits: not whole numbers, keeping %1 %2 %3 %4")
                       .arg(y1_min_lim).arg(y1_max_lim).arg(y2_min_lim).arg(y2_max_lim));
}

TrendPlot::~TrendPlot() = default;

TrendPlot::Line &TrendPlot::lineFor(QCPAxis *axis, const QString &color)
{
    for (const std::unique_ptr<Line> &line : m_lines)
        if (line->axis == axis && line->color == color)
            return *line;
    auto line = std::make_unique<Line>();
    line->axis = axis;
    line->color = color;
    line->graph = m_canvas->addLine(axis, QColor(color));
    line->graph->setVisible(false);
    m_lines.push_back(std::move(line));
    return *m_lines.back();
}

void TrendPlot::update_plot_data()
{
    try {
        const std::optional<SeriesQueues::Sample> sample = m_queues->take();
        if (!sample) {
            // Nothing to draw: the canvas keeps its last picture.
            x.resize(1);
            x[0] = 0;
            diagnostic(QStringLiteral("plot: no sample waiting"));
            return;
        }
        yv.append(sample->v);
        yp.append(sample->p);
        ya.append(sample->a);
        yenergy.append(sample->energy);
        yauxvdata.append(sample->auxv);
        ytempdata.append(sample->temp);

        // The time list becomes 0 .. n-1; it only ever holds such a run, so
        // it is extended rather than rebuilt.
        const int n = std::min({yv.size(), yp.size(), ya.size(), yenergy.size(),
                                yauxvdata.size(), ytempdata.size()});
        if (x.isEmpty() || x.size() > n || x.constLast() != x.size() - 1) {
            x.resize(1);
            x[0] = 0;
        }
        if (x.size() < n) {
            const int from = x.size();
            x.resize(n);
            std::iota(x.begin() + from, x.end(), from);
        }

        m_canvas->xAxis->setLabel(QStringLiteral("Time"));
        ax1->setLabel(QStringLiteral("FC_V (V) - FC_A (A) - FC_T (") + QChar(0x00B0)
                      + QStringLiteral("C) - AUX_V (V)"));
        ax2->setLabel(QStringLiteral("Power (W) - Energy (Wh)"));

        struct Series
        {
            QCheckBox *box;
            QCPAxis *axis;
            QVector<double> TrendPlot::*list;
            const char *colour;
        };
        const Series series[] = {
            {m_widgets.ckb_fc_v, ax1, &TrendPlot::yv, colourFcV},
            {m_widgets.ckb_fc_w, ax2, &TrendPlot::yp, colourFcW},
            {m_widgets.ckb_fc_a, ax1, &TrendPlot::ya, colourFcA},
            {m_widgets.ckb_energy, ax2, &TrendPlot::yenergy, colourEnergy},
            {m_widgets.ckb_aux_v, ax1, &TrendPlot::yauxvdata, colourAuxV},
            {m_widgets.ckb_fc_t, ax1, &TrendPlot::ytempdata, colourFcT},
        };
        for (const Series &s : series) {
            QVector<double> &list = this->*(s.list);
            auto drawn = x_y_axis(s.box && s.box->isChecked(), s.axis, std::move(x),
                                  std::move(list), QLatin1String(s.colour));
            x = std::move(drawn.first);
            list = std::move(drawn.second);
        }

        m_canvas->xAxis->grid()->setVisible(true);
        ax1->grid()->setVisible(true);

        MplCanvas::setLimits(m_canvas->xAxis, x_axis, y_axis);
        if (auto_y_axis == 0) {
            const double last = x.constLast();
            y_axis = last * 10 / 100 + last;
        }
        applyLimits();

        m_canvas->replot();
    } catch (const std::exception &e) {
        diagnostic(QStringLiteral("plot: %1").arg(QString::fromLocal8Bit(e.what())));
    }
}

std::pair<QVector<int>, QVector<double>> TrendPlot::x_y_axis(bool state, QCPAxis *ax,
                                                             QVector<int> x, QVector<double> y,
                                                             const QString &color)
{
    Line &line = lineFor(ax, color);
    if (!state) {
        line.graph->setVisible(false);
        return {std::move(x), std::move(y)};
    }
    if (x.size() != y.size()) {
        line.graph->setVisible(false);
        if (y.size() > x.size())
            y.removeLast();
        return {std::move(x), std::move(y)};
    }
    try {
        line.absorb(y);
        // The time range this tick shows.
        QCPRange view = MplCanvas::limitsRange(x_axis, y_axis);
        if (!std::isfinite(view.lower) || !std::isfinite(view.upper))
            view = m_canvas->xAxis->range(); // such edges are not applied
        const int pixels = m_canvas->axes->width() > 50 ? m_canvas->axes->width()
                                                        : std::max(m_canvas->width(), 400);
        line.show(x, y, view, pixels);
        line.graph->setVisible(true);
    } catch (const std::exception &e) {
        line.stale = true;
        line.graph->setVisible(false);
        diagnostic(QStringLiteral("plot: %1 not drawn: %2")
                       .arg(color, QString::fromLocal8Bit(e.what())));
    }
    return {std::move(x), std::move(y)};
}

void TrendPlot::zoom_auto_scale_clicked()
{
    zoom_in_count = 0;
    auto_y_axis = 0;
    shift_left_count = 0;
    x_axis = 0;
}

void TrendPlot::zoom_in_clicked()
{
    if (auto_y_axis == 0)
        auto_y_axis = 1;
    const double last = x.constLast();
    const double count = x.size();
    if (!(x_axis < last - last * 3 / 100))
        return;
    if (zoom_in_count < 5)
        zoom_in_count += 5;
    else
        zoom_in_count = 95;
    x_axis = x_axis * zoom_in_count / 100 + last * 5 / 100;
    x_axis_1 = x_axis * zoom_in_count / 100 + last * 5 / 100;
    y_axis = x_axis_1 + count * 10 / 100;
}

void TrendPlot::zoom_out_clicked()
{
    if (auto_y_axis == 0)
        auto_y_axis = 1;
    const double count = x.size();
    if (x_axis <= 0)
        x_axis = 0;
    else
        x_axis = x_axis - count * 10 / 100;
}

void TrendPlot::move_left_clicked()
{
    auto_y_axis = 1;
    // The step grows by the edge's size, so "<" keeps moving left (and ">"
    // right) once the right edge has gone below 0.
    shift_left_count = shift_left_count + std::abs(y_axis) / 100;
    x_axis = x_axis - shift_left_count;
    y_axis = y_axis - shift_left_count;
}

void TrendPlot::move_right_clicked()
{
    auto_y_axis = 1;
    shift_left_count = shift_left_count + std::abs(y_axis) / 100;
    x_axis = x_axis + shift_left_count;
    y_axis = y_axis + shift_left_count;
}

bool TrendPlot::readLimits()
{
    const QLineEdit *fields[4] = {m_widgets.le_y1_min_lim, m_widgets.le_y1_max_lim,
                                  m_widgets.le_y2_min_lim, m_widgets.le_y2_max_lim};
    qint64 limits[4];
    for (int i = 0; i < 4; ++i) {
        if (!fields[i])
            return false;
        const std::optional<qint64> value = parseWholeNumber(fields[i]->text());
        if (!value)
            return false;
        limits[i] = *value;
    }
    y1_min_lim = limits[0];
    y1_max_lim = limits[1];
    y2_min_lim = limits[2];
    y2_max_lim = limits[3];
    return true;
}

void TrendPlot::applyLimits()
{
    MplCanvas::setLimits(ax1, double(y1_min_lim), double(y1_max_lim));
    MplCanvas::setLimits(ax2, double(y2_min_lim), double(y2_max_lim));
}

void TrendPlot::set_range()
{
    if (!readLimits()) {
        diagnostic(QStringLiteral("SET RANGE: a limit is not a whole number"));
        return;
    }
    applyLimits();
}

void TrendPlot::clear_graph()
{
    x = QVector<int>{0};
    yv = QVector<double>{0.0};
    yp = QVector<double>{0.0};
    ya = QVector<double>{0.0};
    yenergy = QVector<double>{0.0};
    yauxvdata = QVector<double>{0.0};
    ytempdata = QVector<double>{0.0};
    // The lines keep showing until the next tick redraws them.
    for (const std::unique_ptr<Line> &line : m_lines)
        line->stale = true;
}

QString TrendPlot::capture_proposed_path() const
{
#ifdef _WIN32
    return QStringLiteral("C:\\Users\\%1\\Desktop\\%2.jpeg").arg(pc_username, QStringLiteral("plot"));
#else
    return QDir::homePath() + QStringLiteral("/Desktop/plot.jpeg");
#endif
}

void TrendPlot::click_handler()
{
    QWidget *window = m_widgets.window;
    if (!window)
        return;
    const QRect client = window->geometry();
    const QRect region(client.x() + 50, client.y() + 140, client.width() - 80,
                       client.height() - 290);

    QPixmap picture;
    if (QScreen *screen = QGuiApplication::primaryScreen())
        picture = screen->grabWindow(0, region.x(), region.y(), region.width(), region.height());
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) {
        // No screen grab on this platform: render the same area of the window.
        picture = window->grab(QRect(50, 140, region.width(), region.height()));
    }

    const QString proposed = capture_proposed_path();
    const QString path = captureFileChooser
        ? captureFileChooser(proposed)
        : QFileDialog::getSaveFileName(nullptr, QStringLiteral("Create/Select the image to save"),
                                       proposed, QStringLiteral("Image (*.jpeg)"), nullptr,
                                       QFileDialog::DontConfirmOverwrite);
    if (path.isEmpty())
        return;
    if (!picture.save(path, "jpeg"))
        diagnostic(QStringLiteral("capture: could not write %1").arg(path));
}
