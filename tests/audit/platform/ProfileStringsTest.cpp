/*
 * Tests ReadProfileString and WriteProfileString on INI-style files in a temporary folder. Section
 * and key names are matched without regard to case. Values are trimmed and one pair of quotes is
 * removed. A fallback is returned when the file, section or key is missing. Writing changes a file
 * in place: it replaces a value, adds a key to the end of its section, or appends a new section,
 * and keeps every other line.
 */
#include "audit/platform/ProfileStrings.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>


using namespace quernal;

namespace {

TEST(ProfileStrings, ReadsWithTheProfileRules)
{
    tqxtest::TempFolder temp;
    // The file uses CRLF line ends. It holds the same key in [windows] and behind a ";" comment,
    // so a match must come from the right section and from a line that is not commented out.
    const std::string ini = temp.write("win.ini",
                                       "[windows]\r\n"
                                       "sShortDate=wrong section\r\n"
                                       "[Intl]\r\n"
                                       "; sShortDate=commented out\r\n"
                                       "  SSHORTDATE =  dd/MM/yy  \r\n"
                                       "sLongDate=\"dddd, d MMMM yyyy\"\r\n"
                                       "sEmpty=\r\n");
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"intl", "sShortDate", "dd/MM/yy"},                // names without case, value trimmed
        {"INTL", "sLongDate", "dddd, d MMMM yyyy"},        // one pair of quotes removed
        {"intl", "sEmpty", ""},
        {"intl", "sMissing", "fallback"},
        {"nosuch", "sShortDate", "fallback"},
        {"windows", "sShortDate", "wrong section"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadProfileString(ini, c.section, c.key, "fallback"), c.expected) << c.section << "/" << c.key;
    // A missing file with no fallback argument gives the empty text.
    EXPECT_EQ(ReadProfileString(temp.path() + "missing.ini", "intl", "sShortDate"), "");
}

TEST(ProfileStrings, WritingReplacesAddsAndKeepsEveryOtherLine)
{
    tqxtest::TempFolder temp;
    const std::string ini = temp.write("win.ini",
                                       "; settings\n"
                                       "[intl]\n"
                                       "sShortDate=d/M/yy\n"
                                       "iDate=1\n"
                                       "\n"
                                       "[other]\n"
                                       "x=1\n");
    // The key is found without regard to case. The line keeps its spelling sShortDate, and only
    // the value after "=" changes.
    ASSERT_TRUE(WriteProfileString(ini, "INTL", "sshortdate", "d/M/yyyy"));
    // A new key goes after the last key line of its section, before the blank line.
    ASSERT_TRUE(WriteProfileString(ini, "intl", "sLongDate", "d MMMM yyyy"));
    // A section that does not exist yet is appended at the end of the file.
    ASSERT_TRUE(WriteProfileString(ini, "new", "k", "v"));
    EXPECT_EQ(tqxtest::ReadFile(ini), "; settings\n"
                            "[intl]\n"
                            "sShortDate=d/M/yyyy\n"
                            "iDate=1\n"
                            "sLongDate=d MMMM yyyy\n"
                            "\n"
                            "[other]\n"
                            "x=1\n"
                            "[new]\n"
                            "k=v\n");

    const std::string fresh = temp.path() + "sub/dir/tqx.ini";
    // Folders missing on the way to the file are created by the write.
    ASSERT_TRUE(WriteProfileString(fresh, "Viewer", "StartSwitch", "abc"));
    EXPECT_EQ(ReadProfileString(fresh, "viewer", "startswitch"), "abc");
}

} // namespace
