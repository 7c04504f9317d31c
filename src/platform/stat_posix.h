#pragma once
// What the POSIX half reads out of a stat() result, in one place for both of
// its files.
#include <sys/stat.h>

#include "platform/files.h"

namespace arvento::platform {

// Age and size of a regular file; kNoFile / -1 for anything else.
FileInfo regularFileInfo(const struct stat& st);
// The stamp of whatever the stat result describes.
FileStamp stampOf(const struct stat& st);

} // namespace arvento::platform
