/*
 * Checks Pattern, a whole-text matcher in which '*' matches any run of bytes, '?' one byte, '#'
 * one digit, and a bracket list one byte from its members, ranges or '!' negation. Matching
 * compares byte values, so it is case-sensitive. A pattern with an unclosed list or a falling
 * range is refused with InvalidPattern.
 */
#include "audit/detect/Pattern.h"

#include <gtest/gtest.h>

#include <string>

using quernal::InvalidPattern;
using quernal::Pattern;

namespace {

// One pattern, one text and whether the whole text must match.
struct MatchCase {
    std::string pattern;
    std::string text;
    bool matches;
};

class PatternMatch : public testing::TestWithParam<MatchCase> {};

// Each pattern is built anew for its single text, and the failure message quotes both.
TEST_P(PatternMatch, AnswersAsTheRulesSay)
{
    const MatchCase& c = GetParam();
    EXPECT_EQ(Pattern(c.pattern).Matches(c.text), c.matches) << "pattern '" << c.pattern << "' text '" << c.text << "'";
}

// In "*[dD]/[yY][yY][!yY=]" the leading star lets "xxd/yy." match, while "d/yy=" fails because '='
// is excluded from the last position. The NUL cases build their strings with explicit lengths so
// that the zero byte stays in the pattern.
INSTANTIATE_TEST_SUITE_P(
    Cases, PatternMatch,
    testing::Values(
        // Whole text, star, question mark, hash.
        MatchCase{"abc", "abc", true}, MatchCase{"abc", "abcd", false}, MatchCase{"abc", "xabc", false},
        MatchCase{"*", "", true}, MatchCase{"*", "anything", true}, MatchCase{"", "", true}, MatchCase{"", "a", false},
        MatchCase{"*.*", "readme", false}, MatchCase{"*.*", "report.doc", true}, MatchCase{"*.tmp", "backup.tmp", true},
        MatchCase{"*.tmp", "tmp", false}, MatchCase{"a*b*c", "aXbYc", true}, MatchCase{"a*b*c", "aXcYb", false},
        MatchCase{"*ab", "aab", true}, MatchCase{"*aab", "aaab", true}, MatchCase{"**x", "x", true},
        MatchCase{"?", "", false}, MatchCase{"?", "\xFF", true}, MatchCase{"a?c", "abc", true},
        MatchCase{"#", "7", true}, MatchCase{"#", "a", false}, MatchCase{"##", "1", false},
        // Case-sensitive by byte value.
        MatchCase{"ABC", "abc", false}, MatchCase{"[sS]hort", "Short", true}, MatchCase{"[sS]hort", "SHORT", false},
        // Lists, ranges, negation.
        MatchCase{"[a-c]", "b", true}, MatchCase{"[a-c]", "d", false}, MatchCase{"[!a-c]", "d", true},
        MatchCase{"[!a-c]", "a", false}, MatchCase{"[!yY=]", "=", false}, MatchCase{"[!yY=]", "x", true},
        MatchCase{"[!ydmYDM]", "/", true}, MatchCase{"[!ydmYDM]", "M", false},
        MatchCase{std::string("[\0]", 3), std::string(1, '\0'), true}, MatchCase{std::string("[\0]", 3), "a", false},
        MatchCase{"[!mdyMDY]", std::string(1, '\0'), true},
        // "[]" is the empty text, "[!]" any one character, "-" first or last is itself.
        MatchCase{"a[]b", "ab", true}, MatchCase{"[]", "", true}, MatchCase{"[]", "a", false},
        MatchCase{"[!]", "q", true}, MatchCase{"[!]", "", false},
        MatchCase{"[-a]", "-", true}, MatchCase{"[a-]", "-", true}, MatchCase{"[a-]", "b", false},
        MatchCase{"[!-]", "-", false},
        // A list ends at the first "]": "[]]" is the empty list followed by "]".
        MatchCase{"[]]", "]", true}, MatchCase{"[[]", "[", true}, MatchCase{"a]", "a]", true},
        // Special characters only have their meaning outside lists.
        MatchCase{"[*]", "*", true}, MatchCase{"[*]", "x", false}, MatchCase{"[?#]", "#", true},
        MatchCase{"[(][)]", "()", true},
        // A star only at one end pins the other tokens to the other end of the text.
        MatchCase{"ab*", "ab", true}, MatchCase{"ab*", "abxy", true}, MatchCase{"ab*", "a", false},
        MatchCase{"ab*", "xab", false}, MatchCase{"ab*", "", false}, MatchCase{"*ab", "ab", true},
        MatchCase{"*ab", "b", false}, MatchCase{"*ab", "abx", false}, MatchCase{"*ab", "", false},
        MatchCase{"[]*ab", "xab", true}, MatchCase{"ab*[]", "abx", true}, MatchCase{"**ab**", "xaby", true},
        MatchCase{"*[dD]/[yY][yY][!yY=]", "xxd/yy.", true}, MatchCase{"*[dD]/[yY][yY][!yY=]", "d/yy=", false},
        MatchCase{"[!yY=][yY][yY]-[mM]*", "=yy-m", false}, MatchCase{"[!yY=][yY][yY]-[mM]*", " yy-mm", true}));

// Every one of these texts has a list with no closing ']' or a range whose end is below its start.
TEST(Pattern, RefusesUnclosedListsAndFallingRanges)
{
    for (const char* bad : {"[abc", "*[", "[!", "[z-a]", "x[9-0]*"}) {
        EXPECT_THROW(Pattern{bad}, InvalidPattern) << bad;
    }
    // The first throw is caught so that its message can be checked for the pattern text.
    try {
        Pattern("[z-a]");
        FAIL();
    } catch (const InvalidPattern& error) {
        EXPECT_NE(std::string(error.what()).find("[z-a]"), std::string::npos) << "the message names the pattern";
    }
    // A range whose two ends are equal is not a falling range and is accepted.
    EXPECT_NO_THROW(Pattern("[a-a]"));
}

} // namespace
