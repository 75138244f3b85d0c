// Start-up time: from starting the process to its main window's first
// expose, for the console against a bare QMainWindow program. Both are this
// same binary, re-executed in a child mode, so they load the same libraries;
// the difference is what the console builds before it shows its window.
//
//   bench_startup [runs]        (default 10 runs of each)
//
// The children use the platform plugin that QT_QPA_PLATFORM names, else Qt's
// default when a display is there (e.g. under xvfb-run), else offscreen.
//
// Run it from the repository root, or anywhere below a folder that holds
// Resource/ (the console looks its images up in the working directory).

#include "console/edition.h"
#include "console/startup.h"
#include "console/testwindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QMainWindow>
#include <QProcess>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Prints "shown" and ends the process when a window is first exposed.
class FirstExpose : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose) {
            auto *window = qobject_cast<QWindow *>(watched);
            if (window && window->isExposed()) {
                std::fputs("shown\n", stdout);
                std::fflush(stdout);
                std::_Exit(0);
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

int runChild(const char *mode, int argc, char **argv)
{
    QApplication app(argc, argv);
    FirstExpose probe;
    app.installEventFilter(&probe);
    QMainWindow window;
    std::unique_ptr<TestWindow> console;
    if (std::strcmp(mode, "console") == 0)
        console = start_console(&window);  // what the entry does before it shows
    window.show();
    return app.exec();
}

QString resourceRoot()
{
    if (QDir(QStringLiteral("Resource")).exists())
        return QDir::currentPath();
    QDir dir(QCoreApplication::applicationDirPath());
    do {
        if (dir.exists(QStringLiteral("Resource")))
            return dir.absolutePath();
    } while (dir.cdUp());
    return QDir::currentPath();
}

// Whether the children can use a platform plugin of the environment's own: one
// named by QT_QPA_PLATFORM, or Qt's default for a display that is there.
bool hasDisplay(const QProcessEnvironment &env)
{
    return env.contains(QStringLiteral("QT_QPA_PLATFORM")) || !env.value(QStringLiteral("DISPLAY")).isEmpty()
           || !env.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
}

QString platformName(const QProcessEnvironment &env)
{
    if (env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        return env.value(QStringLiteral("QT_QPA_PLATFORM"));
    if (!hasDisplay(env))
        return QStringLiteral("offscreen");
    const QString display = env.value(QStringLiteral("WAYLAND_DISPLAY"), env.value(QStringLiteral("DISPLAY")));
    return QStringLiteral("default for display %1").arg(display);
}

// Milliseconds from starting the child to its "shown" line; < 0 on failure.
double timeOne(const QString &program, const QString &mode, const QString &workDir)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!hasDisplay(env))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QString::fromLatin1(kEditionVariable));
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(workDir);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);

    QElapsedTimer clock;
    clock.start();
    child.start(program, {QStringLiteral("--child"), mode});
    QByteArray out;
    while (!out.contains("shown\n")) {
        if (!child.waitForReadyRead(30000))
            break;
        out += child.readAllStandardOutput();
    }
    const double ms = clock.nsecsElapsed() / 1e6;
    child.waitForFinished(10000);
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished();
    }
    return out.contains("shown\n") ? ms : -1.0;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0)
        return runChild(argv[2], argc, argv);

    QCoreApplication app(argc, argv);
    const int runs = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 10;
    const QString program = QCoreApplication::applicationFilePath();
    const QString workDir = resourceRoot();

    std::vector<double> bare, console;
    // One warm-up of each, then alternate so that both see the same caches.
    timeOne(program, QStringLiteral("bare"), workDir);
    timeOne(program, QStringLiteral("console"), workDir);
    for (int i = 0; i < runs; ++i) {
        const double b = timeOne(program, QStringLiteral("bare"), workDir);
        const double c = timeOne(program, QStringLiteral("console"), workDir);
        if (b < 0 || c < 0) {
            std::fprintf(stderr, "a child did not show its window\n");
            return 1;
        }
        bare.push_back(b);
        console.push_back(c);
    }

    const double mb = median(bare);
    const double mc = median(console);
    std::printf("start-up to first expose, median of %d runs (platform %s, working directory %s)\n", runs,
                qPrintable(platformName(QProcessEnvironment::systemEnvironment())),
                qPrintable(QDir::toNativeSeparators(workDir)));
    std::printf("  bare QMainWindow: %8.1f ms\n", mb);
    std::printf("  console:          %8.1f ms\n", mc);
    std::printf("  ratio console/bare: %.2f (target <= 1.5)\n", mc / mb);
    return 0;
}
