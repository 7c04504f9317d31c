#pragma once
// What a row of the set list says about its status, as text for the screen:
// the words are the present layer's (present/status_text.h), paths decoded
// for showing.
#include <QDateTime>
#include <QString>

#include "status/set_status.h"

namespace arvento::ui {

// The status in words, as a screen reader says the row's icon.
QString StatusName(int status);

// Why the set has its status; workedOut is when the status was worked out
// (said for a current set, in the locale's short form).
QString StatusReasonText(const SetStatusReport& report, const QDateTime& workedOut);

// "The last run left out N files." for the row of a set whose run did.
QString LeftOutText(int files);

} // namespace arvento::ui
