#include "platform/instance_lock.h"

#include "platform/win32.h"

namespace arvento::platform {

InstanceLock::InstanceLock(const std::string& name, const std::string& lockDirectory)
{
    // A mutex of the user's session; the system closes it with the process.
    // A backslash would name a namespace, so none is passed on.
    path_ = name;
    if (!lockDirectory.empty()) {
        path_ += '@';
        for (char c : lockDirectory)
            path_ += c == '\\' ? '/' : c;
    }
    const HANDLE h = ::CreateMutexA(nullptr, FALSE, path_.c_str());
    if (!h)
        return; // Unavailable: no mutex of that name can be made
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(h);
        state_ = State::HeldElsewhere;
        return;
    }
    fd_ = reinterpret_cast<std::intptr_t>(h);
    state_ = State::Acquired;
}

InstanceLock::~InstanceLock()
{
    if (fd_ != -1)
        ::CloseHandle(reinterpret_cast<HANDLE>(fd_));
}

} // namespace arvento::platform
