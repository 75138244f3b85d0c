// CPU of the console process while it polls a controller that sends one
// screen a second, logging into a temporary folder, with all six series
// checked on the TREND tab and the 500 ms plot timer running.
//
//   bench_polling_cpu [seconds] [ui]     (default 30 s, at least 5; "ui":
//                                        the UI tab shows instead of TREND,
//                                        the plot still ticks behind it)
//
// The controller runs in a forked child on a pseudo-terminal, so the figure
// (getrusage of this process, user + sys, over wall time) is the console's
// alone. It answers "ver" with a firmware line and "values" with a screen.
//
// Uses the platform plugin that QT_QPA_PLATFORM names, else Qt's default when
// a display is there (e.g. under xvfb-run), else offscreen. Run it from the
// repository root (the console loads Resource/ from the working directory).
// The console's own stdout lines go to a file in the temporary folder.

#include "console/startup.h"
#include "console/testwindow.h"

#include "controller_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPixmap>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Shared with the controller child.
struct Shared
{
    std::atomic<int> stop{0};
    std::atomic<int> quiet{0};     // no periodic screens while set
    std::atomic<int> screens{0};   // periodic screens sent
    std::atomic<int> answers{0};   // screens sent as answers to "values"
};

QByteArray screen(int i)
{
    // FC_V wanders between 44.00 and 46.00 V so that the line moves.
    const double fcV = 45.0 + (i % 40 < 20 ? i % 20 : 20 - i % 20) * 0.1 - 1.0;
    return "\x1b[2J|FC_V : " + QByteArray::number(fcV, 'f', 2)
           + " V|FCT1: 38.5 C|H2P1: 0.55 B|FC_A: 12.30 A|FCT2: 40.1 C|H2P2: 0.54 B|"
             "FC_W: 556.0 W|FAN: 35 %|Tank-P: 150 Bar|ENERGY: 12.5 Wh|BLW: 40 %|Tank-T: 21.0 C|"
             "BattV: 25.10 V|IP: 5.0 V|TP: 3.3 V|Number_of_Cell: 40|stasis_selector: 0|! System Running\r\n";
}

// The controller: tells the port name on `out`, then sends one screen a
// second until told to stop or the console's process is gone.
[[noreturn]] void runController(int out, Shared *shared)
{
    const pid_t parent = getppid();
    ControllerFixture controller;
    const QByteArray name = controller.isValid() ? controller.portName().toLocal8Bit() + '\n' : QByteArray("\n");
    if (::write(out, name.constData(), size_t(name.size())) < 0 || !controller.isValid())
        std::_Exit(1);
    ::close(out);
    controller.setResponder([shared](const QByteArray &line) -> QByteArray {
        if (line == "ver")
            return "\r\nFirmware version: VRN-1.0\r\n";
        if (line == "values") {
            const int n = shared->answers.fetch_add(1) + shared->screens.load();
            return screen(n);
        }
        return QByteArray();
    });
    using Clock = std::chrono::steady_clock;
    auto due = Clock::now() + std::chrono::seconds(1);
    while (!shared->stop.load() && getppid() == parent) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (shared->quiet.load()) {
            due = Clock::now() + std::chrono::seconds(1);
            continue;
        }
        if (Clock::now() < due)
            continue;
        due += std::chrono::seconds(1);
        const int n = shared->screens.load() + shared->answers.load();
        if (!controller.send(screen(n)))
            break;
        shared->screens.fetch_add(1);
    }
    controller.hangUp();
    std::_Exit(0);
}

double cpuSeconds(int who)
{
    rusage r{};
    getrusage(who, &r);
    return r.ru_utime.tv_sec + r.ru_stime.tv_sec + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// Rows of the log: its lines less the header.
int csvRows(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return std::max(0, int(file.readAll().count('\n')) - 1);
}

void runEvents(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char **argv)
{
    const int seconds = argc >= 2 ? std::max(5, std::atoi(argv[1])) : 30;
    const bool uiTab = argc >= 3 && std::strcmp(argv[2], "ui") == 0;

    // The controller child is forked before Qt starts any thread.
    void *mem = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (mem == MAP_FAILED) {
        std::perror("mmap");
        return 1;
    }
    Shared *shared = new (mem) Shared;
    int fds[2];
    if (pipe(fds) != 0) {
        std::perror("pipe");
        return 1;
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return 1;
    }
    if (child == 0) {
        ::close(fds[0]);
        runController(fds[1], shared);
    }
    ::close(fds[1]);
    QByteArray portName;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n')
        portName += c;
    ::close(fds[0]);
    const auto endChild = [&] {
        shared->stop.store(1);
        int status = 0;
        waitpid(child, &status, 0);
    };
    if (portName.isEmpty()) {
        std::fprintf(stderr, "polling CPU: the controller has no pseudo-terminal\n");
        endChild();
        return 1;
    }

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !hasDisplay())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;

    // The console's diagnostics go to a file; the figures to the real stdout.
    std::fflush(stdout);
    const int realStdout = dup(STDOUT_FILENO);
    const QByteArray consoleOut = QFile::encodeName(dir.path() + QStringLiteral("/console-stdout.txt"));
    const int sink = ::open(consoleOut.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (sink >= 0) {
        dup2(sink, STDOUT_FILENO);
        ::close(sink);
    }

    QMainWindow window;
    std::unique_ptr<TestWindow> console = start_console(&window);
    TestWindow &tw = *console;
    tw.cb_com_port->clear();
    tw.cb_com_port->addItem(QString::fromLocal8Bit(portName));
    tw.cb_com_port_k71->clear();
    tw.cb_com_port_k71->addItem(QString::fromLocal8Bit(portName));
    const QString chosen = dir.path() + QStringLiteral("/bench.csv");
    tw.save_file_dialog = [chosen](const QString &, const QString &, const QString &) { return chosen; };
    for (QCheckBox *box : {tw.ckb_fc_v, tw.ckb_fc_a, tw.ckb_fc_w, tw.ckb_energy, tw.ckb_aux_v, tw.ckb_fc_t})
        box->setChecked(true);
    // TREND: the plot is drawn on screen; UI: the labels and status display.
    tw.tabWidget->setCurrentWidget(uiTab ? tw.tab_5 : tw.tab_6);
    window.show();
    runEvents(500);

    tw.start();   // trial open, "ver", "values", "ver", the dialog, then polling
    const QString log = tw.csv_log.log_path();
    const bool logging = tw.file_save.load() == 1;
    const bool polling = tw.polling_thread_running();
    runEvents(3000);   // settle: first screens, first values request

    // The row check counts from one quiet moment to the next: the controller
    // holds its screens until the console has handled every one sent.
    shared->quiet.store(1);
    runEvents(2000);
    const int rows0 = csvRows(log);
    const int screens0 = shared->screens.load() + shared->answers.load();
    const int answers0 = shared->answers.load();
    const int samples0 = tw.plot->yv.size();
    shared->quiet.store(0);
    const double gui0 = threadCpuSeconds();
    const double cpu0 = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer wall;
    wall.start();

    runEvents(seconds * 1000);

    const double cpu1 = cpuSeconds(RUSAGE_SELF);
    const double gui1 = threadCpuSeconds();
    const double wallSeconds = wall.nsecsElapsed() / 1e9;
    shared->quiet.store(1);
    runEvents(2000);
    const int screens1 = shared->screens.load() + shared->answers.load();
    const int answers1 = shared->answers.load();
    const int samples1 = tw.plot->yv.size();
    const int rows1 = csvRows(log);
    // QV_BENCH_PNG=file: the window as polling left it, to look at.
    if (!qEnvironmentVariableIsEmpty("QV_BENCH_PNG"))
        window.grab().save(qEnvironmentVariable("QV_BENCH_PNG"));

    tw.stop_condition();
    endChild();
    const double controllerCpu = cpuSeconds(RUSAGE_CHILDREN);

    std::fflush(stdout);
    dup2(realStdout, STDOUT_FILENO);
    ::close(realStdout);

    const int screens = screens1 - screens0;
    const int rows = rows1 - rows0;
    const double percent = 100.0 * (cpu1 - cpu0) / wallSeconds;
    std::printf("polling CPU of the console process (platform %s, %s tab shown, canvas %dx%d)\n",
                qPrintable(QGuiApplication::platformName()), uiTab ? "UI" : "TREND", tw.canvas->width(),
                tw.canvas->height());
    std::printf("  polling %s, logging %s to %s\n", polling ? "on" : "OFF", logging ? "on" : "OFF",
                qPrintable(log));
    std::printf("  GUI thread %.2f %%, other threads %.2f %% of one core; controller child %.2f s CPU in all\n",
                100.0 * (gui1 - gui0) / wallSeconds, 100.0 * ((cpu1 - cpu0) - (gui1 - gui0)) / wallSeconds,
                controllerCpu);
    std::printf("  screens in the window: %d (%d sent each second, %d answers to \"values\"); "
                "samples plotted: %d\n",
                screens, screens - (answers1 - answers0), answers1 - answers0, samples1 - samples0);
    std::printf("  rows check: %d rows for %d screens: %s\n", rows, screens,
                rows == screens ? "one row a screen" : "MISMATCH");
    std::printf("polling CPU: %.2f %% of one core over %.1f s, %d screens, %d rows (limit <= 2 %%)\n", percent,
                wallSeconds, screens, rows);
    std::fflush(stdout);
    return 0;
}
