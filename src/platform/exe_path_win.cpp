#include "platform/exe_path.h"

#include "platform/win32.h"

namespace arvento {

std::string executableDirectory()
{
    // The image the system loaded, whatever the working directory or the
    // name the program was called by.
    std::string buf(MAX_PATH, '\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameA(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0)
            return {};
        if (n < buf.size()) {
            buf.resize(n);
            break;
        }
        buf.resize(buf.size() * 2); // cut short: ask again with more room
    }
    const auto cut = buf.find_last_of("\\/");
    if (cut == std::string::npos)
        return {};
    return buf.substr(0, cut + 1);
}

} // namespace arvento
