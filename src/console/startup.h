#pragma once

// What the entry does around building the console on its main window: the
// stand-in typefaces, the form's font files and the window's minimum size.

#include <memory>

class QMainWindow;
class TestWindow;

// Adds the two font files of Resource/ (relative to the working directory)
// to the application's font database. A missing or unreadable file is
// skipped silently.
void register_application_fonts();

// For each family the form names that the font database lacks, names a free
// typeface to draw it in instead. A family that a font file registered later
// still draws in its own face: the substitute is only its fallback.
void install_font_substitutions();

// The font files, then the minimum size 1250 x 700. The window keeps the
// size the form gave it.
void prepare_main_window(QMainWindow *window);

// The entry's start-up up to showing the window: substitutions, the console
// built on the window, then prepare_main_window(). The substitutions come
// first because Qt resolves a widget's typeface once, when the widget is
// first measured, and never again for a later substitution; installed after
// the form, they would reach only part of the window.
std::unique_ptr<TestWindow> start_console(QMainWindow *window);
