#include "platform/dir_search.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/open_dir_posix.h"
#include "platform/os_calls.h"

namespace arvento::platform {

namespace {

// Classifies an entry from its directory record, asking the file system only
// when the record does not tell (links, and file systems without d_type).
// False: leave the entry out.
bool classify(int dirFd, const dirent& e, EntryKind& kind)
{
    switch (e.d_type) {
    case DT_REG:
        kind = EntryKind::File;
        return true;
    case DT_DIR:
        kind = EntryKind::Directory;
        return true;
    case DT_LNK:
    case DT_UNKNOWN:
        break;
    default:
        return false; // FIFO, socket, device
    }
    struct stat st {};
    if (::fstatat(dirFd, e.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    // A link to a regular file takes part as that file, one to a directory as
    // that directory; a dangling link not at all.
    if (S_ISLNK(st.st_mode) && ::fstatat(dirFd, e.d_name, &st, 0) != 0)
        return false;
    if (S_ISREG(st.st_mode)) {
        kind = EntryKind::File;
        return true;
    }
    if (S_ISDIR(st.st_mode)) {
        kind = EntryKind::Directory;
        return true;
    }
    return false;
}

// The file system's own folder for recovered files, at its root: the system's
// business, never the user's (and only root may read it).
bool isFileSystemsOwn(int dirFd, std::string_view name, EntryKind kind, const struct stat& self)
{
    if (name != "lost+found" || kind != EntryKind::Directory)
        return false;
    struct stat above {};
    return ::fstatat(dirFd, "..", &above, 0) == 0 && (above.st_dev != self.st_dev || above.st_ino == self.st_ino);
}

DirectoryFacts::Failure failureOf(int error)
{
    if (error == ENOENT || error == ENOTDIR)
        return DirectoryFacts::Failure::Missing;
    return error == ENAMETOOLONG ? DirectoryFacts::Failure::TooLong : DirectoryFacts::Failure::Unreadable;
}

} // namespace

bool os::listDirectory(const std::string& directory, DirectoryListing& out, const WildcardPattern* pattern,
                       bool includeHidden, DirectoryFacts& found, bool)
{
    if (directory.empty()) {
        found.failure = DirectoryFacts::Failure::Missing;
        return false;
    }
    const OpenDir dir(::opendir(directory.c_str()));
    if (!dir) {
        found.failure = failureOf(errno);
        return false;
    }
    const int fd = ::dirfd(dir.get());
    // Looked at through the directory itself: this needs the right to enter
    // it, which reading its names does not, and names the directory for cycles.
    struct stat self {};
    if (::fstatat(fd, ".", &self, 0) != 0) {
        found.failure = failureOf(errno == ENOENT ? EACCES : errno);
        return false;
    }
    found.id = DirId {static_cast<std::uint64_t>(self.st_dev), static_cast<std::uint64_t>(self.st_ino)};
    while (const dirent* e = ::readdir(dir.get())) {
        const std::string_view name(e->d_name, std::strlen(e->d_name));
        const bool hidden = !name.empty() && name[0] == '.';
        if (name.empty() || (hidden && !includeHidden))
            continue;
        if (pattern && !pattern->matches(name))
            continue;
        EntryKind kind;
        if (!classify(fd, *e, kind))
            continue;
        if (isFileSystemsOwn(fd, name, kind, self)) {
            if (includeHidden)
                out.add(name, kind, true);
            continue;
        }
        out.add(name, kind, hidden);
    }
    out.sortByName();
    return true;
}

void selectMatches(const std::string&, const DirectoryListing& all, const WildcardPattern& pattern,
                   DirectoryListing& out)
{
    out.clear();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (pattern.matches(all.name(i)))
            out.add(all.name(i), all.kind(i), all.isHidden(i));
    }
}

} // namespace arvento::platform
