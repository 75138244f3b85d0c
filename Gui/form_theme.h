// Dark theme of the main window form: the named palettes and the style
// sheets that several widgets share. Each palette is built once and handed
// out by value (QPalette is implicitly shared).

#ifndef FORM_THEME_H
#define FORM_THEME_H

#include <QtGui/QPalette>
#include <QtCore/QString>

namespace FormTheme {

// Gauge labels, l_fc_img and the port labels.
QPalette labelPalette();
// Stasis button and the twelve command buttons.
QPalette commandButtonPalette();
// The eight plot buttons.
QPalette plotButtonPalette();
// Main window and the command panel frame (partial).
QPalette windowPalette();
// pb_light_on, pb_light_off.
QPalette lightButtonPalette();
// pb_start_stop, pb_save (partial).
QPalette startStopButtonPalette();
// pb_fan_speed_increase_1, pb_fan_speed_decrease_1 (partial).
QPalette fineStepButtonPalette();
// l_file_name_csv (partial).
QPalette fileNamePalette();
// Status header `label` (partial).
QPalette statusHeaderPalette();
// te_keyboard (partial).
QPalette keyboardBoxPalette();
// pte_status_message (partial).
QPalette statusDisplayPalette();
// pb_quit.
QPalette quitButtonPalette();

// "color: rgb(255, 255, 255);"
QString whiteTextSheet();
// Background of the three panel frames of the UI tab.
QString panelFrameSheet();
// Dark red fill and gradient border of the gauge panel's separator lines.
QString separatorSheet();
// Rounded dark command buttons, red under the mouse.
QString commandButtonSheet();
// Rounded dark plot buttons, red under the mouse.
QString plotButtonSheet();

} // namespace FormTheme

#endif // FORM_THEME_H
