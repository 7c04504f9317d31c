#pragma once
// The file operations of the copy step: reading a source without waiting on
// it, writing a backup copy under a temporary name beside its final place and
// putting it there only when complete, and flushing a file system.
//
// Failures carry the OS's error code (errno, or on Windows GetLastError());
// osErrorText() words it for the user.
#include <cstddef>
#include <cstdint>
#include <optional>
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
    // The size of the opened file when it was opened, 64 bits.
    std::int64_t size() const { return size_; }
    // Its size now (it may have changed meanwhile); -1 when unknown.
    std::int64_t sizeNow() const;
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
    Missing, // nothing: the copy is new
    Replaceable, // a regular file that may be replaced
    Blocked, // a read-only file (by its mode; on Windows its read-only, hidden
             // or system attribute, which Windows refuses to overwrite), a
             // directory or a special file
};
BackupTarget backupTarget(const std::string& path);
// The same, with the age and size fileInfo() gives, from one look at the path.
struct BackupLook {
    BackupTarget target = BackupTarget::Missing;
    FileInfo info;
};
BackupLook lookAtBackup(const std::string& path);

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
    // Instead of a temporary file, the existing copy itself, opened to be
    // written over: for a directory where no new file may be made. Nothing
    // stands for the old content then; commit() only closes it.
    bool openInPlace(const std::string& target);
    const std::string& temporaryPath() const { return tempPath_; }
    // Writes all the bytes; false on failure (a short write included).
    bool write(const void* data, std::size_t count);
    // Gives the file the last-write time of this age (the access time is set
    // too, to what it is), and commit() gives it again should the rename have
    // changed it. False on failure.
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
    // True when commit() failed because the temporary file was gone (the
    // backup folder deleted meanwhile): the destination's failure, never the name's.
    bool lost() const { return lost_; }

private:
    void discard();

    std::intptr_t fd_ = -1; // a descriptor, or a Windows handle
    int dirFd_ = -1; // POSIX: the backup directory, while the temporary file exists
    std::string tempPath_;
    std::string tempName_;
    FileAge age_ = kNoFile; // given by setAge()
    bool inPlace_ = false;
    bool lost_ = false;
    int error_ = 0;
};

// True for the names NewCopy gives its temporary files.
bool isCopyLeftoverName(std::string_view name);
// A fresh name of that form, drawn at random.
std::string copyTemporaryName();
// Removes the temporary files of copies that never finished (a killed run)
// from the directory. Only regular files under our own names are touched.
void removeCopyLeftovers(const std::string& directory);

// Whether a failure to make a backup copy or folder (to create, write or
// rename it) belongs to that one entry, its name (characters, length), its size
// or its permissions, so the others can still be made; or to the destination
// itself (no space, an I/O error, a read-only file system, the drive gone, the
// backup folder deleted). The same code can mean either (exFAT answers "No
// such file or directory" for a name it refuses), so the entry is only blamed
// while the directory that was to hold it still exists.
bool isEntryRefusal(int error, const std::string& directory);
// True for the codes that mean the process may not make or replace an entry
// there (an older copy may still be written over in place).
bool isPermissionRefusal(int error);

// Creates the directory and every missing one above it. 0 when the directory
// exists afterwards; otherwise the error code, with `failed` set to the
// directory that could not be made.
int makeDirectories(const std::string& path, std::string& failed);
// True when a new entry under a plain name of ours can be made in the
// directory (it is made and removed again).
bool acceptsNewEntries(const std::string& directory);
// Whether the file system holding the directory takes two names that differ
// only in letter case for one and the same entry, found out by making a file
// there and looking for it under its name in the other case. Nothing when no
// file can be made there.
std::optional<bool> ignoresLetterCase(const std::string& directory);
// The name with every letter made upper case (UTF-8; on Windows the ANSI code
// page), so that names a case-ignoring drive takes for one compare equal.
std::string foldLetterCase(std::string_view name);

// Flushes everything written to the file system that holds the directory
// (on Windows, the directory itself: the copies were flushed one by one).
// 0 on success, otherwise the error code.
int syncFileSystem(const std::string& directory);

} // namespace arvento::platform
