#pragma once
// The Windows front end's wait for a command's work (present/work_wait.h):
// the window thread goes on taking messages in a local loop, so the window
// answers the desktop and repaints meanwhile.
#include <functional>

#include "present/work_wait.h"
#include "win32/common/throttle.h"

namespace arvento::win32 {

// The message loop a window waits in; Cancel (the window is closing) ends the
// wait at once, and so does the program's end.
class MessageLoopWait {
public:
    // Takes messages until Finish or Cancel; false when cancelled.
    bool Wait();
    // Ends the innermost wait.
    void Finish();
    void Cancel();
    bool Cancelled() const { return cancelled_; }

    static Throttle MakeWake(std::function<void()> action) { return Throttle(std::move(action)); }

private:
    bool* finished_ = nullptr; // the innermost wait's
    bool cancelled_ = false;
};

using WorkWait = present::WorkWait<MessageLoopWait>;

} // namespace arvento::win32
