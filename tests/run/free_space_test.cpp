// The room check before a pass, on a small real file system of a fixed size
// (a tmpfs mounted for the test): a set that fills most of its drive runs
// again for its one changed file, and changed files that truly do not fit are
// refused. Needs the right to mount (root in CI); skipped otherwise.
#include <gtest/gtest.h>

#ifdef __linux__
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

#include "run/run_control.h"
#include "run/run_session.h"
#include "support/mailbox_reader.h"
#include "support/set_files.h"
#include "support/temp_dir.h"

namespace arvento {
namespace {

using namespace run_event;

const std::string kId = "C0000000-0000-0000-0000-000000000002";

class SmallDrive : public ::testing::Test {
protected:
    test::TempDir dir;
    std::string drive = dir / "drive";
    std::string src = dir / "src/Photos";
    bool mounted = false;

    void SetUp() override
    {
        test::makeDirs(drive);
        test::makeDirs(src);
        if (::mount("tmpfs", drive.c_str(), "tmpfs", 0, "size=1m,mode=0755") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
        mounted = true;
    }
    void TearDown() override
    {
        if (mounted)
            ::umount2(drive.c_str(), MNT_DETACH);
    }

    BackupSet set() const
    {
        BackupSet s;
        s.id = kId;
        s.source = src;
        s.destination = drive;
        s.filter = "*.*";
        s.sub = "yes";
        return s;
    }

    bool runs()
    {
        RunSession session(set(), SetFileLocation(dir / "arvento.ini"));
        test::MailboxReader<RunEvent> reader(session.mailbox());
        session.StartListing();
        if (!reader.waitFor<ListingEnded>())
            return false;
        session.StartPass("today");
        const RunEvent* start = reader.waitForOneOf<PassBegan, PassNotStarted>();
        if (!start || !std::holds_alternative<PassBegan>(*start))
            return false;
        const PassEnded* ended = reader.waitFor<PassEnded>();
        return ended && ended->error.empty() && ended->listEmpty;
    }
};

TEST_F(SmallDrive, ASetThatFillsMostOfItsDriveRunsAgainForItsChangedFile)
{
    test::writeFile(src + "/big.jpg", std::string(700 * 1024, 'p'));
    test::setMtime(src + "/big.jpg", 1600000000);
    test::writeFile(src + "/notes.txt", "first");
    test::setMtime(src + "/notes.txt", 1600000000);
    ASSERT_TRUE(runs());
    ASSERT_EQ(test::readFile(drive + "/Photos/notes.txt"), "first");
    // Everything listed no longer fits beside the backup, the change does.
    ASSERT_FALSE(EnoughFreeSpace(drive, 700 * 1024 + 6));

    test::writeFile(src + "/notes.txt", "second");
    test::setMtime(src + "/notes.txt", 1700000000);
    EXPECT_TRUE(runs());
    EXPECT_EQ(test::readFile(drive + "/Photos/notes.txt"), "second");
}

TEST_F(SmallDrive, ChangedFilesThatDoNotFitAreRefused)
{
    test::writeFile(src + "/big.jpg", std::string(700 * 1024, 'p'));
    test::setMtime(src + "/big.jpg", 1600000000);
    ASSERT_TRUE(runs());
    // A new version of the big file is written beside the old copy before
    // the rename: both cannot be on the drive at once.
    test::writeFile(src + "/big.jpg", std::string(700 * 1024, 'q'));
    test::setMtime(src + "/big.jpg", 1700000000);

    RunSession session(set(), SetFileLocation(dir / "arvento.ini"));
    test::MailboxReader<RunEvent> reader(session.mailbox());
    session.StartListing();
    ASSERT_NE(reader.waitFor<ListingEnded>(), nullptr);
    session.StartPass("today");
    const PassNotStarted* refused = reader.waitFor<PassNotStarted>();
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->error, ""); // the room message, not a failure
    EXPECT_EQ(test::readFile(drive + "/Photos/big.jpg"), std::string(700 * 1024, 'p'));
}

} // namespace
} // namespace arvento
#endif
