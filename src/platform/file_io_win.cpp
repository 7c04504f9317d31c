/*
 * Windows file reading and path helpers. readWholeFile opens an existing disk file, sorts open
 * failures into Missing or Unreadable, and appends the file to the caller's string in 64 KiB
 * chunks until a read returns nothing. The os:: helpers work on paths alone: writeTarget resolves
 * a reparse point to the final path it leads to, mayReplace refuses directories, read-only files
 * and devices, directoryOf cuts off the directory part, and flushDirectory does nothing.
 */
#include "platform/file_io.h"

#include "platform/os_calls.h"
#include "platform/win32.h"

namespace arvento::platform {

using win32::Handle;

ReadOutcome readWholeFile(const std::string& path, std::string& out)
{
    // Clearing first means every return other than Read leaves out empty.
    out.clear();
    if (path.empty() || win32::hasWildcard(path))
        return ReadOutcome::Missing;
    // The file is shared for reading, writing and deleting, so a file another program has open can
    // still be read; the sequential-scan flag suits the front-to-back loop below.
    Handle h(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!h.valid()) {
        switch (::GetLastError()) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: // also a path below a regular file
        case ERROR_INVALID_NAME:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
            return ReadOutcome::Missing;
        default:
            return ReadOutcome::Unreadable; // a directory, a file held by another program
        }
    }
    BY_HANDLE_FILE_INFORMATION info {};
    // A pipe, a console or another non-disk handle, or a directory, counts as Unreadable rather
    // than Missing.
    if (::GetFileType(h.get()) != FILE_TYPE_DISK || !::GetFileInformationByHandle(h.get(), &info)
        || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return ReadOutcome::Unreadable;
    // For example, high 1 and low 16 give 4294967312 bytes. The reserve is only a hint: the loop
    // reads until ReadFile returns zero bytes, so a file that changes size meanwhile is read as it
    // then is.
    const std::uint64_t size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size > 0 && size < out.max_size())
        out.reserve(static_cast<std::size_t>(size));
    char buf[65536];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(h.get(), buf, sizeof buf, &got, nullptr)) {
            // A read error drops whatever was already appended.
            out.clear();
            return ReadOutcome::Unreadable;
        }
        if (got == 0)
            break;
        out.append(buf, got);
    }
    return ReadOutcome::Read;
}

std::string os::writeTarget(const std::string& path)
{
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    // A plain file, or a path whose attributes cannot be read, comes back unchanged; only a
    // reparse point is resolved.
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return path;
    Handle h(::CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h.valid())
        return path;
    std::string final(MAX_PATH, '\0');
    for (;;) {
        // The call returns the length without the NUL when the buffer was large enough, or the
        // size it needs including the NUL when not. With 260 bytes and a 300-character path it
        // returns 301, the buffer grows to 302, and the next call returns 300, which the resize
        // keeps.
        const DWORD n = ::GetFinalPathNameByHandleA(h.get(), final.data(), static_cast<DWORD>(final.size()),
                                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0)
            return path;
        if (n < final.size()) {
            final.resize(n);
            break;
        }
        final.resize(n + 1);
    }
    // "\\?\C:\dir\file" and "\\?\UNC\server\share\file" back to the usual forms.
    constexpr std::string_view kUnc = "\\\\?\\UNC\\";
    constexpr std::string_view kLong = "\\\\?\\";
    // The UNC prefix is tested first because kLong is its own beginning.
    if (final.starts_with(kUnc))
        return "\\\\" + final.substr(kUnc.size());
    if (final.starts_with(kLong))
        return final.substr(kLong.size());
    return final;
}

bool os::mayReplace(const std::string& path)
{
    if (path.empty() || win32::hasWildcard(path))
        return false;
    const DWORD existing = ::GetFileAttributesA(path.c_str());
    constexpr DWORD kRefused = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DEVICE;
    // A path where nothing exists yet may be written; only attributes are read, and the file is
    // not opened.
    return existing == INVALID_FILE_ATTRIBUTES || !(existing & kRefused);
}

std::string os::directoryOf(const std::string& path)
{
    // The colon counts as a cut, so "C:file" gives "C:". The separator stays at the end of the
    // result, and a path with none gives "".
    const std::size_t cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

void os::flushDirectory(const std::string&)
{
    // The rename was made with write-through.
}

} // namespace arvento::platform
