/*
 * Runs one piece of work on a std::jthread and tracks its end through an atomic flag that the
 * Worker and the thread share. A thread detached by leaveBehind can therefore still be watched
 * through LeftBehind after its Worker is gone.
 */
#include "platform/worker.h"

#include <algorithm>

namespace arvento::platform {

void LeftBehind::add(std::shared_ptr<const std::atomic<bool>> done)
{
    const std::lock_guard lock(mutex_);
    // Those that have ended since are of no more interest.
    std::erase_if(done_, [](const auto& d) { return d->load(); });
    done_.push_back(std::move(done));
}

bool LeftBehind::anyWorking() const
{
    const std::lock_guard lock(mutex_);
    return std::any_of(done_.begin(), done_.end(), [](const auto& d) { return !d->load(); });
}

Worker::~Worker()
{
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
}

void Worker::start(Work work)
{
    // start blocks until earlier work has returned; each run gets a new flag, so a thread left
    // behind keeps its own.
    if (thread_.joinable())
        thread_.join();
    done_ = std::make_shared<std::atomic<bool>>(false);
    thread_ = std::jthread([work = std::move(work), done = done_](std::stop_token stop) {
        try {
            work(std::move(stop));
        } catch (...) {
            // Nothing may end the program from here.
        }
        done->store(true);
    });
}

void Worker::requestStop()
{
    thread_.request_stop();
}

bool Worker::working() const
{
    return done_ && !done_->load();
}

void Worker::leaveBehind(LeftBehind& list)
{
    if (!thread_.joinable())
        return;
    thread_.request_stop();
    if (working())
        list.add(done_);
    thread_.detach();
}

} // namespace arvento::platform
