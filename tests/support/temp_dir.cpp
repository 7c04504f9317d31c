/*
 * Turns test paths written with "/" into the platform's form. It also reads the UTC offset out of
 * a fixed POSIX zone text, which lets the Windows ZoneGuard compare a zone with the running
 * system.
 */
#include "support/temp_dir.h"

#include <cctype>

namespace arvento::test {

std::string native(std::string path)
{
    for (char& c : path)
        if (c == '/')
            c = kSep;
    return path;
}

std::vector<std::string> native(std::vector<std::string> paths)
{
    for (std::string& p : paths)
        p = native(std::move(p));
    return paths;
}

// Example "YYY+3:30": the letters are skipped, the sign is +1, and 3 h 30 min gives -12600, which
// is west. Missing digits count as 0.
std::int64_t posixZoneOffset(const char* zone)
{
    const char* p = zone;
    while (*p && std::isalpha(static_cast<unsigned char>(*p)))
        ++p;
    int sign = 1;
    if (*p == '+' || *p == '-')
        sign = *p++ == '-' ? -1 : 1;
    std::int64_t hours = 0, minutes = 0;
    while (std::isdigit(static_cast<unsigned char>(*p)))
        hours = hours * 10 + (*p++ - '0');
    if (*p == ':') {
        ++p;
        while (std::isdigit(static_cast<unsigned char>(*p)))
            minutes = minutes * 10 + (*p++ - '0');
    }
    // POSIX counts west of UTC as positive.
    return -sign * (hours * 3600 + minutes * 60);
}

} // namespace arvento::test
