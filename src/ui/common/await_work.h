#pragma once
// The Qt front end's wait for a command's work (present/work_wait.h): a local
// event loop, so the window answers the desktop and repaints meanwhile.
#include <QEventLoop>
#include <functional>

#include "present/work_wait.h"
#include "ui/common/throttle.h"

namespace arvento::ui {

// The loop a window waits in; Cancel (the window is closing) ends the wait at
// once.
class EventLoopWait {
public:
    // Keeps the events going until Finish or Cancel; false when cancelled.
    bool Wait();
    void Finish();
    void Cancel();
    bool Cancelled() const { return cancelled_; }

    static Throttle MakeWake(std::function<void()> action) { return Throttle(nullptr, std::move(action)); }

private:
    QEventLoop* loop_ = nullptr;
    bool finished_ = false;
    bool cancelled_ = false;
};

using WorkWait = present::WorkWait<EventLoopWait>;

} // namespace arvento::ui
