#pragma once
// The single OS calls that the shared algorithms of this layer are built on
// (files.cpp, file_io.cpp, copy_files.cpp, dir_search.cpp); each platform
// half defines them. Nothing above the platform layer uses them.
#include <cstddef>
#include <span>
#include <string>

#include "platform/copy_files.h"
#include "platform/dir_search.h"

namespace arvento::platform::os {

// True for a character that separates the names of a path.
bool isSeparator(char c);
// How many leading characters of the path are its drive part ("C:",
// "\\server\share"), which cannot be made and need not be; 0 on POSIX.
std::size_t drivePartLength(const std::string& path);
// Creates one directory: 0, or the error code; something other than a
// directory in the way reads as "not a directory".
int makeDirectory(const std::string& path);
// The error code of a path whose directory is not there.
int pathNotFoundError();

// The file a write replaces: a symbolic link is written through, so the link
// stays and its target receives the bytes.
std::string writeTarget(const std::string& path);
// False when something stands at the path that must not be replaced whole:
// anything but a regular file, or a read-only file.
bool mayReplace(const std::string& path);
// The directory holding the path ("." when the path has no directory part).
std::string directoryOf(const std::string& path);
// Makes a rename inside the directory durable, where the system allows it.
void flushDirectory(const std::string& directory);

// readDirectory() past its common start: `out` and `found` are cleared;
// `identify`: the caller wants the directory's identity, where it costs a
// look of its own.
bool listDirectory(const std::string& directory, DirectoryListing& out, const WildcardPattern* pattern,
                   bool includeHidden, DirectoryFacts& found, bool identify);

// The codes by which the system refuses to make one entry, each with what the
// user is told of it. All but the link's blame the entry (isEntryRefusal).
struct RefusalCode {
    int code;
    RefusalKind kind;
};
std::span<const RefusalCode> refusalCodes();

} // namespace arvento::platform::os
