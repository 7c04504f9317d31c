#pragma once
// Directory search: the entries of one directory, in a fixed order.
//
// Only regular files and directories are ever delivered. Anything else (on
// POSIX a FIFO, socket or device; on Windows an entry with the system
// attribute) is left out, so it is never opened or entered. A symbolic link to
// a regular file is delivered as that file; a link to a directory (on Windows
// any directory that is a reparse point, junctions included) and a dangling
// link are left out, so no walk can follow a link into a cycle. Hidden entries
// (on POSIX those whose name begins with "."; on Windows those with the hidden
// attribute, and "." and "..") are left out unless asked for.
//
// Entries come in name order without regard to ASCII letter case, letters taken
// as upper case (the order the Windows file system keeps, so "_" follows "Z"),
// names equal that way in byte order; every run over the same tree sees the
// same sequence.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/wildcard.h"

namespace arvento::platform {

enum class EntryKind : std::uint8_t { File, Directory };

// The result of one search. Reusable: a new search keeps the storage of the
// previous one, so walking a tree does not allocate per entry.
class DirectoryListing {
public:
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    std::string_view name(std::size_t i) const { return {names_.data() + entries_[i].offset, entries_[i].length}; }
    EntryKind kind(std::size_t i) const { return entries_[i].kind; }
    bool isDirectory(std::size_t i) const { return entries_[i].kind == EntryKind::Directory; }
    bool isHidden(std::size_t i) const { return entries_[i].hidden; }

    void clear();
    void add(std::string_view name, EntryKind kind, bool hidden = false);
    // Puts the entries into delivery order (see above).
    void sortByName();

private:
    struct Entry {
        std::uint32_t offset;
        std::uint32_t length;
        EntryKind kind;
        bool hidden;
    };
    std::string names_; // every name followed by a NUL
    std::vector<Entry> entries_;
};

// True when a sorts before b in delivery order.
bool nameOrderLess(std::string_view a, std::string_view b);

// Lists the directory's entries, keeping those whose name matches the pattern
// when one is given. False when the directory cannot be read (the listing is
// then empty); a missing directory is not an error the user sees.
bool readDirectory(const std::string& directory, DirectoryListing& out, const WildcardPattern* pattern = nullptr,
                   bool includeHidden = false);

// The entries of `all` (a listing of the directory made by readDirectory, hidden
// entries left out) that a search of the directory for the pattern delivers,
// into out, in delivery order. The POSIX layer filters the listing with the
// pattern; the Windows layer asks the file search itself, which also matches
// the short (8.3) names, so "*.doc" finds "report.docx" there.
void selectMatches(const std::string& directory, const DirectoryListing& all, const WildcardPattern& pattern,
                   DirectoryListing& out);

// A Windows-style search: an optional directory part ending in a separator,
// then a pattern ("docs/*.txt" lists docs with "*.txt"; "*.txt" the current
// directory).
bool searchDirectory(std::string_view query, DirectoryListing& out, bool includeHidden = false);

} // namespace arvento::platform
