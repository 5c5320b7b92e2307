#include "audit/detect/SeparatorTable.h"

#include <gtest/gtest.h>

#include <string>

using quernal::SeparatorTable;

namespace {

TEST(SeparatorTable, ListsOnlyTheExactCharacter)
{
    const SeparatorTable table = SeparatorTable::FromCharacters("Ax");
    EXPECT_TRUE(table.IsNonSeparator('A'));
    EXPECT_FALSE(table.IsNonSeparator('a')) << "the other case is not listed";
    EXPECT_TRUE(table.IsNonSeparator('x'));
    EXPECT_FALSE(table.IsNonSeparator('X'));
    EXPECT_FALSE(table.IsNonSeparator('/'));
}

TEST(SeparatorTable, NulIsNeverASeparatorEvenWithAnEmptyTable)
{
    const SeparatorTable empty;
    EXPECT_TRUE(empty.IsNonSeparator('\0'));
    EXPECT_FALSE(empty.IsNonSeparator('x'));
    EXPECT_TRUE(empty.SpanHasNonSeparator(std::string("m\0yy", 4), false));
}

TEST(SeparatorTable, HighBytesAreTheirLatin1Characters)
{
    const SeparatorTable table = SeparatorTable::FromRows({U"\u00E9", U"\u00FF"});
    EXPECT_TRUE(table.IsNonSeparator(0xE9));
    EXPECT_TRUE(table.IsNonSeparator(0xFF));
    EXPECT_FALSE(table.IsNonSeparator(0xC9)) << "É is not é";
}

TEST(SeparatorTable, ReadsOnFromTheCaseBlindSeekToAnExactFirstCharacter)
{
    // A seek for "a" lands on "A"; reading on in index order reaches "ab", whose first
    // character is exactly "a". Without a row that the seek can land on nothing is found.
    const SeparatorTable withA = SeparatorTable::FromRows({U"ab", U"A"});
    EXPECT_TRUE(withA.IsNonSeparator('a'));
    const SeparatorTable withoutA = SeparatorTable::FromRows({U"ab"});
    EXPECT_FALSE(withoutA.IsNonSeparator('a'));
}

struct SpanCase {
    std::string span;
    bool wide;
    bool rejected;
};

class SpanRule : public testing::TestWithParam<SpanCase> {};

TEST_P(SpanRule, RejectsNulAndListedCharactersButNeverDateLetters)
{
    // Lists x and, like the shipped table, the date letters themselves.
    const SeparatorTable table = SeparatorTable::FromCharacters("xdmyDMY");
    const SpanCase& c = GetParam();
    EXPECT_EQ(table.SpanHasNonSeparator(c.span, c.wide), c.rejected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpanRule,
    testing::Values(SpanCase{"m/yy", false, false}, SpanCase{"dMyY", false, false}, SpanCase{"mxyy", false, true},
                    SpanCase{std::string("m/y\0", 4), false, true},
                    // Two-byte: only the low bytes 1, 3, 5, ... are examined.
                    SpanCase{std::string("d\0/\0y\0y\0", 8), true, false},
                    SpanCase{std::string("d\0x\0y\0y\0", 8), true, true},
                    SpanCase{std::string("dx/\0y\0y\0", 8), true, false},
                    SpanCase{std::string("d\0\0\0y\0y\0", 8), true, true}, SpanCase{"", false, false}));

} // namespace
