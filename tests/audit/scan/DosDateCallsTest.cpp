#include "audit/scan/DosDateCalls.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

using namespace quernal;

namespace {

using Placed = std::vector<std::pair<std::size_t, std::string>>;   // 1-based position, bytes

// What the first block of a file of size bytes q with the placed bytes holds.
ScanState DosCallsIn(std::size_t size, const Placed& placed)
{
    std::string block(size, 'q');
    for (const auto& [position, bytes] : placed)
        block.replace(position - 1, bytes.size(), bytes);
    ScanState state;
    state.BlockIndex = 0;
    state.BlockOverlap = 19;
    ClearDosCallMarks(state);
    FindDosDateCalls(block, state);
    return state;
}

// A lone B4 or CD before the real sequence, one at the first or last byte, or only one of the
// two bytes in the block must leave the answers as a search from the block's start gives them.
struct PrefilterCase {
    const char* name;
    Placed placed;
    std::array<std::int64_t, 5> offsets;
    std::string link;   // all three link texts, one service call at most
};

class DosSequencePrefilter : public testing::TestWithParam<PrefilterCase> {};

TEST_P(DosSequencePrefilter, FindsWhatASearchFromTheStartFinds)
{
    const PrefilterCase& c = GetParam();
    const ScanState state = DosCallsIn(100, c.placed);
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

// All four sequences are found in one sweep over the block, 64 bytes a step where the CPU
// allows, then 16, then byte by byte: a sequence across any of those steps or ending at the
// block's last byte is found as a search finds it, and sequences that overlap are taken as a
// search moving on six bytes (service calls four) from the last one found takes them.
struct SweepCase {
    const char* name;
    std::size_t size;
    Placed placed;
    std::array<std::int64_t, 5> offsets;
    std::array<std::string, 3> links;
};

class DosSequenceSweep : public testing::TestWithParam<SweepCase> {};

TEST_P(DosSequenceSweep, FindsWhatOneSearchASequenceFinds)
{
    const SweepCase& c = GetParam();
    const ScanState state = DosCallsIn(c.size, c.placed);
    EXPECT_EQ(state.DosCallOffsets, c.offsets);
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_EQ(state.LinkTexts[k], c.links[k]) << "link text " << k;
}

const std::string kRead("\xB4\x2A\xCD\x21");
const std::string kSet("\xB4\x2B\xCD\x21");

INSTANTIATE_TEST_SUITE_P(
    Cases, DosSequenceSweep,
    testing::Values(
        SweepCase{"DateReadAcrossTheFirstStep", 200, {{63, kRead}}, {63, 0, 0, 0, 0}, {"41", "41", "41"}},
        SweepCase{"DateSetAcrossTheFirstStep", 200, {{62, kSet}}, {62, 0, 0, 0, 0}, {"40", "40", "40"}},
        SweepCase{"PairAtTheLastIndexOfTheFirstStep", 200, {{64, kPair}}, {64, 0, 0, 0, 0}, {"", "", ""}},
        // The only bytes above 0x7F of the block: it is swept at all.
        SweepCase{"ServiceCallInTheSecondHalfOfAStep", 200, {{100, "\xCD\x21"}}, {0, 0, 0, 0, 0}, {"64", "64", "64"}},
        SweepCase{"ServiceCallAcrossTheSecondStep", 200, {{128, "\xCD\x21"}}, {0, 0, 0, 0, 0}, {"80", "80", "80"}},
        SweepCase{"DateSetEndingAtTheLastByte", 200, {{197, kSet}}, {197, 0, 0, 0, 0}, {"C7", "C7", "C7"}},
        SweepCase{"DateReadCutByTheBlockEnd", 200, {{198, "\xB4\x2A\xCD"}}, {0, 0, 0, 0, 0}, {"", "", ""}},
        SweepCase{"ShorterThanOneVector", 7, {{2, kPair}, {4, kRead}}, {4, 2, 0, 0, 0}, {"6", "6", "6"}},
        SweepCase{"PairOpeningADateRead", 200, {{100, kPair + "\x2A\xCD\x21"}}, {101, 100, 0, 0, 0},
                  {"67", "67", "67"}},
        // The second read starts four bytes after the first, inside the six a search skips;
        // the third is eight on. Their service calls are four apart, so all three count.
        SweepCase{"ReadsCloserThanTheStep", 200, {{1, kRead}, {5, kRead}, {9, kRead}}, {1, 9, 0, 0, 0},
                  {"7   B   3", "B   7   3", "3   7   B"}},
        SweepCase{"ServiceCallsCloserThanTheirStep", 200, {{20, "\xCD\x21\xCD\x21\xCD\x21\xCD\x21"}, {150, "\xCD\x21"}},
                  {0, 0, 0, 0, 0}, {"18   96   14", "96   18   14", "14   18   96"}}),
    [](const testing::TestParamInfo<SweepCase>& info) { return std::string(info.param.name); });

} // namespace
