#include "audit/detect/ByteSearch.h"

#include <gtest/gtest.h>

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

} // namespace
