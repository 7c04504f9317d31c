/*
 * Cuts a pattern at its stars into a head that must start the name, a tail that must end it, and
 * middle parts between them. Head and tail are compared character by character; each middle part
 * is found leftmost first by a shift-and search over per-byte masks built in the constructor.
 */
#include "platform/wildcard.h"

#include <memory>

#include "platform/ascii.h"

namespace arvento::platform {

WildcardPattern::WildcardPattern(std::string_view pattern)
    : given_(pattern)
{
    text_.reserve(pattern.size());
    for (char c : pattern) {
        // Star runs collapse, so no middle part is ever empty.
        if (c == '*' && !text_.empty() && text_.back() == '*')
            continue;
        text_.push_back(static_cast<char>(asciiLower(static_cast<unsigned char>(c))));
    }
    if (text_ == "*" || text_ == "*.*") {
        matchAll_ = true;
        return;
    }

    // Cut the pattern at its stars into the anchored head and tail and the
    // floating middle parts.
    std::vector<Part> parts;
    std::uint32_t start = 0;
    // Example: "ab*c?d*e" gives parts "ab", "c?d", "e" and minLength_ 6.
    for (std::uint32_t i = 0; i <= text_.size(); ++i) {
        if (i == text_.size() || text_[i] == '*') {
            parts.push_back(Part {start, i - start, 0, 0});
            minLength_ += i - start;
            start = i + 1;
        }
    }
    hasStar_ = parts.size() > 1;
    head_ = parts.front();
    if (!hasStar_)
        return;
    tail_ = parts.back();
    for (std::size_t p = 1; p + 1 < parts.size(); ++p) {
        Part part = parts[p];
        // Bit j of a byte's mask is set when that byte may stand at position j of the part.
        part.words = (part.length + 63) / 64;
        part.masks = masks_.size();
        masks_.resize(masks_.size() + 256u * part.words, 0);
        for (std::uint32_t j = 0; j < part.length; ++j) {
            const auto c = static_cast<unsigned char>(text_[part.begin + j]);
            const std::uint64_t bit = std::uint64_t {1} << (j % 64);
            const std::size_t word = j / 64;
            // A letter sets both cases, so the search needs no folding of the name.
            if (c == '?') {
                for (unsigned b = 0; b < 256; ++b)
                    masks_[part.masks + b * part.words + word] |= bit;
            } else {
                masks_[part.masks + c * part.words + word] |= bit;
                masks_[part.masks + asciiUpper(c) * part.words + word] |= bit;
            }
        }
        middle_.push_back(part);
    }
}

bool WildcardPattern::matchAt(const Part& part, std::string_view name, std::size_t at) const
{
    for (std::uint32_t j = 0; j < part.length; ++j) {
        const char p = text_[part.begin + j];
        if (p != '?' && static_cast<unsigned char>(p) != asciiLower(static_cast<unsigned char>(name[at + j])))
            return false;
    }
    return true;
}

// End of the leftmost occurrence of the part within name[from, to), or npos.
// Shift-and: bit j of the state is set when the part's first j+1 characters end
// at the current position.
std::size_t WildcardPattern::findFrom(const Part& part, std::string_view name, std::size_t from, std::size_t to) const
{
    if (part.length == 0)
        return from;
    if (to < from || to - from < part.length)
        return std::string_view::npos;
    // Parts up to 256 characters keep their state on the stack.
    std::uint64_t local[4] = {0, 0, 0, 0};
    std::unique_ptr<std::uint64_t[]> large;
    std::uint64_t* state = local;
    if (part.words > 4) {
        large = std::make_unique<std::uint64_t[]>(part.words);
        state = large.get();
    }
    const std::size_t last = part.words - 1;
    const std::uint64_t found = std::uint64_t {1} << ((part.length - 1) % 64);
    for (std::size_t i = from; i < to; ++i) {
        const std::uint64_t* mask
            = &masks_[part.masks + static_cast<unsigned char>(name[i]) * std::size_t {part.words}];
        // The carry moves bit 63 into the next word, and 1 enters the first word so a match may
        // start anywhere.
        std::uint64_t carry = 1;
        for (std::size_t w = 0; w < part.words; ++w) {
            const std::uint64_t next = (state[w] << 1) | carry;
            carry = state[w] >> 63;
            state[w] = next & mask[w];
        }
        // Example: part "c?d" in "xcyd" leaves state 0 after 'x', 1 after 'c', 2 after 'y' since
        // '?' allows it, and 4 after 'd', which is the found bit, so 4 is returned.
        if (state[last] & found)
            return i + 1;
    }
    return std::string_view::npos;
}

bool WildcardPattern::matches(std::string_view name) const
{
    if (matchAll_)
        return true;
    if (!hasStar_)
        return name.size() == head_.length && matchAt(head_, name, 0);
    // Too short for the fixed characters of all parts together; this also keeps end below from
    // wrapping.
    if (name.size() < minLength_)
        return false;
    const std::size_t end = name.size() - tail_.length;
    if (!matchAt(head_, name, 0) || !matchAt(tail_, name, end))
        return false;
    // Taking each middle part at its leftmost place leaves the most room for
    // the parts after it, so the first placement found is the answer.
    std::size_t pos = head_.length;
    for (const Part& part : middle_) {
        // Searching only up to the tail's start keeps parts from overlapping each other or the
        // tail.
        pos = findFrom(part, name, pos, end);
        if (pos == std::string_view::npos)
            return false;
    }
    return true;
}

bool wildcardMatch(std::string_view pattern, std::string_view name)
{
    // Builds the masks on every call.
    return WildcardPattern(pattern).matches(name);
}

} // namespace arvento::platform
