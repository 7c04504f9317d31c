#pragma once
// Matching file names against search patterns the way the Windows file search
// does for long names: '*' matches any run of characters (also none), '?'
// exactly one, ASCII letters compare without regard to case, other bytes
// exactly. "*" and "*.*" match every name, also one without a dot.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace arvento::platform {

// A pattern prepared once for matching many names. Matching takes time linear
// in the name's length (bit-parallel search of the parts between stars), never
// backtracking.
class WildcardPattern {
public:
    WildcardPattern() = default; // matches only the empty name
    explicit WildcardPattern(std::string_view pattern);

    bool matches(std::string_view name) const;
    // True when every name matches ("*", "*.*", runs of stars).
    bool matchesEverything() const { return matchAll_; }
    // The pattern as it was given, for handing to the OS's own file search.
    const std::string& text() const { return given_; }

private:
    struct Part {
        std::uint32_t begin = 0; // into text_
        std::uint32_t length = 0;
        std::uint32_t words = 0; // 64-bit words per mask (middle parts)
        std::size_t masks = 0; // offset of 256 masks in masks_ (middle parts)
    };

    bool matchAt(const Part& part, std::string_view name, std::size_t at) const;
    std::size_t findFrom(const Part& part, std::string_view name, std::size_t from, std::size_t to) const;

    std::string given_; // the pattern as given
    std::string text_; // the pattern, letters lowered, star runs collapsed
    bool matchAll_ = false;
    bool hasStar_ = false;
    Part head_; // before the first star (or the whole pattern)
    Part tail_; // after the last star
    std::vector<Part> middle_; // between stars, in order
    std::vector<std::uint64_t> masks_;
    std::size_t minLength_ = 0;
};

bool wildcardMatch(std::string_view pattern, std::string_view name);

} // namespace arvento::platform
