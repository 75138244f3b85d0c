// Cost of one plot tick with all six series checked, after one minute and
// after 24 hours of samples (two a second), each on a 1000 x 400 canvas.
// The two plots tick in turn, so that both see the same machine load.
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include "plot/mplcanvas.h"
#include "plot/seriesqueues.h"
#include "plot/trendplot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Deterministic sample for index i, so both plots and every run see the same data. t = i / 120, so
// at two samples a second t grows by one each minute. The noise term stays within ±0.8. The fourth
// field grows by 0.05 a sample, so it keeps rising over the 24-hour history.
SeriesQueues::Sample sampleAt(int i)
{
    const double t = i / 120.0;
    const double noise = std::sin(i * 12.9898) * 0.8;
    return SeriesQueues::Sample{55 + 10 * std::sin(t) + noise,
                                1200 + 600 * std::sin(t / 3) + 20 * noise,
                                25 + 8 * std::cos(t / 2) + noise,
                                i * 0.05,
                                24 + 0.5 * std::sin(t * 5),
                                45 + 10 * std::sin(t / 7) + noise};
}

// The TREND tab's part that a tick uses, with `history` samples behind it.
struct Plot
{
    // Loads the history straight into the plot's six arrays, bypassing the queues, so that even
    // 172800 samples load quickly. Only later ticks go through queues.tryPut.
    explicit Plot(int history)
    {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        canvas = new MplCanvas(nullptr, 10, 4, 100);
        layout->addWidget(canvas);
        // All six boxes are checked and hidden, so every series is drawn without the boxes taking
        // canvas space.
        for (QCheckBox *&box : boxes) {
            box = new QCheckBox(&window);
            box->setChecked(true);
            box->hide();
        }
        const char *texts[4] = {"0", "120", "0", "3000"};
        for (int i = 0; i < 4; ++i) {
            edits[i] = new QLineEdit(QString::fromLatin1(texts[i]), &window);
            edits[i]->hide();
        }
        window.resize(1000, 400);
        // Shows the window and handles the pending events before the TrendPlot is built on the
        // canvas.
        window.show();
        QCoreApplication::processEvents();

        plot = std::make_unique<TrendPlot>(
            canvas, &queues,
            TrendPlotWidgets{boxes[0], boxes[1], boxes[2], boxes[3], boxes[4], boxes[5], edits[0],
                             edits[1], edits[2], edits[3], &window});
        // History uses indices 1 to history, and next continues from history + 1, so ticked
        // samples carry on the same curves without a jump.
        for (int i = 1; i <= history; ++i) {
            const SeriesQueues::Sample s = sampleAt(i);
            plot->yv.append(s.v);
            plot->yp.append(s.p);
            plot->ya.append(s.a);
            plot->yenergy.append(s.energy);
            plot->yauxvdata.append(s.auxv);
            plot->ytempdata.append(s.temp);
        }
        next = history + 1;
        tick(); // brings the lines up to date with the history; not counted
        costs.clear();
        replots = 0;
    }

    // Only update_plot_data is timed. The canvas's own replot time is summed separately into
    // replots, and the repaint triggered by processEvents falls outside both.
    void tick()
    {
        queues.tryPut(sampleAt(next++));
        QElapsedTimer timer;
        timer.start();
        plot->update_plot_data();
        costs.push_back(timer.nsecsElapsed() / 1e6);
        replots += canvas->replotTime();
        QCoreApplication::processEvents(); // the repaint, outside the tick
    }

    // Takes the upper median for an even count: with 120 costs it takes sorted[60], the 61st
    // value. It is called only after ticks have filled costs.
    double median() const
    {
        std::vector<double> sorted = costs;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
    double max() const { return *std::max_element(costs.begin(), costs.end()); }

    QWidget window;
    MplCanvas *canvas;
    QCheckBox *boxes[6];
    QLineEdit *edits[4];
    SeriesQueues queues;
    std::unique_ptr<TrendPlot> plot;
    int next = 1;
    std::vector<double> costs;
    double replots = 0;
};

} // namespace

// Falls back to offscreen when no platform is named, so it runs without a display.
int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const int minuteSamples = 120;
    // 172800 is 24 × 3600 × 2 samples at two a second. 120 is one minute at the same rate.
    const int daySamples = 172800;
    const int ticks = 120;

    Plot minute(minuteSamples);
    Plot day(daySamples);
    // Warm-up ticks are discarded by the clears below. The measured ticks alternate between the
    // two plots, so drifting machine load affects both alike.
    for (int k = 0; k < 10; ++k) { // warm-up: fonts, caches
        minute.tick();
        day.tick();
    }
    minute.costs.clear();
    day.costs.clear();
    minute.replots = day.replots = 0;
    for (int k = 0; k < ticks; ++k) {
        minute.tick();
        day.tick();
    }

    std::printf("tick with all six series, canvas 1000x400, %d ticks each, taken in turn\n", ticks);
    std::printf("  1 minute  (%6d samples/series): median %.3f ms, max %.3f ms (replot %.3f ms)\n",
                minuteSamples, minute.median(), minute.max(), minute.replots / ticks);
    std::printf("  24 hours  (%6d samples/series): median %.3f ms, max %.3f ms (replot %.3f ms)\n",
                daySamples, day.median(), day.max(), day.replots / ticks);
    // A ratio near 1 means tick cost barely depends on how much history the plot holds.
    std::printf("  ratio 24 h / 1 min (medians): %.2f   [limits: 24 h <= 15 ms, ratio <= 3]\n",
                day.median() / minute.median());
    // QV_BENCH_PNG=file: a picture of the 24-hour plot, to look at.
    if (!qEnvironmentVariableIsEmpty("QV_BENCH_PNG"))
        day.canvas->grab().save(qEnvironmentVariable("QV_BENCH_PNG"));
    return 0;
}
