/*
 * Shared reset and close, built on each platform's valid() and closeNative().
 */
#include "platform/unique_handle.h"

namespace arvento::platform {

void UniqueHandle::reset(NativeHandle h)
{
    if (valid())
        closeNative(h_);
    h_ = h;
}

int UniqueHandle::close()
{
    return valid() ? closeNative(std::exchange(h_, none())) : 0;
}

} // namespace arvento::platform
