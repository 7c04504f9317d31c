#include "status/status_check.h"

#include <stop_token>
#include <utility>

namespace arvento {

StatusCheck::StatusCheck()
    : mailbox_(std::make_shared<platform::Mailbox<StatusEvent>>())
{}

StatusCheck::~StatusCheck()
{
    mailbox_->setWake({});
}

platform::Mailbox<StatusEvent>& StatusCheck::mailbox()
{
    return *mailbox_;
}

void StatusCheck::Start(std::vector<BackupSet> sets)
{
    worker_.start([mailbox = mailbox_, sets = std::move(sets)](std::stop_token stop) {
        try {
            for (std::size_t i = 0; i < sets.size(); ++i) {
                SetStatusReport report = ReportSetStatus(sets[i], stop);
                // A stopped walk found nothing, which says nothing of the set.
                if (stop.stop_requested())
                    return;
                mailbox->post(status_event::Found {i, std::move(report)});
            }
        } catch (...) {
            // The rows not reached keep no icon; the window must not wait on.
        }
        mailbox->post(status_event::Ended {});
    });
}

void StatusCheck::Stop()
{
    worker_.requestStop();
}

bool StatusCheck::Working() const
{
    return worker_.working();
}

void StatusCheck::LeaveBehind(platform::LeftBehind& list)
{
    mailbox_->setWake({});
    worker_.leaveBehind(list);
}

} // namespace arvento
