// The set editor's rules on real set files: the name taken from the source,
// the fields shown at opening, and what OK erases, writes and reports.
#include <gtest/gtest.h>

#include "platform/error.h"
#include "present/editor_rules.h"
#include "sets/profile_file.h"
#include "support/set_files.h"
#include "support/temp_dir.h"

namespace arvento {
namespace {

using present::EditorFields;
using present::EditorMode;

TEST(EditorRules, NameFromSourceInBothPathStyles)
{
    const struct Case {
        const char* source;
        char separator;
        const char* name;
    } cases[] = {
        {"C:\\Data", '\\', "Data"},
        {"C:\\Data\\", '\\', "Data\\"},
        {"C:\\", '\\', "C:\\"},
        {"Data", '\\', "Data"},
        {"\\\\server\\share", '\\', "share"},
        {"C:\\Data\\\\", '\\', "\\"},
        {"", '\\', ""},
        {"x", '\\', "x"},
        {"/home/me/docs", '/', "docs"},
        {"/home/me/docs/", '/', "docs/"},
        {"/", '/', "/"},
        // Another style's separator is no separator.
        {"C:\\Data", '/', "C:\\Data"},
        // Bytes that are not UTF-8 are kept.
        {"/media/\xff\xfe", '/', "\xff\xfe"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(present::SetNameFromSource(c.source, c.separator), c.name) << c.source;
}

TEST(EditorRules, BrowseFlagsFollowTheArguments)
{
    const struct Case {
        bool showEdit, showFiles, allowNewFolder;
        unsigned flags;
    } cases[] = {
        {false, false, true, 0x0041}, {false, false, false, 0x0241}, {true, false, true, 0x0051},
        {false, true, true, 0x4041},  {true, true, true, 0x4051},    {true, true, false, 0x4251},
        {true, false, false, 0x0251}, {false, true, false, 0x4241},
    };
    for (const Case& c : cases)
        EXPECT_EQ(present::BrowseFlags(c.showEdit, c.showFiles, c.allowNewFolder), c.flags)
            << c.showEdit << c.showFiles << c.allowNewFolder;
}

TEST(EditorRules, FieldsAtOpening)
{
    test::TempDir dir;
    const std::string ini = dir / "arvento.ini";
    test::writeFile(ini, test::setSection("A", {"Docs", "C:\\Docs", "E:\\", "no", "*.txt", "1.1.2026"})
                             + test::setSection("B", {"Odd", "C:\\B", "E:\\", "YES", "*.*"})
                             + test::section("C", "setname=Bare\r\nsource=C:\\C\r\n"));
    const SetFileLocation file(ini);
    const struct Case {
        EditorMode mode;
        const char* id;
        const char* caption;
        EditorFields expected;
    } cases[] = {
        {EditorMode::Edit, "A", "Docs", {"Docs", "Docs", "C:\\Docs", "E:\\", 1, "*.txt"}},
        // Only "no" shows "no"; anything else shows "yes".
        {EditorMode::Edit, "B", "Odd", {"Odd", "Odd", "C:\\B", "E:\\", 0, "*.*"}},
        // No filter key: an empty filter box.
        {EditorMode::Edit, "C", "Bare", {"Bare", "Bare", "C:\\C", "", 0, ""}},
        // The caption stands as the name, whatever the file holds.
        {EditorMode::Edit, "A", "", {"", "Docs", "C:\\Docs", "E:\\", 1, "*.txt"}},
        {EditorMode::Add, "", "", {"", "", "", "", 0, "*.*"}},
    };
    for (const Case& c : cases) {
        const EditorFields f = present::FieldsForOpening(c.mode, file, c.id, c.caption);
        EXPECT_EQ(f.name, c.expected.name) << c.id;
        EXPECT_EQ(f.storedName, c.expected.storedName) << c.id;
        EXPECT_EQ(f.source, c.expected.source) << c.id;
        EXPECT_EQ(f.destination, c.expected.destination) << c.id;
        EXPECT_EQ(f.subItem, c.expected.subItem) << c.id;
        EXPECT_EQ(f.filter, c.expected.filter) << c.id;
    }
}

TEST(EditorRules, AddModeReadsNoSetFile)
{
    // No row selected: the set file is not even looked for.
    test::TempDir dir;
    const SetFileLocation missing(dir / "file/below/arvento.ini");
    EXPECT_EQ(present::FieldsForOpening(EditorMode::Add, missing, "", "").filter, "*.*");
}

TEST(EditorRules, EditedSetAndMaySave)
{
    EXPECT_EQ(present::EditedSetIdFor("A", "Docs"), "A");
    EXPECT_EQ(present::EditedSetIdFor("A", ""), present::kNoSetId);
    EXPECT_EQ(present::EditedSetIdFor("", ""), present::kNoSetId);
    EXPECT_EQ(present::EditedSetIdFor("", "Docs"), present::kNoSetId);
    EXPECT_FALSE(present::MaySave(""));
    EXPECT_TRUE(present::MaySave(" "));
}

TEST(EditorRules, SaveWritesTheFiveKeys)
{
    const std::string before = test::setSection("A", {"Docs", "C:\\Docs", "E:\\", "yes", "*.*", "1.1.2026"})
                               + test::setSection("B", {"Pics", "C:\\Pics", "E:\\", "no", "*.jpg", "2.1.2026"})
                               + test::section("none", "setname=Kept\r\n");
    const EditorFields typed {"New", "", "C:\\New", "F:\\", 1, "*.doc"};
    const std::string newKeys = "setname=New\r\nsource=C:\\New\r\nsub=no\r\nfilter=*.doc\r\ndestination=F:\\\r\n";
    const struct Case {
        const char* what;
        EditorMode mode;
        const char* setId;
        const char* editedSetId;
        // The file after OK; "*" stands for the new set's identifier.
        std::string after;
    } cases[] = {
        // A new section at the end, no date; a section named none is left alone.
        {"add", EditorMode::Add, "", present::kNoSetId, before + "[*]\r\n" + newKeys},
        // The section erased and written anew at the end: it loses its date.
        {"edit", EditorMode::Edit, "A", "A",
         test::setSection("B", {"Pics", "C:\\Pics", "E:\\", "no", "*.jpg", "2.1.2026"})
             + test::section("none", "setname=Kept\r\n") + "[A]\r\n" + newKeys},
        // A set opened without a name: rewritten in place, its date kept.
        {"edit unnamed", EditorMode::Edit, "A", present::kNoSetId,
         "[A]\r\nsetname=New\r\nsource=C:\\New\r\nsub=no\r\nfilter=*.doc\r\ndestination=F:\\\r\ndate=1.1.2026\r\n"
             + test::setSection("B", {"Pics", "C:\\Pics", "E:\\", "no", "*.jpg", "2.1.2026"})
             + test::section("none", "setname=Kept\r\n")},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        const std::string ini = dir / "arvento.ini";
        test::writeFile(ini, before);
        std::string written;
        {
            ProfileFile file(ini);
            written = present::SaveEditedSet(file, c.mode, c.setId, c.editedSetId, typed);
            // On disk already, before the file object goes.
            std::string expected = c.after;
            if (const auto star = expected.find("[*]"); star != std::string::npos)
                expected.replace(star + 1, 1, written);
            EXPECT_EQ(test::readFile(ini), expected) << c.what;
        }
        if (c.mode == EditorMode::Add) {
            EXPECT_EQ(written.size(), 36u) << c.what;
            EXPECT_EQ(written.find_first_of("{}"), std::string::npos) << c.what;
        } else {
            EXPECT_EQ(written, c.setId) << c.what;
        }
    }
}

TEST(EditorRules, SaveFailures)
{
    const EditorFields typed {"New", "", "C:\\New", "F:\\", 0, "*.*"};
    {
        // Edit with no set to write: nothing is erased.
        test::TempDir dir;
        const std::string ini = dir / "arvento.ini";
        const std::string before = test::setSection("A", {"Docs", "C:\\Docs", "E:\\"});
        test::writeFile(ini, before);
        ProfileFile file(ini);
        EXPECT_THROW(present::SaveEditedSet(file, EditorMode::Edit, "", "A", typed), Error);
        file.flush();
        EXPECT_EQ(test::readFile(ini), before);
    }
    {
        // A set file that cannot be written: the failure is thrown with its path.
        test::TempDir dir;
        test::writeFile(dir / "file", "x");
        const std::string ini = dir / "file/arvento.ini";
        ProfileFile file(ini);
        try {
            present::SaveEditedSet(file, EditorMode::Add, "", present::kNoSetId, typed);
            ADD_FAILURE() << "no failure";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), "Unable to write to " + ini);
        }
    }
}

} // namespace
} // namespace arvento
