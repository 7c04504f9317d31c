/*
 * Reads the OS version to decide whether to give a window a 9 pt font with a fallback list of
 * faces.
 */
#include "ui/common/font_rule.h"

#include <QFont>
#include <QOperatingSystemVersion>
#include <QWidget>

namespace arvento::ui {

bool IsVistaOrLater()
{
#ifdef Q_OS_WIN
    return QOperatingSystemVersion::current() >= QOperatingSystemVersion(QOperatingSystemVersion::Windows, 6);
#else
    return true;
#endif
}

void ApplyFontRule(QWidget* window)
{
    if (!IsVistaOrLater())
        return;
    QFont font = window->font();
    // The later families are tried in order when the first is not installed.
    font.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    font.setPointSize(9);
    window->setFont(font);
}

} // namespace arvento::ui
