/*
 * Splits a filter text into pattern strings in one scan, and recognises the dot entries.
 */
#include "scan/filter.h"

namespace arvento {

std::vector<std::string> SplitFilter(std::string_view filter)
{
    std::vector<std::string> patterns;
    std::size_t i = 0;
    const std::size_t n = filter.size();
    while (i < n) {
        while (i < n && (filter[i] == '\r' || filter[i] == '\n'))
            ++i;
        const std::size_t start = i;
        while (i < n && filter[i] != ';' && filter[i] != '\r' && filter[i] != '\n') {
            const char c = filter[i++];
            // Inside quotes the scan jumps to the matching quote, so a ";" there does not split:
            // "'a;b';c" gives "'a;b'" and "c".
            if (c == '\'' || c == '"') {
                while (i < n && filter[i] != c)
                    ++i;
                if (i < n)
                    ++i; // the closing quote stays in the element
            }
        }
        // Empty elements, such as the one between the separators in ";;", are not added.
        if (i > start)
            patterns.emplace_back(filter.substr(start, i - start));
        if (i < n && filter[i] == ';')
            ++i;
    }
    return patterns;
}

bool IsDotEntry(std::string_view name)
{
    return name == "." || name == "..";
}

} // namespace arvento
