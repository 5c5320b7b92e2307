/*
 * Checks the text forms of numbers and the tree keys built from them. It covers hexadecimal,
 * including negative values shown in 32 bits, and the number form with its leading blank. It also
 * checks how the kind and the process number are read back from a key.
 */
#include "viewer/core/NodeKeys.h"
#include "viewer/core/ValueText.h"

#include <gtest/gtest.h>

namespace tasklens {
namespace {

TEST(ValueText, HexadecimalForms)
{
    EXPECT_EQ(HexText(std::int64_t {0}), "0");
    EXPECT_EQ(HexText(std::int64_t {255}), "FF");
    // A negative value keeps only its low 32 bits, which gives eight digits.
    EXPECT_EQ(HexText(std::int64_t {-810572}), "FFF3A1B4");
    EXPECT_EQ(HexText(std::int64_t {-1}), "FFFFFFFF");
    // The unsigned form keeps all 64 bits of an address.
    EXPECT_EQ(HexText(std::uint64_t {0x7f12ab000000ULL}), "7F12AB000000");
}

TEST(ValueText, NumberFormCarriesALeadingBlankForZeroAndAbove)
{
    EXPECT_EQ(NumberText(3), " 3");
    EXPECT_EQ(NumberText(0), " 0");
    EXPECT_EQ(NumberText(-3), "-3");
    EXPECT_EQ(DecimalText(3), "3");
}

TEST(NodeKeys, KeysAndTheirKinds)
{
    EXPECT_EQ(KeyWithNumber("P", 3), "P 3");
    // Nesting appends a second number, each with its own blank.
    EXPECT_EQ(KeyWithNumber(KeyWithNumber("Mi", 7), 3), "Mi 7 3");
    EXPECT_TRUE(IsProcessKey("P 12"));
    EXPECT_FALSE(IsProcessKey("M 12"));
    EXPECT_TRUE(IsItemKey("Ti 4 2"));
    EXPECT_FALSE(IsItemKey("H 2"));
    EXPECT_FALSE(IsItemKey(""));
    EXPECT_EQ(ProcessNumberOfKey("P 12"), 12u);
    // A bare prefix has no number, which gives 0.
    EXPECT_EQ(ProcessNumberOfKey("P"), 0u);
}

} // namespace
} // namespace tasklens
