#include "platform/file_lock.h"

#include "platform/win32.h"

namespace arvento::platform {

FileLock::FileLock(const std::string& path, Mode mode, Wait wait)
    : path_(path)
{
    if (path.empty() || win32::hasWildcard(path))
        return;
    // Others may open, write and delete the file meanwhile: the lock is on
    // its bytes, not on the handle's sharing.
    constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShare, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        h = ::CreateFileA(path.c_str(), GENERIC_READ, kShare, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    if (::GetFileType(h) != FILE_TYPE_DISK) {
        ::CloseHandle(h);
        return;
    }
    DWORD flags = mode == Mode::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0;
    if (wait == Wait::Try)
        flags |= LOCKFILE_FAIL_IMMEDIATELY;
    // The whole range a file can have, so every holder locks the same bytes.
    OVERLAPPED at {};
    if (::LockFileEx(h, flags, 0, MAXDWORD, MAXDWORD, &at)) {
        handle_ = reinterpret_cast<std::intptr_t>(h);
        state_ = State::Held;
        return;
    }
    const DWORD error = ::GetLastError();
    state_ = error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? State::HeldElsewhere : State::Unavailable;
    ::CloseHandle(h);
}

FileLock::~FileLock()
{
    if (handle_ != -1) {
        const HANDLE h = reinterpret_cast<HANDLE>(handle_);
        OVERLAPPED at {};
        ::UnlockFileEx(h, 0, MAXDWORD, MAXDWORD, &at);
        ::CloseHandle(h);
    }
}

} // namespace arvento::platform
