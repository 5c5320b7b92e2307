#include "audit/detect/YearPosition.h"

#include "tests/audit/scan/ScanFakes.h"

#include <gtest/gtest.h>

#include <string>

using namespace quernal;

namespace {

struct PositionCase {
    const char* name;
    std::string window;
    std::int64_t s0;
    bool wide;
    bool slashListed;
    bool yearBefore;
    bool yearAfter;
    bool fourDigitYear;
    int safeCount;
};

class YearPosition : public testing::TestWithParam<PositionCase> {};

TEST_P(YearPosition, PlacesTheYear)
{
    const PositionCase& c = GetParam();
    tqxtest::EngineFixture engine;
    if (c.slashListed)
        engine.separators = SeparatorTable::FromCharacters("/x");
    engine.state.WidePass = c.wide;
    ScanContext context = engine.context();
    MatchYearPosition(c.window, c.s0, context);
    EXPECT_EQ(engine.state.YearBefore, c.yearBefore);
    EXPECT_EQ(engine.state.YearAfter, c.yearAfter);
    EXPECT_EQ(engine.state.FourDigitYear, c.fourDigitYear);
    EXPECT_EQ(engine.state.SafeCount, c.safeCount);
    EXPECT_EQ(engine.observer.safeList.size(), static_cast<std::size_t>(c.safeCount));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, YearPosition,
    testing::Values(
        PositionCase{"DayMonthYear", "xx dd/mm/yy ", 10, false, false, true, false, false, 0},
        PositionCase{"ListedSeparatorRejectsTheSpan", "xx dd/mm/yy ", 10, false, true, false, false, false, 0},
        PositionCase{"FourDigitYearLast", "dd-mm-yyyy ", 7, false, false, false, false, false, 1},
        PositionCase{"FourDigitYearAtTheWindowEnd", "dd-mm-yyyy", 7, false, false, false, false, false, 0},
        PositionCase{"FourDigitYearAtPositionOne", "yyyy.mm.dd", 1, false, false, false, false, false, 0},
        PositionCase{"YearMonthDay", "x yy/mm/dd", 3, false, false, false, true, false, 0},
        PositionCase{"AssignmentIsNoYear", "dyy=", 2, false, false, false, false, false, 0},
        PositionCase{"ThreeYearLettersAreNoYear", "myyy", 2, false, false, false, false, false, 0},
        PositionCase{"FourDigitYearFirst", "x yyyy/mm/dd", 3, false, false, false, true, true, 1},
        PositionCase{"FourDigitYearFirstWithListedSeparator", "x yyyy/mm/dd", 3, false, true, false, false, false, 0},
        PositionCase{"TwoByteDayYear", std::string("d\0/\0y\0y\0 \0", 10), 5, true, false, true, false, false, 0},
        PositionCase{"TwoByteYearMonth", tqxtest::Wide("x yy/mm/dd"), 5, true, false, false, true, false, 0},
        PositionCase{"TwoByteFourDigitYearLast", tqxtest::Wide("dd-mm-yyyy "), 13, true, false, false, false, false,
                     1},
        PositionCase{"SingleByteTextInTheTwoBytePass", "xx dd/mm/yy ", 10, true, false, false, false, false, 0}),
    [](const testing::TestParamInfo<PositionCase>& info) { return std::string(info.param.name); });

TEST(YearPositionList, ListsTheFileAsSafeOncePerFile)
{
    tqxtest::EngineFixture engine;
    ScanContext context = engine.context();
    MatchYearPosition("dd-mm-yyyy ", 7, context);
    MatchYearPosition("dd-mm-yyyy ", 7, context);
    EXPECT_EQ(engine.state.SafeCount, 2);
    EXPECT_EQ(engine.observer.safeList, std::vector<std::string>{"/data/f.bin"});
}

} // namespace
