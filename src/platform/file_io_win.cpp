#include "platform/file_io.h"

#include "platform/random.h"
#include "platform/win32.h"

namespace arvento::platform {

using win32::Handle;

ReadOutcome readWholeFile(const std::string& path, std::string& out)
{
    out.clear();
    if (path.empty() || win32::hasWildcard(path))
        return ReadOutcome::Missing;
    Handle h(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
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
    if (::GetFileType(h.get()) != FILE_TYPE_DISK || !::GetFileInformationByHandle(h.get(), &info)
        || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return ReadOutcome::Unreadable;
    const std::uint64_t size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size > 0 && size < out.max_size())
        out.reserve(static_cast<std::size_t>(size));
    char buf[65536];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(h.get(), buf, sizeof buf, &got, nullptr)) {
            out.clear();
            return ReadOutcome::Unreadable;
        }
        if (got == 0)
            break;
        out.append(buf, got);
    }
    return ReadOutcome::Read;
}

namespace {

// The file a write replaces: a symbolic link is written through, so the link
// stays and its target receives the bytes.
std::string writeTarget(const std::string& path)
{
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return path;
    Handle h(::CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h.valid())
        return path;
    std::string final(MAX_PATH, '\0');
    for (;;) {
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
    if (final.starts_with(kUnc))
        return "\\\\" + final.substr(kUnc.size());
    if (final.starts_with(kLong))
        return final.substr(kLong.size());
    return final;
}

bool writeAll(HANDLE h, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t left = bytes.size() - done;
        const DWORD want = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
        DWORD written = 0;
        if (!::WriteFile(h, bytes.data() + done, want, &written, nullptr) || written == 0)
            return false;
        done += written;
    }
    return true;
}

// Creates a new file beside the target under a name of its own; it carries
// the attributes of the file it will replace.
HANDLE createTemp(const std::string& prefix, const std::string& base, DWORD attributes, std::string& tempPath)
{
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char rnd[8] {};
        if (!randomBytes(rnd, sizeof rnd)) {
            unsigned long long v = (static_cast<unsigned long long>(::GetCurrentProcessId()) << 20) ^ ++counter
                                   ^ (static_cast<unsigned long long>(attempt) << 40);
            for (unsigned char& b : rnd) {
                b = static_cast<unsigned char>(v);
                v >>= 8;
            }
        }
        std::string suffix;
        for (unsigned char b : rnd)
            suffix += digits[b % 36];
        tempPath = prefix + "." + base + "." + suffix + ".tmp";
        const HANDLE h = ::CreateFileA(tempPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes, nullptr);
        if (h != INVALID_HANDLE_VALUE)
            return h;
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return INVALID_HANDLE_VALUE;
    }
    return INVALID_HANDLE_VALUE;
}

} // namespace

bool replaceFile(const std::string& path, const std::string& bytes)
{
    // Everything that can fail happens before the rename; the old file stays
    // as it was until the new one is complete and on disk.
    if (path.empty() || win32::hasWildcard(path))
        return false;
    const std::string target = writeTarget(path);
    const DWORD existing = ::GetFileAttributesA(target.c_str());
    constexpr DWORD kRefused = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DEVICE;
    if (existing != INVALID_FILE_ATTRIBUTES && (existing & kRefused))
        return false; // not a file, or a read-only one (holds for administrators too)
    constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE
                            | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    const DWORD attributes =
        existing != INVALID_FILE_ATTRIBUTES && (existing & kKept) ? existing & kKept : FILE_ATTRIBUTE_NORMAL;

    const std::size_t cut = target.find_last_of("\\/:");
    const std::string prefix = cut == std::string::npos ? std::string() : target.substr(0, cut + 1);
    const std::string base = cut == std::string::npos ? target : target.substr(cut + 1);
    std::string tempPath;
    const HANDLE h = createTemp(prefix, base, attributes, tempPath);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    bool ok = writeAll(h, bytes);
    ok = ok && ::FlushFileBuffers(h);
    ok = ::CloseHandle(h) && ok;
    ok = ok && ::MoveFileExA(tempPath.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok) {
        ::DeleteFileA(tempPath.c_str());
        return false;
    }
    return true;
}

} // namespace arvento::platform
