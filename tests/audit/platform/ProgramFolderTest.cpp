/*
 * Tests how the program folder is found. TQX_HOME comes first. Next is a ProgramFolder value
 * recorded in install.ini under the XDG config folder. Last is a tqx folder under the XDG data
 * folder, with HOME-based defaults. Every result ends with a slash.
 */
#include "audit/platform/ProfileStrings.h"
#include "audit/platform/ProgramFolder.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

using namespace quernal;

namespace {

TEST(ProgramFolder, FoundInOrderEnvironmentThenRecordedFolderThenDefault)
{
    tqxtest::TempFolder temp;
    const std::string config = temp.path() + "config";
    tqxtest::ScopedEnv configHome("XDG_CONFIG_HOME", config.c_str());
    tqxtest::ScopedEnv dataHome("XDG_DATA_HOME", (temp.path() + "data").c_str());

    {
        // With TQX_HOME unset and no install.ini yet, only the default under XDG_DATA_HOME is
        // left.
        tqxtest::ScopedEnv noHome("TQX_HOME", nullptr);
        EXPECT_EQ(ResolveProgramFolder(), temp.path() + "data/tqx/");
        WriteProfileString(config + "/tqx/install.ini", "Install", "ProgramFolder", "/srv/audit");
        EXPECT_EQ(ResolveProgramFolder(), "/srv/audit/") << "the recorded folder, with its slash";
    }
    tqxtest::ScopedEnv home("TQX_HOME", "/opt/tqx");
    EXPECT_EQ(ResolveProgramFolder(), "/opt/tqx/");
}

TEST(ProgramFolder, DefaultsFollowTheHomeFolderWhenXdgVariablesAreUnsetOrRelative)
{
    tqxtest::TempFolder temp;
    tqxtest::ScopedEnv noHome("TQX_HOME", nullptr);
    tqxtest::ScopedEnv home("HOME", (temp.path() + "ann").c_str());
    // A relative XDG_DATA_HOME is ignored like an unset one. So both paths fall back to HOME,
    // under .config and under .local/share.
    tqxtest::ScopedEnv relativeData("XDG_DATA_HOME", "relative/data");
    tqxtest::ScopedEnv noConfig("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(InstallIniPath(), temp.path() + "ann/.config/tqx/install.ini");
    EXPECT_EQ(ResolveProgramFolder(), temp.path() + "ann/.local/share/tqx/");
}

} // namespace
