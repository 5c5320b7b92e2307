/*
 * Checks the start switch: the default's length, that only the exact argument text is accepted,
 * how arguments are joined, and where the settings file is found. It also checks how the [Viewer]
 * StartSwitch setting replaces the default. The settings tests point XDG_CONFIG_HOME or HOME at
 * test values through ScopedEnv.
 */
#include "viewer/core/StartSwitch.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace tasklens {
namespace {

TEST(StartSwitch, DefaultHasFiveCharacters)
{
    EXPECT_EQ(DefaultStartSwitch().size(), 5u);
}

TEST(StartSwitch, OnlyTheWholeSwitchIsAccepted)
{
    const std::string start = DefaultStartSwitch();
    std::string otherCase = start;
    // Flips the case of every letter, so the same characters in another case must be refused.
    for (char& c : otherCase)
        c = static_cast<char>(std::islower(static_cast<unsigned char>(c)) ? std::toupper(c) : std::tolower(c));
    // Guards against a switch with no letters, where flipping would change nothing and the case
    // would prove nothing.
    ASSERT_NE(otherCase, start);
    const struct {
        std::vector<std::string> arguments;
        bool accepted;
    } cases[] = {
        {{start}, true},
        {{}, false},
        {{otherCase}, false},
        {{start + "x"}, false},
        {{start + " "}, false},
        {{" " + start}, false},
        {{start, "x"}, false},
        {{start.substr(0, 4)}, false},
    };
    // Each argument list is joined first, so a second argument or an added blank makes the text
    // differ from the switch.
    for (const auto& c : cases)
        EXPECT_EQ(IsStartAccepted(ArgumentText(c.arguments), start), c.accepted) << "[" << ArgumentText(c.arguments) << "]";
}

TEST(StartSwitch, ArgumentsJoinWithOneBlank)
{
    EXPECT_EQ(ArgumentText({"ab", "cd"}), "ab cd");
    EXPECT_EQ(ArgumentText({}), "");
}

TEST(StartSwitch, SettingOverridesTheDefault)
{
    tqxtest::TempFolder config;
    const tqxtest::ScopedEnv configHome("XDG_CONFIG_HOME", config.path().c_str());
    const std::string settings = SettingsFilePath();
    EXPECT_EQ(settings, config.path() + "tqx/tqx.ini");
    // No file has been written yet, so the default comes back.
    EXPECT_EQ(ReadStartSwitch(settings), DefaultStartSwitch()) << "missing file";

    const struct {
        const char* ini;
        std::string expected;
    } cases[] = {
        {"[viewer]\r\nstartswitch = \"Ab9_z\"\r\n", "Ab9_z"},
        {"[Install]\nStartSwitch=wrong\n[Viewer]\nStartSwitch=Q1w2E\n", "Q1w2E"},
        {"[Install]\nStartSwitch=wrong\n", DefaultStartSwitch()},
        {"[Viewer]\nStartSwitch=\n", DefaultStartSwitch()},
        {"[Viewer]\n;StartSwitch=commented\n", DefaultStartSwitch()},
    };
    for (const auto& c : cases) {
        config.write("tqx/tqx.ini", c.ini);
        EXPECT_EQ(ReadStartSwitch(settings), c.expected) << c.ini;
    }
}

TEST(StartSwitch, RelativeConfigHomeFallsBackToHome)
{
    // A relative XDG_CONFIG_HOME is ignored, so the path is built from HOME plus .config.
    const tqxtest::ScopedEnv configHome("XDG_CONFIG_HOME", "relative/folder");
    const tqxtest::ScopedEnv home("HOME", "/home/someone");
    EXPECT_EQ(SettingsFilePath(), "/home/someone/.config/tqx/tqx.ini");
}

} // namespace
} // namespace tasklens
