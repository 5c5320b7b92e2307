/*
 * Checks that DesktopLongDateFormat takes its language from the locale variables and gives the
 * long date as a picture made of d, M and y letters. Each case sets LC_ALL, LC_TIME and LANG, then
 * compares the result with the expected picture.
 */
#include "audit/sysinfo/DesktopDateFormat.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace quernal {
namespace {

TEST(DesktopDateFormat, TheLongDateIsThatOfTheDateLocaleInPictureLetters)
{
    struct Case {
        const char* all;
        const char* time;
        const char* lang;
        const char* longDate;
    };
    const Case cases[] = {
        {"en_US.UTF-8", nullptr, nullptr, "dddd, MMMM d, yyyy"},
        {"de_DE.UTF-8", nullptr, nullptr, "dddd, d. MMMM yyyy"},
        {nullptr, "de_DE.UTF-8", "en_US.UTF-8", "dddd, d. MMMM yyyy"},   // the date locale before the language
        {nullptr, nullptr, "en_US.UTF-8", "dddd, MMMM d, yyyy"},
        {"", "", "", "dddd, d MMMM yyyy"},                               // nothing set: the C locale
    };
    for (const auto& c : cases) {
        // All three variables are given for every case, so no value from an earlier case carries
        // over into the next one.
        tqxtest::ScopedEnv all("LC_ALL", c.all);
        tqxtest::ScopedEnv time("LC_TIME", c.time);
        tqxtest::ScopedEnv lang("LANG", c.lang);
        EXPECT_EQ(DesktopLongDateFormat(), c.longDate)
            << (c.all ? c.all : "-") << " " << (c.time ? c.time : "-") << " " << (c.lang ? c.lang : "-");
    }
}

} // namespace
} // namespace quernal
