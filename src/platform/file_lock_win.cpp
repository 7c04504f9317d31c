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
    win32::Handle file(::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShare, nullptr, OPEN_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        file.reset(
            ::CreateFileA(path.c_str(), GENERIC_READ, kShare, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid() || ::GetFileType(file.get()) != FILE_TYPE_DISK)
        return;
    DWORD flags = mode == Mode::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0;
    if (wait == Wait::Try)
        flags |= LOCKFILE_FAIL_IMMEDIATELY;
    // The whole range a file can have, so every holder locks the same bytes.
    OVERLAPPED at {};
    if (::LockFileEx(file.get(), flags, 0, MAXDWORD, MAXDWORD, &at)) {
        lock_ = std::move(file);
        state_ = State::Held;
        return;
    }
    const DWORD error = ::GetLastError();
    state_ = error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? State::HeldElsewhere : State::Unavailable;
}

FileLock::~FileLock()
{
    if (lock_.valid()) {
        OVERLAPPED at {};
        ::UnlockFileEx(lock_.get(), 0, MAXDWORD, MAXDWORD, &at);
    }
}

} // namespace arvento::platform
