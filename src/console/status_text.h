#pragma once

// Texts and rules of the status display (pte_status_message) and the
// keyboard box (te_keyboard).

#include <QString>

#include <functional>

class QPlainTextEdit;
class QTextEdit;

namespace status_text {

// The controller's clear-screen mark, without the ESC that precedes it.
inline const QString kClearScreenMark = QStringLiteral("[2J");

inline const QString kErrorFormat = QStringLiteral("\nERROR : {}\n");
inline const QString kCommunicationSetting =
    QStringLiteral("In-correct Communication Setting.\nEnsure COM Port \n");
inline const QString kStasisErrorFormat = QStringLiteral("Error : {}");
inline const QString kCsvAlreadyOpen =
    QStringLiteral("\n CSV file is already open; please close the file to save.");
inline const QString kCsvCannotWriteFormat = QStringLiteral("\n CSV file cannot be written: {}");

// Puts `value` in the place of the first "{}" of `format`; braces inside
// `value` are kept as they are.
QString fill(const QString &format, const QString &value);

// "\nERROR : {}\n" filled with a failure's description.
QString error_message(const QString &description);
// "\nERROR : {}\n" filled with the communication-setting text.
QString communication_error();
// "Error : {}" filled with a failure's description.
QString stasis_error(const QString &description);

// update_mesg: appends `text` as a new paragraph (the plain-text edit's own
// append: CR, LF and CR LF each end a paragraph; no markup).
void update_mesg(QPlainTextEdit *display, const QString &text);
// clear_update_mesg: empties the display (its style sheet stays).
void clear_update_mesg(QPlainTextEdit *display);
// clear_te_keyboard: empties the keyboard box.
void clear_te_keyboard(QTextEdit *keyboard);

// How update_clear_status_display shows one text: a clear-screen mark as
// the very first three characters empties the display first and is dropped.
struct Routing
{
    bool clear = false;
    QString text;
};
Routing route(const QString &text);

// update_clear_status_display: routes `text` and hands the result on to
// `clear` (emits sig_clear_update_mesg) and `append` (emits sig_update_mesg),
// in that order. Changes no widget itself.
void update_clear_status_display(const QString &text,
                                 const std::function<void()> &clear,
                                 const std::function<void(const QString &)> &append);

} // namespace status_text
