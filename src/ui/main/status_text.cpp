#include "ui/main/status_text.h"

#include <QLocale>

#include "ui/common/path_text.h"

namespace arvento::ui {

namespace {

QString missingDirectoryText(const SetStatusReport& report)
{
    const bool source = report.missing == MissingDirectory::Source;
    if (report.notFullPath)
        return (source ? QStringLiteral("Source directory is not a full path: ")
                       : QStringLiteral("Destination directory is not a full path: "))
               + ShownPath(report.missingPath);
    if (report.missingPath.empty())
        return source ? QStringLiteral("No source directory is set.")
                      : QStringLiteral("No destination directory is set.");
    return (source ? QStringLiteral("Source directory not found: ")
                   : QStringLiteral("Destination directory not found: "))
           + ShownPath(report.missingPath);
}

QString changedFileText(const ChangedFile& changed)
{
    const QString file = ShownPath(changed.path);
    switch (changed.difference) {
    case CopyDifference::NoCopy:
        return QStringLiteral("Not current: %1 has no backup copy.").arg(file);
    case CopyDifference::CopyOlder:
        return QStringLiteral("Not current: the backup copy of %1 is older than the file.").arg(file);
    case CopyDifference::SameAgeOtherSize:
        return QStringLiteral("Not current: the backup copy of %1 has the same time but another size.").arg(file);
    case CopyDifference::CopyNewer:
        return QStringLiteral("Not current: the backup copy of %1 is newer than the file.").arg(file);
    case CopyDifference::Unreadable:
        return changed.path.empty() ? QStringLiteral("Not current: the source directory cannot be read.")
                                    : QStringLiteral("Not current: the folder %1 cannot be read.").arg(file);
    case CopyDifference::PathTooLong:
        return QStringLiteral("Not current: the path of %1 is too long to name.").arg(file);
    }
    return QString();
}

} // namespace

QString LeftOutText(int files)
{
    return files == 1 ? QStringLiteral("The last run left out 1 file.")
                      : QStringLiteral("The last run left out %1 files.").arg(files);
}

QString StatusName(int status)
{
    static const char* const names[] = {"Never run", "Directory missing", "Not current", "Current"};
    return status >= 0 && status <= 3 ? QLatin1String(names[status]) : QString();
}

QString StatusReasonText(const SetStatusReport& report, const QDateTime& workedOut)
{
    switch (report.status) {
    case NeverRun:
        return QStringLiteral("Never run: this set has not been run yet.");
    case DirectoryMissing:
        return missingDirectoryText(report);
    case NotCurrent:
        return changedFileText(report.changed);
    case Current:
        return QStringLiteral("Current as of %1.").arg(QLocale::system().toString(workedOut, QLocale::ShortFormat));
    }
    return QString();
}

} // namespace arvento::ui
