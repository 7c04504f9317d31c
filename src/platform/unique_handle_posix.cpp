#include "platform/unique_handle.h"

#include <cerrno>
#include <unistd.h>

namespace arvento::platform {

NativeHandle UniqueHandle::none()
{
    return -1;
}

bool UniqueHandle::valid() const
{
    return h_ >= 0;
}

int UniqueHandle::closeNative(NativeHandle h)
{
    // An interrupted close has closed the descriptor all the same.
    return ::close(h) != 0 && errno != EINTR ? errno : 0;
}

} // namespace arvento::platform
