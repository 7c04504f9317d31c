#pragma once
// The file operations of the copy step: reading a source without waiting on
// it, writing a backup copy under a temporary name beside its final place and
// putting it there only when complete, and flushing a file system.
//
// Failures carry the OS's error code (errno, or on Windows GetLastError());
// osErrorText() words it for the user.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace arvento::platform {

// The OS's wording of an error code returned by the functions below.
std::string osErrorText(int code);

// A source file opened for reading.
class SourceFile {
public:
    SourceFile() = default;
    ~SourceFile();
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;

    // Opens the file for reading, leaving others free to read and write it.
    // The open never waits (a FIFO swapped in cannot hang the caller), and
    // anything that turns out not to be a regular file is refused. False when
    // nothing was opened.
    bool open(const std::string& path);
    // The size of the opened file, 64 bits.
    std::int64_t size() const { return size_; }
    // Reads up to `count` bytes: the number read, 0 at the end, -1 on failure
    // (error() tells why).
    std::int64_t read(void* buffer, std::size_t count);
    int error() const { return error_; }
    void close();

private:
    std::intptr_t fd_ = -1; // a descriptor, or a Windows handle
    std::int64_t size_ = 0;
    int error_ = 0;
};

// What stands at a backup path.
enum class BackupTarget {
    Missing,     // nothing: the copy is new
    Replaceable, // a regular file that may be replaced
    Blocked,     // a read-only file (by its mode; on Windows its read-only, hidden
                 // or system attribute, which Windows refuses to overwrite), a
                 // directory or a special file
};
BackupTarget backupTarget(const std::string& path);

// A backup copy being written: a new file under a short hidden name of its own
// in the backup directory, created with the mode of any new file. Until
// commit() succeeds it is only that temporary file, which is removed again when
// the object goes away, so a failed copy leaves the previous backup untouched.
// Windows has no flush of a whole file system for an ordinary user, so there
// commit() flushes each copy before it renames it.
class NewCopy {
public:
    NewCopy() = default;
    ~NewCopy();
    NewCopy(const NewCopy&) = delete;
    NewCopy& operator=(const NewCopy&) = delete;

    // Creates the temporary file in the directory. False when it cannot.
    bool create(const std::string& directory);
    const std::string& temporaryPath() const { return tempPath_; }
    // Writes all the bytes; false on failure (a short write included).
    bool write(const void* data, std::size_t count);
    // Gives the file the last-write time of this age. False on failure.
    bool setAge(FileAge age);
    // Gives the file the owner and permissions (on Windows the hidden, system
    // and archive attributes) of the file at the path, when there is one.
    // False on failure.
    bool takeAttributesOf(const std::string& path);
    // Forces the written data to the disk. False on failure.
    bool flushData();
    // Forces the data and everything the system keeps about the file to the
    // disk. False on failure.
    bool flushAll();
    // Closes the file and renames it over the target. False on failure; the
    // temporary file is then removed and the target left as it was.
    bool commit(const std::string& target);
    int error() const { return error_; }

private:
    void discard();

    std::intptr_t fd_ = -1; // a descriptor, or a Windows handle
    int dirFd_ = -1;        // POSIX: the backup directory, while the temporary file exists
    std::string tempPath_;
    std::string tempName_;
    int error_ = 0;
};

// True for the names NewCopy gives its temporary files.
bool isCopyLeftoverName(std::string_view name);
// A fresh name of that form, drawn at random.
std::string copyTemporaryName();
// Removes the temporary files of copies that never finished (a killed run)
// from the directory. Only regular files under our own names are touched.
void removeCopyLeftovers(const std::string& directory);

// Flushes everything written to the file system that holds the directory
// (on Windows, the directory itself: the copies were flushed one by one).
// 0 on success, otherwise the error code.
int syncFileSystem(const std::string& directory);

} // namespace arvento::platform
