/*
 * Checks how the program folder is found and recorded. TQX_HOME decides first, then the folder
 * recorded in install.ini under the config home, then a default tqx folder under the data home;
 * the folder is given back ending in a slash. XDG variables that are unset or relative fall back
 * under HOME. Recording happens only when TQX_HOME is unset, and a first start builds a missing
 * folder but leaves an existing one as it is.
 */
#include "audit/platform/ProfileStrings.h"
#include "audit/store/AuditDatabases.h"
#include "audit/store/FirstStart.h"
#include "audit/store/ProgramFolder.h"
#include "audit/store/ProgramFolderSetup.h"
#include "audit/store/StoreError.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace quernal;

namespace {

TEST(ProgramFolder, FoundInOrderEnvironmentThenRecordedFolderThenDefault)
{
    tqxtest::TempFolder temp;
    const std::string config = temp.path() + "config";
    tqxtest::ScopedEnv configHome("XDG_CONFIG_HOME", config.c_str());
    tqxtest::ScopedEnv dataHome("XDG_DATA_HOME", (temp.path() + "data").c_str());

    {
        tqxtest::ScopedEnv noHome("TQX_HOME", nullptr);
        EXPECT_EQ(ResolveProgramFolder(), temp.path() + "data/tqx/");
        // install.ini sits under the folder XDG_CONFIG_HOME names, and once it exists the recorded
        // folder wins over the data-home default.
        WriteProfileString(config + "/tqx/install.ini", "Install", "ProgramFolder", "/srv/audit");
        EXPECT_EQ(ResolveProgramFolder(), "/srv/audit/") << "the recorded folder, with its slash";
    }
    // install.ini is still in place here, so this shows TQX_HOME outranks the recorded folder,
    // with a slash added to "/opt/tqx".
    tqxtest::ScopedEnv home("TQX_HOME", "/opt/tqx");
    EXPECT_EQ(ResolveProgramFolder(), "/opt/tqx/");
}

// A relative XDG_DATA_HOME is treated like an unset one. Both paths then fall back under HOME:
// .config/tqx for install.ini and .local/share/tqx for the program folder.
TEST(ProgramFolder, DefaultsFollowTheHomeFolderWhenXdgVariablesAreUnsetOrRelative)
{
    tqxtest::TempFolder temp;
    tqxtest::ScopedEnv noHome("TQX_HOME", nullptr);
    tqxtest::ScopedEnv home("HOME", (temp.path() + "ann").c_str());
    tqxtest::ScopedEnv relativeData("XDG_DATA_HOME", "relative/data");
    tqxtest::ScopedEnv noConfig("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(InstallIniPath(), temp.path() + "ann/.config/tqx/install.ini");
    EXPECT_EQ(ResolveProgramFolder(), temp.path() + "ann/.local/share/tqx/");
}

TEST(ProgramFolder, RecordedOnlyWhenTheEnvironmentDoesNotDecideAndOnlyOnce)
{
    tqxtest::TempFolder temp;
    tqxtest::ScopedEnv configHome("XDG_CONFIG_HOME", (temp.path() + "config").c_str());
    {
        tqxtest::ScopedEnv home("TQX_HOME", "/tmp/somewhere/");
        // The environment decides the folder, so recording returns false and leaves no install.ini
        // behind.
        EXPECT_FALSE(RecordProgramFolder("/tmp/somewhere/"));
        EXPECT_FALSE(std::filesystem::exists(InstallIniPath()));
    }
    tqxtest::ScopedEnv noHome("TQX_HOME", nullptr);
    // Without TQX_HOME the first record writes install.ini, and the second call returns false
    // without changing it.
    EXPECT_TRUE(RecordProgramFolder("/srv/audit/"));
    EXPECT_FALSE(RecordProgramFolder("/srv/audit/")) << "a second setup leaves the file alone";
    EXPECT_EQ(ResolveProgramFolder(), "/srv/audit/");
}

TEST(ProgramFolder, AFirstStartMakesAMissingFolderAsSetupDoesAndLeavesAnExistingOneAlone)
{
    tqxtest::TempFolder temp;
    tqxtest::ScopedEnv configHome("XDG_CONFIG_HOME", (temp.path() + "config").c_str());
    tqxtest::ScopedEnv dataHome("XDG_DATA_HOME", (temp.path() + "data").c_str());
    tqxtest::ScopedEnv noHome("TQX_HOME", nullptr);
    const std::string shipped = temp.path() + "share/tqx/";
    temp.write("share/tqx/ZEZIREZ.HLP", "<html></html>");
    const std::string folder = ResolveProgramFolder();

    // The default folder under XDG_DATA_HOME is missing, so this first start builds it, copies the
    // shipped file and records the folder.
    EXPECT_TRUE(SetUpProgramFolderOnFirstStart(folder, shipped));
    for (AuditDb db : kAllAuditDbs)
        EXPECT_NO_THROW(OpenAuditDatabase(folder, db)) << DatabaseFileName(db);
    EXPECT_TRUE(std::filesystem::exists(folder + "ZEZIREZ.HLP"));
    EXPECT_EQ(ReadProfileString(InstallIniPath(), "Install", "ProgramFolder"), folder);
    EXPECT_FALSE(SetUpProgramFolderOnFirstStart(folder, shipped)) << "the second start finds it";

    // A folder that exists but lacks its databases is not a first start: it stays as it is
    // and the start stops with the message naming the missing file.
    const std::string broken = temp.path() + "broken/";
    std::filesystem::create_directories(broken);
    // The folder exists although it is empty, so this is not a first start: it returns false and
    // leaves the folder empty.
    EXPECT_FALSE(SetUpProgramFolderOnFirstStart(broken, shipped));
    EXPECT_TRUE(std::filesystem::is_empty(broken));
    try {
        OpenAuditDatabase(broken, AuditDb::Tqx);
        ADD_FAILURE() << "a missing database must stop the start";
    } catch (const StoreError& error) {
        EXPECT_NE(std::string(error.what()).find("TQX.dat is missing. Run quernal-setup"), std::string::npos)
            << error.what();
    }

    // Where the folder cannot be made, the start says why.
    temp.write("file", "");
    // A regular file stands in the way of the folder's parent, so making the folder fails and the
    // start throws StoreError.
    EXPECT_THROW(SetUpProgramFolderOnFirstStart(temp.path() + "file/tqx/", shipped), StoreError);
}

} // namespace
