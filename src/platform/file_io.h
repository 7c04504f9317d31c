#pragma once
// Reading a small file whole and replacing one whole: the I/O under the set
// file. Paths are byte strings handed to the OS unchanged.
#include <string>

namespace arvento::platform {

enum class ReadOutcome {
    Read, // the file's bytes are in the output
    Missing, // nothing there, or a path that cannot name a file (one below a regular file)
    Unreadable, // something is there that could not be read: a directory, a special file, a read error
};

// Reads the regular file at the path whole. Never waits: a FIFO in the file's
// place is refused, not opened for a writer to come.
ReadOutcome readWholeFile(const std::string& path, std::string& out);

// Replaces the file's content whole. The bytes go to a new hidden file beside
// it, which is flushed to the disk and renamed over the file, so a crash, a
// kill or a full disk leaves either the old file or the new one. Where no new
// file may be made beside it but the file itself may be written, it is
// written over in place. A symbolic
// link is written through (the link stays, its target gets the bytes). A file
// that existed keeps its owner and mode (its attributes, on Windows); a new one
// is created as any new file is. Refused when the path names anything but a
// regular file, or a file that is read-only. False on any failure; the file is
// then exactly as it was and no temporary file is left.
bool replaceFile(const std::string& path, const std::string& bytes);

} // namespace arvento::platform
