#pragma once
// Helpers shared by the Win32 implementations of the platform layer (the
// *_win.cpp files); nothing outside them includes this.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <winternl.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/unique_handle.h"

namespace arvento::platform::win32 {

// A kernel handle that closes itself.
using Handle = UniqueHandle;

// A search handle of FindFirstFileA that closes itself.
class Search {
public:
    Search(const std::string& query, WIN32_FIND_DATAA& data)
        : h_(::FindFirstFileA(query.c_str(), &data))
        , error_(h_ == INVALID_HANDLE_VALUE ? ::GetLastError() : 0)
    {}
    ~Search()
    {
        if (h_ != INVALID_HANDLE_VALUE)
            ::FindClose(h_);
    }
    Search(const Search&) = delete;
    Search& operator=(const Search&) = delete;

    bool found() const { return h_ != INVALID_HANDLE_VALUE; }
    // Why nothing was found.
    DWORD error() const { return error_; }
    bool next(WIN32_FIND_DATAA& data) { return ::FindNextFileA(h_, &data) != 0; }

private:
    HANDLE h_;
    DWORD error_;
};

// Entries that are neither an ordinary file nor a directory to the program:
// the system's own files and devices. Like a FIFO or a socket on POSIX, they
// are never listed, opened or entered, and have no age.
constexpr DWORD kSpecialAttributes = FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DEVICE;

inline bool isSeparator(char c)
{
    return c == '\\' || c == '/';
}

// True when the text holds a wildcard, so that a search for it could find a
// file of another name: such a path names no file.
inline bool hasWildcard(std::string_view path)
{
    return path.find_first_of("*?") != std::string_view::npos;
}

// The drive part of a path: "C:" for a drive letter, "\\server\share" for a
// network path, otherwise empty.
std::string drivePart(std::string_view path);

// UTC seconds (floored) of a file time, and back; false for a time a FILETIME
// cannot hold (before 1601, or the zero that means "leave unchanged").
std::int64_t secondsFromFileTime(const FILETIME& time);
bool fileTimeFromSeconds(std::int64_t seconds, FILETIME& time);

// The path in the extended form ("\\?\C:\...", "\\?\UNC\server\share\...")
// of the wide functions, which take paths beyond MAX_PATH: the bytes read in
// the ANSI code page, as the ANSI functions read them, and made absolute and
// normal (a run of separators read as one) first. Empty when it cannot be made.
std::wstring extendedPath(const std::string& path);

// Opens the entry `name` of the directory held open by `folder` by that name
// alone, as openat() does: nothing on the folder's path is looked up again,
// and a junction, symbolic link or other reparse point at the name is opened
// itself, never followed. The name is read in the ANSI code page, as the ANSI
// functions read it. `access` gets SYNCHRONIZE and the handle works with
// ReadFile and WriteFile. 0, or the Win32 error code.
int openInFolder(HANDLE folder, std::string_view name, ACCESS_MASK access, ULONG share, ULONG disposition,
                 ULONG options, Handle& out);
// Renames the file held open (with DELETE access) to `name` in the directory
// held open by `folder`, by the name alone; an existing file of that name is
// replaced when asked. 0, or the Win32 error code.
int renameInFolder(HANDLE file, HANDLE folder, std::string_view name, bool replace);

// The attributes of what the path names, a symbolic link or junction followed
// to its target; INVALID_FILE_ATTRIBUTES when nothing (or a dangling link) is there.
DWORD resolvedAttributes(const std::string& path);

} // namespace arvento::platform::win32
