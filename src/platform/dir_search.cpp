/*
 * Lists one directory into a reusable DirectoryListing and sorts it by name, ignoring case. The
 * listing keeps every name in one shared buffer. readDirectory resets the listing and facts, then
 * hands the work to the platform layer; searchDirectory first splits a query into directory and
 * pattern.
 */
#include "platform/dir_search.h"

#include <algorithm>

#include "platform/ascii.h"
#include "platform/files.h"
#include "platform/os_calls.h"

namespace arvento::platform {

// NTFS keeps names in upper-case order, so "_" sorts after the letters.
bool nameOrderLess(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char ca = asciiUpper(static_cast<unsigned char>(a[i]));
        const unsigned char cb = asciiUpper(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    // Names that differ only in letter case fall back to raw bytes, so "ABC" sorts before "abc"
    // and the order stays total.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

void DirectoryListing::clear()
{
    names_.clear();
    entries_.clear();
}

void DirectoryListing::add(std::string_view name, EntryKind kind, bool hidden)
{
    // The offset is the buffer's size before the append, so it points at the name's first byte.
    entries_.push_back(
        Entry {static_cast<std::uint32_t>(names_.size()), static_cast<std::uint32_t>(name.size()), kind, hidden});
    names_.append(name);
    names_.push_back('\0');
}

void DirectoryListing::sortByName()
{
    std::sort(entries_.begin(), entries_.end(), [this](const Entry& a, const Entry& b) {
        return nameOrderLess({names_.data() + a.offset, a.length}, {names_.data() + b.offset, b.length});
    });
}

bool readDirectory(const std::string& directory, DirectoryListing& out, const WildcardPattern* pattern,
                   bool includeHidden, DirectoryFacts* facts)
{
    out.clear();
    DirectoryFacts own;
    DirectoryFacts& found = facts ? *facts : own;
    found = {};
    // The last argument tells the platform layer whether the caller wants facts, so it can skip
    // looking up the identity.
    return os::listDirectory(directory, out, pattern, includeHidden, found, facts != nullptr);
}

bool searchDirectory(std::string_view query, DirectoryListing& out, bool includeHidden)
{
    const std::size_t cut = query.rfind(kPathSeparator);
    std::string directory = cut == std::string_view::npos ? std::string(".") : std::string(query.substr(0, cut + 1));
    const WildcardPattern pattern(cut == std::string_view::npos ? query : query.substr(cut + 1));
    return readDirectory(directory, out, &pattern, includeHidden);
}

} // namespace arvento::platform
