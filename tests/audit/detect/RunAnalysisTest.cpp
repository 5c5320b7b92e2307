#include "audit/detect/RunAnalysis.h"

#include "tests/audit/scan/ScanFakes.h"

#include <gtest/gtest.h>

#include <string>

using namespace quernal;

namespace {

struct BeforeCase {
    const char* text;        // the characters left of the year, the nearest last
    bool needsRemedial;
    int runStartBack;
};

class Before : public testing::TestWithParam<BeforeCase> {};

// "/" and "-" may separate; "x" and every letter are listed, as in the shipped table.
TEST_P(Before, ReadsRunsLeftwardsAndDecides)
{
    tqxtest::EngineFixture engine;
    const BeforeCase& c = GetParam();
    AnalyseBefore(c.text, engine.state, engine.separators);
    EXPECT_EQ(engine.state.NeedsRemedial, c.needsRemedial) << c.text;
    EXPECT_EQ(engine.state.RunStartBack, c.runStartBack) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Cases, Before,
                         testing::Values(BeforeCase{"dd/mm/", true, 6}, BeforeCase{"xm", false, 1},
                                         BeforeCase{"dm", true, 2}, BeforeCase{"/", false, 0},
                                         BeforeCase{"mmmmmm", false, 0}, BeforeCase{"-d/m/", true, 4},
                                         BeforeCase{"m/m", false, 1}, BeforeCase{"d", false, 1},
                                         BeforeCase{"d/", true, 2}, BeforeCase{"dmy", false, 0},
                                         BeforeCase{"ydd/", true, 3}, BeforeCase{"dd////", false, 0},
                                         BeforeCase{"dd///", true, 5}, BeforeCase{"mmmmm", true, 5},
                                         BeforeCase{"dd/mm/dd", true, 5}, BeforeCase{"", false, 0}));

TEST(RunAnalysis, RecordsTheWindowIndexesOfEachRun)
{
    tqxtest::EngineFixture engine;
    AnalyseBefore("dd/mm/", engine.state, engine.separators);
    const RunArrays& runs = engine.state.runs;
    EXPECT_EQ(runs.Array_Sep1, (std::array<int, 4>{0, 11, 0, 0}));
    EXPECT_EQ(runs.Array_M, (std::array<int, 6>{0, 10, 9, 0, 0, 0}));
    EXPECT_EQ(runs.Array_Sep2, (std::array<int, 4>{0, 8, 0, 0}));
    EXPECT_EQ(runs.Array_D, (std::array<int, 6>{0, 7, 6, 0, 0, 0}));
}

TEST(RunAnalysis, AListedCharacterInsideASeparatorRunDropsThatRun)
{
    // "/x" between m and d is one separator run when x may separate; when x is listed the
    // run is dropped and only the month letter is left.
    tqxtest::EngineFixture engine;
    engine.separators = SeparatorTable();
    AnalyseBefore("dx/m", engine.state, engine.separators);
    EXPECT_TRUE(engine.state.NeedsRemedial);
    EXPECT_EQ(engine.state.RunStartBack, 4);

    engine.separators = SeparatorTable::FromCharacters("x");
    AnalyseBefore("dx/m", engine.state, engine.separators);
    EXPECT_FALSE(engine.state.NeedsRemedial);
    EXPECT_EQ(engine.state.runs.Array_Sep1[1], 0);
}

struct AfterCase {
    const char* text;        // the characters right of the year
    bool needsRemedial;
    bool fourDigitYear;
    std::int64_t lastAnalysed;   // LastAnalysedPos after the analysis, entered as 100
};

class After : public testing::TestWithParam<AfterCase> {};

TEST_P(After, ReadsRunsRightwardsAndMovesTheMark)
{
    tqxtest::EngineFixture engine;
    const AfterCase& c = GetParam();
    engine.state.LastAnalysedPos = 100;
    AnalyseAfter(c.text, engine.state, engine.separators);
    EXPECT_EQ(engine.state.NeedsRemedial, c.needsRemedial) << c.text;
    EXPECT_EQ(engine.state.FourDigitYear, c.fourDigitYear) << c.text;
    EXPECT_EQ(engine.state.LastAnalysedPos, c.lastAnalysed) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Cases, After,
                         testing::Values(AfterCase{"/mm/dd ", true, false, 105},
                                         AfterCase{"/ab", true, true, 100},   // no d or m at all
                                         AfterCase{"", true, true, 100}, AfterCase{"m", false, false, 100},
                                         AfterCase{"mm", true, false, 101}, AfterCase{"-m", true, false, 101},
                                         AfterCase{"/m/m", true, false, 101}));

TEST(RunAnalysis, TwoByteTwinsReadOnlyTheLowBytes)
{
    tqxtest::EngineFixture engine;
    // d NUL / NUL before the year: the window holds the characters at 22, 20, ...
    AnalyseBeforeWide(std::string("d\0/", 3), engine.state, engine.separators);
    EXPECT_TRUE(engine.state.NeedsRemedial);
    EXPECT_EQ(engine.state.RunStartBack, 4);

    // A before-text that ends on the NUL of the character before the year stops at once.
    AnalyseBeforeWide(std::string("d\0/\0", 4), engine.state, engine.separators);
    EXPECT_FALSE(engine.state.NeedsRemedial);

    engine.state.LastAnalysedPos = 50;
    AnalyseAfterWide(tqxtest::Wide("/mm/dd"), engine.state, engine.separators);
    EXPECT_TRUE(engine.state.NeedsRemedial);
    EXPECT_FALSE(engine.state.FourDigitYear);
    EXPECT_EQ(engine.state.LastAnalysedPos, 50 + 13 - 2) << "the NUL after the last d";
}

TEST(RunAnalysis, AfterTextLongerThanTheWindowIsCutAtTheWindow)
{
    // Thirteen characters after the year: the thirteenth has no window element. The
    // analysis still reads its runs up to index 11 and decides.
    tqxtest::EngineFixture engine;
    AnalyseAfter("/mm/dd  xxxxx", engine.state, engine.separators);
    EXPECT_TRUE(engine.state.NeedsRemedial);
    EXPECT_EQ(engine.state.CharWindow[12], 'x');

    AnalyseAfterWide(tqxtest::Wide("/mm/dd  xxxxx"), engine.state, engine.separators);
    EXPECT_TRUE(engine.state.NeedsRemedial);
    EXPECT_EQ(engine.state.WideCharWindow[23], 'x') << "the low byte of the twelfth character";
}

TEST(RunAnalysis, ClearRunArraysObeysItsSelectorsExactly)
{
    tqxtest::EngineFixture engine;
    RunArrays& runs = engine.state.runs;
    const auto fill = [&] {
        runs.Array_Sep1[1] = runs.Array_Sep2[1] = runs.Array_M[1] = runs.Array_D[1] = 5;
    };
    fill();
    ClearRunArrays("Array_MD", engine.state);
    EXPECT_EQ(runs.Array_M[1] + runs.Array_D[1], 0);
    EXPECT_EQ(runs.Array_Sep1[1] + runs.Array_Sep2[1], 10);
    for (const char* nothing : {"", "all", "Array_sep1", "Array_MDX"}) {
        fill();
        ClearRunArrays(nothing, engine.state);
        EXPECT_EQ(runs.Array_Sep1[1] + runs.Array_Sep2[1] + runs.Array_M[1] + runs.Array_D[1], 20) << nothing;
    }
    fill();
    ClearRunArrays("All", engine.state);
    EXPECT_EQ(runs.Array_Sep1[1] + runs.Array_Sep2[1] + runs.Array_M[1] + runs.Array_D[1], 0);
}

TEST(RunAnalysis, DecideRemedialCountsLetterPositionsOneToThree)
{
    tqxtest::EngineFixture engine;
    ClearRunArrays("All", engine.state);
    engine.state.runs.Array_M[4] = 3;
    engine.state.runs.Array_D[1] = 2;
    DecideRemedial(engine.state);
    EXPECT_FALSE(engine.state.NeedsRemedial) << "element 4 does not count";
    engine.state.runs.Array_D[3] = 1;
    DecideRemedial(engine.state);
    EXPECT_TRUE(engine.state.NeedsRemedial);
    ClearRunArrays("All", engine.state);
    engine.state.FourDigitYear = true;
    DecideRemedial(engine.state);
    EXPECT_TRUE(engine.state.NeedsRemedial);
}

} // namespace
