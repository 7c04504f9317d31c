#pragma once
// The status of a list of sets worked out away from the window's thread: one
// set after the other on a worker thread, each report posted to the mailbox
// as soon as it is known, so a window fills its icons row by row and never
// waits on a drive.
#include <cstddef>
#include <memory>
#include <variant>
#include <vector>

#include "platform/mailbox.h"
#include "platform/worker.h"
#include "sets/backup_set.h"
#include "status/set_status.h"

namespace arvento {

namespace status_event {

// The status of the set at this place of the list given to Start.
struct Found {
    std::size_t index = 0;
    SetStatusReport report;
};
// Every set of the list has its status (none when stopped first).
struct Ended {};

} // namespace status_event

using StatusEvent = std::variant<status_event::Found, status_event::Ended>;

class StatusCheck {
public:
    StatusCheck();
    // Stops the check and waits for it, unless it was left behind.
    ~StatusCheck();

    platform::Mailbox<StatusEvent>& mailbox();

    // Works out the sets' statuses in list order. Work started before must
    // have ended.
    void Start(std::vector<BackupSet> sets);
    // No further report is posted once the set in hand is done.
    void Stop();
    bool Working() const;
    // Lets a check that is stuck go on alone (see platform::Worker).
    void LeaveBehind(platform::LeftBehind& list);

private:
    std::shared_ptr<platform::Mailbox<StatusEvent>> mailbox_;
    platform::Worker worker_;
};

} // namespace arvento
