#include "audit/detect/TwoDigitYearScan.h"

#include "tests/audit/scan/ScanFakes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quernal;

namespace {

struct Placed {
    std::int64_t position;   // 1-based
    std::string text;
};

// A block of q (a listed non-separator) with texts placed at positions.
std::string Block(std::int64_t size, const std::vector<Placed>& placed)
{
    std::string block(static_cast<std::size_t>(size), 'q');
    for (const Placed& p : placed)
        block.replace(static_cast<std::size_t>(p.position - 1), p.text.size(), p.text);
    return block;
}

constexpr std::int64_t kNarrowShift = kBlockSize - kNarrowOverlap;   // 65510

struct YearCase {
    const char* name;
    std::string text;
    bool wide = false;
    std::int64_t blockIndex = 0;
    std::int64_t fileLength = -1;      // -1: the block is the whole file
    std::int64_t lastAnalysed = 0;     // LastAnalysedPos left by the previous block
    std::array<std::int64_t, 5> dosCalls{};
    std::vector<std::int64_t> logged = {};
    std::int64_t candidates = 0;
    std::int64_t remedial = 0;
    std::int64_t safe = 0;
};

class TwoDigitYears : public testing::TestWithParam<YearCase> {};

TEST_P(TwoDigitYears, FindsWhatNeedsRemedialAction)
{
    const YearCase& c = GetParam();
    tqxtest::EngineFixture engine;
    ScanState& state = engine.state;
    state.WidePass = c.wide;
    state.BlockOverlap = c.wide ? kWideOverlap : kNarrowOverlap;
    state.BlockIndex = c.blockIndex;
    state.ScanFileLength = c.fileLength >= 0 ? c.fileLength : static_cast<std::int64_t>(c.text.size());
    state.LastAnalysedPos = c.lastAnalysed;
    state.DosCallOffsets = c.dosCalls;
    ScanContext context = engine.context();
    if (c.wide)
        ScanTwoDigitYearsWide(c.text, context);
    else
        ScanTwoDigitYears(c.text, context);

    EXPECT_EQ(engine.findings.positions(), c.logged);
    EXPECT_EQ(state.CandidateCount, c.candidates);
    EXPECT_EQ(state.RemedialCount, c.remedial);
    EXPECT_EQ(state.SafeCount, c.safe);
    const bool flagged = !c.logged.empty();
    EXPECT_EQ(engine.observer.remedialList.size(), flagged ? 1u : 0u);
    EXPECT_EQ(engine.flagged.paths.size(), flagged ? 1u : 0u);
    EXPECT_EQ(engine.observer.ticks, c.candidates) << "the clock ticks once per candidate";
}

const std::string kDayMonthYear = Block(50, {{21, " dd/mm/yy "}});

INSTANTIATE_TEST_SUITE_P(
    Cases, TwoDigitYears,
    testing::Values(
        // The finding of a day-month-year format is its first day letter.
        YearCase{.name = "DayMonthYear", .text = kDayMonthYear, .logged = {22}, .candidates = 1, .remedial = 1},
        // Year first: logged at the character after the year.
        YearCase{.name = "YearMonthDay", .text = Block(50, {{21, " yy/mm/dd "}}), .logged = {24}, .candidates = 1,
                 .remedial = 1},
        YearCase{.name = "FourDigitYearIsSafe", .text = Block(52, {{21, " dd/mm/yyyy "}}), .candidates = 1,
                 .safe = 1},
        YearCase{.name = "YyYyIsOneCandidate", .text = Block(50, {{21, " yyYY "}}), .candidates = 1},
        YearCase{.name = "YearAtBlockPositionOne", .text = Block(30, {{1, "yy/mm/dd "}}), .candidates = 1},
        YearCase{.name = "NoCandidate", .text = Block(40, {{10, "dd/mm/y"}})},
        YearCase{.name = "TwoFormatsInOneBlock", .text = Block(80, {{21, " dd/mm/yy "}, {51, " mm-dd-yy "}}),
                 .logged = {22, 52}, .candidates = 2, .remedial = 2},
        YearCase{.name = "ListedCharacterEndsTheFormat", .text = Block(50, {{21, " ddqmm/yy "}}), .logged = {25},
                 .candidates = 1, .remedial = 1},
        YearCase{.name = "LoneLetterIsNoFormat", .text = Block(50, {{21, " qmyy "}}), .candidates = 1},
        YearCase{.name = "BlockBase", .text = kDayMonthYear, .blockIndex = 3, .fileLength = 3 * kNarrowShift + 50,
                 .logged = {22 + 3 * kNarrowShift}, .candidates = 1, .remedial = 1},
        // A DOS date call before the format is logged just before it and counted; one after
        // it is left for a later format of the block.
        YearCase{.name = "DosCallBeforeTheFormat", .text = Block(300, {{199, " dd/mm/yy "}}),
                 .dosCalls = {100, 350, 0, 0, 0}, .logged = {100, 200}, .candidates = 1, .remedial = 2},
        // Near the end of the first block the text up to the block's end is analysed; an
        // after-text longer than the analysis window is cut to it and the format still found.
        YearCase{.name = "NearTheEndOfTheFirstBlock", .text = Block(36, {{21, " yy/mm/dd "}}), .logged = {24},
                 .candidates = 1, .remedial = 1},
        // A full continuation block defers a year-first format at its end to the next block.
        YearCase{.name = "DeferredAtTheEndOfAContinuationBlock",
                 .text = Block(kBlockSize, {{kBlockSize - 12, " yy/mm/dd"}}), .blockIndex = 1,
                 .fileLength = 2 * kBlockSize, .candidates = 1},
        // The mark carried from the previous full block shifts by its length less the overlap,
        // whatever the length of this block.
        YearCase{.name = "MarkCarriedIntoAShortLastBlock", .text = Block(100, {{49, " dd/mm/yy "}}), .blockIndex = 1,
                 .fileLength = kNarrowShift + 100, .lastAnalysed = 65520, .logged = {50 + kNarrowShift},
                 .candidates = 1, .remedial = 1},
        // A year the previous block already analysed lies before the carried mark: its
        // year-position test cannot be cut and is skipped, and the scan goes on.
        YearCase{.name = "YearBeforeTheCarriedMark", .text = Block(kBlockSize, {{3, "yy"}, {99, " dd/mm/yy "}}),
                 .blockIndex = 1, .fileLength = 3 * kBlockSize, .lastAnalysed = 65514,
                 .logged = {100 + kNarrowShift}, .candidates = 2, .remedial = 1},
        // Two-byte text: the finding is one byte before the first day letter.
        YearCase{.name = "TwoByteDayMonthYear", .text = tqxtest::Wide("qqqqqqqqqq dd/mm/yy qqqqqqqqqq"), .wide = true,
                 .logged = {22}, .candidates = 1, .remedial = 1},
        YearCase{.name = "TwoByteYearMonthDay", .text = tqxtest::Wide("qqqqqqqqqqqqqqq yy/mm/dd qqqqqqqqqqqqqqq"),
                 .wide = true, .logged = {37}, .candidates = 1, .remedial = 1},
        YearCase{.name = "SingleByteTextInTheTwoBytePass", .text = kDayMonthYear, .wide = true},
        YearCase{.name = "TwoByteTextInTheSingleBytePass", .text = tqxtest::Wide("qqqqqqqqqq dd/mm/yy qqqqqqqqqq")},
        // Blocks without NUL skip the two-byte search: the year's own NULs must count.
        YearCase{.name = "TwoByteYearHoldsTheBlocksOnlyNuls", .text = Block(40, {{37, std::string("y\0y\0", 4)}}),
                 .wide = true, .candidates = 1},
        YearCase{.name = "TwoByteYearOpensTheBlock", .text = Block(40, {{1, std::string("Y\0Y\0", 4)}}),
                 .wide = true, .candidates = 1}),
    [](const testing::TestParamInfo<YearCase>& info) { return std::string(info.param.name); });

TEST(TwoDigitYearScan, ADosCallAlreadyLoggedForTheFileIsNotCountedAgain)
{
    tqxtest::EngineFixture engine;
    engine.state.DosCallOffsets = {100, 0, 0, 0, 0};
    engine.findings.rows[{"/data/f.bin", 100}] = "";
    ScanContext context = engine.context();
    ScanTwoDigitYears(Block(300, {{199, " dd/mm/yy "}}), context);
    EXPECT_EQ(engine.findings.positions(), (std::vector<std::int64_t>{100, 200}));
    EXPECT_EQ(engine.state.RemedialCount, 1);
    EXPECT_EQ(engine.state.DosCallOffsets[0], 0);
}

} // namespace
