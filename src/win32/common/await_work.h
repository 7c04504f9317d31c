#pragma once
// Work a window's command must see finished before it goes on (a status walk,
// a look at a directory on a drive that may hang), run on a worker thread
// while the window thread goes on taking messages in a local loop: the window
// answers the desktop and repaints, and the command's code stays in order.
// The window shows itself busy meanwhile, so no other command starts.
#include <functional>
#include <memory>
#include <optional>

#include "platform/mailbox.h"
#include "platform/worker.h"
#include "win32/common/throttle.h"

namespace arvento::win32 {

// The loop a window waits in; Cancel (the window is closing) ends the wait at
// once, and the work, should it not end, is left behind.
class WorkWait {
public:
    explicit WorkWait(platform::LeftBehind& leftBehind)
        : leftBehind_(leftBehind)
    {}

    // Runs call on a worker thread and returns its result; none when the
    // wait was cancelled first.
    template <class T> std::optional<T> Run(std::function<T()> call)
    {
        auto box = std::make_shared<platform::Mailbox<T>>();
        platform::Worker worker;
        worker.start([box, call = std::move(call)](std::stop_token) { box->post(call()); });
        std::optional<T> result;
        Throttle wake([&] {
            for (T& value : box->take())
                result = std::move(value);
            if (result)
                Finish();
        });
        box->setWake([&wake] { wake.poke(); });
        Wait();
        box->setWake({});
        if (worker.working())
            worker.leaveBehind(leftBehind_);
        return result;
    }

    // Takes messages until Finish or Cancel; false when cancelled.
    bool Wait();
    // Ends the innermost wait.
    void Finish();
    void Cancel();
    bool Cancelled() const { return cancelled_; }

private:
    platform::LeftBehind& leftBehind_;
    bool* finished_ = nullptr; // the innermost wait's
    bool cancelled_ = false;
};

} // namespace arvento::win32
