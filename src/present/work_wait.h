#pragma once
// A command's wait for work it must see finished before it goes on (a status
// walk, a look at a directory on a drive that may hang), written once for
// both front ends: the work runs on a worker thread while the window's own
// loop keeps its events going, so the window answers the desktop and
// repaints, and the command's code stays in order. The window shows itself
// busy meanwhile, so no other command starts.
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>

#include "platform/mailbox.h"
#include "platform/worker.h"

namespace arvento::present {

// Loop is the front end's local loop: Wait() keeps the window's events going
// until Finish() or Cancel() (false when cancelled), and MakeWake(action)
// makes its throttle, whose poke() from any thread runs action soon on the
// window's thread (never within poke: the worker's mailbox is locked then).
template <class Loop> class WorkWait : public Loop {
public:
    explicit WorkWait(platform::LeftBehind& leftBehind)
        : leftBehind_(leftBehind)
    {}

    // Runs call on a worker thread and returns its result; none when the
    // wait was cancelled first, and the work, should it not end, is left
    // behind.
    template <class T> std::optional<T> Run(std::function<T()> call)
    {
        auto box = std::make_shared<platform::Mailbox<T>>();
        platform::Worker worker;
        worker.start([box, call = std::move(call)](std::stop_token) { box->post(call()); });
        std::optional<T> result;
        auto wake = this->MakeWake([&] {
            for (T& value : box->take())
                result = std::move(value);
            if (result)
                this->Finish();
        });
        box->setWake([&wake] { wake.poke(); });
        this->Wait();
        box->setWake({});
        if (worker.working())
            worker.leaveBehind(leftBehind_);
        return result;
    }

private:
    platform::LeftBehind& leftBehind_;
};

} // namespace arvento::present
