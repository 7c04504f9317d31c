#include "platform/copy_files.h"

#include "platform/os_calls.h"
#include "platform/win32.h"

namespace arvento::platform {

namespace {

// The code of a call that failed; never 0, which would read as success (a
// failure some helper of ours made without a code of the system's).
int lastError()
{
    const DWORD error = ::GetLastError();
    return error != ERROR_SUCCESS ? static_cast<int>(error) : ERROR_GEN_FAILURE;
}

// The ANSI functions take paths shorter than MAX_PATH. The temporary file's
// name can be longer than the name of the copy it stands for, so a copy whose
// path fits could have a temporary path that does not: that one file is made,
// renamed and removed through the wide functions, which take any length.
bool beyondAnsiLimit(const std::string& path)
{
    return path.size() >= MAX_PATH;
}

HANDLE createNew(const std::string& path)
{
    constexpr DWORD kAccess = GENERIC_READ | GENERIC_WRITE;
    constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
    if (!beyondAnsiLimit(path))
        return ::CreateFileA(path.c_str(), kAccess, kShare, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    const std::wstring wide = win32::extendedPath(path);
    if (wide.empty())
        return INVALID_HANDLE_VALUE;
    return ::CreateFileW(wide.c_str(), kAccess, kShare, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
}

void removeFile(const std::string& path)
{
    if (!beyondAnsiLimit(path))
        ::DeleteFileA(path.c_str());
    else if (const std::wstring wide = win32::extendedPath(path); !wide.empty())
        ::DeleteFileW(wide.c_str());
}

// Puts the temporary file in the target's place; the target itself must
// fit the limit, as it would for any program using the ANSI functions.
bool replaceWith(const std::string& temp, const std::string& target)
{
    constexpr DWORD kFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    if (beyondAnsiLimit(target)) {
        ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    if (!beyondAnsiLimit(temp))
        return ::MoveFileExA(temp.c_str(), target.c_str(), kFlags);
    const std::wstring from = win32::extendedPath(temp);
    const std::wstring to = win32::extendedPath(target);
    if (from.empty() || to.empty())
        return false;
    return ::MoveFileExW(from.c_str(), to.c_str(), kFlags);
}

} // namespace

std::string osErrorText(int code)
{
    char* text = nullptr;
    const DWORD length
        = ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    std::string out = length && text ? std::string(text, length) : "Error " + std::to_string(code);
    if (text)
        ::LocalFree(text);
    // The system's sentences end in a full stop and a line break; the texts
    // here are phrases that the error box ends itself.
    while (!out.empty() && (out.back() == '\r' || out.back() == '\n' || out.back() == ' ' || out.back() == '.'))
        out.pop_back();
    return out;
}

OsError SourceFile::open(const std::string& path)
{
    close();
    path_ = path;
    error_ = {};
    // Read only, leaving others free to read and write the file.
    win32::Handle file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.valid())
        return error_ = {lastError(), path};
    // Only a file on a disk is a source: no device, pipe or console.
    BY_HANDLE_FILE_INFORMATION info {};
    if (::GetFileType(file.get()) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file.get(), &info)
        || (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | win32::kSpecialAttributes)))
        return error_ = {ERROR_ACCESS_DENIED, path};
    file_ = std::move(file);
    size_ = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    return {};
}

std::int64_t SourceFile::sizeOfOpen() const
{
    LARGE_INTEGER size {};
    if (!file_.valid() || !::GetFileSizeEx(file_.get(), &size))
        return -1;
    return static_cast<std::int64_t>(size.QuadPart);
}

std::int64_t SourceFile::readSome(void* buffer, std::size_t count)
{
    DWORD got = 0;
    const DWORD want = count > 0x40000000u ? 0x40000000u : static_cast<DWORD>(count);
    if (!::ReadFile(file_.get(), buffer, want, &got, nullptr)) {
        error_ = {lastError(), path_};
        return -1;
    }
    return got;
}

namespace {

BackupTarget targetAt(const std::string& path)
{
    const DWORD attributes = win32::resolvedAttributes(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? BackupTarget::Missing
                                                                              : BackupTarget::Blocked;
    }
    // Windows refuses to overwrite a read-only, hidden or system file; the
    // rename that puts a copy in place would not, so the rule is kept here.
    constexpr DWORD kRefused
        = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | win32::kSpecialAttributes;
    if (attributes & kRefused)
        return BackupTarget::Blocked;
    // A copy that may not be written although its attributes allow it (its
    // access list, or another program holding it without sharing writes), as
    // the copy step's own open would find it: skipped like a read-only copy
    // instead of failing at the rename after the whole file was written.
    win32::Handle h(::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // Write-protected media say so here: the copy is then written, and the
    // drive's refusal ends the pass.
    return h.valid() || ::GetLastError() == ERROR_WRITE_PROTECT ? BackupTarget::Replaceable : BackupTarget::Blocked;
}

std::string joined(const std::string& directory, std::string_view name)
{
    std::string path = directory;
    if (!path.empty() && !win32::isSeparator(path.back()))
        path += '\\';
    path.append(name);
    return path;
}

} // namespace

const int kLinkRefusal = ERROR_CANT_RESOLVE_FILENAME;
const int kEndOfFile = ERROR_HANDLE_EOF;

std::uint32_t copyModeFor(std::uint32_t)
{
    return 0;
}

std::uint32_t folderModeFor(std::uint32_t)
{
    return 0;
}

SourcePermissions directoryPermissions(const std::string&)
{
    return {}; // attributes are not permissions here
}

namespace {

// What a backup folder is held open for: to open and make the entries in it
// by their names. Others may still rename or delete it meanwhile.
constexpr ACCESS_MASK kFolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES;
constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE folderHandle(const BackupFolder& folder)
{
    return folder.handle();
}

// Under Wine a Unix symbolic link to a folder is opened as its target even
// when the link itself is asked for; only its directory entry says what it
// is. On Windows the handle has said so already.
bool entryIsLink(const std::string& path)
{
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool informationOf(HANDLE h, BY_HANDLE_FILE_INFORMATION& info)
{
    info = {};
    return ::GetFileInformationByHandle(h, &info) != 0;
}

// A read-only volume refuses a new entry as "access denied" on some file
// systems (discs): said as the write protection it is, so that it stops the
// pass as a read-only drive does, instead of skipping every file as refused.
// (Wine marks no volume read-only, and says "access denied" for a read-only
// mount: there every file is skipped as refused.)
int driveRefusal(HANDLE folder, int error)
{
    DWORD flags = 0;
    if (error == ERROR_ACCESS_DENIED
        && ::GetVolumeInformationByHandleW(folder, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0)
        && (flags & FILE_READ_ONLY_VOLUME))
        return ERROR_WRITE_PROTECT;
    return error;
}

} // namespace

OsError BackupFolder::open(const std::string& path, const SourcePermissions* create)
{
    close();
    // Reached as the user named it: junctions on the way are the user's choice.
    if (!directoryExists(path)) {
        if (!create)
            return {ERROR_PATH_NOT_FOUND, path};
        if (OsError error = makeDirectories(path))
            return error;
    }
    win32::Handle folder(::CreateFileA(path.empty() ? "." : path.c_str(), kFolderAccess, kShareAll, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!folder.valid())
        return {lastError(), path};
    BY_HANDLE_FILE_INFORMATION info;
    if (!informationOf(folder.get(), info) || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return {ERROR_DIRECTORY, path};
    folder_ = std::move(folder);
    path_ = path;
    return {};
}

OsError BackupFolder::openBelow(const BackupFolder& parent, std::string_view name, const SourcePermissions* create)
{
    close();
    std::string path = joined(parent.path_, name);
    // A folder whose path the ANSI functions cannot take is not made: nothing
    // else (the status check, the user) could reach what is in it by its path.
    if (path.size() >= MAX_PATH)
        return {ERROR_FILENAME_EXCED_RANGE, path};
    // By its name inside the parent, the entry itself: a junction, a link or
    // any other reparse point there is never gone through.
    const HANDLE above = parent.folder_.get();
    win32::Handle h;
    int error = win32::openInFolder(above, name, kFolderAccess, kShareAll, FILE_OPEN, FILE_DIRECTORY_FILE, h);
    if ((error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) && create) {
        // Windows keeps 12 bytes of a folder's path for the names in it.
        if (path.size() >= MAX_PATH - 12)
            return {ERROR_FILENAME_EXCED_RANGE, path};
        error = driveRefusal(
            above, win32::openInFolder(above, name, kFolderAccess, kShareAll, FILE_OPEN_IF, FILE_DIRECTORY_FILE, h));
    }
    if (error == ERROR_DIRECTORY) {
        // Not a folder: a link to a file is still a link.
        win32::Handle look;
        BY_HANDLE_FILE_INFORMATION info;
        if (win32::openInFolder(above, name, FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN, 0, look) == 0
            && informationOf(look.get(), info) && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            return {kLinkRefusal, path};
        return {ERROR_DIRECTORY, path};
    }
    if (error != 0)
        return {error, path};
    BY_HANDLE_FILE_INFORMATION info;
    if (!informationOf(h.get(), info))
        return {lastError(), path};
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || entryIsLink(path))
        return {kLinkRefusal, path};
    folder_ = std::move(h);
    path_ = std::move(path);
    return {};
}

FolderLook lookInFolder(const BackupFolder& folder, std::string_view name)
{
    win32::Handle h;
    const int error = win32::openInFolder(folderHandle(folder), name, FILE_READ_ATTRIBUTES, kShareAll, FILE_OPEN, 0, h);
    if (error != 0)
        return {error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? BackupTarget::Missing
                                                                               : BackupTarget::Blocked,
                {},
                0};
    BY_HANDLE_FILE_INFORMATION info;
    if (!informationOf(h.get(), info))
        return {BackupTarget::Blocked, {}, 0};
    const DWORD attributes = info.dwFileAttributes;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        || ((attributes & FILE_ATTRIBUTE_DIRECTORY) && entryIsLink(joined(folder.path(), name))))
        return {BackupTarget::Link, {}, 0};
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | win32::kSpecialAttributes))
        return {BackupTarget::Blocked, {}, 0};
    const FileInfo found {
        ageFromUtc(win32::secondsFromFileTime(info.ftLastWriteTime), currentUtcOffset()),
        static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow)};
    // Windows refuses to overwrite a read-only or hidden file; the rename
    // that puts a copy in place would not, so the rule is kept here.
    if (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN))
        return {BackupTarget::Blocked, found, 0};
    // A copy that may not be written although its attributes allow it (its
    // access list, or another program holding it without sharing writes):
    // skipped like a read-only copy instead of failing at the rename after
    // the whole file was written. Write-protected media say so here: the
    // copy is then written, and the drive's refusal ends the pass.
    win32::Handle w;
    const int refused
        = driveRefusal(folderHandle(folder),
                       win32::openInFolder(folderHandle(folder), name, GENERIC_WRITE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_OPEN, FILE_NON_DIRECTORY_FILE, w));
    return {refused == 0 || refused == ERROR_WRITE_PROTECT ? BackupTarget::Replaceable : BackupTarget::Blocked, found,
            0};
}

bool narrowMode(const BackupFolder&, std::string_view, std::uint32_t)
{
    return false; // no permission bits to narrow: the attributes a copy takes are its own
}

BackupLook lookAtBackup(const std::string& path)
{
    // Two queries here: the attributes and the write check above have no
    // one call that also gives the time.
    return {targetAt(path), fileInfo(path)};
}

NewCopy::~NewCopy()
{
    discard();
}

OsError NewCopy::create(const std::string& directory)
{
    discard();
    lost_ = false;
    std::string base = directory;
    if (!base.empty() && !win32::isSeparator(base.back()))
        base += '\\';
    // A clash with a name in use only means another draw.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = base + copyTemporaryName();
        file_.reset(createNew(path));
        if (file_.valid()) {
            tempPath_ = std::move(path);
            return {};
        }
        const int error = lastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return {error, directory};
    }
    return {ERROR_FILE_EXISTS, directory};
}

OsError NewCopy::create(const BackupFolder& folder)
{
    discard();
    lost_ = false;
    // The copy is made, and later renamed, by its name inside the folder held
    // open: no link on the folder's path is followed, and the temporary
    // name's length costs nothing in a path.
    HANDLE own = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), folderHandle(folder), ::GetCurrentProcess(), &own, 0, FALSE,
                           DUPLICATE_SAME_ACCESS))
        return {lastError(), folder.path()};
    win32::Handle held(own);
    // A clash with a name in use only means another draw.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = copyTemporaryName();
        win32::Handle h;
        const int error
            = win32::openInFolder(held.get(), name, GENERIC_READ | GENERIC_WRITE | DELETE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_CREATE, FILE_NON_DIRECTORY_FILE, h);
        if (error == 0) {
            file_ = std::move(h);
            folder_ = std::move(held);
            tempPath_ = joined(folder.path(), name);
            tempName_ = std::move(name);
            return {};
        }
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return {driveRefusal(held.get(), error), folder.path()};
    }
    return {ERROR_FILE_EXISTS, folder.path()};
}

OsError NewCopy::openInPlace(const BackupFolder& folder, std::string_view name)
{
    discard();
    std::string path = joined(folder.path(), name);
    // The copy itself, by its name in the folder; never written through a
    // link that came since the folder was looked at.
    win32::Handle h;
    if (const int error
        = win32::openInFolder(folderHandle(folder), name, GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_OPEN, FILE_NON_DIRECTORY_FILE, h);
        error != 0)
        return {driveRefusal(folderHandle(folder), error), path};
    BY_HANDLE_FILE_INFORMATION info;
    if (!informationOf(h.get(), info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return {kLinkRefusal, path};
    FILE_END_OF_FILE_INFO empty {};
    if (!::SetFileInformationByHandle(h.get(), FileEndOfFileInfo, &empty, sizeof empty))
        return {lastError(), path};
    file_ = std::move(h);
    inPlace_ = true;
    target_ = std::move(path);
    return {};
}

OsError NewCopy::openInPlace(const std::string& target)
{
    discard();
    file_.reset(::CreateFileA(target.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file_.valid())
        return {lastError(), target};
    inPlace_ = true;
    target_ = target;
    return {};
}

OsError NewCopy::write(const void* data, std::size_t count)
{
    const char* p = static_cast<const char*>(data);
    while (count > 0) {
        const DWORD want = count > 0x40000000u ? 0x40000000u : static_cast<DWORD>(count);
        DWORD written = 0;
        if (!::WriteFile(file_.get(), p, want, &written, nullptr))
            return failed(lastError());
        if (written == 0)
            return failed(ERROR_DISK_FULL);
        p += written;
        count -= written;
    }
    return {};
}

OsError NewCopy::setAge(FileAge age)
{
    FILETIME lastWrite {};
    if (age == kNoFile || !win32::fileTimeFromSeconds(utcFromAge(age, currentUtcOffset()), lastWrite))
        return failed(ERROR_INVALID_PARAMETER);
    // Both times given, the access time as now: drives that keep no access
    // time of their own must not take the call for less than it is.
    FILETIME lastAccess {};
    ::GetSystemTimeAsFileTime(&lastAccess);
    if (!::SetFileTime(file_.get(), nullptr, &lastAccess, &lastWrite))
        return failed(lastError());
    age_ = age;
    return {};
}

OsError NewCopy::takeAttributesOf(const std::string& path)
{
    const DWORD existing = ::GetFileAttributesA(path.c_str());
    constexpr DWORD kKept
        = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    if (existing == INVALID_FILE_ATTRIBUTES || !(existing & kKept))
        return {};
    FILE_BASIC_INFO basic {}; // times of 0 are left as they are
    basic.FileAttributes = existing & kKept;
    if (!::SetFileInformationByHandle(file_.get(), FileBasicInfo, &basic, sizeof basic))
        return failed(lastError());
    return {};
}

void NewCopy::takePermissions(const SourcePermissions&)
{
    // Windows copies carry no permission bits of their source.
}

OsError NewCopy::flushAll()
{
    return flushData(); // FlushFileBuffers writes the file's metadata too
}

OsError NewCopy::flushData()
{
    if (!::FlushFileBuffers(file_.get()))
        return failed(lastError());
    return {};
}

OsError NewCopy::commit(const std::string& target)
{
    // No file-system flush is open to an ordinary user on Windows, so every
    // copy is on the disk before it takes its place.
    if (const OsError error = flushData())
        return failedAt(error.code, target);
    if (folder_.valid() && !inPlace_)
        return commitInFolder(target);
    if (const int error = file_.close(); error != 0)
        return failedAt(error, target);
    if (inPlace_) {
        inPlace_ = false;
        target_.clear();
        return {};
    }
    if (!replaceWith(tempPath_, target))
        return failedAt(lastError(), target);
    tempPath_.clear();
    // A drive that gave the copy the time of its rename: set again; a failure
    // is left for a later run to find, as any failure to set the time.
    if (age_ != kNoFile && fileAge(target) != age_)
        setFileAge(target, age_);
    return {};
}

OsError NewCopy::commitInFolder(const std::string& target)
{
    // Renamed while still open, by the target's name in the folder held open:
    // no link on the way is followed, and the time is checked on the copy
    // itself afterwards. The target's whole path must fit the limit, as it
    // would for any program using the ANSI functions.
    const std::size_t cut = target.find_last_of("\\/");
    const std::string_view name = std::string_view(target).substr(cut == std::string::npos ? 0 : cut + 1);
    const int error = target.size() >= MAX_PATH ? ERROR_FILENAME_EXCED_RANGE
                      : name.empty()            ? ERROR_INVALID_NAME
                                                : win32::renameInFolder(file_.get(), folder_.get(), name, true);
    if (error != 0) {
        // The backup folder deleted meanwhile: the destination's failure.
        FILE_STANDARD_INFO standard {};
        lost_ = ::GetFileInformationByHandleEx(folder_.get(), FileStandardInfo, &standard, sizeof standard)
                && standard.DeletePending;
        return failedAt(error, target);
    }
    tempPath_.clear();
    tempName_.clear();
    // A drive that gave the copy the time of its rename: set again; a failure
    // is left for a later run to find, as any failure to set the time.
    FILETIME written {};
    FILETIME wanted {};
    if (age_ != kNoFile && ::GetFileTime(file_.get(), nullptr, nullptr, &written)
        && ageFromUtc(win32::secondsFromFileTime(written), currentUtcOffset()) != age_
        && win32::fileTimeFromSeconds(utcFromAge(age_, currentUtcOffset()), wanted))
        ::SetFileTime(file_.get(), nullptr, nullptr, &wanted);
    const int closeError = file_.close();
    folder_.reset();
    if (closeError != 0)
        return {closeError, target};
    return {};
}

void NewCopy::discard()
{
    if (file_.valid() && folder_.valid() && !inPlace_ && !tempPath_.empty()) {
        // Made in a folder held open: removed through its own handle, so no
        // other file of that name can be hit.
        FILE_DISPOSITION_INFO remove {TRUE};
        ::SetFileInformationByHandle(file_.get(), FileDispositionInfo, &remove, sizeof remove);
        tempPath_.clear();
    }
    file_.reset();
    folder_.reset();
    tempName_.clear();
    if (inPlace_)
        tempPath_.clear(); // the copy itself: nothing to remove
    inPlace_ = false;
    target_.clear();
    if (!tempPath_.empty())
        removeFile(tempPath_);
    tempPath_.clear();
}

void removeCopyLeftovers(const std::string& directory)
{
    std::string base = directory;
    if (!base.empty() && !win32::isSeparator(base.back()))
        base += '\\';
    WIN32_FIND_DATAA data {};
    win32::Search search(base + ".~arvento-*", data);
    if (!search.found())
        return;
    do {
        constexpr DWORD kNotAFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | win32::kSpecialAttributes;
        if (!(data.dwFileAttributes & kNotAFile) && isCopyLeftoverName(data.cFileName))
            ::DeleteFileA((base + data.cFileName).c_str());
    } while (search.next(data));
}

void removeCopyLeftovers(const BackupFolder& folder)
{
    removeCopyLeftovers(folder.path());
}

std::span<const os::RefusalCode> os::refusalCodes()
{
    static constexpr RefusalCode kCodes[] = {
        {ERROR_INVALID_NAME, RefusalKind::Name},
        {ERROR_BAD_PATHNAME, RefusalKind::Name},
        {ERROR_ALREADY_EXISTS, RefusalKind::Name},
        {ERROR_FILE_EXISTS, RefusalKind::Name},
        {ERROR_PATH_NOT_FOUND, RefusalKind::Name},
        {ERROR_FILE_NOT_FOUND, RefusalKind::Name},
        {ERROR_FILENAME_EXCED_RANGE, RefusalKind::PathTooLong},
        {ERROR_FILE_TOO_LARGE, RefusalKind::TooLarge},
        {ERROR_ACCESS_DENIED, RefusalKind::Permission},
        {ERROR_SHARING_VIOLATION, RefusalKind::Permission},
        {ERROR_LOCK_VIOLATION, RefusalKind::Permission},
        {ERROR_CANT_RESOLVE_FILENAME, RefusalKind::Link},
        {ERROR_DIRECTORY, RefusalKind::Other},
        {ERROR_DIR_NOT_EMPTY, RefusalKind::Other},
        {ERROR_TOO_MANY_OPEN_FILES, RefusalKind::Other},
    };
    return kCodes;
}

bool isReadOnlyDrive(int error)
{
    return error == ERROR_WRITE_PROTECT;
}

namespace {

// A probe file under a fresh name of ours in the directory; its path, or
// empty when none can be made.
std::string makeProbe(const std::string& directory)
{
    std::string base = directory;
    if (!base.empty() && !win32::isSeparator(base.back()))
        base += '\\';
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = base + copyTemporaryName();
        win32::Handle h(createNew(path));
        if (h.valid())
            return path;
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return {};
    }
    return {};
}

} // namespace

bool acceptsNewEntries(const std::string& directory)
{
    const std::string probe = makeProbe(directory);
    if (probe.empty())
        return false;
    removeFile(probe);
    return true;
}

OsResult<bool> ignoresLetterCase(const std::string& directory)
{
    // The folder's own times, put back once the probe is gone.
    win32::Handle folder(::CreateFileA(directory.empty() ? "." : directory.c_str(),
                                       FILE_WRITE_ATTRIBUTES | FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    FILETIME accessed {};
    FILETIME written {};
    const bool timesKnown = folder.valid() && ::GetFileTime(folder.get(), nullptr, &accessed, &written);
    const std::string probe = makeProbe(directory);
    if (probe.empty())
        return OsError {lastError(), directory};
    // Our names hold letters ("arvento" at least); the name part in the other case.
    std::string other = probe;
    for (std::size_t i = probe.find_last_of("\\/") + 1; i < other.size(); ++i) {
        char& c = other[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    const bool found = ::GetFileAttributesA(other.c_str()) != INVALID_FILE_ATTRIBUTES;
    removeFile(probe);
    if (timesKnown)
        ::SetFileTime(folder.get(), nullptr, &accessed, &written);
    return found;
}

std::string foldLetterCase(std::string_view name)
{
    std::string out(name);
    if (out.empty())
        return out;
    // Upper case by the system's table, as the file systems of Windows compare names.
    const int length
        = ::LCMapStringA(LOCALE_INVARIANT, LCMAP_UPPERCASE, out.data(), static_cast<int>(out.size()), nullptr, 0);
    if (length <= 0)
        return out;
    std::string upper(static_cast<std::size_t>(length), '\0');
    ::LCMapStringA(LOCALE_INVARIANT, LCMAP_UPPERCASE, out.data(), static_cast<int>(out.size()), upper.data(), length);
    return upper;
}

OsError syncFileSystem(const std::string& directory)
{
    if (directory.empty())
        return {ERROR_PATH_NOT_FOUND, directory};
    const DWORD attributes = ::GetFileAttributesA(directory.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return {lastError(), directory};
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return {ERROR_DIRECTORY, directory};
    // The copies themselves were flushed as they were committed, and renamed
    // with write-through; what is left is the directory's own record, where
    // the file system lets a user flush it.
    win32::Handle h(::CreateFileA(directory.c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h.valid() || ::FlushFileBuffers(h.get()))
        return {};
    // File systems that keep no such record to flush (FAT, network shares)
    // answer that they cannot: nothing is lost there.
    const DWORD error = ::GetLastError();
    switch (error) {
    case ERROR_SUCCESS:
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED:
    case ERROR_ACCESS_DENIED:
    case ERROR_INVALID_PARAMETER:
        return {};
    default:
        return {static_cast<int>(error), directory};
    }
}

} // namespace arvento::platform
