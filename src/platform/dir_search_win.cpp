#include "platform/dir_search.h"

#include "platform/files.h"
#include "platform/os_calls.h"
#include "platform/win32.h"

namespace arvento::platform {

namespace {

// Runs the file search for the query and keeps what a walk may see.
bool search(const std::string& query, DirectoryListing& out, bool includeHidden, DirectoryFacts& facts)
{
    out.clear();
    WIN32_FIND_DATAA data {};
    win32::Search search(query, data);
    if (!search.found()) {
        // A directory without a matching entry is no failure; a missing
        // directory, or a file where the directory should be, is.
        const DWORD error = search.error();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES)
            return true;
        facts.failure = error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY || error == ERROR_INVALID_NAME
                            ? DirectoryFacts::Failure::Missing
                        : error == ERROR_FILENAME_EXCED_RANGE ? DirectoryFacts::Failure::TooLong
                                                              : DirectoryFacts::Failure::Unreadable;
        return false;
    }
    do {
        const std::string_view name(data.cFileName);
        const DWORD attributes = data.dwFileAttributes;
        const bool dots = name == "." || name == "..";
        const bool hidden = dots || (attributes & FILE_ATTRIBUTE_HIDDEN);
        if (name.empty() || (hidden && !includeHidden))
            continue;
        if (attributes & win32::kSpecialAttributes)
            continue;
        EntryKind kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::Directory : EntryKind::File;
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) && !dots) {
            // A junction or a link counts as what it leads to, a folder or a
            // file (the walk keeps itself out of cycles by the folders'
            // identities); a dangling one, or one to a special file, is left out.
            const std::size_t cut = query.find_last_of("\\/:");
            const std::string path = query.substr(0, cut == std::string::npos ? 0 : cut + 1) + std::string(name);
            const DWORD target = win32::resolvedAttributes(path);
            if (target == INVALID_FILE_ATTRIBUTES || (target & win32::kSpecialAttributes))
                continue;
            kind = (target & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::Directory : EntryKind::File;
        }
        out.add(name, kind, hidden);
    } while (search.next(data));
    // The file system's own order differs between file systems (FAT keeps
    // the order of creation): every layer delivers the same order.
    out.sortByName();
    return true;
}

std::string queryFor(const std::string& directory, const std::string& pattern)
{
    std::string query = directory;
    if (!win32::isSeparator(query.back()))
        query.push_back('\\');
    query.append(pattern);
    return query;
}

} // namespace

bool os::listDirectory(const std::string& directory, DirectoryListing& out, const WildcardPattern* pattern,
                       bool includeHidden, DirectoryFacts& found, bool identify)
{
    if (directory.empty() || win32::hasWildcard(directory)) {
        found.failure = DirectoryFacts::Failure::Missing;
        return false;
    }
    if (pattern && pattern->text().empty()) {
        if (directoryExists(directory))
            return true; // matches no name
        found.failure = DirectoryFacts::Failure::Missing;
        return false;
    }
    if (!search(queryFor(directory, pattern ? pattern->text() : std::string("*")), out, includeHidden, found))
        return false;
    // A walk enters junctions and links: the folder's identity (the one it
    // leads to) keeps it out of cycles. A look of its own: only when asked.
    if (identify)
        found.id = directoryId(directory);
    return true;
}

void selectMatches(const std::string& directory, const DirectoryListing& all, const WildcardPattern& pattern,
                   DirectoryListing& out)
{
    if (pattern.matchesEverything()) {
        // The whole listing: no second search needed.
        out.clear();
        for (std::size_t i = 0; i < all.size(); ++i)
            out.add(all.name(i), all.kind(i), all.isHidden(i));
        return;
    }
    readDirectory(directory, out, &pattern);
}

} // namespace arvento::platform
