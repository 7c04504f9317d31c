/*
 * Checks that an instance lock admits one holder per name and directory, and that another name or
 * another directory is a separate lock. Once the first holder leaves its scope, the same name can
 * be acquired again.
 */
#include <gtest/gtest.h>

#include "platform/instance_lock.h"
#include "support/temp_dir.h"

namespace arvento::platform {
namespace {

TEST(InstanceLock, OneHolderAtATimeAndFreedWithItsHolder)
{
    test::TempDir dir;
    {
        InstanceLock first("arvento-test", dir.path());
        ASSERT_EQ(first.state(), InstanceLock::State::Acquired);
        InstanceLock second("arvento-test", dir.path());
        EXPECT_EQ(second.state(), InstanceLock::State::HeldElsewhere);
        // Another name, or the same name kept elsewhere, is another lock.
        InstanceLock other("arvento-other", dir.path());
        EXPECT_EQ(other.state(), InstanceLock::State::Acquired);
        test::TempDir elsewhere;
        InstanceLock apart("arvento-test", elsewhere.path());
        EXPECT_EQ(apart.state(), InstanceLock::State::Acquired);
    }
    InstanceLock again("arvento-test", dir.path());
    EXPECT_EQ(again.state(), InstanceLock::State::Acquired);
}

} // namespace
} // namespace arvento::platform
