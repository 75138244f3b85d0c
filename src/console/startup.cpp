/*
 * Prepares the console's start-up. It names substitute typefaces for the form's families that the
 * font database lacks, builds the console on the main window, then registers the two font files
 * from Resource/ and sets the window's minimum size. start_console fixes this order, with the
 * substitutions before the console is built.
 */
#include "console/startup.h"

#include "form_build.h"
#include "console/testwindow.h"

#include <QFont>
#include <QFontDatabase>
#include <QMainWindow>
#include <QStringList>

namespace {

const char *const kBoldItalicFontFile = "Resource/Geom Graphic W03 Bold Italic.ttf";
const char *const kRegularItalicFontFile = "Resource/Geom Graphic W03 Regular Italic.ttf";

} // namespace

void register_application_fonts()
{
    QFontDatabase::addApplicationFont(QString::fromUtf8(kBoldItalicFontFile));
    QFontDatabase::addApplicationFont(QString::fromUtf8(kRegularItalicFontFile));
}

void install_font_substitutions()
{
    struct Substitute { const char *family; const char *free; };
    static const Substitute substitutes[] = {
        {FormBuild::kBoldItalic, "URW Gothic"},
        {FormBuild::kRegularIt, "URW Gothic"},
        {FormBuild::kMainFamily, "Liberation Sans"},
        {FormBuild::kImageFamily, "Liberation Sans"},
    };
    // The family list is read once, before the loop; the match ignores case, so a family present
    // under other capitalisation gets no substitute.
    const QStringList present = QFontDatabase().families();
    for (const Substitute &s : substitutes) {
        const QString family = QString::fromLatin1(s.family);
        if (!present.contains(family, Qt::CaseInsensitive))
            QFont::insertSubstitution(family, QString::fromLatin1(s.free));
    }
}

void prepare_main_window(QMainWindow *window)
{
    register_application_fonts();
    window->setMinimumWidth(1250);
    window->setMinimumHeight(700);
}

std::unique_ptr<TestWindow> start_console(QMainWindow *window)
{
    install_font_substitutions();
    auto console = std::make_unique<TestWindow>(window);
    prepare_main_window(window);
    return console;
}
