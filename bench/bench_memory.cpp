// Resident memory of the whole console process with 24 hours of samples
// (172,800 per series, one each 0.5 s) in all six series, the TREND tab shown
// and the plot drawn.
//
//   bench_memory            fills the plot's series lists directly (what each
//                           tick appends), then brings the lines up to date
//                           with the last samples through the queues and ticks
//   bench_memory --ticks    every sample through the queues and one tick each,
//                           as polling does (slow: each tick replots)
//
// Uses the platform plugin that QT_QPA_PLATFORM names, else Qt's default when
// a display is there (e.g. under xvfb-run), else offscreen. Run it from the
// repository root (the console loads Resource/ from the working directory).

#include "console/startup.h"
#include "console/testwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPixmap>
#include <QTabWidget>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr int kDaySamples = 172800;   // 24 h at one sample per 0.5 s
constexpr int kTickedTail = 120;      // the last minute goes through real ticks

SeriesQueues::Sample sampleAt(int i)
{
    const double t = i / 120.0;
    const double noise = std::sin(i * 12.9898) * 0.8;
    return SeriesQueues::Sample{45 + 10 * std::sin(t) + noise,
                                560 + 300 * std::sin(t / 3) + 20 * noise,
                                12 + 4 * std::cos(t / 2) + 0.2 * noise,
                                i * 0.0035,
                                25 + 0.5 * std::sin(t * 5),
                                40 + 8 * std::sin(t / 7) + noise};
}

// VmRSS and VmHWM of this process, in kB (-1 when unreadable).
void readMemory(long *rssKb, long *hwmKb)
{
    *rssKb = *hwmKb = -1;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            *rssKb = std::atol(line.mid(6).trimmed().constData());
        else if (line.startsWith("VmHWM:"))
            *hwmKb = std::atol(line.mid(6).trimmed().constData());
    }
}

bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// One tick as the plot timer gives it: a sample waiting in the queues.
void tick(TestWindow &tw, int i)
{
    tw.queues.tryPut(sampleAt(i));
    tw.update_plot_data();
}

} // namespace

int main(int argc, char **argv)
{
    const bool byTicks = argc >= 2 && std::strcmp(argv[1], "--ticks") == 0;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !hasDisplay())
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    QMainWindow window;
    const std::unique_ptr<TestWindow> console = start_console(&window);
    TestWindow &tw = *console;
    window.show();
    QCoreApplication::processEvents();

    long baseRss = 0, baseHwm = 0;
    readMemory(&baseRss, &baseHwm);

    // Ticks come from here, not from the 500 ms timer.
    tw.timer->stop();
    for (QCheckBox *box : {tw.ckb_fc_v, tw.ckb_fc_a, tw.ckb_fc_w, tw.ckb_energy, tw.ckb_aux_v, tw.ckb_fc_t})
        box->setChecked(true);
    tw.tabWidget->setCurrentWidget(tw.tab_6);   // TREND
    QCoreApplication::processEvents();

    QElapsedTimer fillClock;
    fillClock.start();
    TrendPlot &plot = *tw.plot;
    int next = 1;   // each list starts with one zero entry
    if (!byTicks) {
        for (; next <= kDaySamples - kTickedTail; ++next) {
            const SeriesQueues::Sample s = sampleAt(next);
            plot.yv.append(s.v);
            plot.yp.append(s.p);
            plot.ya.append(s.a);
            plot.yenergy.append(s.energy);
            plot.yauxvdata.append(s.auxv);
            plot.ytempdata.append(s.temp);
        }
    }
    const double directSeconds = fillClock.nsecsElapsed() / 1e9;
    QElapsedTimer tickClock;
    tickClock.start();
    const int firstTicked = next;
    for (; next <= kDaySamples; ++next) {
        tick(tw, next);
        if (byTicks && next % 10000 == 0) {
            QCoreApplication::processEvents();
            std::fprintf(stderr, "  %d samples, %.0f s\n", next, tickClock.nsecsElapsed() / 1e9);
        }
    }
    const int ticks = next - firstTicked;
    const double tickSeconds = tickClock.nsecsElapsed() / 1e9;

    // Draw: a replot, the window's repaint, and a grab of the canvas.
    tw.canvas->replot();
    QCoreApplication::processEvents();
    const QPixmap picture = tw.canvas->grab();
    QCoreApplication::processEvents();
    // QV_BENCH_PNG=file: the drawn plot, to look at.
    if (!qEnvironmentVariableIsEmpty("QV_BENCH_PNG"))
        picture.save(qEnvironmentVariable("QV_BENCH_PNG"));

    long rss = 0, hwm = 0;
    readMemory(&rss, &hwm);

    const int n = plot.yv.size() - 1;
    std::printf("memory of the console process (platform %s, canvas %dx%d, %d samples/series)\n",
                qPrintable(QGuiApplication::platformName()), tw.canvas->width(), tw.canvas->height(), n);
    std::printf("  window shown, no data: RSS %.1f MB, peak %.1f MB\n", baseRss / 1024.0, baseHwm / 1024.0);
    if (byTicks)
        std::printf("  fill: %d ticks in %.1f s (%.2f ms a tick)\n", ticks, tickSeconds,
                    ticks ? tickSeconds * 1000 / ticks : 0.0);
    else
        std::printf("  fill: %d samples appended to the series lists in %.2f s, then %d ticks in %.2f s\n",
                    kDaySamples - kTickedTail, directSeconds, ticks, tickSeconds);
    std::printf("memory: RSS %.0f MB, peak %.0f MB with 24 h in six series (limit <= 120 MB)\n",
                rss / 1024.0, hwm / 1024.0);
    std::fflush(stdout);
    return 0;
}
