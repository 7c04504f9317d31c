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

} // namespace
