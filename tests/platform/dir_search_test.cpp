#include <gtest/gtest.h>

#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/dir_search.h"
#include "support/temp_dir.h"

namespace arvento {
namespace {

using platform::DirectoryListing;
using platform::EntryKind;
using test::TempDir;

std::vector<std::pair<std::string, EntryKind>> entriesOf(const DirectoryListing& listing)
{
    std::vector<std::pair<std::string, EntryKind>> out;
    for (std::size_t i = 0; i < listing.size(); ++i)
        out.emplace_back(std::string(listing.name(i)), listing.kind(i));
    return out;
}

void makeSocket(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, path.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

TEST(DirectorySearch, NameOrderIgnoresCaseThenBytes)
{
    TempDir dir;
    for (const char* name : {"b", "a", "A", "C", "_x", "B.txt", "b2", "ab", "Zeta", "\xe9t\xe9"})
        test::writeFile(dir / name, "");
    DirectoryListing listing;
    ASSERT_TRUE(platform::readDirectory(dir.path(), listing));
    std::vector<std::string> names;
    for (std::size_t i = 0; i < listing.size(); ++i)
        names.emplace_back(listing.name(i));
    const std::vector<std::string> expected {"A", "a", "ab", "b", "B.txt", "b2", "C", "Zeta", "_x", "\xe9t\xe9"};
    EXPECT_EQ(names, expected);
}

TEST(DirectorySearch, KindsHiddenSpecialAndLinks)
{
    TempDir dir;
    test::writeFile(dir / "file", "x");
    test::writeFile(dir / ".hidden", "x");
    test::makeDirs(dir / "sub");
    test::makeDirs(dir / ".git");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    makeSocket(dir / "sock");
    ASSERT_EQ(::symlink("file", (dir / "filelink").c_str()), 0);
    ASSERT_EQ(::symlink("sub", (dir / "dirlink").c_str()), 0);
    ASSERT_EQ(::symlink(".", (dir / "selflink").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", (dir / "dangling").c_str()), 0);
    ASSERT_EQ(::symlink("loop2", (dir / "loop1").c_str()), 0);
    ASSERT_EQ(::symlink("loop1", (dir / "loop2").c_str()), 0);
    ASSERT_EQ(::symlink("fifo", (dir / "fifolink").c_str()), 0);

    DirectoryListing listing;
    ASSERT_TRUE(platform::readDirectory(dir.path(), listing));
    using E = std::vector<std::pair<std::string, EntryKind>>;
    EXPECT_EQ(entriesOf(listing),
              (E {{"file", EntryKind::File}, {"filelink", EntryKind::File}, {"sub", EntryKind::Directory}}));

    ASSERT_TRUE(platform::readDirectory(dir.path(), listing, nullptr, true));
    EXPECT_EQ(entriesOf(listing), (E {{".", EntryKind::Directory},
                                      {"..", EntryKind::Directory},
                                      {".git", EntryKind::Directory},
                                      {".hidden", EntryKind::File},
                                      {"file", EntryKind::File},
                                      {"filelink", EntryKind::File},
                                      {"sub", EntryKind::Directory}}));
    for (std::size_t i = 0; i < listing.size(); ++i)
        EXPECT_EQ(listing.isHidden(i), listing.name(i)[0] == '.');
}

TEST(DirectorySearch, QueryWithDirectoryPartAndPattern)
{
    TempDir dir;
    test::writeFile(dir / "docs/a.TXT", "");
    test::writeFile(dir / "docs/b.doc", "");
    test::writeFile(dir / "docs/c.txt", "");
    test::writeFile(dir / "docs/.d.txt", "");
    test::makeDirs(dir / "docs/e.txt");

    DirectoryListing listing;
    ASSERT_TRUE(platform::searchDirectory(dir / "docs/*.txt", listing));
    using E = std::vector<std::pair<std::string, EntryKind>>;
    EXPECT_EQ(entriesOf(listing),
              (E {{"a.TXT", EntryKind::File}, {"c.txt", EntryKind::File}, {"e.txt", EntryKind::Directory}}));

    EXPECT_FALSE(platform::searchDirectory(dir / "missing/*.*", listing));
    EXPECT_TRUE(listing.empty());
    EXPECT_FALSE(platform::readDirectory("", listing));
    EXPECT_FALSE(platform::readDirectory(dir / "docs/a.TXT", listing));
}

TEST(DirectorySearch, ReusedListingHoldsOnlyTheLatestSearch)
{
    TempDir dir;
    test::writeFile(dir / "one/a", "");
    test::writeFile(dir / "one/b", "");
    test::writeFile(dir / "two/c", "");
    DirectoryListing listing;
    ASSERT_TRUE(platform::readDirectory(dir / "one", listing));
    ASSERT_TRUE(platform::readDirectory(dir / "two", listing));
    ASSERT_EQ(listing.size(), 1u);
    EXPECT_EQ(listing.name(0), "c");
}

} // namespace
} // namespace arvento
