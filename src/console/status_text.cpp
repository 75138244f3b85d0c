/*
 * Fills the status texts' "{}" placeholder and routes a controller text to the status display: a
 * leading clear-screen mark becomes a clear call before the append. Each widget helper does
 * nothing for a null widget.
 */
#include "console/status_text.h"

#include <QPlainTextEdit>
#include <QTextEdit>

namespace status_text {

QString fill(const QString &format, const QString &value)
{
    // Only the first "{}" is replaced; e.g. fill("Error : {}", "x{}") gives "Error : x{}", and a
    // format without "{}" comes back unchanged.
    const int at = format.indexOf(QLatin1String("{}"));
    if (at < 0)
        return format;
    QString out = format;
    out.replace(at, 2, value);
    return out;
}

QString error_message(const QString &description)
{
    return fill(kErrorFormat, description);
}

QString communication_error()
{
    return error_message(kCommunicationSetting);
}

QString stasis_error(const QString &description)
{
    return fill(kStasisErrorFormat, description);
}

void update_mesg(QPlainTextEdit *display, const QString &text)
{
    if (display)
        display->appendPlainText(text);
}

void clear_update_mesg(QPlainTextEdit *display)
{
    if (display)
        display->clear();
}

void clear_te_keyboard(QTextEdit *keyboard)
{
    if (keyboard)
        keyboard->clear();
}

Routing route(const QString &text)
{
    Routing r;
    // The mark must open the text; a mark further in stays in the appended text.
    if (text.startsWith(kClearScreenMark)) {
        r.clear = true;
        r.text = text.mid(kClearScreenMark.size());
    } else {
        r.text = text;
    }
    return r;
}

void update_clear_status_display(const QString &text,
                                 const std::function<void()> &clear,
                                 const std::function<void(const QString &)> &append)
{
    const Routing r = route(text);
    // An empty callback is skipped, so a caller may pass only the one it needs.
    if (r.clear && clear)
        clear();
    if (append)
        append(r.text);
}

} // namespace status_text
