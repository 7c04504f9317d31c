#pragma once
// A directory stream (opendir, fdopendir) that closes itself, for the POSIX
// half of this layer; the Win32 half has win32::Search.
#include <dirent.h>

#include <memory>

namespace arvento::platform {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using OpenDir = std::unique_ptr<DIR, DirCloser>;

} // namespace arvento::platform
