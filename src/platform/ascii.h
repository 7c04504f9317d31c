#pragma once
// ASCII letter case, the way Windows compares names and the set file matches
// sections and keys: only A-Z and a-z change; every other byte (UTF-8 or any
// other encoding) stays as it is.
#include <cstddef>
#include <string>
#include <string_view>

namespace arvento::platform {

inline constexpr unsigned char asciiLower(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

inline constexpr unsigned char asciiUpper(unsigned char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - ('a' - 'A')) : c;
}

inline bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiLower(static_cast<unsigned char>(a[i])) != asciiLower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

inline std::string asciiLowerCopy(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(asciiLower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace arvento::platform
