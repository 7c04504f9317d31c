/*
 * Wait spins a local event loop until Finish or Cancel quits it. loop_ tracks the innermost
 * running loop and is restored afterwards. Once cancelled, every later Wait returns false at once.
 */
#include "ui/common/await_work.h"

namespace arvento::ui {

bool EventLoopWait::Wait()
{
    finished_ = false;
    if (!cancelled_) {
        QEventLoop loop;
        QEventLoop* const outer = loop_;
        loop_ = &loop;
        loop.exec();
        loop_ = outer;
    }
    return !cancelled_;
}

void EventLoopWait::Finish()
{
    finished_ = true;
    if (loop_)
        loop_->quit();
}

void EventLoopWait::Cancel()
{
    cancelled_ = true;
    if (loop_)
        loop_->quit();
}

} // namespace arvento::ui
