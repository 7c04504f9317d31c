#include "platform/files.h"
#include "platform/os_calls.h"

#include <algorithm>

#include "platform/win32.h"

namespace arvento::platform {

using win32::Handle;

namespace {
thread_local std::int64_t cachedMinute = INT64_MIN;
thread_local std::int64_t cachedOffset = 0;

// The offset the system applies to a time now: the difference that
// FileTimeToLocalFileTime makes, with the daylight-saving state in force now.
void lookUpOffset()
{
    FILETIME utc {};
    ::GetSystemTimeAsFileTime(&utc);
    FILETIME local {};
    const std::int64_t now = win32::secondsFromFileTime(utc);
    if (::FileTimeToLocalFileTime(&utc, &local))
        cachedOffset = win32::secondsFromFileTime(local) - now;
    cachedMinute = now / 60;
}

std::int64_t nowMinute()
{
    FILETIME utc {};
    ::GetSystemTimeAsFileTime(&utc);
    return win32::secondsFromFileTime(utc) / 60;
}

FileInfo infoOf(const FILETIME& lastWrite, DWORD sizeHigh, DWORD sizeLow)
{
    return {ageFromUtc(win32::secondsFromFileTime(lastWrite), currentUtcOffset()),
            static_cast<std::int64_t>((static_cast<std::uint64_t>(sizeHigh) << 32) | sizeLow)};
}

} // namespace

std::int64_t currentUtcOffset()
{
    // One clock read per call; the zone lookup only when the minute changes
    // (every change of offset falls on a whole minute).
    if (nowMinute() != cachedMinute)
        lookUpOffset();
    return cachedOffset;
}

void refreshUtcOffset()
{
    lookUpOffset();
}

namespace {

// The directory entry of the exact path, as the file search reports it; a
// link is followed to the file it leads to unless it is to be refused.
FileInfo entryInfo(const std::string& path, bool followLinks)
{
    if (path.empty() || win32::hasWildcard(path))
        return {};
    WIN32_FIND_DATAA data {};
    {
        win32::Search search(path, data);
        if (!search.found())
            return {};
    }
    if (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | win32::kSpecialAttributes))
        return {};
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return infoOf(data.ftLastWriteTime, data.nFileSizeHigh, data.nFileSizeLow);
    if (!followLinks)
        return {};
    // A link counts as the file it leads to (its time and size).
    Handle h(::CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info {};
    if (!h.valid() || !::GetFileInformationByHandle(h.get(), &info)
        || (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | win32::kSpecialAttributes)))
        return {};
    return infoOf(info.ftLastWriteTime, info.nFileSizeHigh, info.nFileSizeLow);
}

} // namespace

FileInfo fileInfo(const std::string& path)
{
    return entryInfo(path, true);
}

FileStamp fileStamp(const std::string&)
{
    return {};
}

FileInfo fileInfo(const std::string& path, FileStamp& stamp)
{
    // No stamp here: nothing read ahead is ever taken for the file it was.
    stamp = {};
    return fileInfo(path);
}

// A directory handle does not make the file search cheaper, so each path is
// asked about whole; what is kept is the verdict on the last directory below
// the root: whether it is reached without a junction or link.
FileInfoReader::FileInfoReader(std::string linkFreeRoot)
    : root_(std::move(linkFreeRoot))
{
    // "C:\" keeps its separator: it names the drive's root.
    while (root_.size() > 1 && win32::isSeparator(root_.back()) && !(root_.size() == 3 && root_[1] == ':'))
        root_.pop_back();
}

FileInfoReader::~FileInfoReader() = default;

void FileInfoReader::close()
{
    directory_.clear();
    linkFreeVerdict_ = -1;
}

FileInfo FileInfoReader::read(const std::string& path)
{
    const std::size_t cut = path.find_last_of("\\/");
    if (root_.empty() || cut == std::string::npos || cut + 1 == path.size())
        return fileInfo(path);
    const std::string_view directory(path.data(), cut);
    const std::string_view root(root_);
    const bool rootEnds = win32::isSeparator(root.back());
    const bool below = directory.size() > root.size() && directory.starts_with(root)
                       && (rootEnds || win32::isSeparator(directory[root.size()]));
    if (!below && directory != root)
        return fileInfo(path);
    if (directory != directory_ || linkFreeVerdict_ < 0) {
        directory_.assign(directory);
        // Each folder below the root, looked at itself (GetFileAttributesA
        // does not follow a link): one that is a junction or link, or
        // missing, holds no file of the backup.
        bool linkFree = true;
        for (std::size_t at = root.size(); linkFree;) {
            while (at < directory_.size() && win32::isSeparator(directory_[at]))
                ++at;
            if (at >= directory_.size())
                break;
            const std::size_t end = std::min(directory_.find_first_of("\\/", at), directory_.size());
            const DWORD attributes = ::GetFileAttributesA(directory_.substr(0, end).c_str());
            linkFree = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)
                       && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
            at = end;
        }
        linkFreeVerdict_ = linkFree ? 1 : 0;
    }
    if (linkFreeVerdict_ == 0)
        return {};
    return entryInfo(path, false);
}

bool isFullPath(const std::string& path)
{
    // "C:\..." or "\\server\share..."; "C:x" is taken from the drive's current
    // directory and "\x" from the current drive.
    const auto sep = [](char c) { return c == '\\' || c == '/'; };
    if (path.size() >= 3 && path[1] == ':' && sep(path[2]))
        return true;
    return path.size() >= 3 && sep(path[0]) && sep(path[1]) && !sep(path[2]);
}

bool fileExists(const std::string& path)
{
    const DWORD attributes = win32::resolvedAttributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool directoryExists(const std::string& path)
{
    const DWORD attributes = win32::resolvedAttributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool os::isSeparator(char c)
{
    return win32::isSeparator(c);
}

std::size_t os::drivePartLength(const std::string& path)
{
    return win32::drivePart(path).size();
}

int os::makeDirectory(const std::string& path)
{
    if (::CreateDirectoryA(path.c_str(), nullptr))
        return 0;
    const DWORD error = ::GetLastError();
    return error == ERROR_ALREADY_EXISTS ? ERROR_DIRECTORY : static_cast<int>(error);
}

int os::pathNotFoundError()
{
    return ERROR_PATH_NOT_FOUND;
}

std::uint64_t freeSpace(const std::string& directory)
{
    if (directory.empty())
        return 0;
    // The drive part names the volume; a path without one (a relative path)
    // is asked about as it stands.
    const std::string drive = win32::drivePart(directory);
    const std::string root = drive.empty() ? directory : drive + "\\";
    ULARGE_INTEGER available {};
    if (!::GetDiskFreeSpaceExA(root.c_str(), &available, nullptr, nullptr))
        return 0;
    return available.QuadPart;
}

bool sizeUnknown(const std::string& directory)
{
    if (directory.empty())
        return false;
    const std::string drive = win32::drivePart(directory);
    const std::string root = drive.empty() ? directory : drive + "\\";
    ULARGE_INTEGER available {};
    ULARGE_INTEGER total {};
    return ::GetDiskFreeSpaceExA(root.c_str(), &available, &total, nullptr) && total.QuadPart == 0;
}

bool setFileAge(const std::string& path, FileAge age)
{
    if (path.empty() || age == kNoFile || win32::hasWildcard(path))
        return false;
    FILETIME lastWrite {};
    if (!win32::fileTimeFromSeconds(utcFromAge(age, currentUtcOffset()), lastWrite))
        return false;
    // Opened for writing its attributes with no sharing; only the last-write
    // time is set.
    Handle h(
        ::CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return h.valid() && ::SetFileTime(h.get(), nullptr, nullptr, &lastWrite);
}

bool isReadOnlyFile(const std::string& path)
{
    const DWORD attributes = win32::resolvedAttributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)
           && (attributes & FILE_ATTRIBUTE_READONLY);
}

std::optional<DirId> directoryId(const std::string& path)
{
    if (path.empty() || win32::hasWildcard(path))
        return std::nullopt;
    Handle h(::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info {};
    if (!h.valid() || !::GetFileInformationByHandle(h.get(), &info)
        || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    return DirId {info.dwVolumeSerialNumber,
                  (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

} // namespace arvento::platform
