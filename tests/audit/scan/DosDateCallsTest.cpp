#include "audit/scan/DosDateCalls.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

using namespace quernal;

namespace {

// The sequence searches start at the block's first B4 and CD bytes and are skipped when the
// block has none: a lone B4 or CD before the real sequence, one at the first or last byte, or
// only one of the two bytes in the block must leave the answers as a search from the block's
// start gives them.
struct PrefilterCase {
    const char* name;
    std::vector<std::pair<std::size_t, std::string>> placed;   // 1-based position, bytes
    std::array<std::int64_t, 5> offsets;
    std::string link;   // all three link texts, one service call at most
};

class DosSequencePrefilter : public testing::TestWithParam<PrefilterCase> {};

TEST_P(DosSequencePrefilter, FindsWhatASearchFromTheStartFinds)
{
    const PrefilterCase& c = GetParam();
    std::string block(100, 'q');
    for (const auto& [position, bytes] : c.placed)
        block.replace(position - 1, bytes.size(), bytes);
    ScanState state;
    state.BlockIndex = 0;
    state.BlockOverlap = 19;
    ClearDosCallMarks(state);
    FindDosDateCalls(block, state);
    EXPECT_EQ(state.DosCallOffsets, c.offsets);
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_EQ(state.LinkTexts[k], c.link) << "link text " << k;
}

const std::string kPair("\0\xB4", 2);

INSTANTIATE_TEST_SUITE_P(
    Cases, DosSequencePrefilter,
    testing::Values(
        PrefilterCase{"PairAfterB4AtTheFirstByte", {{1, "\xB4"}, {50, kPair}}, {50, 0, 0, 0, 0}, ""},
        PrefilterCase{"PairEndingAtTheLastByte", {{99, kPair}}, {99, 0, 0, 0, 0}, ""},
        PrefilterCase{"LoneB4AtTheLastByte", {{100, "\xB4"}}, {0, 0, 0, 0, 0}, ""},
        PrefilterCase{"ServiceCallEndingAtTheLastByte", {{99, "\xCD\x21"}}, {0, 0, 0, 0, 0}, "63"},
        PrefilterCase{"ServiceCallWithoutB4", {{10, "\xCD\x21"}}, {0, 0, 0, 0, 0}, "A"},
        PrefilterCase{"B4WithoutCd", {{10, "\xB4\x2A"}, {30, kPair}}, {30, 0, 0, 0, 0}, ""},
        PrefilterCase{"DateReadAfterLoneB4AndCd", {{5, "\xB4"}, {7, "\xCD"}, {40, "\xB4\x2A\xCD\x21"}},
                      {40, 0, 0, 0, 0}, "2A"},
        PrefilterCase{"DateSetAtTheFirstByte", {{1, "\xB4\x2B\xCD\x21"}}, {1, 0, 0, 0, 0}, "3"},
        // A date read or set starts two bytes before its own service call.
        PrefilterCase{"DateReadHoldingTheFirstServiceCall", {{3, "\xB4"}, {20, "\xB4\x2A\xCD\x21"}},
                      {20, 0, 0, 0, 0}, "16"}),
    [](const testing::TestParamInfo<PrefilterCase>& info) { return std::string(info.param.name); });

} // namespace
