#pragma once
// What a set's status says in words: the name of each state and the reason a
// set has its state, as a row's tooltip gives it and as the command line
// lists it. Every wording of a status reason is here. Texts are bytes: a
// path is put in as it is stored; turning them into text for a screen is the
// front end's business.
#include <string>

#include "status/set_status.h"

namespace arvento::present {

// "Never run", "Directory missing", "Not current", "Current"; empty for
// anything else.
std::string StatusName(int status);

// Why the set has its status; workedOut is when the status was worked out,
// already written as the front end shows a time (said for a current set).
std::string StatusReasonText(const SetStatusReport& report, const std::string& workedOut);

// "The last run left out N files.", said by the row of a set whose last run
// left files without a current backup copy.
std::string LeftOutText(int files);

} // namespace arvento::present
