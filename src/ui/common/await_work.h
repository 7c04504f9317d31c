#pragma once
// Work a window's command must see finished before it goes on (a status walk,
// a look at a directory on a drive that may hang), run on a worker thread
// while the window's own events keep going in a local loop: the window
// answers the desktop and repaints, and the command's code stays in order.
// The window shows itself busy meanwhile, so no other command starts.
#include <QEventLoop>
#include <functional>
#include <optional>

#include "platform/mailbox.h"
#include "platform/worker.h"
#include "ui/common/throttle.h"

namespace arvento::ui {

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
        Throttle wake(nullptr, [&] {
            for (T& value : box->take())
                result = std::move(value);
            Finish();
        });
        box->setWake([&wake] { wake.poke(); });
        Wait();
        box->setWake({});
        if (worker.working())
            worker.leaveBehind(leftBehind_);
        return result;
    }

    // Keeps the events going until Finish or Cancel; false when cancelled.
    bool Wait();
    void Finish();
    void Cancel();
    bool Cancelled() const { return cancelled_; }

private:
    platform::LeftBehind& leftBehind_;
    QEventLoop* loop_ = nullptr;
    bool finished_ = false;
    bool cancelled_ = false;
};

} // namespace arvento::ui
