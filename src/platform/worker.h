#pragma once
// A thread of its own for one piece of long work (a walk, a listing, a pass),
// so that no window ever waits on a drive.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace arvento::platform {

// The work a program has left behind: threads stuck in a call that does not
// come back (a drive that hangs). The program ends without waiting for them.
class LeftBehind {
public:
    void add(std::shared_ptr<const std::atomic<bool>> done);
    // Whether any of them is still working.
    bool anyWorking() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<const std::atomic<bool>>> done_;
};

class Worker {
public:
    using Work = std::function<void(std::stop_token)>;

    Worker() = default;
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    // Asks the work to stop and waits for it, unless it was left behind.
    ~Worker();

    // Runs the work on a new thread; work started before must have returned.
    // The work catches its own failures: one that escapes is dropped.
    void start(Work work);
    // The work's stop token reports the request; the work decides when to heed it.
    void requestStop();
    // From start until the work has returned.
    bool working() const;
    // Asks the work to stop and lets its thread go on alone; what the thread
    // still holds must be shared with it, not borrowed from its owner.
    void leaveBehind(LeftBehind& list);

private:
    std::shared_ptr<std::atomic<bool>> done_;
    std::jthread thread_;
};

} // namespace arvento::platform
