/*
 * Runs a nested message loop until Finish or Cancel; each Wait points finished_ at its own flag
 * and restores the outer one afterwards, so nested waits end innermost first.
 */
#include "win32/common/await_work.h"

#include <windows.h>

#include "win32/common/message_loop.h"

namespace arvento::win32 {

bool MessageLoopWait::Wait()
{
    bool finished = false;
    bool* const outer = finished_;
    finished_ = &finished;
    MSG msg;
    while (!finished && !cancelled_) {
        const BOOL got = ::GetMessageA(&msg, nullptr, 0, 0);
        if (got <= 0) {
            // The program is ending: the loop outside sees the quit too.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            cancelled_ = true;
            break;
        }
        DispatchOne(msg);
    }
    finished_ = outer;
    return !cancelled_;
}

void MessageLoopWait::Finish()
{
    if (finished_)
        *finished_ = true;
}

void MessageLoopWait::Cancel()
{
    cancelled_ = true;
}

} // namespace arvento::win32
