#include "platform/dir_search.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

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
    if (S_ISLNK(st.st_mode)) {
        // Only a link to a regular file takes part, as that file.
        if (::fstatat(dirFd, e.d_name, &st, 0) != 0 || !S_ISREG(st.st_mode))
            return false;
        kind = EntryKind::File;
        return true;
    }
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

} // namespace

bool readDirectory(const std::string& directory, DirectoryListing& out, const WildcardPattern* pattern,
                   bool includeHidden)
{
    out.clear();
    if (directory.empty())
        return false;
    DIR* dir = ::opendir(directory.c_str());
    if (!dir)
        return false;
    const int fd = ::dirfd(dir);
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name(e->d_name, std::strlen(e->d_name));
        const bool hidden = !name.empty() && name[0] == '.';
        if (name.empty() || (hidden && !includeHidden))
            continue;
        if (pattern && !pattern->matches(name))
            continue;
        EntryKind kind;
        if (classify(fd, *e, kind))
            out.add(name, kind, hidden);
    }
    ::closedir(dir);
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
