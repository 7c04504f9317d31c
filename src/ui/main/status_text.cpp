#include "ui/main/status_text.h"

#include <QLocale>

#include "present/status_text.h"
#include "ui/common/path_text.h"

namespace arvento::ui {

QString StatusName(int status)
{
    return QString::fromStdString(present::StatusName(status));
}

QString LeftOutText(int files)
{
    return QString::fromStdString(present::LeftOutText(files));
}

QString StatusReasonText(const SetStatusReport& report, const QDateTime& workedOut)
{
    const QString when = QLocale::system().toString(workedOut, QLocale::ShortFormat);
    // The time's text goes in as bytes and comes back out with the paths.
    return ShownPath(present::StatusReasonText(report, PathBytes(when)));
}

} // namespace arvento::ui
