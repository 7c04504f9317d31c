#include "platform/exe_path.h"

#include <unistd.h>

namespace arvento {

std::string executableDirectory()
{
    // /proc/self/exe names the image the kernel started, whatever the
    // working directory or the name the program was called by.
    std::string buf(256, '\0');
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0)
            return {};
        if (static_cast<std::size_t>(n) < buf.size()) {
            buf.resize(static_cast<std::size_t>(n));
            break;
        }
        buf.resize(buf.size() * 2);
    }
    // A replaced executable reads as "<path> (deleted)"; cutting at the last
    // separator still leaves its directory.
    auto slash = buf.rfind('/');
    if (slash == std::string::npos)
        return {};
    return buf.substr(0, slash + 1);
}

} // namespace arvento
