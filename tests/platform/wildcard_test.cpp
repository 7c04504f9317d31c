/*
 * Checks wildcardMatch, which matches a whole name against a pattern: '*' stands for any run, '?'
 * for exactly one character, and everything else is literal, with case folded for ASCII only;
 * '*.*' matches every name. A fixed table pins the rules, and a dynamic-programming reference is
 * compared on random cases. Long parts and many stars check that the matcher stays correct and
 * answers quickly.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/ascii.h"
#include "platform/wildcard.h"

namespace arvento {
namespace {

using platform::wildcardMatch;

// One table row: the pattern, the name, and whether they should match.
struct MatchCase {
    const char* pattern;
    const char* name;
    bool match;
};

TEST(Wildcard, Table)
{
    const MatchCase cases[] = {
        // every name
        {"*", "report", true},
        {"*.*", "report", true}, // no dot, still matched
        {"*.*", "report.doc", true},
        {"*.*", "a.b.c", true},
        {"**.*", "noext", true},
        {"*", "", true},
        // extensions
        {"*.doc", "a.doc", true},
        {"*.doc", "A.DOC", true},
        {"*.DOC", "a.doc", true},
        {"*.doc", "a.docx", false}, // no short names here
        {"*.doc", "a.doc.bak", false},
        {"*.doc", "doc", false},
        {"*.doc", ".doc", true},
        {"*.txt", "a.doc", false},
        // '?' is exactly one character
        {"?.txt", "a.txt", true},
        {"?.txt", ".txt", false},
        {"?.txt", "ab.txt", false},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"???", "abc", true},
        {"???", "ab", false},
        {"*?", "", false},
        {"*?", "x", true},
        // literal names, case folded for ASCII only
        {"Report.Doc", "report.doc", true},
        {"report", "report.doc", false},
        {"caf\xc9", "caf\xe9", false},
        {"caf\xe9", "caf\xe9", true},
        // stars in the middle
        {"a*b*c", "abc", true},
        {"a*b*c", "aXbYc", true},
        {"a*b*c", "acb", false},
        {"a*b*c", "abcb", false},
        {"*ab*ab*", "abab", true},
        {"*ab*ab*", "aabb", false},
        {"a*a", "a", false},
        {"a*a", "aa", true},
        {"*a?c*", "xxabcxx", true},
        {"*a?c*", "xxacxx", false},
        {"x*", "X", true},
        {"", "", true},
        {"", "a", false},
        // other characters are literal
        {"[ab].txt", "a.txt", false},
        {"[ab].txt", "[AB].TXT", true},
        {"a+b", "a+b", true},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(std::string("pattern \"") + c.pattern + "\" name \"" + c.name + "\"");
        EXPECT_EQ(wildcardMatch(c.pattern, c.name), c.match);
    }
}

// Plain dynamic-programming matcher to check the fast one against.
bool referenceMatch(const std::string& pattern, const std::string& name)
{
    // The table makes '*.*' match every name, dotless ones included, so the reference answers that
    // case at once.
    if (pattern == "*.*")
        return true;
    auto lower = [](char c) { return platform::asciiLower(static_cast<unsigned char>(c)); };
    // m[i][j] is true when the first i pattern characters match the first j name characters; the
    // empty pattern matches only the empty name.
    std::vector<std::vector<bool>> m(pattern.size() + 1, std::vector<bool>(name.size() + 1, false));
    m[0][0] = true;
    for (std::size_t i = 1; i <= pattern.size(); ++i) {
        const char p = pattern[i - 1];
        for (std::size_t j = 0; j <= name.size(); ++j) {
            // A star matches nothing, taking the cell above, or one more character, taking the
            // cell to its left. For 'a*' against 'ab', m[2][1] comes from m[1][1], and m[2][2]
            // from m[2][1].
            if (p == '*')
                m[i][j] = m[i - 1][j] || (j > 0 && m[i][j - 1]);
            else if (j > 0)
                m[i][j] = m[i - 1][j - 1] && (p == '?' || lower(p) == lower(name[j - 1]));
        }
    }
    return m[pattern.size()][name.size()];
}

TEST(Wildcard, AgreesWithReferenceOnRandomCases)
{
    // A fixed seed draws the same 20000 cases on every run, so a failure repeats with its traced
    // pattern and name.
    std::mt19937 random(12345);
    // Small alphabets with both letter cases keep matches frequent and exercise case folding.
    // Names never hold '*' or '?'.
    const std::string patternChars = "abAB*?.";
    const std::string nameChars = "abAB.";
    for (int round = 0; round < 20000; ++round) {
        std::string pattern, name;
        const int patternLength = static_cast<int>(random() % 9);
        const int nameLength = static_cast<int>(random() % 12);
        for (int i = 0; i < patternLength; ++i)
            pattern += patternChars[random() % patternChars.size()];
        for (int i = 0; i < nameLength; ++i)
            name += nameChars[random() % nameChars.size()];
        SCOPED_TRACE("pattern \"" + pattern + "\" name \"" + name + "\"");
        ASSERT_EQ(wildcardMatch(pattern, name), referenceMatch(pattern, name));
    }
}

TEST(Wildcard, LongPartsBetweenStars)
{
    // Parts longer than one 64-bit word and longer than four words.
    const std::string part70(70, 'q');
    // The name has 500 r's before its only s, so part300 can match only the last 299 r's and that
    // s, after many false starts.
    const std::string part300 = std::string(299, 'r') + "s";
    const std::string name = "xx" + part70 + "yy" + std::string(500, 'r') + "s" + "zz";
    EXPECT_TRUE(wildcardMatch("*" + part70 + "*" + part300 + "*", name));
    // In the reverse order the 70 q's would have to follow the s, and they never do.
    EXPECT_FALSE(wildcardMatch("*" + part300 + "*" + part70 + "*", name));
    std::string withJoker = part300;
    withJoker[150] = '?';
    EXPECT_TRUE(wildcardMatch("xx*" + withJoker + "zz", name));
    // This pattern needs a second s, and the name has only one.
    EXPECT_FALSE(wildcardMatch("xx*" + withJoker + "s" + "zz", name));
}

TEST(Wildcard, ManyStarsOnALongNameStillAnswer)
{
    // A pattern that sends a backtracking matcher into exponential time.
    const std::string name(255, 'a');
    std::string pattern;
    for (int i = 0; i < 30; ++i)
        pattern += "a*";
    // The name has no b, so every split of the thirty stars must fail; the pattern with a final
    // 'a' must still match.
    EXPECT_FALSE(wildcardMatch(pattern + "b", name));
    EXPECT_TRUE(wildcardMatch(pattern + "a", name));
}

} // namespace
} // namespace arvento
