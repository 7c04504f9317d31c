// Fuzzes the wildcard matcher against a plain reference matcher.
//
// The input is a pattern, then names, each ended by a zero byte (an input
// without one is matched against itself). Every name must get the same answer
// from the prepared pattern, from wildcardMatch and from the reference, and a
// pattern that claims to match everything must match every name.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "platform/wildcard.h"

namespace {

char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string collapseStars(std::string_view pattern)
{
    std::string out;
    for (char c : pattern)
        if (c != '*' || out.empty() || out.back() != '*')
            out.push_back(c);
    return out;
}

// Table of which pattern suffixes match which name suffixes: '*' takes any
// run, '?' one byte, other bytes compare with ASCII letters folded.
bool referenceMatch(std::string_view pattern, std::string_view name)
{
    const std::string p = collapseStars(pattern);
    if (p == "*" || p == "*.*")
        return true;
    const std::size_t n = name.size();
    // next[j]: p[i+1..] matches name[j..]; cur[j]: p[i..] matches name[j..].
    std::vector<char> next(n + 1, 0), cur(n + 1, 0);
    next[n] = 1; // the empty pattern matches only the empty rest
    for (std::size_t i = p.size(); i-- > 0;) {
        cur[n] = p[i] == '*' ? next[n] : 0;
        for (std::size_t j = n; j-- > 0;) {
            if (p[i] == '*')
                cur[j] = next[j] || cur[j + 1];
            else
                cur[j] = (p[i] == '?' || lower(p[i]) == lower(name[j])) && next[j + 1];
        }
        next.swap(cur);
    }
    return next[0];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = input.find('\0', start);
        if (end == std::string_view::npos) {
            parts.push_back(input.substr(start));
            break;
        }
        parts.push_back(input.substr(start, end - start));
        start = end + 1;
    }
    const std::string_view pattern = parts.front();
    if (parts.size() == 1)
        parts.push_back(pattern);

    const arvento::platform::WildcardPattern prepared(pattern);
    const std::string collapsed = collapseStars(pattern);
    if (collapsed == "*" || collapsed == "*.*")
        FUZZ_CHECK(prepared.matchesEverything());
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::string_view name = parts[i];
        const bool expected = referenceMatch(pattern, name);
        FUZZ_CHECK(prepared.matches(name) == expected);
        FUZZ_CHECK(arvento::platform::wildcardMatch(pattern, name) == expected);
        if (prepared.matchesEverything())
            FUZZ_CHECK(expected);
    }
    return 0;
}
