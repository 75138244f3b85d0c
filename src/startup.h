#pragma once

// What the entry does to the main window once the console is built on it:
// the form's typefaces and the window's minimum size.

class QMainWindow;

// Font files looked up relative to the working directory.
extern const char *const kBoldItalicFontFile;
extern const char *const kRegularItalicFontFile;

// Adds the two font files to the application's font database. A missing or
// unreadable file is skipped silently.
void register_application_fonts();

// For each family the form names that the font database lacks, names a free
// typeface to draw it in instead. Run after register_application_fonts().
void install_font_substitutions();

// Fonts, substitutions, then the minimum size 1250 x 700. The window keeps
// the size the form gave it.
void prepare_main_window(QMainWindow *window);
