#pragma once
// What a row of the set list says about its status: the text of its tooltip
// and accessible description. Every wording of a status reason is here.
#include <QDateTime>
#include <QString>

#include "status/set_status.h"

namespace arvento::ui {

// The status in words, as a screen reader says the row's icon.
QString StatusName(int status);

// Why the set has its status; workedOut is when the status was worked out
// (said for a current set).
QString StatusReasonText(const SetStatusReport& report, const QDateTime& workedOut);

// "The last run left out N files." for the row of a set whose run did.
QString LeftOutText(int files);

} // namespace arvento::ui
