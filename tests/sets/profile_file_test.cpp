/*
 * Exercises ProfileFile, a reader and writer of sectioned key=value set files. It checks how the
 * file is parsed, where writes and erases land, and how saving treats modes, links and failures.
 * Changes stay in memory until flush or release, and each save merges them into the file as it
 * then stands. Tests compare the exact bytes, the file's identity and the names left in the
 * folder. On a successful save those names include a .lock file beside the set file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <random>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/error.h"
#include "sets/profile_file.h"
#include "support/child_process.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

using arvento::Error;
using arvento::ProfileFile;
using namespace arvento::test;

namespace {

// Appends eol after every line, the last one included, so the text always ends with a line break.
// Tests that want no final break drop the last character, which is exactly one byte with "\n".
std::string join(const std::vector<std::string>& lines, const std::string& eol = "\r\n")
{
    std::string out;
    for (const auto& l : lines)
        out += l + eol;
    return out;
}

#ifndef _WIN32
// lstat reports a symbolic link itself rather than its target, which the S_ISLNK checks depend on.
// A failing call fails the test and returns a zero mode.
mode_t modeOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0);
    return st.st_mode;
}
#endif

// Passes only if flush throws an Error whose text is exactly "Unable to write to " followed by the
// path the ProfileFile was given.
void expectWriteFails(ProfileFile& ini)
{
    try {
        ini.flush();
        FAIL() << "flush did not fail";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), ("Unable to write to " + ini.path()).c_str());
    }
}

// dir is declared before ini, so the temporary directory exists before ini's path is built from
// it. Swapping these two members would read dir before it is made.
class ProfileFileTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string ini = dir / "arvento.ini";
};

// A file laid out the way Windows and hand editors leave it: comments, blank
// lines, blanks around names and values, quotes, LF lines, duplicates, no
// final line break.
const std::string kWindowsLayout = "; Sets of the backup tool\r\n"
                                   "\r\n"
                                   "  [ Alpha ]  \r\n"
                                   "  setname = Docs and more  \r\n"
                                   "SOURCE=\t\"C:\\Data\\Docs\"\t\r\n"
                                   "filter='*.doc;*.pdf'\r\n"
                                   "mixed=\"half'\r\n"
                                   "onequote=\"\r\n"
                                   "inner=a \"b\" c\r\n"
                                   "empty=\r\n"
                                   "blankvalue=   \r\n"
                                   "quotedEmpty=\"\"\r\n"
                                   "novalue\r\n"
                                   ";date=commented\r\n"
                                   " ; also=commented\r\n"
                                   "eq=a=b\r\n"
                                   "\r\n"
                                   "[Beta]\n"
                                   "key=lf line\n"
                                   "tabbed\t=\tx\t\n"
                                   "[Empty]\r\n"
                                   "; nothing but a comment\r\n"
                                   "keyless line\r\n"
                                   "[alpha]\r\n"
                                   "setname=second copy\r\n"
                                   "only=in second\r\n"
                                   "[Gamma]\r\n"
                                   "last=no line break   ";

// Names and values are trimmed of blanks and tabs, and section and key names match in any case.
// One matching pair of quotes around a whole value is removed, while lone, mixed or inner quotes
// stay. The value is everything after the first '=', so eq=a=b reads as "a=b".
TEST_F(ProfileFileTest, ReadsFileAsWindowsWritesIt)
{
    writeFile(ini, kWindowsLayout);
    ProfileFile f(ini);
    EXPECT_EQ(f.ReadSections(), (std::vector<std::string> {"Alpha", "Beta", "Empty", "alpha", "Gamma"}));

    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    // Lines without '=' and lines starting with ';' (even after blanks) define no key, so they
    // return the default. When a section name appears twice, only the first such section is
    // searched.
    const Case cases[] = {
        {"Alpha", "setname", "Docs and more"},
        {"ALPHA", "Source", "C:\\Data\\Docs"},
        {" alpha ", "filter", "*.doc;*.pdf"},
        {"Alpha", "mixed", "\"half'"},
        {"Alpha", "onequote", "\""},
        {"Alpha", "inner", "a \"b\" c"},
        {"Alpha", "empty", ""},
        {"Alpha", "blankvalue", ""},
        {"Alpha", "quotedempty", ""},
        {"Alpha", "novalue", "<def>"},
        {"Alpha", "date", "<def>"},
        {"Alpha", "; also", "<def>"},
        {"Alpha", "eq", "a=b"},
        {"Alpha", "only", "<def>"}, // the first of duplicate sections is the one read
        {"Beta", "key", "lf line"},
        {"Beta", "TABBED", "x"},
        {"Empty", "keyless line", "<def>"},
        {"Gamma", "last", "no line break"},
        {"Missing", "setname", "<def>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.ReadString(c.section, c.key, "<def>"), c.expected) << c.section << "/" << c.key;

    // SectionExists needs a key under the header, whereas ReadSections lists empty headers too.
    // ValueExists is true for an empty or "" value and false for keyless and commented lines.
    EXPECT_TRUE(f.SectionExists("alpha"));
    EXPECT_TRUE(f.SectionExists("GAMMA"));
    EXPECT_FALSE(f.SectionExists("Empty")); // a header without keys
    EXPECT_FALSE(f.SectionExists("Missing"));
    EXPECT_TRUE(f.ValueExists("Alpha", "EMPTY"));
    EXPECT_TRUE(f.ValueExists("Alpha", "quotedEmpty"));
    EXPECT_FALSE(f.ValueExists("Alpha", "novalue"));
    EXPECT_FALSE(f.ValueExists("Alpha", "date"));
    EXPECT_FALSE(f.ValueExists("Missing", "setname"));
}

// nullptr means no file at all, and it comes first, before any iteration has written one. The last
// content holds a key before any header, so it belongs to no section.
TEST_F(ProfileFileTest, MissingOrEmptyFileReadsAsEmpty)
{
    for (const char* content : {static_cast<const char*>(nullptr), "", "\r\n\r\n", "k=v\r\n; c\r\n"}) {
        if (content)
            writeFile(ini, content);
        ProfileFile f(ini);
        EXPECT_TRUE(f.ReadSections().empty());
        EXPECT_EQ(f.ReadString("a", "k", "def"), "def");
        EXPECT_FALSE(f.SectionExists("a"));
    }
}

// A before of nullopt starts the case with no file. The ProfileFile passed to act is released
// right after it, and after holds the exact bytes expected then.
struct WriteCase {
    const char* name;
    std::optional<std::string> before; // none: no file
    std::function<void(ProfileFile&)> act;
    std::string after;
};

// A new key goes just after the last key of its section, ahead of comments, keyless lines and
// blank lines. A section with no keys gets it under the header. A replaced key keeps its place and
// stored spelling but loses its blanks, and the output is CRLF with a final break.
TEST_F(ProfileFileTest, WritesAndErasesLandWhereWindowsPutsThem)
{
    // An erase removes the header and every line up to the next header. Names and values are cut
    // at their first line break, so "[evil]" never turns into a header.
    const WriteCase cases[] = {
        {"new file", std::nullopt, [](ProfileFile& f) { f.WriteString("S", "k", "v"); }, "[S]\r\nk=v\r\n"},
        {"new key after the last key, before blank lines", "[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n",
         [](ProfileFile& f) { f.WriteString("a", "z", "3"); }, "[a]\r\nx=1\r\nz=3\r\n\r\n[b]\r\ny=2\r\n"},
        {"new key after comments and keyless lines stays after the last key", "[a]\r\nx=1\r\n; c\r\nnokey\r\n[b]\r\n",
         [](ProfileFile& f) { f.WriteString("a", "z", "3"); }, "[a]\r\nx=1\r\nz=3\r\n; c\r\nnokey\r\n[b]\r\n"},
        {"new key in a section without keys goes under its header", "[a]\r\n;c\r\n\r\n[b]\r\n",
         [](ProfileFile& f) { f.WriteString("a", "k", "v"); }, "[a]\r\nk=v\r\n;c\r\n\r\n[b]\r\n"},
        {"replaced in place under the stored spelling", "[a]\r\nx=1\r\n  Key = 2 \r\nz=3\r\n",
         [](ProfileFile& f) { f.WriteString("A", "KEY", "new"); }, "[a]\r\nx=1\r\nKey=new\r\nz=3\r\n"},
        {"existing section found without regard to case", "[ABC]\r\nk=1\r\n",
         [](ProfileFile& f) { f.WriteString("abc", "K2", "2"); }, "[ABC]\r\nk=1\r\nK2=2\r\n"},
        {"new section at the end of a file without final line break", "[a]\r\nx=1",
         [](ProfileFile& f) { f.WriteString("b", "k", "v"); }, "[a]\r\nx=1\r\n[b]\r\nk=v\r\n"},
        {"LF file rewritten with CRLF", "[a]\nx=1\n; note\n", [](ProfileFile& f) { f.WriteString("a", "x", "2"); },
         "[a]\r\nx=2\r\n; note\r\n"},
        {"erase takes header and every line up to the next section", "; top\r\n[a]\r\nx=1\r\n;c\r\n\r\n[b]\r\ny=2\r\n",
         [](ProfileFile& f) { f.EraseSection("A"); }, "; top\r\n[b]\r\ny=2\r\n"},
        {"erase of the last section", "; top\r\n[a]\r\nx=1\r\n\r\n[b]\r\ny=2",
         [](ProfileFile& f) { f.EraseSection("b"); }, "; top\r\n[a]\r\nx=1\r\n\r\n"},
        {"the first of duplicates is written", "[a]\r\nx=1\r\n[b]\r\n[A]\r\nx=2\r\n",
         [](ProfileFile& f) { f.WriteString("a", "x", "3"); }, "[a]\r\nx=3\r\n[b]\r\n[A]\r\nx=2\r\n"},
        {"the first of duplicates is erased, then the next one is read and written",
         "[a]\r\nx=1\r\n[b]\r\n[A]\r\nx=2\r\n",
         [](ProfileFile& f) {
             // Once the first [a] is gone, lookups fall through to the later [A], which then takes
             // both reads and writes.
             f.EraseSection("a");
             EXPECT_EQ(f.ReadString("a", "x", ""), "2");
             f.WriteString("a", "y", "3");
         },
         "[b]\r\n[A]\r\nx=2\r\ny=3\r\n"},
        {"an edited set moves to the end with its keys in order",
         "[id1]\r\nsetname=One\r\ndate=d\r\n[id2]\r\nsetname=Two\r\n",
         [](ProfileFile& f) {
             // Erasing a set and writing it again appends it as a new section, so its keys come
             // out in write order.
             ASSERT_TRUE(f.SectionExists("id1"));
             f.EraseSection("id1");
             f.WriteString("id1", "setname", "One");
             f.WriteString("id1", "source", "/s");
             f.WriteString("id1", "sub", "yes");
             f.WriteString("id1", "filter", "*.*");
             f.WriteString("id1", "destination", "/d");
         },
         "[id2]\r\nsetname=Two\r\n[id1]\r\nsetname=One\r\nsource=/s\r\nsub=yes\r\nfilter=*.*\r\n"
         "destination=/d\r\n"},
        {"the date is added last, then replaced where it stands", "[a]\r\nsetname=x\r\ndestination=/d\r\n",
         [](ProfileFile& f) {
             // The first write appends date after destination. The second replaces that line where
             // it now stands.
             f.WriteString("a", "date", "1");
             f.WriteString("a", "date", "2");
         },
         "[a]\r\nsetname=x\r\ndestination=/d\r\ndate=2\r\n"},
        {"keys before the first section are not part of any", "k=top\r\n[a]\r\n",
         [](ProfileFile& f) {
             // k=top sits before every header, so [a] never sees it, and the write adds a new line
             // to [a].
             EXPECT_EQ(f.ReadString("a", "k", "def"), "def");
             f.WriteString("a", "k", "v");
         },
         "k=top\r\n[a]\r\nk=v\r\n"},
        {"a line break in a value cannot inject lines", "[a]\r\n",
         [](ProfileFile& f) { f.WriteString("a", "k", "v1\r\n[evil]\r\nx=y"); }, "[a]\r\nk=v1\r\n"},
        {"a line break in a name cannot inject lines", "",
         [](ProfileFile& f) { f.WriteString("s\n[evil]", "k\r\nx", "v"); }, "[s]\r\nk=v\r\n"},
    };
    // All cases share one path, so the file is removed first. The inner block releases f, and thus
    // saves, before readFile runs.
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        removeFile(ini);
        if (c.before)
            writeFile(ini, *c.before);
        {
            ProfileFile f(ini);
            c.act(f);
        }
        EXPECT_EQ(readFile(ini), c.after);
    }
}

// Reads see pending changes at once while the file keeps its old bytes until flush. The erase
// after the flush is pending again until release. Afterwards only the set file and its lock
// remain.
TEST_F(ProfileFileTest, ChangesAreWrittenOnceOnFlushOrRelease)
{
    const std::string before = "[a]\r\nx=1\r\n";
    writeFile(ini, before);
    {
        ProfileFile f(ini);
        f.WriteString("a", "x", "2");
        f.WriteString("b", "k", "v");
        EXPECT_EQ(f.ReadString("a", "x", ""), "2");
        EXPECT_EQ(f.ReadSections(), (std::vector<std::string> {"a", "b"}));
        EXPECT_EQ(readFile(ini), before);
        f.flush();
        EXPECT_EQ(readFile(ini), "[a]\r\nx=2\r\n[b]\r\nk=v\r\n");
        f.EraseSection("b");
        EXPECT_EQ(readFile(ini), "[a]\r\nx=2\r\n[b]\r\nk=v\r\n");
    }
    EXPECT_EQ(readFile(ini), "[a]\r\nx=2\r\n");
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string> {"arvento.ini", "arvento.ini.lock"}));
}

TEST_F(ProfileFileTest, ChangesMadeElsewhereSinceReadingAreKept)
{
    // Two holders read the same file; each changes its own keys and flushes:
    // the second flush makes its changes on the file as the first left it.
    const struct Case {
        const char* name;
        std::function<void(ProfileFile&)> first;
        std::function<void(ProfileFile&)> second;
        std::string result;
    } cases[] = {
        {"a date and another key of the same set",
         [](ProfileFile& f) { f.WriteString("s1", "date", "15/12/2026 20:00:00"); },
         [](ProfileFile& f) { f.WriteString("s1", "filter", "*.txt"); },
         "[s1]\r\nsetname=Docs\r\nfilter=*.txt\r\ndate=15/12/2026 20:00:00\r\n[s2]\r\nsetname=Mail\r\n"},
        {"a new set and an erased one",
         [](ProfileFile& f) { f.WriteString("s3", "setname", "New"); },
         [](ProfileFile& f) { f.EraseSection("s2"); },
         "[s1]\r\nsetname=Docs\r\nfilter=*.*\r\n[s3]\r\nsetname=New\r\n"},
        {"the same key: the later flush wins",
         [](ProfileFile& f) { f.WriteString("s2", "setname", "First"); },
         [](ProfileFile& f) { f.WriteString("s2", "setname", "Second"); },
         "[s1]\r\nsetname=Docs\r\nfilter=*.*\r\n[s2]\r\nsetname=Second\r\n"},
        {"a set erased elsewhere and written here comes back with what was written",
         [](ProfileFile& f) { f.EraseSection("s1"); },
         [](ProfileFile& f) { f.WriteString("s1", "date", "x"); },
         "[s2]\r\nsetname=Mail\r\n[s1]\r\ndate=x\r\n"},
    };
    // Both holders read the same starting file before either of them changes it.
    for (const Case& c : cases) {
        writeFile(ini, "[s1]\r\nsetname=Docs\r\nfilter=*.*\r\n[s2]\r\nsetname=Mail\r\n");
        ProfileFile first(ini);
        ProfileFile second(ini);
        c.first(first);
        c.second(second);
        // The first save lands first. The second then applies only its own changes onto that
        // result, so an s1 erased by the first holder is rebuilt by the second holding just date.
        first.flush();
        second.flush();
        EXPECT_EQ(readFile(ini), c.result) << c.name;
        // The holder that flushed last shows the whole file.
        ProfileFile reread(ini);
        // After its flush, the second holder's view matches a fresh read, including sections only
        // the first holder made.
        EXPECT_EQ(second.ReadSections(), reread.ReadSections()) << c.name;
    }
}

TEST_F(ProfileFileTest, ASaveRemovesTemporaryFilesThatEarlierSavesLeftBehind)
{
    // What a save killed between creating its temporary file and the rename
    // leaves: a hidden file under the save's own name scheme. Other names stay.
    writeFile(ini, "[a]\r\nx=1\r\n");
    // This name fits the save's temporary-file scheme and is removed by the next save. The next
    // name shares the prefix but is kept, and so is notes.txt.
    writeFile(dir / ".~arvento-Ab12Cd", "[a]\r\nx=half");
    writeFile(dir / ".~arvento-notours", "kept");
    writeFile(dir / "notes.txt", "kept");
    {
        ProfileFile f(ini);
        f.WriteString("a", "x", "2");
        f.flush();
    }
    EXPECT_EQ(readFile(ini), "[a]\r\nx=2\r\n");
    EXPECT_EQ(namesIn(dir.path()),
              (std::vector<std::string> {".~arvento-notours", "arvento.ini", "arvento.ini.lock", "notes.txt"}));
}

// Rewriting an identical value, reading, and erasing a missing section change nothing. So neither
// flush nor release replaces the file, and it keeps its identity and its LF bytes.
TEST_F(ProfileFileTest, NothingIsWrittenWhenNothingChanged)
{
    writeFile(ini, "[a]\nx=1\n");
    const std::uint64_t before = fileIdentity(ini);
    {
        ProfileFile f(ini);
        f.ReadSections();
        f.ReadString("a", "x", "");
        f.WriteString("a", "x", "1"); // same line
        f.EraseSection("missing");
        f.flush();
    }
    EXPECT_EQ(fileIdentity(ini), before);
    EXPECT_EQ(readFile(ini), "[a]\nx=1\n");
    {
        // A ProfileFile made and released without writes does not create its file.
        ProfileFile f(dir / "never.ini");
    }
    EXPECT_FALSE(exists(dir / "never.ini"));
}

#ifdef _WIN32
// The save keeps the hidden attribute of the file it replaces and leaves no temporary file behind.
TEST_F(ProfileFileTest, KeepsAttributesOfExistingFile)
{
    writeFile(ini, "[a]\r\n");
    makeHidden(ini);
    {
        ProfileFile f(ini);
        f.WriteString("a", "k", "v");
    }
    EXPECT_EQ(readFile(ini), "[a]\r\nk=v\r\n");
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string> {"arvento.ini", "arvento.ini.lock"}));
    EXPECT_EQ(::GetFileAttributesA(ini.c_str()) & FILE_ATTRIBUTE_HIDDEN, static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
}
#else
// An existing file's permission bits survive the save, and a new file's bits follow the umask.
TEST_F(ProfileFileTest, KeepsModeOfExistingFileAndUmaskForNewFile)
{
    writeFile(ini, "[a]\r\n");
    ASSERT_EQ(::chmod(ini.c_str(), 0640), 0);
    {
        ProfileFile f(ini);
        f.WriteString("a", "k", "v");
    }
    EXPECT_EQ(modeOf(ini) & 07777, 0640u);

    // umask 027 clears group write and all bits for others, giving 0640. The old mask is restored
    // at once so later tests are unaffected.
    const mode_t old = ::umask(027);
    {
        ProfileFile f(dir / "new.ini");
        f.WriteString("a", "k", "v");
    }
    ::umask(old);
    EXPECT_EQ(modeOf(dir / "new.ini") & 07777, 0640u);
}

TEST_F(ProfileFileTest, ASetFileWhereNoNewFileMayBeMadeIsWrittenInPlace)
{
    // A shared folder the user may not make files in (root may, so the child
    // becomes another user), holding a set file the user may write: the save
    // goes into the file itself, the file staying the same file. A new set
    // file there still cannot be made.
    writeFile(ini, "[a]\r\nx=1\r\n");
    // The folder is writable only by its owner, while the file is writable by anyone. A non-owner
    // can therefore change the file but cannot add names beside it.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(ini.c_str(), 0666), 0);
    const std::uint64_t identity = fileIdentity(ini);
    // The privilege drop happens in a child process, leaving the test process untouched. say
    // carries lines back in report.output.
    const ChildReport report = runInChild([&](const auto& say) {
        // The group is changed before the user, because after leaving root the process could no
        // longer call setgid.
        if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            say("skip: cannot become another user");
            return;
        }
        // If the folder is still writable, the case cannot be set up, so the test skips instead of
        // passing for the wrong reason.
        if (::access(dir.path().c_str(), W_OK) == 0) {
            say("skip: the test runs as the folder's owner");
            return;
        }
        for (const std::string& path : {ini, dir / "new.ini"}) {
            try {
                ProfileFile f(path);
                f.WriteString("a", "x", "2");
                f.flush();
                say("saved");
            } catch (const Error& e) {
                say(e.what());
            }
        }
    });
    if (report.skipped())
        GTEST_SKIP() << report.output;
    ASSERT_TRUE(report.ran) << report.output;
    EXPECT_EQ(report.output, "saved\nUnable to write to " + dir / "new.ini" + "\n");
    EXPECT_EQ(readFile(ini), "[a]\r\nx=2\r\n");
    // An unchanged identity shows the bytes went into the file itself. The names list shows that
    // no lock or temporary file could be made beside it.
    EXPECT_EQ(fileIdentity(ini), identity);
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string> {"arvento.ini"}));
}

// The save writes the file the link names and leaves the link as a link.
TEST_F(ProfileFileTest, WritesThroughSymbolicLink)
{
    writeFile(dir / "real/sets.ini", "[a]\r\n");
    ASSERT_EQ(::symlink("real/sets.ini", ini.c_str()), 0);
    {
        ProfileFile f(ini);
        f.WriteString("a", "k", "v");
    }
    EXPECT_TRUE(S_ISLNK(modeOf(ini)));
    EXPECT_EQ(readFile(dir / "real/sets.ini"), "[a]\r\nk=v\r\n");

    // A link whose file does not exist yet, also through a second link:
    // the file is made where the links point, and the links stay.
    makeDirs(dir / "later");
    // hop.ini names a relative target, and dangling.ini names hop.ini by absolute path. Neither
    // target exists yet, so the save must follow both links to create later/sets.ini.
    ASSERT_EQ(::symlink("later/sets.ini", (dir / "hop.ini").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "hop.ini").c_str(), (dir / "dangling.ini").c_str()), 0);
    {
        ProfileFile f(dir / "dangling.ini");
        f.WriteString("b", "k", "w");
    }
    EXPECT_TRUE(S_ISLNK(modeOf(dir / "dangling.ini")));
    EXPECT_TRUE(S_ISLNK(modeOf(dir / "hop.ini")));
    EXPECT_EQ(readFile(dir / "later/sets.ini"), "[b]\r\nk=w\r\n");
}
#endif

// Values are stored as raw bytes, but a read returns at most 2047 bytes and stops at a NUL.
TEST_F(ProfileFileTest, ValuesAreByteStringsCutTo2047OnReading)
{
    std::string all;
    // Every byte from 1 to 255 except CR and LF, meaning every byte that can sit inside a line.
    // NUL is tested separately.
    for (int c = 1; c < 256; ++c)
        if (c != '\r' && c != '\n')
            all += static_cast<char>(c);
    // 2047 bytes stay whole, while 2048 plus "tail" and 5000 are cut to 2047. The NUL string is
    // built with an explicit length of 5 and reads back as "ab".
    const std::string values[] = {"x" + all + "x",        std::string(2047, 'a'),   std::string(2048, 'b') + "tail",
                                  std::string(5000, 'c'), std::string("ab\0cd", 5), "\xC3\xA4\xE2\x82\xAC"};
    {
        ProfileFile f(ini);
        for (std::size_t i = 0; i < std::size(values); ++i)
            f.WriteString("s", "k" + std::to_string(i), values[i]);
    }
    ProfileFile f(ini);
    EXPECT_EQ(f.ReadString("s", "k0", ""), values[0]);
    EXPECT_EQ(f.ReadString("s", "k1", ""), values[1]);
    EXPECT_EQ(f.ReadString("s", "k2", ""), std::string(2047, 'b'));
    EXPECT_EQ(f.ReadString("s", "k3", ""), std::string(2047, 'c'));
    EXPECT_EQ(f.ReadString("s", "k4", ""), "ab");
    EXPECT_EQ(f.ReadString("s", "k5", ""), values[5]);
    // Letters beyond ASCII are not folded.
    f.WriteString("\xC4", "k", "upper");
    EXPECT_EQ(f.ReadString("\xE4", "k", "def"), "def");
}

// Failures made in ways that hold for root as well.
TEST_F(ProfileFileTest, FailedWriteUnderRegularFileReportsAndDropsChanges)
{
    // A regular file where a folder should be makes the save fail for every user, root included.
    writeFile(dir / "plain", "not a directory");
    const std::string path = dir / "plain/arvento.ini";
    {
        ProfileFile f(path);
        f.WriteString("a", "k", "v");
        // After the failed flush the pending changes are dropped, so reads show the old empty
        // state.
        expectWriteFails(f);
        EXPECT_EQ(f.ReadString("a", "k", "def"), "def");
        EXPECT_TRUE(f.ReadSections().empty());
    }
    EXPECT_EQ(readFile(dir / "plain"), "not a directory");
    {
        ProfileFile f(path);
        f.WriteString("a", "k", "v"); // released without flush: the failure is swallowed
    }
    // Not even a lock file is left, since nothing can be made under a regular file.
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string> {"plain"}));
}

// A read-only set file fails the flush, and the pending write and erase are dropped, so "1" reads
// back. Making the file writable again before release must not trigger a second attempt.
TEST_F(ProfileFileTest, ReadOnlyFileByModeIsRefusedAndNotRetried)
{
    const std::string before = "[a]\r\nx=1\r\n";
    writeFile(ini, before);
    setReadOnly(ini, true);
    {
        ProfileFile f(ini);
        f.WriteString("a", "x", "2");
        f.EraseSection("a");
        expectWriteFails(f);
        EXPECT_EQ(f.ReadString("a", "x", ""), "1");
        setReadOnly(ini, false); // released now, it must not try again
    }
    EXPECT_EQ(readFile(ini), before);
    // The lock file is made here, unlike in the case of a path under a regular file.
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string> {"arvento.ini", "arvento.ini.lock"}));
}

#ifndef _WIN32
// Two 3000-byte values push the new text past the 4096-byte limit, so the write fails partway. The
// old file must keep its bytes and inode, and no temporary file may remain.
TEST_F(ProfileFileTest, FullDiskLeavesOldFileByteIdentical)
{
    std::string before = "; hand-made\n[a]\nx=1\n[b]\ny=2";
    writeFile(ini, before);
    const std::uint64_t inode = fileIdentity(ini);
    {
        ProfileFile f(ini);
        f.WriteString("a", "x", std::string(3000, 'v'));
        f.WriteString("c", "big", std::string(3000, 'w'));
        // limit is declared after f, so it is destroyed first. f's release then happens outside
        // its scope, and the unchanged file shows that the dropped changes are not retried.
        FileSizeLimit limit(4096);
        expectWriteFails(f);
    }
    EXPECT_EQ(readFile(ini), before);
    EXPECT_EQ(fileIdentity(ini), inode);
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string> {"arvento.ini", "arvento.ini.lock"}));
}
#endif

TEST_F(ProfileFileTest, UnreadableSetFileIsNeverReplaced)
{
    // A directory where the set file should be (and on POSIX a FIFO): read
    // as empty (without hanging on the FIFO), and no write replaces them.
    makeDirs(ini);
    writeFile(ini + kSep + "inside", "x");
    std::vector<std::string> paths {ini};
    std::vector<std::string> names {"arvento.ini", "arvento.ini.lock"};
#ifndef _WIN32
    const std::string fifo = dir / "fifo.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    paths.push_back(fifo);
    names.push_back("fifo.ini");
    names.push_back("fifo.ini.lock");
#endif
    // For each path, a read finds no sections and a write attempt fails, leaving the directory or
    // FIFO in place. Each path still gets its .lock file beside it.
    for (const std::string& path : paths) {
        ProfileFile f(path);
        EXPECT_TRUE(f.ReadSections().empty());
        f.WriteString("a", "k", "v");
        expectWriteFails(f);
    }
    EXPECT_EQ(readFile(ini + kSep + "inside"), "x");
    EXPECT_EQ(namesIn(ini), (std::vector<std::string> {"inside"}));
#ifndef _WIN32
    EXPECT_TRUE(S_ISFIFO(modeOf(fifo)));
#endif
    EXPECT_EQ(namesIn(dir.path()), names);
}

// Random garbage, a NUL, multi-megabyte lines and duplicate sections must not stop reads. A save
// must change only the lines written and keep every other line byte for byte.
TEST_F(ProfileFileTest, DamagedFileKeepsEveryOtherLineOnWrite)
{
    // The fixed seed gives the same garbage on every run.
    std::mt19937 rng(12345);
    auto garbageLine = [&](std::size_t n) {
        std::string s;
        while (s.size() < n) {
            char c = static_cast<char>(rng() & 0xFF);
            // Without '\n' a garbage line stays one line, and without '[' it can never read as a
            // header.
            if (c != '\n' && c != '[')
                s += c;
        }
        s.back() = 'z'; // a CR at the end would be part of the line break
        return s;
    };
    // A NUL follows "1", so reading a gives "1" although the line goes on.
    std::string withNul("a=1\0hidden", 10);
    std::vector<std::string> lines = {"[first]", "k=1", "[garbage]"};
    for (int i = 0; i < 64; ++i)
        lines.push_back(garbageLine(64));
    lines.push_back("[nul]");
    lines.push_back(withNul);
    lines.push_back("[huge]");
    // 5 << 20 is 5 MiB of value, far beyond the 2047-byte read limit.
    lines.push_back("big=" + std::string(5 << 20, 'x'));
    lines.push_back(garbageLine(3 << 20));
    lines.push_back("keyless line");
    lines.push_back("[dup]");
    lines.push_back("a=1");
    lines.push_back("[DUP]");
    lines.push_back("a=2");
    lines.push_back("[last]");
    lines.push_back("k=v");
    // The file uses LF breaks and has no final break, so the expected text, joined with CRLF, also
    // checks the switch to CRLF with a final break.
    std::string bytes = join(lines, "\n");
    bytes.pop_back(); // no final line break
    writeFile(ini, bytes);

    {
        ProfileFile f(ini);
        std::vector<std::string> names = f.ReadSections();
        // Seven headers are written: first, garbage, nul, huge, dup, DUP and last.
        ASSERT_GE(names.size(), 7u);
        EXPECT_EQ(names.front(), "first");
        EXPECT_EQ(names.back(), "last");
        EXPECT_EQ(f.ReadString("nul", "a", ""), "1");
        EXPECT_EQ(f.ReadString("huge", "big", ""), std::string(2047, 'x'));
        EXPECT_EQ(f.ReadString("last", "k", ""), "v");
        // dup and DUP match regardless of case, so only the first of them is changed.
        f.WriteString("dup", "a", "3");
        f.WriteString("first", "k2", "new");
        f.WriteString("new", "n", "v");
    }
    std::vector<std::string> expected = lines;
    // k2 lands right after k=1, the last key of [first], at index 2.
    expected.insert(expected.begin() + 2, "k2=new");
    auto dupLine = std::find(expected.begin(), expected.end(), "[dup]") + 1;
    *dupLine = "a=3";
    expected.push_back("[new]");
    expected.push_back("n=v");
    EXPECT_TRUE(readFile(ini) == join(expected)); // not EXPECT_EQ: no megabytes in the log
}

// Each of the 5000 sets takes seven lines: a header and six keys.
TEST_F(ProfileFileTest, ThousandsOfSetsStayInOrderAndApart)
{
    const int count = 5000;
    std::vector<std::string> lines;
    auto id = [](int i) { return "SET-" + std::to_string(100000 + i); };
    for (int i = 0; i < count; ++i) {
        lines.push_back("[" + id(i) + "]");
        for (const char* key : {"setname", "source", "sub", "filter", "destination", "date"})
            lines.push_back(std::string(key) + "=" + key + std::to_string(i));
    }
    writeFile(ini, join(lines));
    {
        ProfileFile f(ini);
        std::vector<std::string> names = f.ReadSections();
        ASSERT_EQ(names.size(), static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            ASSERT_EQ(names[static_cast<std::size_t>(i)], id(i));
            // Keys are read in a different order from the one written, so lookups do not rely on
            // position.
            for (const char* key : {"source", "destination", "filter", "sub", "setname", "date"})
                ASSERT_EQ(f.ReadString(names[static_cast<std::size_t>(i)], key, ""), key + std::to_string(i));
        }
        // The lowercase name still finds SET-102500, the set with index 2500. Its date line sits
        // at 2500 * 7 + 6.
        f.WriteString("set-102500", "date", "stamped");
        f.EraseSection(id(10));
    }
    std::vector<std::string> expected = lines;
    // This is patched before the erase, because removing set 10's seven lines shifts every line
    // after them.
    expected[2500 * 7 + 6] = "date=stamped";
    expected.erase(expected.begin() + 10 * 7, expected.begin() + 11 * 7);
    EXPECT_TRUE(readFile(ini) == join(expected));
}

} // namespace
