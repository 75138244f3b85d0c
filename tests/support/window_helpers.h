#pragma once

// Small helpers shared by the tests that build the console's window or read
// its status display. Header-only, so tests without the controller fixture
// can use them on every platform.

#include "console/testwindow.h"

#include <QMainWindow>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTextBlock>

// One console on its own main window, as the entry builds it.
struct Console
{
    QMainWindow window;
    TestWindow tw{&window};
};

// The display's paragraphs (text blocks), in order.
inline QStringList paragraphs(const QPlainTextEdit *display)
{
    QStringList out;
    for (QTextBlock b = display->document()->begin(); b.isValid(); b = b.next())
        out.append(b.text());
    return out;
}
