// A command's wait for its work, over a loop of the test's own: the work's
// result comes back once the worker posts it, and a wait cancelled (the
// window closing) returns at once with none, leaving work that does not end
// behind instead of joining it.
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "present/work_wait.h"

namespace arvento::present {
namespace {

// The test's thread as a window's: Wait runs what the wake was poked for on
// this thread, until Finish or Cancel.
class BlockingLoop {
public:
    class Wake {
    public:
        Wake(BlockingLoop& loop, std::function<void()> action)
            : loop_(loop)
            , action_(std::move(action))
        {}
        Wake(const Wake&) = delete;
        Wake& operator=(const Wake&) = delete;
        void poke() { loop_.poke(this); }

    private:
        friend class BlockingLoop;
        BlockingLoop& loop_;
        std::function<void()> action_;
    };
    Wake MakeWake(std::function<void()> action) { return Wake(*this, std::move(action)); }

    bool Wait()
    {
        std::unique_lock lock(mutex_);
        finished_ = false;
        while (!finished_ && !cancelled_) {
            changed_.wait(lock, [this] { return poked_ || finished_ || cancelled_; });
            if (Wake* wake = std::exchange(poked_, nullptr)) {
                lock.unlock();
                wake->action_();
                lock.lock();
            }
        }
        return !cancelled_;
    }
    void Finish()
    {
        const std::lock_guard lock(mutex_);
        finished_ = true;
        changed_.notify_all();
    }
    void Cancel()
    {
        const std::lock_guard lock(mutex_);
        cancelled_ = true;
        changed_.notify_all();
    }

private:
    void poke(Wake* wake)
    {
        const std::lock_guard lock(mutex_);
        poked_ = wake;
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    Wake* poked_ = nullptr;
    bool finished_ = false;
    bool cancelled_ = false;
};

// Holds the work until the test lets it go.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    void pass()
    {
        std::unique_lock lock(mutex);
        opened.wait(lock, [this] { return open; });
    }
    void release()
    {
        const std::lock_guard lock(mutex);
        open = true;
        opened.notify_all();
    }
};

TEST(WorkWait, TheWorksResultComesBack)
{
    platform::LeftBehind leftBehind;
    WorkWait<BlockingLoop> wait(leftBehind);
    const auto both = wait.Run<std::pair<bool, bool>>([] { return std::pair {true, false}; });
    ASSERT_TRUE(both);
    EXPECT_EQ(*both, std::pair(true, false));
    // The same wait serves the next command.
    const auto text = wait.Run<std::string>([] { return std::string("walked"); });
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "walked");
}

TEST(WorkWait, ACancelledWaitLeavesWorkThatHangsBehind)
{
    platform::LeftBehind leftBehind;
    auto gate = std::make_shared<Gate>();
    {
        WorkWait<BlockingLoop> wait(leftBehind);
        wait.Cancel();
        const auto result = wait.Run<int>([gate] {
            gate->pass();
            return 1;
        });
        EXPECT_FALSE(result);
    }
    // Returned while the work still hangs: it was left, not joined.
    EXPECT_TRUE(leftBehind.anyWorking());
    gate->release();
}

} // namespace
} // namespace arvento::present
