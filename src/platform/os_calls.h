#pragma once
// The single OS calls that the shared algorithms of this layer are built on
// (files.cpp, file_io.cpp); each platform half defines them. Nothing above
// the platform layer uses them.
#include <string>

namespace arvento::platform::os {

// True for a character that separates the names of a path.
bool isSeparator(char c);
// Creates one directory. False only when no later step of a deeper path can
// succeed (a regular file stands in the way); other failures are left to the
// caller's final check.
bool makeDirectory(const std::string& path);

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

} // namespace arvento::platform::os
