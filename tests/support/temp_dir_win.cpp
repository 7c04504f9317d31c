/*
 * Implements the same test file helpers with ANSI Win32 calls. TempDir picks a random name in the
 * temp path and retries up to 100 times. Its destructor removes the tree through removeTree, which
 * clears attributes so read-only entries go too. The local File class owns one CreateFileA handle
 * with full sharing and closes it at scope end. ZoneGuard changes nothing here; it only reports
 * whether the system's offset already matches the zone.
 */
#include "support/temp_dir.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <random>
#include <stdexcept>

#include "platform/files.h"

namespace arvento::test {

namespace {

[[noreturn]] void fail(const std::string& what, const std::string& path)
{
    throw std::runtime_error(what + " " + path + ": error " + std::to_string(::GetLastError()));
}

bool isSeparator(char c)
{
    return c == '\\' || c == '/';
}

// The FILETIME count, in 100-ns steps, at Unix second zero: fileTimeOf(0) yields exactly this
// value.
constexpr std::int64_t kEpochSteps = 116444736000000000LL;

FILETIME fileTimeOf(std::int64_t utcSeconds)
{
    // Ten million steps make one second, so second 1 becomes kEpochSteps + 10000000, split into
    // its high and low 32-bit halves.
    const std::uint64_t steps = static_cast<std::uint64_t>(utcSeconds * 10000000LL + kEpochSteps);
    FILETIME t;
    t.dwLowDateTime = static_cast<DWORD>(steps);
    t.dwHighDateTime = static_cast<DWORD>(steps >> 32);
    return t;
}

std::int64_t secondsOf(const FILETIME& t)
{
    const std::int64_t steps
        = static_cast<std::int64_t>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
    const std::int64_t rel = steps - kEpochSteps;
    // Rounds toward negative infinity, not toward zero. A time 5 steps before second zero gives
    // rel = -5, quotient 0 and remainder -5, so the result is -1.
    return rel / 10000000LL - (rel % 10000000LL < 0 ? 1 : 0);
}

class File {
public:
    // Every open shares read, write and delete, so a handle held here does not stop the code under
    // test from opening, renaming or deleting the file. Check ok() before using get().
    File(const std::string& path, DWORD access, DWORD disposition, DWORD flags = FILE_ATTRIBUTE_NORMAL)
        : h_(::CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           disposition, flags, nullptr))
    {}
    ~File()
    {
        if (h_ != INVALID_HANDLE_VALUE)
            ::CloseHandle(h_);
    }
    bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return h_; }

private:
    HANDLE h_;
};

} // namespace

TempDir::TempDir()
{
    char base[MAX_PATH + 1];
    const DWORD n = ::GetTempPathA(sizeof base, base);
    // A zero return is a failure, and a value above MAX_PATH is the size the buffer would need.
    // The returned path ends in a separator, so the name is appended directly.
    if (n == 0 || n > MAX_PATH)
        fail("GetTempPathA", "");
    std::mt19937_64 random {std::random_device {}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = std::string(base, n) + "arvento-test-" + std::to_string(random() % 1000000000);
        if (::CreateDirectoryA(path.c_str(), nullptr)) {
            path_ = path;
            return;
        }
    }
    fail("CreateDirectoryA", base);
}

TempDir::~TempDir()
{
    removeTree(path_);
}

void makeDirs(const std::string& path)
{
    for (std::size_t i = 1; i <= path.size(); ++i) {
        // A run of separators makes one prefix, not one per separator. Failures are ignored
        // because drive roots and existing levels fail; the attribute check below decides, so a
        // file in the way throws.
        if (i == path.size() || (isSeparator(path[i]) && !isSeparator(path[i - 1]))) {
            const std::string part = path.substr(0, i);
            ::CreateDirectoryA(part.c_str(), nullptr); // "C:" and existing ones fail, harmlessly
        }
    }
    const DWORD a = ::GetFileAttributesA(path.c_str());
    if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY))
        fail("CreateDirectoryA", path);
}

void writeFile(const std::string& path, const std::string& bytes)
{
    const auto cut = path.find_last_of("\\/");
    if (cut != std::string::npos && cut > 0)
        makeDirs(path.substr(0, cut));
    File f(path, GENERIC_WRITE, CREATE_ALWAYS);
    if (!f.ok())
        fail("CreateFileA", path);
    DWORD written = 0;
    // An empty write is skipped, since CREATE_ALWAYS has already left the file empty. A short
    // write counts as a failure.
    if (!bytes.empty()
        && (!::WriteFile(f.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)
            || written != bytes.size()))
        fail("WriteFile", path);
}

std::string readFile(const std::string& path)
{
    File f(path, GENERIC_READ, OPEN_EXISTING);
    if (!f.ok())
        fail("CreateFileA", path);
    std::string out;
    char buf[65536];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(f.get(), buf, sizeof buf, &got, nullptr))
            fail("ReadFile", path);
        if (got == 0)
            break;
        out.append(buf, got);
    }
    return out;
}

void setMtime(const std::string& path, std::int64_t utcSeconds)
{
    // Backup semantics let the handle open a directory as well as a file. Creation time is left
    // unchanged, while access and write time get the same second.
    File f(path, FILE_WRITE_ATTRIBUTES, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    const FILETIME t = fileTimeOf(utcSeconds);
    if (!f.ok() || !::SetFileTime(f.get(), nullptr, &t, &t))
        fail("SetFileTime", path);
}

std::int64_t mtimeOf(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data {};
    if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        fail("GetFileAttributesExA", path);
    return secondsOf(data.ftLastWriteTime);
}

bool exists(const std::string& path)
{
    return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void removeTree(const std::string& path)
{
    const DWORD a = ::GetFileAttributesA(path.c_str());
    if (a == INVALID_FILE_ATTRIBUTES)
        return;
    // Only real directories are descended into. A directory reparse point is removed as itself,
    // leaving its target untouched. Errors are ignored throughout.
    if ((a & FILE_ATTRIBUTE_DIRECTORY) && !(a & FILE_ATTRIBUTE_REPARSE_POINT)) {
        for (const std::string& name : namesIn(path))
            removeTree(path + "\\" + name);
        ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::RemoveDirectoryA(path.c_str());
    } else if (a & FILE_ATTRIBUTE_DIRECTORY) {
        ::RemoveDirectoryA(path.c_str());
    } else {
        removeFile(path);
    }
}

void removeFile(const std::string& path)
{
    ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    // Clearing attributes first lets a read-only file be deleted. A file that is already gone is
    // not an error.
    if (!::DeleteFileA(path.c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND)
        fail("DeleteFileA", path);
}

std::vector<std::string> namesIn(const std::string& directory)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA data {};
    const bool separated = !directory.empty() && isSeparator(directory.back());
    // Appends "*" or "\*" so the pattern matches every entry without doubling a separator. A
    // missing or unreadable directory gives an empty list.
    const HANDLE h = ::FindFirstFileA((directory + (separated ? "*" : "\\*")).c_str(), &data);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::string n = data.cFileName;
        if (n != "." && n != "..")
            names.push_back(n);
    } while (::FindNextFileA(h, &data));
    ::FindClose(h);
    std::sort(names.begin(), names.end());
    return names;
}

void setReadOnly(const std::string& path, bool readOnly)
{
    DWORD a = ::GetFileAttributesA(path.c_str());
    if (a == INVALID_FILE_ATTRIBUTES)
        fail("GetFileAttributesA", path);
    a = readOnly ? (a | FILE_ATTRIBUTE_READONLY) : (a & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    // When clearing leaves no attribute bits, FILE_ATTRIBUTE_NORMAL is written instead of zero.
    if (!::SetFileAttributesA(path.c_str(), a ? a : FILE_ATTRIBUTE_NORMAL))
        fail("SetFileAttributesA", path);
}

void makeHidden(const std::string& path)
{
    const DWORD a = ::GetFileAttributesA(path.c_str());
    if (a == INVALID_FILE_ATTRIBUTES || !::SetFileAttributesA(path.c_str(), a | FILE_ATTRIBUTE_HIDDEN))
        fail("SetFileAttributesA", path);
}

bool makeSpecial(const std::string& path)
{
    File f(path, GENERIC_WRITE, CREATE_NEW, FILE_ATTRIBUTE_SYSTEM);
    // CREATE_NEW fails on an existing path. The attribute is then read back, so the result is also
    // false when the file did not keep it.
    return f.ok() && (::GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_SYSTEM);
}

namespace {
bool identityOf(const std::string& path, BY_HANDLE_FILE_INFORMATION& info)
{
    // Zero access opens for metadata only, and backup semantics allow directories, so identities
    // work for both.
    File f(path, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    return f.ok() && ::GetFileInformationByHandle(f.get(), &info);
}
} // namespace

std::uint64_t fileIdentity(const std::string& path)
{
    BY_HANDLE_FILE_INFORMATION info {};
    if (!identityOf(path, info))
        fail("GetFileInformationByHandle", path);
    return (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}

bool sameFile(const std::string& a, const std::string& b)
{
    BY_HANDLE_FILE_INFORMATION ia {}, ib {};
    return identityOf(a, ia) && identityOf(b, ib) && ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber
           && ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

std::string selfExecutable()
{
    std::string buf(32768, '\0');
    const DWORD n = ::GetModuleFileNameA(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0 || n >= buf.size())
        fail("GetModuleFileNameA", "");
    buf.resize(n);
    return buf;
}

std::string currentDirectory()
{
    std::string buf(32768, '\0');
    const DWORD n = ::GetCurrentDirectoryA(static_cast<DWORD>(buf.size()), buf.data());
    // On success n is the length without the NUL. A value at least the buffer size is the size
    // needed, so it throws.
    if (n == 0 || n >= buf.size())
        fail("GetCurrentDirectoryA", "");
    buf.resize(n);
    return buf;
}

void changeDirectory(const std::string& path)
{
    if (!::SetCurrentDirectoryA(path.c_str()))
        fail("SetCurrentDirectoryA", path);
}

bool isAbsolutePath(const std::string& path)
{
    // Accepts "C:\x", "C:/x" and two-separator names such as "\\server\share". "C:x" and "\x"
    // count as relative.
    return (path.size() >= 3 && path[1] == ':' && isSeparator(path[2]))
           || (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1]));
}

std::string unusedDrive()
{
    const DWORD drives = ::GetLogicalDrives();
    // Only Q through Y are tried. Bit letter - 'A' of the mask is set for each drive present, so Q
    // tests bit 16.
    for (char letter = 'Q'; letter <= 'Y'; ++letter)
        if (!(drives & (1u << (letter - 'A'))))
            return std::string(1, letter) + ":";
    throw std::runtime_error("no unused drive letter");
}

const int kBelowAFileError = ERROR_PATH_NOT_FOUND;
std::string belowAFileText()
{
    return underWine() ? "Path not found" : "The system cannot find the path specified";
}

bool underWine()
{
    const HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
    // Detects Wine by whether its ntdll exports wine_get_version.
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}
const int kMissingFileError = ERROR_FILE_NOT_FOUND;

ZoneGuard::ZoneGuard(const char* zone)
{
    // The zone is the system's; the guard only tells whether it is this one.
    platform::refreshUtcOffset();
    // Active only when the system's offset equals the zone's; for example, "XXX-5" needs 18000
    // seconds east.
    active_ = platform::currentUtcOffset() == posixZoneOffset(zone);
}

ZoneGuard::~ZoneGuard() = default;

} // namespace arvento::test
