/*
 * Draws random bytes from getrandom, and GUIDs from those same bytes.
 */
#include "platform/random.h"

#include <cerrno>
#include <sys/random.h>

namespace arvento {

bool randomBytes(void* out, std::size_t size)
{
    auto* p = static_cast<unsigned char*>(out);
    std::size_t done = 0;
    while (done < size) {
        // getrandom may give fewer bytes than asked; the loop asks again for the rest, and repeats
        // a call cut off by a signal.
        ssize_t n = ::getrandom(p + done, size - done, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace arvento

namespace arvento {

bool newGuidBytes(std::array<std::uint8_t, 16>& out)
{
    return randomBytes(out.data(), out.size());
}

} // namespace arvento
