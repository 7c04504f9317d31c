#pragma once
// Values handed from a worker thread to a window's thread. The worker posts
// and never waits; the window is woken once when the box fills and takes
// everything posted so far in one go, so a window that draws at most every
// 15 ms costs the worker nothing. A value may be merged into the one posted
// before it (progress that nobody has seen yet is replaced, not queued).
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace arvento::platform {

template <class Value> class Mailbox {
public:
    // Whether `next` could be folded into `last`, which it then was.
    using Merge = std::function<bool(Value& last, Value& next)>;

    explicit Mailbox(Merge merge = {})
        : merge_(std::move(merge))
    {}

    // Worker side.
    void post(Value value)
    {
        const std::lock_guard lock(mutex_);
        if (!values_.empty() && merge_ && merge_(values_.back(), value))
            return;
        values_.push_back(std::move(value));
        if (!woken_ && wake_) {
            woken_ = true;
            wake_();
        }
    }

    // Reader side: everything posted, in order; the next post wakes again.
    std::vector<Value> take()
    {
        std::vector<Value> taken;
        const std::lock_guard lock(mutex_);
        taken.swap(values_);
        woken_ = false;
        return taken;
    }

    // Called (on the worker's thread, briefly) when values arrive in an empty
    // box. Cleared, it is never called again: once this returns, a wake in
    // progress has ended.
    void setWake(std::function<void()> wake)
    {
        const std::lock_guard lock(mutex_);
        wake_ = std::move(wake);
        if (wake_ && !values_.empty() && !woken_) {
            woken_ = true;
            wake_();
        }
    }

private:
    std::mutex mutex_;
    std::vector<Value> values_;
    std::function<void()> wake_;
    Merge merge_;
    bool woken_ = false;
};

} // namespace arvento::platform
