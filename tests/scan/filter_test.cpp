#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scan/filter.h"

namespace arvento {
namespace {

struct SplitCase {
    std::string filter;
    std::vector<std::string> patterns;
};

TEST(SplitFilter, Table)
{
    const SplitCase cases[] = {
        {"", {}},
        {";", {}},
        {";;;", {}},
        {"*.*", {"*.*"}},
        {"*.doc;*.pdf;*.txt", {"*.doc", "*.pdf", "*.txt"}},
        {";*.doc;;*.txt;", {"*.doc", "*.txt"}},
        // blanks are kept, at the start and at the end
        {"*.doc; *.txt ", {"*.doc", " *.txt "}},
        {" ", {" "}},
        // line breaks end an element and are skipped at the start of the next
        {"*.doc\r\n*.txt", {"*.doc", "*.txt"}},
        {"\r\n\r\n*.doc\n", {"*.doc"}},
        {"*.doc\r\n;\n*.txt", {"*.doc", "*.txt"}},
        {"a\rb\nc", {"a", "b", "c"}},
        // a blank before a line break is an element of its own
        {"*.doc; \r\n*.txt", {"*.doc", " ", "*.txt"}},
        // quotes span separators and line breaks and stay in the element
        {"\"a;b\";c", {"\"a;b\"", "c"}},
        {"'a;b';c", {"'a;b'", "c"}},
        {"x\"a\r\nb\"y;z", {"x\"a\r\nb\"y", "z"}},
        {"'a\"b;c'd;e", {"'a\"b;c'd", "e"}},
        {"\"a'b;c\";d", {"\"a'b;c\"", "d"}},
        // an unclosed quote lasts to the end
        {"a;'b;c\nd", {"a", "'b;c\nd"}},
        {"\"", {"\""}},
        {"''", {"''"}},
        {"'';x", {"''", "x"}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE("filter \"" + c.filter + "\"");
        EXPECT_EQ(SplitFilter(c.filter), c.patterns);
    }
}

TEST(SplitFilter, SplittingAPatternAgainGivesItBack)
{
    // A subdirectory is walked with one pattern as its whole filter.
    for (const std::string filter : {"'a;b'x;*.txt", "\"q\r\n\";z", "'open;end", "a b;c"}) {
        for (const std::string& pattern : SplitFilter(filter))
            EXPECT_EQ(SplitFilter(pattern), std::vector<std::string> {pattern}) << pattern;
    }
}

TEST(IsDotEntry, OnlyDotAndDotDot)
{
    EXPECT_TRUE(IsDotEntry("."));
    EXPECT_TRUE(IsDotEntry(".."));
    EXPECT_FALSE(IsDotEntry("..."));
    EXPECT_FALSE(IsDotEntry(".git"));
    EXPECT_FALSE(IsDotEntry(""));
    EXPECT_FALSE(IsDotEntry("a."));
}

} // namespace
} // namespace arvento
