#include "ui/common/error_guard.h"

#include <QString>

#include "ui/common/dialogs.h"

namespace arvento::ui {

void ReportEscapedError(const std::exception& error)
{
    // Core texts carry paths as bytes; show them decoded, never re-encoded.
    ShowErrorBox(QString::fromUtf8(error.what()));
}

void ReportUnknownError()
{
    ShowErrorBox(QStringLiteral("Unknown error"));
}

} // namespace arvento::ui
