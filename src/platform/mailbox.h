#pragma once
// Values handed from a worker thread to a window's thread. The worker posts
// and never waits; the window is woken once when the box fills and takes
// everything posted so far in one go, so a window that draws at most every
// 15 ms costs the worker nothing. A value may be merged into the one posted
// before it (progress that nobody has seen yet is replaced, not queued).
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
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

// Reads a mailbox from a thread without an event loop (the command line, a
// test): the wake signals a condition the reader waits on.
template <class Value> class MailboxWait {
public:
    explicit MailboxWait(Mailbox<Value>& box)
        : box_(box)
    {
        box_.setWake([this] {
            const std::lock_guard lock(mutex_);
            woken_ = true;
            wake_.notify_all();
        });
    }
    ~MailboxWait() { box_.setWake({}); }
    MailboxWait(const MailboxWait&) = delete;
    MailboxWait& operator=(const MailboxWait&) = delete;

    // The values posted since the last call, waiting for them when there are
    // none yet; at most `patience` when given. May come back empty.
    std::vector<Value> next(std::optional<std::chrono::steady_clock::duration> patience = std::nullopt)
    {
        {
            std::unique_lock lock(mutex_);
            if (patience)
                wake_.wait_for(lock, *patience, [this] { return woken_; });
            else
                wake_.wait(lock, [this] { return woken_; });
            woken_ = false;
        }
        return box_.take();
    }

private:
    Mailbox<Value>& box_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool woken_ = false;
};

} // namespace arvento::platform
