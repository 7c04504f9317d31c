#pragma once
// Directory search: the entries of one directory, in a fixed order.
//
// Only regular files and directories are ever delivered. Anything else (on
// POSIX a FIFO, socket or device; on Windows an entry with the system
// attribute) is left out, so it is never opened or entered. A symbolic link to
// a regular file is delivered as that file, and a link to a directory (on
// Windows also a junction or mount point) as that directory (a walk that
// enters it keeps itself out of cycles by the directories' identities). A
// dangling link is left out. Hidden entries
// (on POSIX those whose name begins with "." and a "lost+found" at the root of
// a file system; on Windows those with the hidden attribute, and "." and "..")
// are left out unless asked for.
//
// Entries come in name order without regard to ASCII letter case, letters taken
// as upper case (the order the Windows file system keeps, so "_" follows "Z"),
// names equal that way in byte order; every run over the same tree sees the
// same sequence.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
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

// What a read of a directory found out about the directory itself.
struct DirectoryFacts {
    enum class Failure {
        None,
        Missing, // nothing there (it went, or never was): no error the user sees
        TooLong, // a path the system cannot take whole
        Unreadable, // there, but it cannot be read or entered
    };
    Failure failure = Failure::None;
    // Its identity, where the platform tells it from the same look.
    std::optional<DirId> id;
};

// Lists the directory's entries, keeping those whose name matches the pattern
// when one is given. False when the directory cannot be read (the listing is
// then empty; facts, when given, say why). A directory whose entries can be
// listed but not reached (no search right) counts as unreadable.
bool readDirectory(const std::string& directory, DirectoryListing& out, const WildcardPattern* pattern = nullptr,
                   bool includeHidden = false, DirectoryFacts* facts = nullptr);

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
