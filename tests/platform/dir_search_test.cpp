/*
 * Tests the directory listing calls on real files in temporary directories. readDirectory fills a
 * DirectoryListing with the names and kinds of a folder's entries in name order, searchDirectory
 * does the same for a path that ends in a wildcard pattern, and selectMatches copies the entries
 * of a listing already read that match a WildcardPattern into a second listing. The two helpers
 * turn a listing into plain vectors so a whole result is checked by one expectation. Each test
 * builds its own tree, so no test depends on another.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include "platform/dir_search.h"
#include "support/temp_dir.h"

namespace arvento {
namespace {

using platform::DirectoryListing;
using platform::EntryKind;
using test::TempDir;

// Copies every entry's name and kind by index from 0 to size() - 1; each name is made a
// std::string so the pair can be compared and printed by gtest.
std::vector<std::pair<std::string, EntryKind>> entriesOf(const DirectoryListing& listing)
{
    std::vector<std::pair<std::string, EntryKind>> out;
    for (std::size_t i = 0; i < listing.size(); ++i)
        out.emplace_back(std::string(listing.name(i)), listing.kind(i));
    return out;
}

std::vector<std::string> namesOf(const DirectoryListing& listing)
{
    std::vector<std::string> names;
    for (std::size_t i = 0; i < listing.size(); ++i)
        names.emplace_back(listing.name(i));
    return names;
}

TEST(DirectorySearch, NameOrderIgnoresCaseThenBytes)
{
    TempDir dir;
    // The expected order compares names with letters folded to upper case, then by bytes: 'Z'
    // (0x5A) is below '_' (0x5F), so "Zeta" precedes "_x"; "B.txt" precedes "b2" as '.' (0x2E) is
    // below '2' (0x32); the byte 0xE9 is above all ASCII, so that name comes last.
    std::vector<const char*> names {"b", "a", "C", "_x", "B.txt", "b2", "ab", "Zeta", "\xe9t\xe9"};
    std::vector<std::string> expected {"a", "ab", "b", "B.txt", "b2", "C", "Zeta", "_x", "\xe9t\xe9"};
#ifndef _WIN32
    // Names that differ only in letter case: one file on Windows, two here,
    // in byte order.
    names.push_back("A");
    // "A" and "a" are equal once folded, so byte order decides and 'A' (0x41) comes first.
    expected.insert(expected.begin(), "A");
#endif
    for (const char* name : names)
        test::writeFile(dir / name, "");
    DirectoryListing listing;
    ASSERT_TRUE(platform::readDirectory(dir.path(), listing));
    EXPECT_EQ(namesOf(listing), expected);
}

TEST(DirectorySearch, HiddenAndSpecialEntriesAreLeftOut)
{
    TempDir dir;
    test::writeFile(dir / "file", "x");
    test::writeFile(dir / ".hidden", "x");
    test::makeHidden(dir / ".hidden");
    test::makeDirs(dir / "sub");
    test::makeDirs(dir / ".git");
    test::makeHidden(dir / ".git");
    ASSERT_TRUE(test::makeSpecial(dir / "fifo"));

    DirectoryListing listing;
    ASSERT_TRUE(platform::readDirectory(dir.path(), listing));
    using E = std::vector<std::pair<std::string, EntryKind>>;
    // By default hidden entries, the FIFO, "." and ".." are all left out.
    EXPECT_EQ(entriesOf(listing), (E {{"file", EntryKind::File}, {"sub", EntryKind::Directory}}));

    // With the fourth argument true, hidden entries and "." and ".." are listed too; the FIFO is
    // still left out.
    ASSERT_TRUE(platform::readDirectory(dir.path(), listing, nullptr, true));
    EXPECT_EQ(entriesOf(listing), (E {{".", EntryKind::Directory},
                                      {"..", EntryKind::Directory},
                                      {".git", EntryKind::Directory},
                                      {".hidden", EntryKind::File},
                                      {"file", EntryKind::File},
                                      {"sub", EntryKind::Directory}}));
    // Every hidden entry made here begins with a dot, "." and ".." included, so the hidden flag
    // must follow the first byte.
    for (std::size_t i = 0; i < listing.size(); ++i)
        EXPECT_EQ(listing.isHidden(i), listing.name(i)[0] == '.') << listing.name(i);
}

#ifndef _WIN32
void makeSocket(const std::string& path)
{
    // Binding a Unix socket leaves a socket entry at the path after the descriptor is closed. The
    // size check keeps room for the terminating zero, which the value-initialised address already
    // holds.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, path.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

TEST(DirectorySearch, SocketsAndLinks)
{
    TempDir dir;
    test::writeFile(dir / "file", "x");
    test::makeDirs(dir / "sub");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    makeSocket(dir / "sock");
    // Link targets are relative to the directory the link stands in.
    ASSERT_EQ(::symlink("file", (dir / "filelink").c_str()), 0);
    ASSERT_EQ(::symlink("sub", (dir / "dirlink").c_str()), 0);
    ASSERT_EQ(::symlink(".", (dir / "selflink").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", (dir / "dangling").c_str()), 0);
    // loop1 and loop2 name each other, so resolving either one fails.
    ASSERT_EQ(::symlink("loop2", (dir / "loop1").c_str()), 0);
    ASSERT_EQ(::symlink("loop1", (dir / "loop2").c_str()), 0);
    ASSERT_EQ(::symlink("fifo", (dir / "fifolink").c_str()), 0);

    DirectoryListing listing;
    ASSERT_TRUE(platform::readDirectory(dir.path(), listing));
    using E = std::vector<std::pair<std::string, EntryKind>>;
    // Links to folders are folders (the walk keeps itself out of cycles);
    // dangling links, loops of links and links to special files are nothing.
    EXPECT_EQ(entriesOf(listing), (E {{"dirlink", EntryKind::Directory},
                                      {"file", EntryKind::File},
                                      {"filelink", EntryKind::File},
                                      {"selflink", EntryKind::Directory},
                                      {"sub", EntryKind::Directory}}));
}
#endif

TEST(DirectorySearch, QueryWithDirectoryPartAndPattern)
{
    TempDir dir;
    test::writeFile(dir / "docs/a.TXT", "");
    test::writeFile(dir / "docs/b.doc", "");
    test::writeFile(dir / "docs/c.txt", "");
    test::writeFile(dir / "docs/.d.txt", "");
    test::makeHidden(dir / "docs/.d.txt");
    test::makeDirs(dir / "docs/e.txt");

    DirectoryListing listing;
    // The pattern matches "a.TXT" whatever its case and also the folder "e.txt", while the hidden
    // ".d.txt" stays out.
    ASSERT_TRUE(platform::searchDirectory(dir / "docs/*.txt", listing));
    using E = std::vector<std::pair<std::string, EntryKind>>;
    EXPECT_EQ(entriesOf(listing),
              (E {{"a.TXT", EntryKind::File}, {"c.txt", EntryKind::File}, {"e.txt", EntryKind::Directory}}));

    // A missing folder is a failure, and the listing it was given is left empty.
    EXPECT_FALSE(platform::searchDirectory(dir / "missing/*.*", listing));
    EXPECT_TRUE(listing.empty());
    EXPECT_FALSE(platform::readDirectory("", listing));
    EXPECT_FALSE(platform::readDirectory(dir / "docs/a.TXT", listing));
    // A directory where nothing matches is no failure.
    EXPECT_TRUE(platform::searchDirectory(dir / "docs/*.pdf", listing));
    EXPECT_TRUE(listing.empty());
}

TEST(DirectorySearch, SelectedMatchesComeInDeliveryOrder)
{
    TempDir dir;
    for (const char* name : {"b.txt", "A.TXT", "c.doc", "d.txt", ".e.txt"})
        test::writeFile(dir / name, "");
    test::makeHidden(dir / ".e.txt");
    test::makeDirs(dir / "f.txt");
    DirectoryListing all, found;
    ASSERT_TRUE(platform::readDirectory(dir.path(), all));
    // The selection keeps the order of the listing it is given, so "A.TXT" comes first; the folder
    // "f.txt" matches as well and is found at index 3.
    platform::selectMatches(dir.path(), all, platform::WildcardPattern("*.txt"), found);
    EXPECT_EQ(namesOf(found), (std::vector<std::string> {"A.TXT", "b.txt", "d.txt", "f.txt"}));
    EXPECT_TRUE(found.isDirectory(3));
    platform::selectMatches(dir.path(), all, platform::WildcardPattern("*.*"), found);
    EXPECT_EQ(namesOf(found), namesOf(all));
    platform::selectMatches(dir.path(), all, platform::WildcardPattern("x*"), found);
    EXPECT_TRUE(found.empty());
}

TEST(DirectorySearch, ReusedListingHoldsOnlyTheLatestSearch)
{
    TempDir dir;
    test::writeFile(dir / "one/a", "");
    test::writeFile(dir / "one/b", "");
    test::writeFile(dir / "two/c", "");
    DirectoryListing listing;
    ASSERT_TRUE(platform::readDirectory(dir / "one", listing));
    // A second read replaces the listing's entries instead of adding to them.
    ASSERT_TRUE(platform::readDirectory(dir / "two", listing));
    ASSERT_EQ(listing.size(), 1u);
    EXPECT_EQ(listing.name(0), "c");
}

} // namespace
} // namespace arvento
