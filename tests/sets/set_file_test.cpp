#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "sets/set_file.h"
#include "support/temp_dir.h"

namespace {

TEST(SetFile, LivesBesideTheExecutableWhateverTheWorkingDirectory)
{
    arvento::test::TempDir elsewhere;
    std::string cwd(4096, '\0');
    ASSERT_NE(::getcwd(cwd.data(), cwd.size()), nullptr);
    cwd.resize(cwd.find('\0'));
    ASSERT_EQ(::chdir(elsewhere.path().c_str()), 0);
    const std::string path = arvento::setFilePath();
    ASSERT_EQ(::chdir(cwd.c_str()), 0);

    const std::string name = "arvento.ini";
    ASSERT_GT(path.size(), name.size());
    ASSERT_EQ(path.substr(path.size() - name.size()), name);
    const std::string dir = path.substr(0, path.size() - name.size());
    ASSERT_EQ(dir.front(), '/');
    ASSERT_EQ(dir.back(), '/');

    // The directory holds this very test binary.
    struct stat self {}, there {};
    ASSERT_EQ(::stat("/proc/self/exe", &self), 0);
    ASSERT_EQ(::stat((dir + "core_tests").c_str(), &there), 0);
    EXPECT_EQ(self.st_dev, there.st_dev);
    EXPECT_EQ(self.st_ino, there.st_ino);
}

TEST(SetFile, OverrideAndRestore)
{
    const std::string normal = arvento::setFilePath();
    arvento::overrideSetFilePath("/tmp/other/sets.ini");
    EXPECT_EQ(arvento::setFilePath(), "/tmp/other/sets.ini");
    arvento::overrideSetFilePath("");
    EXPECT_EQ(arvento::setFilePath(), normal);
}

} // namespace
