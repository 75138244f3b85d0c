#pragma once

// Small helpers shared by the tests that build the console's window or read
// its status display. Header-only, so tests without the controller fixture
// can use them on every platform.

#include "console/testwindow.h"

#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTextBlock>

// One console on its own main window, as the entry builds it.
struct Console
{
    QMainWindow window;
    TestWindow tw{&window};
};

// The start/stop button red, quit and light buttons locked.
inline bool pollingLook(const TestWindow &tw)
{
    return tw.pb_start_stop->styleSheet().contains(QLatin1String("rgb(180, 0, 0)"))
           && !tw.pb_quit->isEnabled() && !tw.pb_light_on->isEnabled();
}

// The start/stop button grey again, quit and light buttons usable.
inline bool stoppedLook(const TestWindow &tw)
{
    return tw.pb_start_stop->styleSheet().contains(QLatin1String("rgb(40, 40, 40)"))
           && tw.pb_quit->isEnabled() && tw.pb_light_on->isEnabled() && tw.pb_light_off->isEnabled();
}

// The display's paragraphs (text blocks), in order.
inline QStringList paragraphs(const QPlainTextEdit *display)
{
    QStringList out;
    for (QTextBlock b = display->document()->begin(); b.isValid(); b = b.next())
        out.append(b.text());
    return out;
}
