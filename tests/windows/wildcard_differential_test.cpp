// The wildcard matcher of the POSIX layer against the system's own file
// search (FindFirstFileA/FindNextFileA): for ordinary names and patterns both
// select the same long names. Where the system's search selects otherwise,
// through the short (8.3) names or through the DOS-compatibility rules of its
// matcher, the difference is listed below and not reproduced by the matcher.
#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "platform/wildcard.h"
#include "scan/tree_walk.h"
#include "support/temp_dir.h"

namespace arvento {
namespace {

using Names = std::set<std::string>;

// Names of one directory, none equal to another without regard to case.
const std::vector<std::string> kNames = {
    "a",           "ab",          "abc",         "a.txt",     "B.TXT",      "notes.Txt",
    "report.doc",  "Report2.DOC", "report.docx", "readme",    "README.md",  "x.y.z",
    "data.tar.gz", "photo.jpeg",  "Makefile",    "setup.exe", "archive.7z", "longfilename.text",
};

struct Search {
    Names names;
    std::vector<std::string> shortNames; // as the system reported them
};

Search systemSearch(const std::string& directory, const std::string& pattern)
{
    Search out;
    WIN32_FIND_DATAA data {};
    const HANDLE h = ::FindFirstFileA((directory + "\\" + pattern).c_str(), &data);
    if (h == INVALID_HANDLE_VALUE)
        return out;
    do {
        const std::string name = data.cFileName;
        if (name == "." || name == "..")
            continue;
        out.names.insert(name);
        if (data.cAlternateFileName[0])
            out.shortNames.push_back(name + " = " + data.cAlternateFileName);
    } while (::FindNextFileA(h, &data));
    ::FindClose(h);
    return out;
}

Names matcherSelection(const std::string& pattern)
{
    const platform::WildcardPattern compiled(pattern);
    Names out;
    for (const std::string& name : kNames)
        if (compiled.matches(name))
            out.insert(name);
    return out;
}

std::string show(const Names& names)
{
    std::string out;
    for (const std::string& n : names)
        out += " \"" + n + "\"";
    return out.empty() ? " (none)" : out;
}

class WildcardDifferential : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const std::string& name : kNames)
            test::writeFile(dir / name, "");
    }
    test::TempDir dir;
};

TEST_F(WildcardDifferential, OrdinaryPatternsSelectTheSameLongNames)
{
    const char* patterns[] = {
        "*",      "*.*",    "**",    "*.txt",    "*.TXT",       "*.gz",       "*.tar.gz", "*.jpeg",   "*.7z",
        "a*",     "A*",     "re*",   "report.*", "Report?.doc", "???.txt",    "?.txt",    "a?c",      "a?",
        "??",     "*e*",    "x.?.z", "*.y.*",    "data*gz",     "readme",     "README",   "makefile", "*file",
        "s*.exe", "*.text", "long*", "nothing*", "*.docx",      "?????2.doc", "*m*.md",
    };
    for (const char* pattern : patterns) {
        const Names system = systemSearch(dir.path(), pattern).names;
        const Names ours = matcherSelection(pattern);
        EXPECT_EQ(system, ours) << "pattern \"" << pattern << "\": system" << show(system) << "; matcher" << show(ours);
    }
}

// Where the system's search selects more than the matcher: the short names,
// and the DOS rules of its matcher. The matcher follows neither (a walk here
// takes "*.doc" to mean what it says), so each difference is listed with the
// names the system adds under Wine, the system these tests run on. On Windows
// itself the short names depend on the volume (8.3 names may be switched
// off), so there the system's answers are shown, not held to the list.
struct ListedDifference {
    const char* pattern;
    Names systemAdds;
    const char* why;
};

TEST_F(WildcardDifferential, ShortNamesAndDosRulesAreListedNotReproduced)
{
    const ListedDifference list[] = {
        {"*.Doc", {"report.docx"}, "short name REPO~XXX.DOC"},
        {"*.tex", {"longfilename.text"}, "short name LONG~XXX.TEX"},
        {"*.jpe", {"photo.jpeg"}, "short name PHOT~XXX.JPE"},
        {"abc.*", {"abc"}, "a trailing \".*\" also takes a name without an extension"},
        {"a.*", {"a"}, "as above"},
        {"RE*.*", {"readme"}, "as above"},
        {"*E*.*", {"Makefile", "readme", "photo.jpeg"}, "as above: \"*E*.*\" selects as \"*E*\""},
        {"*.",
         {"a", "ab", "abc", "a.txt", "B.TXT", "notes.Txt", "report.doc", "Report2.DOC", "report.docx", "readme",
          "README.md", "x.y.z", "data.tar.gz", "photo.jpeg", "Makefile", "setup.exe", "archive.7z",
          "longfilename.text"},
         "Wine drops a trailing dot from the pattern, as Win32 path rules do for a file name, so \"*.\" "
         "selects as \"*\""},
        {"*.txt.", {"a.txt", "B.TXT", "notes.Txt"}, "as above: selects as \"*.txt\""},
        {"*.txt ", {"a.txt", "B.TXT", "notes.Txt"}, "a trailing blank is dropped the same way"},
    };
    const bool wine = test::underWine();
    for (const ListedDifference& d : list) {
        const Names ours = matcherSelection(d.pattern);
        const Search system = systemSearch(dir.path(), d.pattern);
        Names expected = ours;
        for (const std::string& name : d.systemAdds) {
            EXPECT_EQ(ours.count(name), 0u) << "the matcher reproduces \"" << d.pattern << "\" on " << name;
            expected.insert(name);
        }
        if (wine) {
            EXPECT_EQ(system.names, expected) << "pattern \"" << d.pattern << "\" (" << d.why << "): system"
                                              << show(system.names) << "; matcher" << show(ours);
        } else {
            std::cout << "pattern \"" << d.pattern << "\": system" << show(system.names) << "; matcher" << show(ours)
                      << "\n";
        }
    }
    if (wine) {
        // The short names the system made for the long names above.
        for (const std::string& entry : systemSearch(dir.path(), "*").shortNames)
            std::cout << "short name: " << entry << "\n";
    }
}

// On Windows the walk's file pass is the system's search itself, so a set
// with the filter "*.doc" also backs up "report.docx" where the volume has
// short names, as the system's own programs would select it.
TEST_F(WildcardDifferential, TheWalkSelectsWhatTheSystemSearchSelects)
{
    const auto setWith = [&](const char* filter) {
        BackupSet set;
        set.source = dir.path();
        set.filter = filter;
        set.sub = "no";
        return set;
    };
    for (const char* pattern : {"*.Doc", "*.tex", "RE*.*", "*.txt", "a?"}) {
        Names walked;
        WalkFileList(setWith(pattern),
                     [&](const std::string& path) { walked.insert(path.substr(dir.path().size() + 1)); });
        EXPECT_EQ(walked, systemSearch(dir.path(), pattern).names) << pattern;
    }
    if (test::underWine()) {
        Names walked;
        WalkFileList(setWith("*.doc"),
                     [&](const std::string& path) { walked.insert(path.substr(dir.path().size() + 1)); });
        EXPECT_EQ(walked, (Names {"report.doc", "Report2.DOC", "report.docx"}));
    }
}

} // namespace
} // namespace arvento
