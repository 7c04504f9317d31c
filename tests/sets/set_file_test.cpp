/*
 * Checks where the set file is found and how per-set run locks are named and held. The default
 * location is computed from inside another working directory, yet must be an absolute path in the
 * folder of the running test binary; an explicit path is used as given. Lock paths come from the
 * set file path and a section id, and a held lock makes a second lock on the same id report a run
 * elsewhere until the first leaves scope.
 */
#include <gtest/gtest.h>

#include "sets/set_file.h"
#include "support/temp_dir.h"

namespace {

using namespace arvento::test;

TEST(SetFile, LivesBesideTheExecutableWhateverTheWorkingDirectory)
{
    TempDir elsewhere;
    const std::string cwd = currentDirectory();
    changeDirectory(elsewhere.path());
    const std::string path = arvento::SetFileLocation().path();
    // The working directory is restored before any ASSERT can end the test early, so later tests
    // do not run from the temporary folder.
    changeDirectory(cwd);

    const std::string name = "arvento.ini";
    ASSERT_GT(path.size(), name.size());
    ASSERT_EQ(path.substr(path.size() - name.size()), name);
    const std::string dir = path.substr(0, path.size() - name.size());
    EXPECT_TRUE(isAbsolutePath(dir)) << dir;
    ASSERT_EQ(dir.back(), kSep);

    // The directory holds this very test binary.
    const std::string self = selfExecutable();
    const std::string selfName = self.substr(self.find_last_of("\\/") + 1);
#ifdef _WIN32
    EXPECT_EQ(selfName, "core_tests.exe");
#endif
    EXPECT_TRUE(sameFile(self, dir + "core_tests" + (selfName.ends_with(".exe") ? ".exe" : "")));
}

TEST(SetFile, ALocationNamedExplicitlyIsUsedAsItStands)
{
    EXPECT_EQ(arvento::SetFileLocation("/tmp/other/sets.ini").path(), "/tmp/other/sets.ini");
    EXPECT_EQ(arvento::SetFileLocation("").path(), arvento::SetFileLocation().path());
}

TEST(SetFile, OneRunOfASetAtATime)
{
    TempDir dir;
    const std::string ini = dir / "arvento.ini";
    const std::string id = "{0A1B2C3D-0000-4000-8000-00000000000F}";
    const struct Case {
        const char* id;
        const char* lockName;
    } cases[] = {
        // The set file matches sections without regard to case: so does the lock.
        {"{0A1B2C3D-0000-4000-8000-00000000000F}", "arvento.ini.{0a1b2c3d-0000-4000-8000-00000000000f}.lock"},
        {"{0a1b2c3d-0000-4000-8000-00000000000f}", "arvento.ini.{0a1b2c3d-0000-4000-8000-00000000000f}.lock"},
        // A hand-made section name cannot reach another folder.
        {"../a b/c", "arvento.ini..._a_b_c.lock"},
    };
    // Example: "../a b/c" keeps its dots, but each slash and space becomes an underscore, giving
    // "arvento.ini." + ".._a_b_c" + ".lock" in the set file's own folder.
    for (const Case& c : cases)
        EXPECT_EQ(arvento::SetRunLockPath(ini, c.id), dir / c.lockName);

    {
        const arvento::SetRunLock first(ini, id);
        EXPECT_FALSE(first.runningElsewhere());
        EXPECT_TRUE(arvento::SetRunLock(ini, "{0a1b2c3d-0000-4000-8000-00000000000f}").runningElsewhere());
        EXPECT_FALSE(arvento::SetRunLock(ini, "another").runningElsewhere());
    }
    // Once first has left its scope, the same id can be locked again.
    EXPECT_FALSE(arvento::SetRunLock(ini, id).runningElsewhere());
    // Where no lock file can be made, the run is not refused.
    writeFile(dir / "plain", "x");
    // The parent "plain" is a regular file, so no lock file can be created beneath it.
    const arvento::SetRunLock nowhere(dir / "plain/arvento.ini", id);
    EXPECT_FALSE(nowhere.runningElsewhere());
}

} // namespace
