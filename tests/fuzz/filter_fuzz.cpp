// Fuzzes the filter splitter with any bytes as the filter.
//
// Besides not crashing and not hanging, the result must be the one split the
// rules allow: every pattern is non-empty and does not begin with a line break
// or ";"; the patterns stand in the filter in order, apart only by runs of
// ";", CR and LF; and joined together they give the filter with exactly its
// ";", CR and LF outside quoted stretches removed. A pattern split again is
// itself, as a subdirectory walk relies on.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "scan/filter.h"

namespace {

bool isSeparator(char c)
{
    return c == ';' || c == '\r' || c == '\n';
}

// The filter without the separators that stand outside quoted stretches. A
// quote opens a stretch up to the next quote of its kind (or the end).
std::string withoutUnquotedSeparators(std::string_view filter)
{
    std::string out;
    char quote = 0;
    for (char c : filter) {
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (isSeparator(c)) {
            continue;
        }
        out.push_back(c);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view filter(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> patterns = arvento::SplitFilter(filter);

    std::string joined;
    std::size_t at = 0;
    for (const std::string& p : patterns) {
        FUZZ_CHECK(!p.empty());
        FUZZ_CHECK(!isSeparator(p.front()));
        // Only separators lie between one pattern and the next.
        while (at < filter.size() && isSeparator(filter[at]))
            ++at;
        FUZZ_CHECK(filter.substr(at, p.size()) == p);
        at += p.size();
        // A pattern ends only at a separator or at the end.
        FUZZ_CHECK(at == filter.size() || isSeparator(filter[at]));
        joined += p;

        FUZZ_CHECK(arvento::SplitFilter(p) == std::vector<std::string> {p});
    }
    while (at < filter.size()) {
        FUZZ_CHECK(isSeparator(filter[at]));
        ++at;
    }
    FUZZ_CHECK(joined == withoutUnquotedSeparators(filter));
    return 0;
}
