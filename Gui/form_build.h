// What the form's source files share when they build widgets: the font
// families the form names, and its font and size-policy helpers.

#ifndef FORM_BUILD_H
#define FORM_BUILD_H

#include <QtGui/QFont>
#include <QtWidgets/QSizePolicy>
#include <QtWidgets/QWidget>

namespace FormBuild {

constexpr int kNoLimit = QWIDGETSIZE_MAX;

constexpr char kBoldItalic[] = "GeomGraphicW03-BoldItalic";
constexpr char kRegularIt[] = "GeomGraphicW03-RegularIt";
constexpr char kMainFamily[] = "Miriam CLM";
constexpr char kImageFamily[] = "Arial"; // l_fc_img

// A font with the given family, bold and italic; pointSize 0 leaves the size
// unset, so it resolves to the application's default size.
inline QFont makeFont(const char *family, int pointSize, bool bold, bool italic)
{
    QFont font;
    font.setFamily(QString::fromLatin1(family));
    if (pointSize > 0)
        font.setPointSize(pointSize);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

// Sets the widget's policies and stretches; height-for-width stays as it was.
inline void setPolicy(QWidget *w, QSizePolicy::Policy horizontal, QSizePolicy::Policy vertical,
                      int horizontalStretch = 0, int verticalStretch = 0)
{
    QSizePolicy policy(horizontal, vertical);
    policy.setHorizontalStretch(horizontalStretch);
    policy.setVerticalStretch(verticalStretch);
    policy.setHeightForWidth(w->sizePolicy().hasHeightForWidth());
    w->setSizePolicy(policy);
}

} // namespace FormBuild

#endif // FORM_BUILD_H
