/*
 * On Windows INVALID_HANDLE_VALUE is the empty value, and a failed CloseHandle is reported by its
 * GetLastError code.
 */
#include "platform/unique_handle.h"

#include "platform/win32.h"

namespace arvento::platform {

NativeHandle UniqueHandle::none()
{
    return INVALID_HANDLE_VALUE;
}

bool UniqueHandle::valid() const
{
    return h_ != INVALID_HANDLE_VALUE && h_ != nullptr;
}

int UniqueHandle::closeNative(NativeHandle h)
{
    return ::CloseHandle(h) ? 0 : static_cast<int>(::GetLastError());
}

} // namespace arvento::platform
