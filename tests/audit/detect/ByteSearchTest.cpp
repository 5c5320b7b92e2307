#include "audit/detect/ByteSearch.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

using namespace quernal;
using namespace std::string_view_literals;

namespace {

// InStr tests many starts at once on two of the needle's bytes; a needle whose start or end
// falls on either side of a 16- or 32-byte step, at the last start of the text, or after a
// decoy that agrees on the tested bytes only, must be found exactly where a plain search finds it.
struct NeedleCase {
    const char* name;
    std::string_view needle;
    std::string_view decoy;   // same length, differs in some byte
};

const std::vector<NeedleCase>& NeedleCases()
{
    static const std::vector<NeedleCase> cases{
        {"date read", "\xB4\x2A\xCD\x21"sv, "\xB4\x2A\xCD\x20"sv},
        {"nul then B4", "\x00\xB4"sv, "\x01\xB4"sv},
        {"service call", "\xCD\x21"sv, "\xCD\x22"sv},
        {"narrow year", "yy"sv, "yY"sv},
        {"wide year", "y\0y\0"sv, "y\0y\x01"sv},
        {"wide upper year", "Y\0Y\0"sv, "Y\x01Y\0"sv},
        {"narrow stem", "eneral "sv, "enerat "sv},
        {"wide stem", "e\0d\0i\0u\0m\0 \0"sv, "e\0d\0i\0u\0m\0 \x01"sv},
    };
    return cases;
}

// The 1-based InStr answer of a plain search.
std::size_t Expected(std::string_view text, std::size_t start, std::string_view needle)
{
    const std::size_t at = text.find(needle, start - 1);
    return at == std::string_view::npos ? 0 : at + 1;
}

TEST(InStrTest, FindsEveryPlacementAsAPlainSearchDoes)
{
    for (const NeedleCase& c : NeedleCases()) {
        for (std::size_t length = c.needle.size(); length <= 80; ++length) {
            for (std::size_t at = 0; at + c.needle.size() <= length; ++at) {
                std::string text(length, 'x');
                // A decoy just before the needle, where it fits, and one right after it.
                if (at >= c.decoy.size())
                    text.replace(at - c.decoy.size(), c.decoy.size(), c.decoy);
                text.replace(at, c.needle.size(), c.needle);
                if (at + 2 * c.needle.size() <= length)
                    text.replace(at + c.needle.size(), c.decoy.size(), c.decoy);
                for (const std::size_t start : {std::size_t{1}, at + 1, at + 2}) {
                    if (start > length)
                        continue;
                    EXPECT_EQ(InStr(start, text, c.needle), Expected(text, start, c.needle))
                        << c.name << ", text length " << length << ", needle at " << at << ", start " << start;
                }
            }
        }
    }
}

TEST(InStrTest, AbsentNeedleAndDecoysOnlyGiveZero)
{
    for (const NeedleCase& c : NeedleCases()) {
        for (std::size_t length = 1; length <= 80; ++length) {
            std::string text;
            while (text.size() < length)
                text += c.decoy;
            text.resize(length);
            EXPECT_EQ(InStr(1, text, c.needle), 0u) << c.name << ", text length " << length;
        }
    }
}

// Both case forms of a stem, found in one sweep, stand where InStr finds them one after
// another: side by side, overlapping each other and themselves, in mixed case that is neither
// form, across the 16-, 32- and 64-byte steps of the sweep and at the text's end.
TEST(CaseFormStartsTest, ListsWhatInStrFindsForEachForm)
{
    struct StemCase {
        const char* name;
        std::string_view lower;
        std::string_view upper;
        std::vector<std::string_view> pieces;   // the text is made of these, in a seeded order
    };
    const std::vector<StemCase> cases{
        {"narrow years", "yy"sv, "YY"sv, {"yy"sv, "YY"sv, "y"sv, "Y"sv, "yY"sv, "x"sv, "abcdefg"sv, "\x79\x59"sv}},
        {"wide years", "y\0y\0"sv, "Y\0Y\0"sv, {"y\0"sv, "Y\0"sv, "y"sv, "\0"sv, "x\0"sv, "y\x01"sv, "Y\x20"sv}},
    };
    for (const StemCase& c : cases) {
        for (std::uint32_t seed = 1; seed <= 60; ++seed) {
            std::string text;
            std::uint32_t random = seed;
            while (text.size() < 7 * seed) {
                random = random * 1103515245u + 12345u;
                text += c.pieces[(random >> 16) % c.pieces.size()];
            }
            const CaseFormStarts starts = FindCaseFormStarts(text, c.lower, c.upper);
            for (const auto& [form, found] : {std::pair{c.lower, starts.lower}, std::pair{c.upper, starts.upper}}) {
                std::vector<std::size_t> expected;
                for (std::size_t at = InStr(1, text, form); at != 0; at = InStr(at + 1, text, form))
                    expected.push_back(at);
                EXPECT_EQ(found, expected) << c.name << ", seed " << seed << ", text " << testing::PrintToString(text);
            }
        }
    }
}

TEST(CaseFormStartsTest, RefusesFormsThatAreNotTwoCasesOfOneStem)
{
    EXPECT_THROW(FindCaseFormStarts("yy", "yy"sv, "yy"sv), std::invalid_argument);
    EXPECT_THROW(FindCaseFormStarts("yy", "yy"sv, "Yy"sv), std::invalid_argument);
    EXPECT_THROW(FindCaseFormStarts("yy", "yy"sv, "ZZ"sv), std::invalid_argument);
    EXPECT_THROW(FindCaseFormStarts("yy", "yy"sv, "YYY"sv), std::invalid_argument);
}

} // namespace
