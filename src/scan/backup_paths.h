#pragma once
// Where a source file's backup copy lives. A source directory is mirrored into
// a folder of its own name inside the destination (a root source straight into
// the destination), with its tree below that folder.
//
// The rules are written once over a path style, so the same code serves the
// native paths and the Windows form (drive letters, \\server\share names,
// letter case ignored when names are compared).
#include <string>
#include <string_view>

#include "platform/files.h"

namespace arvento {

struct PathStyle {
    char separator;
    // Drive letters ("C:"), network shares ("\\server\share") and ':' closing a
    // directory part are recognised, and names compare without regard to case.
    bool windows;
};

inline constexpr PathStyle kWindowsPathStyle {'\\', true};
inline constexpr PathStyle kPosixPathStyle {'/', false};
inline constexpr PathStyle kNativePathStyle = platform::kPathSeparator == '\\' ? kWindowsPathStyle : kPosixPathStyle;

// The source with its last component removed: the text up to and including the
// last separator before the final character; the source itself when there is
// none. A trailing separator on the source makes no difference.
std::string SourceParent(std::string_view source, const PathStyle& style = kNativePathStyle);

// The drive of a path: "C:" for a drive letter, "\\server\share" for a network
// path, otherwise empty (always empty in a style without drives).
std::string_view PathDrive(std::string_view path, const PathStyle& style = kNativePathStyle);

// The path of target relative to base (base is a directory path; target a
// file's path, or a directory path ending in a separator). Paths on different
// drives give target unchanged. Otherwise names common to both directory parts
// are skipped, each remaining name of base becomes "..", each remaining name of
// target is kept, and target's file name follows.
std::string RelativePath(std::string_view base, std::string_view target, const PathStyle& style = kNativePathStyle);
// The same, appended to out (no allocation when out has room).
void AppendRelativePath(std::string& out, std::string_view base, std::string_view target,
                        const PathStyle& style = kNativePathStyle);

// The mapping of one set, prepared once for many files: a file's backup path
// is the destination, a separator and the file's path relative to the source
// parent; its backup directory is the same up to and including the last
// separator.
class BackupMapping {
public:
    BackupMapping(std::string source, std::string destination, PathStyle style = kNativePathStyle);

    const std::string& source() const { return source_; }
    const std::string& destination() const { return destination_; }
    const std::string& sourceParent() const { return parent_; }

    std::string backupPath(std::string_view file) const;
    std::string backupDirectory(std::string_view file) const;
    // Writes the backup path into out, reusing its storage.
    void backupPathInto(std::string_view file, std::string& out) const;
    // The backup directory of the files directly in the source: the folder the
    // source is mirrored into.
    std::string backupRoot() const;

private:
    std::string source_;
    std::string destination_;
    std::string parent_;
    PathStyle style_;
};

} // namespace arvento
