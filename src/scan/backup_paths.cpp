/*
 * Works out where a source file's backup copy lives by rewriting path text under a PathStyle,
 * which sets the separator and whether drives and case-free names apply. Small helpers split a
 * path into its directory part and file name, and NameCursor steps through the directory names of
 * a part. AppendRelativePath drops the names that base and target share, writes ".." for each name
 * left in base, and copies target's remaining names. BackupMapping works out the source parent
 * once, then puts the destination and a separator in front of each relative path.
 */
#include "scan/backup_paths.h"

#include <utility>

#include "platform/ascii.h"

namespace arvento {

namespace {

bool closesDirectoryPart(char c, const PathStyle& style)
{
    // In Windows form a colon also closes the directory part, so "C:file" splits into "C:" and
    // "file".
    return c == style.separator || (style.windows && c == ':');
}

// Up to and including the last separator (or, in Windows form, colon).
std::string_view directoryPart(std::string_view path, const PathStyle& style)
{
    // Scanning backwards makes the last separator win: "a/b/c.txt" gives "a/b/", and a path with
    // no separator gives an empty part.
    for (std::size_t i = path.size(); i > 0; --i) {
        if (closesDirectoryPart(path[i - 1], style))
            return path.substr(0, i);
    }
    return {};
}

std::string_view fileNamePart(std::string_view path, const PathStyle& style)
{
    // A path that ends in a separator has an empty file name here.
    return path.substr(directoryPart(path, style).size());
}

bool sameName(std::string_view a, std::string_view b, const PathStyle& style)
{
    if (!style.windows)
        return a == b;
    return platform::equalsIgnoringAsciiCase(a, b);
}

// The directory names of a directory part with its drive removed. The empty
// text before a leading separator and after the final one is not a name.
class NameCursor {
public:
    NameCursor(std::string_view text, char separator)
        : text_(text)
        , separator_(separator)
        , pos_(!text.empty() && text[0] == separator ? 1 : 0)
    {}
    bool next(std::string_view& name)
    {
        // A final separator leaves pos_ at the end, so "a/b/" yields "a" and "b" and then stops
        // without an empty name.
        if (pos_ >= text_.size())
            return false;
        const std::size_t end = text_.find(separator_, pos_);
        if (end == std::string_view::npos) {
            name = text_.substr(pos_);
            pos_ = text_.size();
        } else {
            name = text_.substr(pos_, end - pos_);
            pos_ = end + 1;
        }
        return true;
    }

private:
    std::string_view text_;
    char separator_;
    std::size_t pos_;
};

std::string_view withoutDrive(std::string_view directory, std::string_view drive)
{
    // When the directory part is shorter than the drive, for example a share path with no
    // directory after it, nothing remains.
    return directory.size() >= drive.size() ? directory.substr(drive.size()) : std::string_view {};
}

} // namespace

std::string SourceParent(std::string_view source, const PathStyle& style)
{
    if (source.size() >= 2) {
        // Leaving out the last character means a trailing separator is ignored: "/home/user/docs/"
        // and "/home/user/docs" both give "/home/user/".
        const std::size_t cut = source.substr(0, source.size() - 1).rfind(style.separator);
        if (cut != std::string_view::npos)
            return std::string(source.substr(0, cut + 1));
    }
    // A one-character source such as "/" is returned unchanged, and so is a name with no
    // separator.
    return std::string(source);
}

std::string_view PathDrive(std::string_view path, const PathStyle& style)
{
    if (!style.windows)
        return {};
    if (path.size() >= 2 && path[1] == ':')
        return path.substr(0, 2);
    // "\\server\share\dir" gives "\\server\share"; a path that ends inside the server or share
    // name is its own drive.
    if (path.size() >= 2 && path[0] == style.separator && path[1] == style.separator) {
        const std::size_t serverEnd = path.find(style.separator, 2);
        if (serverEnd == std::string_view::npos)
            return path;
        const std::size_t shareEnd = path.find(style.separator, serverEnd + 1);
        return shareEnd == std::string_view::npos ? path : path.substr(0, shareEnd);
    }
    return {};
}

void AppendRelativePath(std::string& out, std::string_view base, std::string_view target, const PathStyle& style)
{
    const std::string_view baseDrive = PathDrive(base, style);
    const std::string_view targetDrive = PathDrive(target, style);
    // Paths on different drives have no relation, so target is appended as given. Posix paths
    // always share the empty drive.
    if (!sameName(baseDrive, targetDrive, style)) {
        out.append(target);
        return;
    }
    // Only the directory parts are compared, and target's file name is appended last.
    NameCursor b(withoutDrive(directoryPart(base, style), baseDrive), style.separator);
    NameCursor t(withoutDrive(directoryPart(target, style), targetDrive), style.separator);
    std::string_view nb, nt;
    bool hasB = b.next(nb);
    bool hasT = t.next(nt);
    // For base "/home/user/" and target "/home/user/docs/x.txt", "home" and "user" are skipped,
    // and the result is "docs/x.txt".
    while (hasB && hasT && sameName(nb, nt, style)) {
        hasB = b.next(nb);
        hasT = t.next(nt);
    }
    // Base "/a/b/" with target "/a/c/f" leaves "b" in base and "c" in target, which gives
    // "../c/f".
    for (; hasB; hasB = b.next(nb)) {
        out.append("..");
        out.push_back(style.separator);
    }
    for (; hasT; hasT = t.next(nt)) {
        out.append(nt);
        out.push_back(style.separator);
    }
    out.append(fileNamePart(target, style));
}

std::string RelativePath(std::string_view base, std::string_view target, const PathStyle& style)
{
    std::string out;
    AppendRelativePath(out, base, target, style);
    return out;
}

// parent_ is derived from the moved-in source_, which is declared before it, so it is ready when
// parent_ is built.
BackupMapping::BackupMapping(std::string source, std::string destination, PathStyle style)
    : source_(std::move(source))
    , destination_(std::move(destination))
    , parent_(SourceParent(source_, style))
    , style_(style)
{}

std::string BackupMapping::backupPath(std::string_view file) const
{
    std::string out;
    backupPathInto(file, out);
    return out;
}

void BackupMapping::backupPathInto(std::string_view file, std::string& out) const
{
    // For destination "/bk" and source "/home/user/docs", the file "/home/user/docs/x.txt" maps to
    // "/bk/docs/x.txt", keeping the source folder's own name.
    out.assign(destination_);
    out.push_back(style_.separator);
    AppendRelativePath(out, parent_, file, style_);
}

std::string BackupMapping::backupDirectory(std::string_view file) const
{
    std::string out(destination_);
    out.push_back(style_.separator);
    AppendRelativePath(out, parent_, directoryPart(file, style_), style_);
    return out;
}

std::string BackupMapping::backupRoot() const
{
    std::string directory = source_;
    // With the separator added, the source's directory part is the source itself.
    // "/home/user/docs" gives "/bk/docs/", and the root "/" gives "/bk/".
    if (directory.empty() || directory.back() != style_.separator)
        directory.push_back(style_.separator);
    return backupDirectory(directory);
}

} // namespace arvento
