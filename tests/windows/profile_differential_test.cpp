// The profile-file class against the system's own profile functions
// (GetPrivateProfileStringA and WritePrivateProfileStringA) on the same files
// and operations: both read every file alike, and a file written by either
// reads the same through both.
//
// Where they part, the difference is listed below with the system's answer,
// and the test holds both sides to it, so a change on either side shows. All
// listed differences concern files the program never writes (comment lines
// asked for as keys, names with blanks around them, keys with no name or
// before every section).
#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sets/profile_file.h"
#include "support/temp_dir.h"

namespace arvento {
namespace {

using test::TempDir;

// Default handed to both readers. A key that is not found reads as this string, so it can be told
// apart from a key that is present with an empty value.
constexpr const char* kDefault = "<default>";

using Questions = std::vector<std::pair<std::string, std::string>>;
// What a reader sees of a file: "sections" (the names in order), "value
// <section>/<key>" (the string read, or the default) and "keys <section>"
// (whether the section holds a key).
using View = std::map<std::string, std::string>;

// Builds the view entry for one read value. For example, section "s" and key "k1" give "value
// s/k1". knownDifferences and the expected views build their entries through this same function,
// so they match compare's lookups exactly.
std::string valueEntry(const std::string& section, const std::string& key)
{
    return "value " + section + "/" + key;
}

// Builds the view entry that records whether a section lists any key. For example, section "a"
// gives "keys a".
std::string keysEntry(const std::string& section)
{
    return "keys " + section;
}

// Wraps each name in brackets and joins them in order, so order and blanks both show in one
// string. For example, {"a", " b "} gives "[a][ b ]", and an empty list gives "".
std::string joinNames(const std::vector<std::string>& names)
{
    std::string out;
    for (const std::string& n : names)
        out += "[" + n + "]";
    return out;
}

// Splits a list of zero-terminated names, as the system's section-name call returns it, looking
// only at the first length characters.
std::vector<std::string> splitZeros(const std::vector<char>& buffer, DWORD length)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (buffer[i] == '\0') {
            // A zero right after the previous one is an empty name, and the split stops there. For
            // example, "a\0b\0" with length 4 gives "a" then "b", but "a\0\0b\0" gives only "a".
            if (i == start)
                break;
            // Takes the characters from start up to, but not including, the zero that ends the
            // name.
            out.emplace_back(buffer.data() + start, i - start);
            start = i + 1;
        }
    }
    return out;
}

View readWithSystem(const std::string& path, const Questions& questions)
{
    View v;
    // A 64 KiB buffer shared by the section-name call and the key-listing call. The key listing
    // overwrites the names, which by then are already joined into the view.
    std::vector<char> buffer(1 << 16);
    // n counts the characters copied without the list's final zero, so splitZeros never reaches
    // that zero.
    DWORD n = ::GetPrivateProfileSectionNamesA(buffer.data(), static_cast<DWORD>(buffer.size()), path.c_str());
    v["sections"] = joinNames(splitZeros(buffer, n));
    for (const auto& [section, key] : questions) {
        char value[2048]; // the buffer the program reads through
        // length is the number of characters copied without the terminating zero. A longer value
        // is cut to fit the 2048-byte buffer. For example, k3's 5000 'c' read back as 2047 'c',
        // and the class has to give the same string.
        const DWORD length
            = ::GetPrivateProfileStringA(section.c_str(), key.c_str(), kDefault, value, sizeof value, path.c_str());
        // Built from length rather than from the zero, so the string holds only what the call
        // copied.
        v[valueEntry(section, key)] = std::string(value, length);
        // The section's key names, as the profile object lists them.
        n = ::GetPrivateProfileStringA(section.c_str(), nullptr, "", buffer.data(), static_cast<DWORD>(buffer.size()),
                                       path.c_str());
        // With a null key, the call lists the section's key names instead of a value. Any count
        // above zero means at least one key was listed. This answer is compared with the class's
        // SectionExists.
        v[keysEntry(section)] = n > 0 ? "yes" : "no";
    }
    return v;
}

// Answers the same questions through one ProfileFile, producing exactly the entries readWithSystem
// produces. compare depends on that, because it looks up every entry of this view in the system's
// view.
View readWithClass(const std::string& path, const Questions& questions)
{
    View v;
    const ProfileFile f(path);
    v["sections"] = joinNames(f.ReadSections());
    for (const auto& [section, key] : questions) {
        v[valueEntry(section, key)] = f.ReadString(section, key, kDefault);
        v[keysEntry(section)] = f.SectionExists(section) ? "yes" : "no";
    }
    return v;
}

// One expected disagreement. A mismatch passes only when the case name, the entry and both answers
// all equal one listed item.
struct Difference {
    const char* file; // the case
    std::string entry; // the entry of the view
    std::string ours; // the class's answer
    std::string system; // the system's answer
    // Text for readers of the list only; compare never looks at it.
    const char* why;
};

// Differences seen under Wine 8, the system these tests run on.
const std::vector<Difference>& knownDifferences()
{
    // Built once and shared by both tests. file has to equal a case's name string exactly, or the
    // item never matches.
    static const std::vector<Difference> list = {
        {"blanks, quotes, comments and line ends", valueEntry("Alpha", ";date"), kDefault, "commented",
         "Wine reads a line beginning with ';' as a key whose name begins with ';'; the class takes it as a "
         "comment line"},
        {"blanks, quotes, comments and line ends", keysEntry(" Alpha "), "yes", "no",
         "Wine trims blanks around a section name when it reads a value, but not when it lists the section's "
         "keys; the class trims in both"},
        {"lines that are no key", keysEntry("a"), "yes", "no",
         "a key with an empty name ends the zero-separated key list early, so the system's list of the section "
         "is empty; the class sees the section's key 'k'"},
        {"keys before the first section", valueEntry("", "k"), kDefault, "top",
         "Wine gives keys before the first section to a section with an empty name; the class gives them to none"},
        {"keys before the first section", keysEntry(""), "no", "yes", "as above"},
    };
    return list;
}

// Compares two views of one file; differences must be listed ones.
void compare(const char* file, const char* what, const View& ours, const View& system)
{
    // Walks the class's view. at throws if the system's view lacks the entry, which the identical
    // entry names of both readers rule out.
    for (const auto& [entry, value] : ours) {
        const std::string& other = system.at(entry);
        if (value == other)
            continue;
        // Each mismatch is checked against every listed item. Once a match is found, listed stays
        // true through the rest of the loop.
        bool listed = false;
        for (const Difference& d : knownDifferences())
            listed
                = listed || (d.file == std::string(file) && d.entry == entry && d.ours == value && d.system == other);
        // The message names the direction of the comparison (what), the entry and both answers.
        EXPECT_TRUE(listed) << what << ": " << entry << ": class \"" << value << "\", system \"" << other << "\"";
    }
}

// One file's text together with the section/key pairs asked of it. The pairs decide which value
// and key-list entries the views hold.
struct ReadCase {
    const char* name;
    std::string content;
    Questions questions;
};

TEST(ProfileDifferential, BothReadTheSameFilesAlike)
{
    // Every case here reads a file written byte for byte by the test, with LF and CRLF lines,
    // quotes, trailing blanks and non-ASCII bytes. No writer on either side is involved.
    const ReadCase cases[] = {
        {"a set file as the program writes it",
         "[0F8E3A12-6C4B-4D2E-9A71-5B3C2D1E0F47]\r\nsetname=Docs\r\nsource=C:\\Data\\Docs\r\nsub=yes\r\n"
         "filter=*.doc;*.pdf;*.txt\r\ndestination=E:\\Backup\r\ndate=12/14/2009 11:20:33 AM\r\n",
         {{"0F8E3A12-6C4B-4D2E-9A71-5B3C2D1E0F47", "setname"},
          {"0f8e3a12-6c4b-4d2e-9a71-5b3c2d1e0f47", "SOURCE"},
          {"0F8E3A12-6C4B-4D2E-9A71-5B3C2D1E0F47", "filter"},
          {"0F8E3A12-6C4B-4D2E-9A71-5B3C2D1E0F47", "date"},
          {"0F8E3A12-6C4B-4D2E-9A71-5B3C2D1E0F47", "missing"},
          {"other", "setname"}}},
        {"blanks, quotes, comments and line ends",
         "; comment\r\n\r\n  [ Alpha ]  \r\n  setname = Docs and more  \r\nSOURCE=\t\"C:\\Data\\Docs\"\t\r\n"
         "filter='*.doc;*.pdf'\r\nmixed=\"half'\r\nonequote=\"\r\ninner=a \"b\" c\r\nempty=\r\nblankvalue=   \r\n"
         "quotedEmpty=\"\"\r\n;date=commented\r\neq=a=b\r\n\r\n[Beta]\nkey=lf line\ntabbed\t=\tx\t\n"
         "[Gamma]\r\nlast=no line break   ",
         {{"Alpha", "setname"},
          {"alpha", "source"},
          {"Alpha", "filter"},
          {"Alpha", "mixed"},
          {"Alpha", "onequote"},
          {"Alpha", "inner"},
          {"Alpha", "empty"},
          {"Alpha", "blankvalue"},
          {"Alpha", "quotedEmpty"},
          {"Alpha", "date"},
          {"Alpha", ";date"},
          {"Alpha", "eq"},
          {"Beta", "key"},
          {"Beta", "TABBED"},
          {"Gamma", "last"},
          {" Alpha ", "setname"},
          {"Alpha", " setname "}}},
        {"long values",
         "[s]\r\nk1=" + std::string(2047, 'a') + "\r\nk2=" + std::string(2048, 'b')
             + "x\r\nk3=" + std::string(5000, 'c') + "\r\n",
         {{"s", "k1"}, {"s", "k2"}, {"s", "k3"}}},
        {"bytes beyond ASCII",
         "[s\xe4]\r\nk=caf\xe9 \xff\x81\r\n[S\xc4]\r\nk=upper\r\n",
         {{"s\xe4", "k"}, {"S\xc4", "k"}}},
        {"empty sections and sections without keys",
         "[a]\r\n[b]\r\n; only a comment\r\n[c]\r\nk=v\r\n",
         {{"a", "k"}, {"b", "k"}, {"c", "k"}}},
        {"duplicate sections and keys",
         "[a]\r\nx=1\r\nx=2\r\n[b]\r\ny=1\r\n[A]\r\nx=3\r\nonly=second\r\n",
         {{"a", "x"}, {"A", "only"}, {"b", "y"}}},
        {"lines that are no key", "[a]\r\nnovalue\r\n=nokey\r\nk=v\r\n", {{"a", "novalue"}, {"a", ""}, {"a", "k"}}},
        {"keys before the first section", "k=top\r\n[a]\r\nk=v\r\n", {{"a", "k"}, {"", "k"}}},
    };
    // Collects "case | entry" for every mismatch, listed or not. The final loop then fails if a
    // listed difference has vanished, so a change on either side that brings them into agreement
    // also shows.
    std::set<std::string> seen;
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh directory per case keeps each file apart from the others.
        TempDir dir;
        const std::string path = dir / "sets.ini";
        test::writeFile(path, c.content);
        const View ours = readWithClass(path, c.questions);
        const View system = readWithSystem(path, c.questions);
        compare(c.name, "read", ours, system);
        // Repeats compare's comparison only to record which entries differed.
        for (const auto& [entry, value] : ours)
            if (value != system.at(entry))
                seen.insert(std::string(c.name) + " | " + entry);
    }
    // Every listed difference is still there.
    for (const Difference& d : knownDifferences())
        EXPECT_TRUE(seen.count(std::string(d.file) + " | " + d.entry)) << "no longer differs: " << d.entry;
}

// One change to a profile file, made through the class or through the system.
struct Operation {
    // With Erase, only section is used. The section is removed with all its keys, and key and
    // value are ignored.
    enum Kind { Write, Erase } kind;
    std::string section, key, value;
};

// Applies every operation to one object, then flushes before returning, since the readers open the
// file by its path afterwards.
void applyWithClass(const std::string& path, const std::vector<Operation>& operations)
{
    ProfileFile f(path);
    for (const Operation& op : operations) {
        if (op.kind == Operation::Write)
            f.WriteString(op.section, op.key, op.value);
        else
            f.EraseSection(op.section);
    }
    f.flush();
}

// A null key asks the system to remove the section. ASSERT_TRUE in a void function returns from
// this function on failure, leaving the later operations unapplied and skipping the final flush.
void applyWithSystem(const std::string& path, const std::vector<Operation>& operations)
{
    for (const Operation& op : operations) {
        if (op.kind == Operation::Write)
            ASSERT_TRUE(
                ::WritePrivateProfileStringA(op.section.c_str(), op.key.c_str(), op.value.c_str(), path.c_str()));
        else
            ::WritePrivateProfileStringA(op.section.c_str(), nullptr, nullptr, path.c_str());
    }
    ::WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str()); // flushes the system's copy
}

struct WriteCase {
    const char* name;
    // With none, no file exists beforehand, so both writers have to create it themselves.
    std::optional<std::string> before; // none: no file
    std::vector<Operation> operations;
    Questions questions;
    // Checked only against the class-written file read by the class. The other three views must
    // then agree with that one, apart from listed differences.
    View expected; // entries every reader must show
};

const char* const kId1 = "0F8E3A12-6C4B-4D2E-9A71-5B3C2D1E0F47";
const char* const kId2 = "9B2C6D14-1A3E-4F5B-8C7D-2E1F0A9B8C7D";

// The five keys of a set apart from date, in a fixed order. Both writers receive the same
// sequence, so the key order in the two files can be compared.
std::vector<Operation> editorWrites(const std::string& id, const std::string& name)
{
    return {{Operation::Write, id, "setname", name},
            {Operation::Write, id, "source", "C:\\Data\\" + name},
            {Operation::Write, id, "sub", "yes"},
            {Operation::Write, id, "filter", "*.doc;*.pdf"},
            {Operation::Write, id, "destination", "E:\\Backup"}};
}

// Asks all six keys, date included, for each id, so a date that is left behind or removed shows in
// the views.
Questions setQuestions(std::initializer_list<const char*> ids)
{
    Questions q;
    for (const char* id : ids)
        for (const char* key : {"setname", "source", "sub", "filter", "destination", "date"})
            q.emplace_back(id, key);
    return q;
}

TEST(ProfileDifferential, WhatEitherWritesBothReadTheSame)
{
    std::vector<Operation> addTwoAndRun = editorWrites(kId1, "Docs");
    for (const Operation& op : editorWrites(kId2, "Mail"))
        addTwoAndRun.push_back(op);
    // Written twice: the second write replaces the first, so the expected date is the later value.
    addTwoAndRun.push_back({Operation::Write, kId1, "date", "12/14/2009 11:20:33 AM"});
    addTwoAndRun.push_back({Operation::Write, kId1, "date", "12/15/2009"});

    // The section is removed before it is rewritten. It then comes after kId2, and its date is
    // gone, which the expected view of this case spells out.
    std::vector<Operation> edit = {{Operation::Erase, kId1, "", ""}};
    for (const Operation& op : editorWrites(kId1, "Docs2"))
        edit.push_back(op);

    const std::string twoSets = std::string("[") + kId1 + "]\r\nsetname=Docs\r\nsource=C:\\Data\\Docs\r\nsub=yes\r\n"
                                + "filter=*.*\r\ndestination=E:\\Backup\r\ndate=yesterday\r\n\r\n[" + kId2
                                + "]\r\nsetname=Mail\r\nsource=C:\\Mail\r\nsub=no\r\nfilter=*.eml\r\n"
                                + "destination=E:\\Backup\r\n";
    // Expected values trace the reading rules. Blanks around "  two  " are trimmed to "two", a
    // value with a quote at each end loses both quotes, the lone quote in "\"x" stays, and 3000
    // 'l' read back as 2047 through the 2048-byte buffer.
    const WriteCase cases[] = {
        {"adding two sets and running one",
         std::nullopt,
         addTwoAndRun,
         setQuestions({kId1, kId2}),
         {{"sections", std::string("[") + kId1 + "][" + kId2 + "]"}, {valueEntry(kId1, "date"), "12/15/2009"}}},
        {"editing a set that has run",
         twoSets,
         edit,
         setQuestions({kId1, kId2}),
         {{"sections", std::string("[") + kId2 + "][" + kId1 + "]"},
          {valueEntry(kId1, "setname"), "Docs2"},
          {valueEntry(kId1, "date"), kDefault}}},
        {"removing sets",
         twoSets,
         {{Operation::Erase, kId2, "", ""}, {Operation::Erase, "missing", "", ""}},
         setQuestions({kId1, kId2}),
         {{"sections", std::string("[") + kId1 + "]"}, {valueEntry(kId2, "setname"), kDefault}}},
        {"names in other letter case",
         "[abc]\r\nKey=1\r\n",
         {{Operation::Write, "ABC", "KEY", "2"}, {Operation::Write, "Abc", "new", "3"}},
         {{"abc", "key"}, {"ABC", "NEW"}},
         {{"sections", "[abc]"}, {valueEntry("abc", "key"), "2"}, {valueEntry("ABC", "NEW"), "3"}}},
        {"values with blanks, quotes and more than 2047 bytes",
         "[s]\r\n",
         {{Operation::Write, "s", "blanks", "  two  "},
          {Operation::Write, "s", "quoted", "\"C:\\Program Files\""},
          {Operation::Write, "s", "single", "'x'"},
          {Operation::Write, "s", "half", "\"x"},
          {Operation::Write, "s", "empty", ""},
          {Operation::Write, "s", "long", std::string(3000, 'l')},
          {Operation::Write, "s", "ansi", "caf\xe9 \xff"}},
         {{"s", "blanks"},
          {"s", "quoted"},
          {"s", "single"},
          {"s", "half"},
          {"s", "empty"},
          {"s", "long"},
          {"s", "ansi"}},
         {{valueEntry("s", "blanks"), "two"},
          {valueEntry("s", "quoted"), "C:\\Program Files"},
          {valueEntry("s", "single"), "x"},
          {valueEntry("s", "half"), "\"x"},
          {valueEntry("s", "empty"), ""},
          {valueEntry("s", "long"), std::string(2047, 'l')},
          {valueEntry("s", "ansi"), "caf\xe9 \xff"}}},
        {"a file written by hand with LF lines, comments and blank lines",
         "; sets\n\n[a]\nx=1\n; note\n\n[b]\ny=2\n",
         {{Operation::Write, "a", "z", "3"}, {Operation::Write, "b", "y", "4"}, {Operation::Write, "c", "k", "v"}},
         {{"a", "x"}, {"a", "z"}, {"b", "y"}, {"c", "k"}},
         {{"sections", "[a][b][c]"}, {valueEntry("a", "z"), "3"}, {valueEntry("b", "y"), "4"}}},
    };
    // Each case writes the same starting text to two files, one changed by the class and one by
    // the system.
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string byClass = dir / "class.ini";
        const std::string bySystem = dir / "system.ini";
        // With no starting text, neither file exists before the writers run.
        if (c.before) {
            test::writeFile(byClass, *c.before);
            test::writeFile(bySystem, *c.before);
        }
        applyWithClass(byClass, c.operations);
        applyWithSystem(bySystem, c.operations);

        // The class's reading of its own file is the reference. The expected entries are checked
        // against it, and each other writer/reader pair is compared to it.
        const View reference = readWithClass(byClass, c.questions);
        for (const auto& [entry, value] : c.expected)
            EXPECT_EQ(reference.at(entry), value) << entry;
        // The three remaining pairs: the class's file read by the system, and the system's file
        // read by the class and by the system. Each may differ from the reference only by a listed
        // difference.
        compare(c.name, "written by the class, read by the system", reference, readWithSystem(byClass, c.questions));
        compare(c.name, "written by the system, read by the class", reference, readWithClass(bySystem, c.questions));
        compare(c.name, "written by the system, read by the system", reference, readWithSystem(bySystem, c.questions));
    }
}

} // namespace
} // namespace arvento
