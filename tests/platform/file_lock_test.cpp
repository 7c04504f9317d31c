// The file lock: shared holders share, an exclusive holder keeps everyone
// out, Try says so at once and Block waits for the holder to let go; the
// lock goes with its object.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/file_lock.h"
#include "support/temp_dir.h"

namespace arvento::platform {
namespace {

using Mode = FileLock::Mode;
using State = FileLock::State;
using Wait = FileLock::Wait;

TEST(FileLock, WhoMayHoldItBeside)
{
    const struct Case {
        Mode first;
        Mode second;
        State secondGets;
    } cases[] = {
        {Mode::Shared, Mode::Shared, State::Held},
        {Mode::Shared, Mode::Exclusive, State::HeldElsewhere},
        {Mode::Exclusive, Mode::Shared, State::HeldElsewhere},
        {Mode::Exclusive, Mode::Exclusive, State::HeldElsewhere},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        const std::string path = dir / "arvento.ini.lock";
        {
            FileLock first(path, c.first, Wait::Try);
            ASSERT_EQ(first.state(), State::Held);
            FileLock second(path, c.second, Wait::Try);
            EXPECT_EQ(second.state(), c.secondGets);
            // Another file is another lock.
            FileLock other(dir / "other.lock", c.second, Wait::Try);
            EXPECT_EQ(other.state(), State::Held);
        }
        FileLock again(path, Mode::Exclusive, Wait::Try);
        EXPECT_EQ(again.state(), State::Held);
        EXPECT_TRUE(test::exists(path));
    }
}

TEST(FileLock, BlockWaitsForTheHolder)
{
    test::TempDir dir;
    const std::string path = dir / "set.lock";
    auto holder = std::make_unique<FileLock>(path, Mode::Exclusive, Wait::Block);
    ASSERT_TRUE(holder->held());
    std::atomic<bool> released {false};
    std::atomic<bool> taken {false};
    std::atomic<bool> takenBeforeRelease {false};
    std::thread waiter([&] {
        FileLock lock(path, Mode::Exclusive, Wait::Block);
        takenBeforeRelease = !released.load();
        taken = lock.held();
    });
    // Whatever the waiter does meanwhile, it cannot have the lock yet.
    EXPECT_EQ(FileLock(path, Mode::Shared, Wait::Try).state(), State::HeldElsewhere);
    released = true;
    holder.reset();
    waiter.join();
    EXPECT_TRUE(taken);
    EXPECT_FALSE(takenBeforeRelease);
}

TEST(FileLock, NoPlaceForTheFileIsUnavailable)
{
    test::TempDir dir;
    test::writeFile(dir / "plain", "x");
    const std::string cases[] = {dir / "plain/below.lock", dir / "missing/set.lock", dir.path()};
    for (const std::string& path : cases) {
        FileLock lock(path, Mode::Exclusive, Wait::Try);
        EXPECT_EQ(lock.state(), State::Unavailable) << path;
        EXPECT_FALSE(lock.held());
    }
}

} // namespace
} // namespace arvento::platform
