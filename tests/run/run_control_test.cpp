// The free-space check and the flush at the end of a pass.
#include <gtest/gtest.h>

#include "platform/error.h"
#include "run/run_control.h"
#include "support/temp_dir.h"

namespace arvento {
namespace {

using test::TempDir;

TEST(EnoughFreeSpace, ComparesWithWhatIsLeft)
{
    TempDir dir;
    test::writeFile(dir / "file", "x");
    EXPECT_TRUE(EnoughFreeSpace(dir.path(), 0));
    EXPECT_TRUE(EnoughFreeSpace(dir.path(), 4096));
    EXPECT_TRUE(EnoughFreeSpace(dir.path(), -5e18)); // files grew after listing
    EXPECT_FALSE(EnoughFreeSpace(dir.path(), 1e30));
    // A query that fails counts as no space at all.
#ifdef _WIN32
    // The space is that of the path's drive, so only a missing drive fails.
    const std::string nowhere = test::unusedDrive() + "\\Backup";
#else
    const std::string nowhere = dir / "file/below";
#endif
    EXPECT_FALSE(EnoughFreeSpace(nowhere, 1));
    EXPECT_TRUE(EnoughFreeSpace(nowhere, 0));
}

TEST(FlushDestination, FlushesAndReportsFailure)
{
    TempDir dir;
    EXPECT_NO_THROW(FlushDestination(dir.path()));
    test::writeFile(dir / "file", "x");
    try {
        FlushDestination(dir / "file/below");
        ADD_FAILURE() << "no failure";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + dir / "file/below" + ": " + test::belowAFileText());
    }
}

} // namespace
} // namespace arvento
