#pragma once
// The file operations of the copy step: reading a source without waiting on
// it, writing a backup copy under a temporary name beside its final place and
// putting it there only when complete, and flushing a file system.
//
// Failures are an OsError: the OS's error code (errno, or on Windows
// GetLastError()) and the path it failed on; osErrorText() words the code.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/os_error.h"
#include "platform/unique_handle.h"

namespace arvento::platform {

// What a copy takes of its source besides the bytes: the permission bits
// and the owner (POSIX; on Windows none, mode 0).
struct SourcePermissions {
    std::uint32_t mode = 0; // 0: none known
    std::int64_t owner = -1;
    std::int64_t group = -1;
};
// The permission bits a copy or a backup folder gets for a source's mode: its
// 0777 bits only, with owner read and write (a folder: write and search) added
// so that a later run can replace what is in it.
std::uint32_t copyModeFor(std::uint32_t sourceMode);
std::uint32_t folderModeFor(std::uint32_t sourceMode);
// The permissions of the directory at the path (links followed); none when
// they cannot be read.
SourcePermissions directoryPermissions(const std::string& path);

// A source file opened for reading.
class SourceFile {
public:
    SourceFile() = default;
    ~SourceFile();
    SourceFile(SourceFile&& other) noexcept;
    SourceFile& operator=(SourceFile&& other) noexcept;
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;

    // Opens the file for reading, leaving others free to read and write it.
    // The open never waits (a FIFO swapped in cannot hang the caller), and
    // anything that turns out not to be a regular file is refused. The
    // failure, with the path, when nothing was opened.
    OsError open(const std::string& path);
    // The size of the opened file when it was opened, 64 bits.
    std::int64_t size() const { return size_; }
    // Its size now (it may have changed meanwhile); -1 when unknown. For a
    // file read whole, the size it was read at.
    std::int64_t sizeNow() const;
    // Its permissions when it was opened.
    const SourcePermissions& permissions() const { return permissions_; }
    // Its stamp when it was opened (unknown on Windows).
    const FileStamp& stamp() const { return stamp_; }
    // Reads the whole file (the size it had when opened, never more) into
    // memory and lets go of it: read() then gives those bytes. The failure,
    // with nothing kept, when a read fails or the file turns out shorter
    // (kEndOfFile then).
    OsError readWhole();
    bool isReadWhole() const { return whole_; }
    // Reads up to `count` bytes: the number read, 0 at the end, -1 on failure
    // (error() tells why).
    std::int64_t read(void* buffer, std::size_t count);
    // Why the last open, readWhole() or read() failed, with the file's path.
    const OsError& error() const { return error_; }
    void close();

private:
    // The OS's part, per platform: a read of the open file and its size.
    std::int64_t readSome(void* buffer, std::size_t count);
    std::int64_t sizeOfOpen() const;

    UniqueHandle file_;
    std::string path_;
    std::int64_t size_ = 0;
    SourcePermissions permissions_;
    FileStamp stamp_;
    OsError error_;
    // The bytes of a file read whole, and how far read() has given them.
    std::vector<char> held_;
    std::size_t given_ = 0;
    bool whole_ = false;
};

// A backup folder held open. Copies are looked at, made and renamed inside it
// by their names alone, and the folders below it are opened by name without
// following links, so nothing written below the backup root can be led
// elsewhere by a link (on Windows: a junction or other reparse point).
class BackupFolder {
public:
    // Opens the directory at the path, links followed: the destination and
    // the backup root are the user's choice. When it is missing and `create`
    // is given, it is made first (with its missing parents) with these
    // permissions. The failure names the path, or the folder above it that
    // could not be made.
    OsError open(const std::string& path, const SourcePermissions* create = nullptr);
    // Opens the folder `name` of `parent` without following a link; when it
    // is missing and `create` is given, makes it first with these permissions
    // (on drives that keep them; the owner when running as root). The failure
    // names the folder's path; kLinkRefusal when a link stands there.
    OsError openBelow(const BackupFolder& parent, std::string_view name, const SourcePermissions* create = nullptr);
    bool isOpen() const { return folder_.valid(); }
    // The path it was reached by: for messages and the copies' paths.
    const std::string& path() const { return path_; }
    NativeHandle handle() const { return folder_.get(); }
    void close();

private:
    UniqueHandle folder_;
    std::string path_;
};

// The error code of a link (a reparse point on Windows) standing where a
// backup folder or copy should be.
extern const int kLinkRefusal;
// The error code of a file that ended before the size it had when it was
// opened (ENODATA; ERROR_HANDLE_EOF).
extern const int kEndOfFile;

// What stands at a backup path.
enum class BackupTarget {
    Missing, // nothing: the copy is new
    Replaceable, // a regular file that may be replaced
    Blocked, // a read-only file (by its mode; on Windows its read-only, hidden
             // or system attribute, which Windows refuses to overwrite), a
             // directory or a special file
    Link, // a symbolic link (Windows: a reparse point), never written through
};
BackupTarget backupTarget(const std::string& path);
// The same, with the age and size fileInfo() gives, from one look at the path.
struct BackupLook {
    BackupTarget target = BackupTarget::Missing;
    FileInfo info;
};
BackupLook lookAtBackup(const std::string& path);
// The same for the entry `name` of an open backup folder, a link not followed;
// mode: the entry's permission bits (0 where the drive keeps none).
struct FolderLook {
    BackupTarget target = BackupTarget::Missing;
    FileInfo info;
    std::uint32_t mode = 0;
};
FolderLook lookInFolder(const BackupFolder& folder, std::string_view name);
// Takes permission bits away from the entry (never adds any): for a current
// copy wider than its source. False when the entry's bits are not as asked
// afterwards (a drive that keeps no modes): no failure, only a sign that
// asking again is of no use.
bool narrowMode(const BackupFolder& folder, std::string_view name, std::uint32_t mode);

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

    // Every call below that can fail gives the failure: the code, and the
    // path of the file being written (the directory, when it could not be
    // made; the target, for commit() and the copy written in place).

    // Creates the temporary file in the directory.
    OsError create(const std::string& directory);
    OsError create(const BackupFolder& folder);
    // Instead of a temporary file, the existing copy itself, opened to be
    // written over: for a directory where no new file may be made. Nothing
    // stands for the old content then; commit() only closes it.
    OsError openInPlace(const std::string& target);
    OsError openInPlace(const BackupFolder& folder, std::string_view name);
    const std::string& temporaryPath() const { return tempPath_; }
    // Writes all the bytes; a short write is a failure too.
    OsError write(const void* data, std::size_t count);
    // Gives the file the last-write time of this age (the access time is set
    // too, to what it is), and commit() gives it again should the rename have
    // changed it.
    OsError setAge(FileAge age);
    // Gives the file the owner and permissions (on Windows the hidden, system
    // and archive attributes) of the file at the path, when there is one; the
    // failure names that path when it cannot be looked at.
    OsError takeAttributesOf(const std::string& path);
    // Gives the copy its source's permission bits (copyModeFor) and, when
    // running as root, its owner and group. A drive that keeps none is no
    // failure: nothing here fails.
    void takePermissions(const SourcePermissions& source);
    // Forces the written data to the disk.
    OsError flushData();
    // Forces the data and everything the system keeps about the file to the
    // disk.
    OsError flushAll();
    // Closes the file and renames it over the target, which lies in the
    // temporary file's directory (by its name there, so a link above it is
    // never followed). A target whose whole path is too long for the system is
    // refused. On failure the temporary file is removed and the target left
    // as it was.
    OsError commit(const std::string& target);
    // True when commit() failed because the temporary file was gone (the
    // backup folder deleted meanwhile): the destination's failure, never the name's.
    bool lost() const { return lost_; }

private:
    void discard();
    OsError createIn(UniqueHandle directory, const std::string& path, unsigned mode);
    OsError openInPlaceAt(NativeHandle directory, const char* name, std::string path);
    OsError commitInFolder(const std::string& target);
    // A failure of the file being written (the temporary file, or the copy
    // written in place); and one of commit(), which gives up the copy.
    OsError failed(int code) const { return {code, inPlace_ ? target_ : tempPath_}; }
    OsError failedAt(int code, const std::string& target)
    {
        discard();
        return {code, target};
    }

    UniqueHandle file_;
    // POSIX: the backup directory, while the temporary file exists. Windows:
    // the backup folder, for a copy made in a BackupFolder.
    UniqueHandle folder_;
    std::string tempPath_;
    std::string tempName_;
    std::string target_; // the copy written in place
    FileAge age_ = kNoFile; // given by setAge()
    bool inPlace_ = false;
    bool lost_ = false;
};

// True for the names NewCopy gives its temporary files.
bool isCopyLeftoverName(std::string_view name);
// A fresh name of that form, drawn at random.
std::string copyTemporaryName();
// Removes the temporary files of copies that never finished (a killed run)
// from the directory. Only regular files under our own names are touched.
void removeCopyLeftovers(const std::string& directory);
void removeCopyLeftovers(const BackupFolder& folder);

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
// Why the drive refused an entry, in the terms a user is told.
enum class RefusalKind { Name, PathTooLong, TooLarge, Permission, Link, Other };
RefusalKind refusalKind(int error);
// True for a read-only file system (EROFS; ERROR_WRITE_PROTECT).
bool isReadOnlyDrive(int error);

// Creates the directory and every missing one above it. No failure when the
// directory exists afterwards; otherwise the failure names the directory that
// could not be made.
OsError makeDirectories(const std::string& path);
// True when a new entry under a plain name of ours can be made in the
// directory (it is made and removed again).
bool acceptsNewEntries(const std::string& directory);
// Whether the file system holding the directory takes two names that differ
// only in letter case for one and the same entry, found out by making a file
// there and looking for it under its name in the other case. The failure,
// naming the directory, when no file can be made there.
// The directory's own times are put back afterwards.
OsResult<bool> ignoresLetterCase(const std::string& directory);
// The name with every letter made upper case (UTF-8; on Windows the ANSI code
// page), so that names a case-ignoring drive takes for one compare equal.
std::string foldLetterCase(std::string_view name);

// Flushes everything written to the file system that holds the directory
// (on Windows, the directory itself: the copies were flushed one by one).
// The failure names the directory.
OsError syncFileSystem(const std::string& directory);

} // namespace arvento::platform
