/*
 * Checks what the program folder setup leaves behind. That covers the file modes it sets under
 * different umasks, the warning it gives when others can read an existing folder, when it records
 * the folder in install.ini, and how a first start builds a missing folder. Each test works in a
 * fresh temporary folder. Scoped environment variables (TQX_HOME, XDG_CONFIG_HOME, XDG_DATA_HOME)
 * steer the code and are put back when their scope ends. ModeOf and ScopedUmask let a test set the
 * process umask around the setup and then read back the permission bits of what it made.
 */
#include "audit/platform/ProfileStrings.h"
#include "audit/platform/ProgramFolder.h"
#include "audit/store/AuditDatabases.h"
#include "audit/store/FirstStart.h"
#include "audit/store/ProgramFolderSetup.h"
#include "audit/store/StoreError.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

using namespace quernal;

namespace {

namespace fs = std::filesystem;

// Returns the permission bits of path. A path that stat cannot reach gives 07777, which carries
// set-id and sticky bits that no 0777-masked mode has, so any comparison with an expected mode
// fails.
unsigned ModeOf(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return 07777;   // no mode any check expects
    // Masking with 0777 drops the file type and the set-id and sticky bits, so the result compares
    // directly with octal modes such as 0700.
    return info.st_mode & 0777;
}

// Sets the process umask for its lifetime and puts the previous one back on destruction. A failing
// ASSERT that returns out of the scope still restores the mask for later tests.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : m_old(umask(mask)) {}
    ~ScopedUmask() { umask(m_old); }

private:
    // The mask umask returned when the new one was set, that is, the one in force before.
    mode_t m_old;
};

TEST(ProgramFolderModes, ANewFolderIsPrivateAndNothingMadeIsOpenToOthersWhateverTheUmask)
{
    tqxtest::ScopedEnv home("TQX_HOME", nullptr);
    // The masks cover the usual 022, none at all, a group-writable 002 and a fully private 077.
    // The expected modes of the parents and of install.ini follow from each mask: for example 0755
    // & ~002 stays 0755, while 0755 & ~077 is 0700 and 0644 & ~077 is 0600.
    for (mode_t mask : {mode_t(022), mode_t(000), mode_t(002), mode_t(077)}) {
        SCOPED_TRACE("umask " + std::to_string(mask));
        tqxtest::TempFolder temp;
        tqxtest::ScopedEnv config("XDG_CONFIG_HOME", (temp.path() + "config/user").c_str());
        const std::string folder = temp.path() + "home/data/tqx/";
        // Declared outside the block so it outlives the umask scope; every check below runs with
        // the mask already restored.
        SetupReport report;
        {
            ScopedUmask scoped(mask);
            report = SetUpProgramFolder(folder, temp.path() + "share/");
            ASSERT_TRUE(RecordProgramFolder(folder));
        }
        // The program folder comes out 0700 even under mask 000, so its mode is set by the setup
        // and not taken from the umask.
        EXPECT_EQ(ModeOf(folder), 0700u);
        for (const char* above : {"home", "home/data", "config", "config/user", "config/user/tqx"})
            EXPECT_EQ(ModeOf(temp.path() + above), 0755u & ~mask) << above << ": no more open than 0755";
        EXPECT_EQ(ModeOf(temp.path() + "config/user/tqx/install.ini"), 0644u & ~mask)
            << "nobody else may point the programs at another folder";
        // The loop below then expects every database of kAllAuditDbs to be 0600 whatever the mask.
        ASSERT_EQ(report.createdDatabases.size(), 4u);
        for (AuditDb db : kAllAuditDbs)
            EXPECT_EQ(ModeOf(folder + DatabaseFileName(db)), 0600u) << DatabaseFileName(db);
        EXPECT_TRUE(report.exposureWarning.empty()) << report.exposureWarning;
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename());
        // With nothing but the four databases in the folder, no temporary file from the building
        // is left there.
        EXPECT_EQ(names.size(), 4u) << "nothing of the building left behind";
    }
}

// An existing folder and an existing LOG.dat keep the modes they had, and the report carries a
// one-line warning naming whatever the group or others can read.
TEST(ProgramFolderModes, AnExistingFolderKeepsItsModesAndIsWarnedAboutWhenOthersCanRead)
{
    struct Case {
        const char* name;
        unsigned folderMode;
        unsigned logMode;   // 0: LOG.dat made by the setup
        const char* warnedAbout;   // nullptr: no warning
    };
    // The folder modes 0755 and 0750 and the LOG.dat mode 0644 give read access beyond the owner
    // and draw a warning. 0711 lets others enter but not list, so it draws none.
    const Case cases[] = {
        {"open folder", 0755, 0, "tqx/ is readable"},
        {"folder readable by the group", 0750, 0, "tqx/ is readable"},
        {"open LOG.dat", 0700, 0644, "LOG.dat is readable"},
        {"both open", 0755, 0644, "tqx/ and its LOG.dat are readable"},
        {"private", 0700, 0600, nullptr},
        {"others may enter but not list", 0711, 0600, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tqxtest::TempFolder temp;
        const std::string folder = temp.path() + "tqx/";
        // Under umask 022 a file created with default permissions would come out 0644, so the 0600
        // checked below shows that the setup sets the mode itself.
        ScopedUmask scoped(022);
        // A first run makes the databases. After TQX.dat is removed, the run under test still has
        // a database to create inside a folder that already exists.
        if (c.logMode) {
            SetUpProgramFolder(folder, temp.path() + "share/");
            fs::remove(folder + "TQX.dat");   // one database the second run makes
            fs::permissions(folder + "LOG.dat", fs::perms(c.logMode));
        } else {
            // With only the bare folder present, the run under test makes LOG.dat itself, and it
            // is expected at 0600.
            fs::create_directory(folder);
        }
        // The folder mode is set last, after any change to LOG.dat, so the run under test finds
        // exactly the mode of the case.
        fs::permissions(folder, fs::perms(c.folderMode));

        SetupReport report = SetUpProgramFolder(folder, temp.path() + "share/");
        EXPECT_EQ(ModeOf(folder), c.folderMode);
        EXPECT_EQ(ModeOf(folder + "LOG.dat"), c.logMode ? c.logMode : 0600u);
        EXPECT_EQ(ModeOf(folder + "TQX.dat"), 0600u) << "a database the setup makes is private in any folder";
        if (c.warnedAbout) {
            EXPECT_NE(report.exposureWarning.find(c.warnedAbout), std::string::npos) << report.exposureWarning;
            // The warning must fit on one line.
            EXPECT_EQ(report.exposureWarning.find('\n'), std::string::npos);
        } else {
            EXPECT_TRUE(report.exposureWarning.empty()) << report.exposureWarning;
        }
    }
}

// With TQX_HOME set, the environment decides the folder, so recording writes nothing and
// install.ini is not made. Without it, the first record writes the file and ResolveProgramFolder
// then returns that folder.
TEST(ProgramFolder, RecordedOnlyWhenTheEnvironmentDoesNotDecideAndOnlyOnce)
{
    tqxtest::TempFolder temp;
    tqxtest::ScopedEnv configHome("XDG_CONFIG_HOME", (temp.path() + "config").c_str());
    {
        tqxtest::ScopedEnv home("TQX_HOME", "/tmp/somewhere/");
        EXPECT_FALSE(RecordProgramFolder("/tmp/somewhere/"));
        EXPECT_FALSE(std::filesystem::exists(InstallIniPath()));
    }
    tqxtest::ScopedEnv noHome("TQX_HOME", nullptr);
    EXPECT_TRUE(RecordProgramFolder("/srv/audit/"));
    EXPECT_FALSE(RecordProgramFolder("/srv/audit/")) << "a second setup leaves the file alone";
    EXPECT_EQ(ResolveProgramFolder(), "/srv/audit/");
}

// A first start on the default folder resolved from XDG_DATA_HOME builds it, copies the shipped
// help file from share/tqx/ and records the folder in install.ini. A later call sees the folder
// exists and returns false.
TEST(ProgramFolder, AFirstStartMakesAMissingFolderAsSetupDoesAndLeavesAnExistingOneAlone)
{
    tqxtest::TempFolder temp;
    tqxtest::ScopedEnv configHome("XDG_CONFIG_HOME", (temp.path() + "config").c_str());
    tqxtest::ScopedEnv dataHome("XDG_DATA_HOME", (temp.path() + "data").c_str());
    tqxtest::ScopedEnv noHome("TQX_HOME", nullptr);
    const std::string shipped = temp.path() + "share/tqx/";
    temp.write("share/tqx/ZEZIREZ.HLP", "<html></html>");
    const std::string folder = ResolveProgramFolder();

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
    // The folder exists, so the call returns false and adds nothing to it.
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
    // A regular file stands where a parent folder would go, so the folder cannot be made and the
    // call throws StoreError instead of returning false.
    EXPECT_THROW(SetUpProgramFolderOnFirstStart(temp.path() + "file/tqx/", shipped), StoreError);
}

} // namespace
