#pragma once

// Tests wait on the event they expect; `ms` is only a generous hang bound.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

enum class GuiEvents
{
    Run,    // the GUI thread handles its events between rounds
    Hold,   // queued calls wait, as they do while the GUI thread is busy
};

// Polls `done` until it holds (true) or `ms` have passed (false). A short
// sleep between rounds: the loop must not spin hot on a small CI machine
// while the console's thread does the work.
template <typename F>
bool waitUntil(F done, int ms, GuiEvents events)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        if (events == GuiEvents::Run)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(2);
    }
    return true;
}
