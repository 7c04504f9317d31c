/*
 * Implements the Win32 helpers. It converts FILETIMEs to seconds since 1970 and back, finds a
 * path's drive or share, and builds extended-length wide paths. It opens or renames an entry
 * relative to an open directory handle through the native NtCreateFile and NtSetInformationFile
 * calls. Names go from the ANSI code page to UTF-16 through wideName, and failing NTSTATUS values
 * become Win32 error codes through errorOf, so callers get the same kind of error as from the ANSI
 * functions.
 */
#include "platform/win32.h"

#include <cstring>
#include <vector>

namespace arvento::platform::win32 {

namespace {
// 100-nanosecond steps from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kEpochSteps = 116444736000000000LL;
constexpr std::int64_t kStepsPerSecond = 10000000LL;
} // namespace

std::string drivePart(std::string_view path)
{
    if (path.size() >= 2 && path[1] == ':')
        return std::string(path.substr(0, 2));
    // Network form: two leading separators, then a server name and a share name that each run to
    // the next separator. For "\\srv\sh\dir" the server ends at index 5 and the share at 8, giving
    // "\\srv\sh"; "\\srv" with no share comes back whole.
    if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
        std::size_t serverEnd = 2;
        while (serverEnd < path.size() && !isSeparator(path[serverEnd]))
            ++serverEnd;
        if (serverEnd >= path.size())
            return std::string(path);
        std::size_t shareEnd = serverEnd + 1;
        while (shareEnd < path.size() && !isSeparator(path[shareEnd]))
            ++shareEnd;
        return std::string(path.substr(0, shareEnd));
    }
    return {};
}

std::int64_t secondsFromFileTime(const FILETIME& time)
{
    const std::int64_t steps
        = static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    std::int64_t rel = steps - kEpochSteps; // no overflow: steps is below 2^63
    std::int64_t seconds = rel / kStepsPerSecond;
    // Integer division rounds toward zero, so a time before 1970 is pulled down once more: one
    // step before 1970 gives rel -1, quotient 0 and remainder -1, hence -1 second.
    if (rel % kStepsPerSecond < 0)
        --seconds; // floor, also before 1970
    return seconds;
}

bool fileTimeFromSeconds(std::int64_t seconds, FILETIME& time)
{
    // The range a FILETIME holds, from 1601 to about the year 30828.
    constexpr std::int64_t kMin = -kEpochSteps / kStepsPerSecond;
    constexpr std::int64_t kMax = (INT64_MAX - kEpochSteps) / kStepsPerSecond;
    // kMin is -11644473600, the 1601 epoch itself, and it is refused because it would give the
    // all-zero FILETIME; above kMax, the product plus kEpochSteps would overflow int64.
    if (seconds <= kMin || seconds > kMax)
        return false;
    const std::uint64_t steps = static_cast<std::uint64_t>(seconds * kStepsPerSecond + kEpochSteps);
    time.dwLowDateTime = static_cast<DWORD>(steps & 0xFFFFFFFFu);
    time.dwHighDateTime = static_cast<DWORD>(steps >> 32);
    return true;
}

std::wstring extendedPath(const std::string& path)
{
    if (path.empty())
        return {};
    const int size = static_cast<int>(path.size());
    const int n = ::MultiByteToWideChar(CP_ACP, 0, path.data(), size, nullptr, 0);
    if (n <= 0)
        return {};
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, path.data(), size, wide.data(), n);
    const DWORD length = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0)
        return {};
    std::wstring full(length, L'\0');
    const DWORD written = ::GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
    // The second call returns the length without the terminator, so a result not below the first
    // size did not fit, and no path is returned.
    if (written == 0 || written >= length)
        return {};
    full.resize(written);
    // An already extended path is kept as it is. "\\srv\sh\f" drops its two leading backslashes to
    // become "\\?\UNC\srv\sh\f", and "C:\a" just gets the "\\?\" prefix.
    if (full.starts_with(L"\\\\?\\"))
        return full;
    if (full.starts_with(L"\\\\"))
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

namespace {

std::wstring wideName(std::string_view name)
{
    const int size = static_cast<int>(name.size());
    const int n = size == 0 ? 0 : ::MultiByteToWideChar(CP_ACP, 0, name.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0)
        ::MultiByteToWideChar(CP_ACP, 0, name.data(), size, wide.data(), n);
    return wide;
}

int errorOf(NTSTATUS status)
{
    return static_cast<int>(::RtlNtStatusToDosError(status));
}

} // namespace

int openInFolder(HANDLE folder, std::string_view name, ACCESS_MASK access, ULONG share, ULONG disposition,
                 ULONG options, Handle& out)
{
    // Cleared first, so out holds no handle after any failing return.
    out.reset();
    // A name is one name: never a path that climbs out of the folder.
    if (name.empty() || name == "." || name == ".." || name.find_first_of("\\/:") != std::string_view::npos)
        return ERROR_INVALID_NAME;
    std::wstring wide = wideName(name);
    // UNICODE_STRING lengths are 16-bit byte counts: 32760 characters (65520 bytes) pass, and
    // 32761 are refused.
    if (wide.empty() || wide.size() * sizeof(wchar_t) > 0xFFF0)
        return ERROR_INVALID_NAME;
    UNICODE_STRING text;
    text.Buffer = wide.data();
    text.Length = static_cast<USHORT>(wide.size() * sizeof(wchar_t));
    text.MaximumLength = text.Length;
    OBJECT_ATTRIBUTES attributes;
    // With the folder as root directory, the name is looked up only inside that open directory,
    // matched without regard to case as Win32 names are.
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, folder, nullptr);
    IO_STATUS_BLOCK io {};
    HANDLE h = nullptr;
    const NTSTATUS status
        = ::NtCreateFile(&h, access | SYNCHRONIZE, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL, share, disposition,
                         options | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    if (status < 0)
        return errorOf(status);
    out.reset(h);
    return 0;
}

int renameInFolder(HANDLE file, HANDLE folder, std::string_view name, bool replace)
{
    const std::wstring wide = wideName(name);
    if (wide.empty() || name.find_first_of("\\/:") != std::string_view::npos)
        return ERROR_INVALID_NAME;
    // The record ends in the name, of the length given.
    const std::size_t bytes = wide.size() * sizeof(wchar_t);
    // Built in 64-bit units so the handle field is aligned; the count rounds down and adds one
    // unit. For example, a 24-byte record and a 20-byte name give 44 / 8 + 1 = 6 units, 48 zeroed
    // bytes.
    std::vector<std::uint64_t> buffer((sizeof(FILE_RENAME_INFORMATION) + bytes) / sizeof(std::uint64_t) + 1, 0);
    auto* rename = reinterpret_cast<FILE_RENAME_INFORMATION*>(buffer.data());
    rename->ReplaceIfExists = replace;
    rename->RootDirectory = folder;
    rename->FileNameLength = static_cast<ULONG>(bytes);
    std::memcpy(rename->FileName, wide.data(), bytes);
    IO_STATUS_BLOCK io {};
    const NTSTATUS status = ::NtSetInformationFile(
        file, &io, rename, static_cast<ULONG>(buffer.size() * sizeof(std::uint64_t)), FileRenameInformation);
    return status < 0 ? errorOf(status) : 0;
}

DWORD resolvedAttributes(const std::string& path)
{
    if (path.empty() || hasWildcard(path))
        return INVALID_FILE_ATTRIBUTES;
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return attributes;
    // Opening follows the link; a dangling one cannot be opened.
    Handle h(::CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info {};
    // A dangling link fails to open here. Opening a directory target needs the backup-semantics
    // flag; the open asks only for attribute access and shares everything.
    if (!h.valid() || !::GetFileInformationByHandle(h.get(), &info))
        return INVALID_FILE_ATTRIBUTES;
    return info.dwFileAttributes;
}

} // namespace arvento::platform::win32
