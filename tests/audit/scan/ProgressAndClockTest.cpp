#include "audit/scan/ElapsedClock.h"
#include "audit/scan/ProgressMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace {

using quernal::ElapsedClock;
using quernal::PercentShown;
using quernal::ProgressMeter;

struct PercentCase {
    double done;
    double total;
    std::optional<int> shown;
};

TEST(ProgressMeterTest, ShownPercentFollowsTheDisplayRules)
{
    const std::vector<PercentCase> cases = {
        {0, 10000, 0},
        {50, 10000, 1},          // 0.5 %: something is done, so at least 1
        {1, 10000, 1},           // 0.01 %
        {100, 10000, 1},
        {150, 10000, 2},         // 1.5 rounds to the even 2
        {250, 10000, 2},         // 2.5 rounds to the even 2
        {350, 10000, 4},         // 3.5 rounds to the even 4
        {9850, 10000, 98},       // 98.5 rounds to the even 98
        {9950, 10000, 99},       // 99.5 %: not everything is done yet
        {9999, 10000, 99},
        {10000, 10000, 100},
        {10100, 10000, std::nullopt},   // files grew after the count: the display stays
        {0, 0, 100},             // an empty set is complete and nothing divides by 0
        {4096, 0, 100},          // files the count did not see
        {1, 1, 100},
    };
    for (const PercentCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.done << " of " << c.total);
        EXPECT_EQ(PercentShown(c.done, c.total), c.shown);
    }
}

TEST(ProgressMeterTest, ReportsOnlyChangesOfTheShownNumber)
{
    ProgressMeter meter;
    meter.Reset(10000);
    EXPECT_EQ(meter.shown(), 0);
    EXPECT_TRUE(meter.ShowProgress(50));
    EXPECT_EQ(meter.shown(), 1);
    EXPECT_FALSE(meter.ShowProgress(120));     // still 1
    EXPECT_TRUE(meter.ShowProgress(9950));
    EXPECT_EQ(meter.shown(), 99);
    EXPECT_FALSE(meter.ShowProgress(20000));   // beyond the count: unchanged
    EXPECT_EQ(meter.shown(), 99);
    EXPECT_TRUE(meter.ShowProgress(10000));
    EXPECT_EQ(meter.shown(), 100);

    meter.Reset(0);
    EXPECT_EQ(meter.shown(), 0);
    EXPECT_TRUE(meter.ShowProgress(0));
    EXPECT_EQ(meter.shown(), 100);
}

constexpr double kDay = 86400.0;

TEST(ElapsedClockTest, TextChangesOncePerSecond)
{
    ElapsedClock clock;
    clock.Start(3600.25);
    EXPECT_EQ(clock.text(), "00:00:00");
    EXPECT_FALSE(clock.TickClock(3600.5).textChanged);
    EXPECT_TRUE(clock.TickClock(3601.3).textChanged);
    EXPECT_EQ(clock.text(), "00:00:01");
    EXPECT_FALSE(clock.TickClock(3601.6).textChanged);
    EXPECT_TRUE(clock.TickClock(3600.25 + 3723).textChanged);
    EXPECT_EQ(clock.text(), "01:02:03");
}

TEST(ElapsedClockTest, KeepsCountingUpAcrossMidnight)
{
    ElapsedClock clock;
    clock.Start(kDay - 10);   // 23:59:50
    clock.TickClock(kDay - 1);
    EXPECT_EQ(clock.text(), "00:00:09");
    // The timer starts again from 0 after midnight.
    clock.TickClock(0.2);
    EXPECT_EQ(clock.text(), "00:00:09");
    clock.TickClock(1.0);
    EXPECT_EQ(clock.text(), "00:00:10");
    clock.TickClock(3600.0);
    EXPECT_EQ(clock.text(), "01:00:09");
}

TEST(ElapsedClockTest, ARunLongerThanADayCountsOnPast24Hours)
{
    ElapsedClock clock;
    const double start = 36000;   // 10:00:00
    clock.Start(start);
    std::string before;
    // Twice a second, as the page's timer ticks, through a day and two midnights.
    for (double elapsed = 0.5; elapsed <= kDay + 90; elapsed += 0.5) {
        clock.TickClock(std::fmod(start + elapsed, kDay));
        if (elapsed == kDay - 1)
            before = clock.text();
        if (elapsed == kDay + 1)
            break;
    }
    EXPECT_EQ(before, "23:59:59");
    EXPECT_EQ(clock.text(), "24:00:01");
    clock.TickClock(std::fmod(start + kDay + 3662, kDay));
    EXPECT_EQ(clock.text(), "25:01:02");
}

TEST(ElapsedClockTest, AnimationAdvancesAtMostFiveTimesASecondThroughEightPictures)
{
    ElapsedClock clock;
    clock.Start(500);
    std::vector<int> frames;
    for (int step = 0; step < 40; ++step) {
        const ElapsedClock::Tick tick = clock.TickClock(500 + step * 0.125);
        if (tick.frame != 0)
            frames.push_back(tick.frame);
    }
    // The first tick shows picture 1 at once; then every second tick (0.25 s) the next one.
    const std::vector<int> expected = {1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4};
    EXPECT_EQ(frames, expected);

    clock.RestartAnimation();
    EXPECT_EQ(clock.TickClock(600).frame, 1);
}

TEST(ElapsedClockTest, FormatsHoursBeyondTwoDigits)
{
    EXPECT_EQ(ElapsedClock::FormatElapsed(0, 2, 13), "00:02:13");
    EXPECT_EQ(ElapsedClock::FormatElapsed(123, 4, 5), "123:04:05");
}

} // namespace
