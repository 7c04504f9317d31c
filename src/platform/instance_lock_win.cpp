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
    win32::Handle mutex(::CreateMutexA(nullptr, FALSE, path_.c_str()));
    if (!mutex.valid())
        return; // Unavailable: no mutex of that name can be made
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
        state_ = State::HeldElsewhere;
        return;
    }
    lock_ = std::move(mutex);
    state_ = State::Acquired;
}

InstanceLock::~InstanceLock() = default;

} // namespace arvento::platform
