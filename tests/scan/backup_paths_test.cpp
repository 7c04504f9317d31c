/*
 * Tests that BackupMapping, SourceParent and RelativePath place each file found under a source
 * folder at a matching spot under a backup destination, for both Windows and POSIX path styles.
 * The expected values follow one rule: the destination, then a separator, then the file's path
 * relative to SourceParent(source). So the source folder's own name is kept. For example,
 * "/data/docs" has parent "/data/", so "/data/docs/a.txt" becomes "/backup" + "/" + "docs/a.txt".
 * checkMapping runs each table row, and the last two tests call SourceParent and RelativePath
 * directly.
 */
#include <gtest/gtest.h>

#include <string>

#include "scan/backup_paths.h"

namespace arvento {
namespace {

// One table row: the source folder, the destination, one file under the source, and the expected
// backup file path and backup directory. The directory keeps its trailing separator.
struct MappingCase {
    const char* source;
    const char* destination;
    const char* file;
    const char* backupPath;
    const char* backupDirectory;
};

// SCOPED_TRACE labels any failure with the row's inputs, because the same checks run for every
// row.
void checkMapping(const MappingCase& c, const PathStyle& style)
{
    SCOPED_TRACE(std::string("source ") + c.source + " destination " + c.destination + " file " + c.file);
    const BackupMapping mapping(c.source, c.destination, style);
    EXPECT_EQ(mapping.backupPath(c.file), c.backupPath);
    EXPECT_EQ(mapping.backupDirectory(c.file), c.backupDirectory);
    // The backup path is the backup directory followed by the file's name.
    const std::string path = c.backupPath;
    const std::string directory = c.backupDirectory;
    // ASSERT_EQ returns from checkMapping on failure, so the check on the rest of the path only
    // runs when the directory really is a prefix of the path.
    ASSERT_EQ(path.compare(0, directory.size(), directory), 0);
    // Nothing after the directory may hold a separator. For example, "/backup/docs/sub/b.txt"
    // minus "/backup/docs/sub/" leaves the single name "b.txt".
    EXPECT_EQ(path.find(style.separator, directory.size()), std::string::npos);
}

TEST(BackupPaths, WindowsWorkedExamples)
{
    // A destination that already ends in a separator is not trimmed, so "E:\\" gives
    // "E:\\\\Docs\\a.txt". A trailing separator on the source gives the same result as none.
    const MappingCase cases[] = {
        {"C:\\Data\\Docs", "E:\\Backup", "C:\\Data\\Docs\\a.txt", "E:\\Backup\\Docs\\a.txt", "E:\\Backup\\Docs\\"},
        {"C:\\Data\\Docs", "E:\\Backup", "C:\\Data\\Docs\\Sub\\b.txt", "E:\\Backup\\Docs\\Sub\\b.txt",
         "E:\\Backup\\Docs\\Sub\\"},
        {"C:\\Data\\Docs\\", "E:\\Backup", "C:\\Data\\Docs\\a.txt", "E:\\Backup\\Docs\\a.txt", "E:\\Backup\\Docs\\"},
        {"C:\\Data\\Docs", "E:\\", "C:\\Data\\Docs\\a.txt", "E:\\\\Docs\\a.txt", "E:\\\\Docs\\"},
        {"C:\\", "E:\\Backup", "C:\\a.txt", "E:\\Backup\\a.txt", "E:\\Backup\\"},
        {"C:\\", "E:\\Backup", "C:\\Sub\\b.txt", "E:\\Backup\\Sub\\b.txt", "E:\\Backup\\Sub\\"},
        {"C:\\", "E:\\", "C:\\a.txt", "E:\\\\a.txt", "E:\\\\"},
        // the root of a network share: its parent's drive differs from every
        // file's, so the whole path is taken
        {"\\\\server\\share", "E:\\Backup", "\\\\server\\share\\a.txt", "E:\\Backup\\\\\\server\\share\\a.txt",
         "E:\\Backup\\\\\\server\\share\\"},
        // below a share it is an ordinary source
        {"\\\\server\\share\\Docs", "E:\\Backup", "\\\\server\\share\\Docs\\S\\a.txt", "E:\\Backup\\Docs\\S\\a.txt",
         "E:\\Backup\\Docs\\S\\"},
        // letter case of the source text may differ from the walked text
        {"c:\\data\\DOCS", "E:\\Backup", "C:\\Data\\Docs\\a.txt", "E:\\Backup\\Docs\\a.txt", "E:\\Backup\\Docs\\"},
    };
    for (const MappingCase& c : cases)
        checkMapping(c, kWindowsPathStyle);
}

TEST(BackupPaths, PosixCounterparts)
{
    // These rows mirror the Windows ones. A relative source such as "docs" has itself as parent,
    // so the whole file path is appended.
    const MappingCase cases[] = {
        {"/data/docs", "/backup", "/data/docs/a.txt", "/backup/docs/a.txt", "/backup/docs/"},
        {"/data/docs", "/backup", "/data/docs/sub/b.txt", "/backup/docs/sub/b.txt", "/backup/docs/sub/"},
        {"/data/docs/", "/backup", "/data/docs/a.txt", "/backup/docs/a.txt", "/backup/docs/"},
        {"/data/docs", "/", "/data/docs/a.txt", "//docs/a.txt", "//docs/"},
        {"/", "/backup", "/a.txt", "/backup/a.txt", "/backup/"},
        {"/", "/backup", "/sub/b.txt", "/backup/sub/b.txt", "/backup/sub/"},
        {"/", "/", "/a.txt", "//a.txt", "//"},
        // no share rule: a path with two leading separators is an ordinary one
        {"//server/share", "/backup", "//server/share/a.txt", "/backup/share/a.txt", "/backup/share/"},
        // names compare exactly: no drive letters, no case folding
        {"/data/C:x", "/backup", "/data/C:x/a.txt", "/backup/C:x/a.txt", "/backup/C:x/"},
        // the text is carried as it is, also bytes that are not UTF-8
        {"/data/caf\xe9", "/backup", "/data/caf\xe9/n\xff.txt", "/backup/caf\xe9/n\xff.txt", "/backup/caf\xe9/"},
        // a relative source
        {"docs", "/backup", "docs/a.txt", "/backup/docs/a.txt", "/backup/docs/"},
    };
    for (const MappingCase& c : cases)
        checkMapping(c, kPosixPathStyle);
}

// SourceParent drops the last component and keeps the separator before it. A trailing separator on
// the input is ignored. A root returns itself, and a name with no separator ("Docs") or an empty
// string comes back unchanged.
TEST(SourceParent, BothStyles)
{
    EXPECT_EQ(SourceParent("C:\\Data\\Docs", kWindowsPathStyle), "C:\\Data\\");
    EXPECT_EQ(SourceParent("C:\\Data\\Docs\\", kWindowsPathStyle), "C:\\Data\\");
    EXPECT_EQ(SourceParent("C:\\", kWindowsPathStyle), "C:\\");
    EXPECT_EQ(SourceParent("\\\\server\\share", kWindowsPathStyle), "\\\\server\\");
    EXPECT_EQ(SourceParent("Docs", kWindowsPathStyle), "Docs");
    EXPECT_EQ(SourceParent("/data/docs", kPosixPathStyle), "/data/");
    EXPECT_EQ(SourceParent("/data/docs/", kPosixPathStyle), "/data/");
    EXPECT_EQ(SourceParent("/", kPosixPathStyle), "/");
    EXPECT_EQ(SourceParent("", kPosixPathStyle), "");
    // Under POSIX a backslash is an ordinary character, so "data\\docs" is one component and the
    // parent is "/".
    EXPECT_EQ(SourceParent("/data\\docs", kPosixPathStyle), "/");
}

// RelativePath drops the leading components the base (ending in a separator) and the target share,
// and emits ".." for each base component left over. For example, "C:\\a\\x\\y\\" to "C:\\b\\f.txt"
// leaves a, x and y, giving three ".." then "b\\f.txt". Windows compares without case but keeps
// the target's spelling. A different drive or share returns the target whole.
TEST(RelativePath, GeneralRule)
{
    struct Case {
        const char* base;
        const char* target;
        const char* windows;
        const char* posix;
    };
    const Case cases[] = {
        {"C:\\a\\", "C:\\a\\b\\f.txt", "b\\f.txt", nullptr},
        {"C:\\a\\x\\", "C:\\a\\b\\f.txt", "..\\b\\f.txt", nullptr},
        {"C:\\a\\x\\y\\", "C:\\b\\f.txt", "..\\..\\..\\b\\f.txt", nullptr},
        {"C:\\A\\", "c:\\a\\B\\f.txt", "B\\f.txt", nullptr},
        {"C:\\a\\", "D:\\a\\f.txt", "D:\\a\\f.txt", nullptr},
        {"\\\\srv\\s1\\", "\\\\SRV\\S1\\d\\f", "d\\f", nullptr},
        {"\\\\srv\\s1\\", "\\\\srv\\s2\\d\\f", "\\\\srv\\s2\\d\\f", nullptr},
        {"C:\\a\\", "C:\\a\\b\\", "b\\", nullptr},
        {"C:\\a\\", "C:\\a\\", "", nullptr},
        {"C:x\\", "C:f", "..\\f", nullptr},
        {"/a/", "/a/b/f.txt", nullptr, "b/f.txt"},
        {"/a/x/", "/a/b/f.txt", nullptr, "../b/f.txt"},
        {"/A/", "/a/b/f.txt", nullptr, "../a/b/f.txt"},
        {"/a/", "/a/b/", nullptr, "b/"},
        {"/", "/f", nullptr, "f"},
        {"a/", "a/f", nullptr, "f"},
    };
    // A null column means that row is not checked under that style. For example, "C:x\\" is only a
    // Windows case, where "C:" is split off as the drive so "x" and "f" are compared.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " | " + c.target);
        if (c.windows) {
            EXPECT_EQ(RelativePath(c.base, c.target, kWindowsPathStyle), c.windows);
        }
        if (c.posix) {
            EXPECT_EQ(RelativePath(c.base, c.target, kPosixPathStyle), c.posix);
        }
    }
}

// backupRoot equals the backup directory of a file lying directly in the source, so a root source
// maps straight onto the destination plus a separator.
TEST(BackupMapping, BackupRootIsTheFolderTheSourceIsMirroredInto)
{
    EXPECT_EQ(BackupMapping("/data/docs", "/backup", kPosixPathStyle).backupRoot(), "/backup/docs/");
    EXPECT_EQ(BackupMapping("/data/docs/", "/backup", kPosixPathStyle).backupRoot(), "/backup/docs/");
    EXPECT_EQ(BackupMapping("/", "/backup", kPosixPathStyle).backupRoot(), "/backup/");
    EXPECT_EQ(BackupMapping("C:\\Data\\Docs", "E:\\", kWindowsPathStyle).backupRoot(), "E:\\\\Docs\\");
}

} // namespace
} // namespace arvento
