#include "audit/store/AuditDatabases.h"
#include "audit/store/ProgramFolderSetup.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

using namespace quernal;

namespace {

namespace fs = std::filesystem;

unsigned ModeOf(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return 07777;   // no mode any check expects
    return info.st_mode & 0777;
}

class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : m_old(umask(mask)) {}
    ~ScopedUmask() { umask(m_old); }

private:
    mode_t m_old;
};

TEST(ProgramFolderModes, ANewFolderIsPrivateAndNothingMadeIsOpenToOthersWhateverTheUmask)
{
    tqxtest::ScopedEnv home("TQX_HOME", nullptr);
    for (mode_t mask : {mode_t(022), mode_t(000), mode_t(002), mode_t(077)}) {
        SCOPED_TRACE("umask " + std::to_string(mask));
        tqxtest::TempFolder temp;
        tqxtest::ScopedEnv config("XDG_CONFIG_HOME", (temp.path() + "config/user").c_str());
        const std::string folder = temp.path() + "home/data/tqx/";
        SetupReport report;
        {
            ScopedUmask scoped(mask);
            report = SetUpProgramFolder(folder, temp.path() + "share/");
            ASSERT_TRUE(RecordProgramFolder(folder));
        }
        EXPECT_EQ(ModeOf(folder), 0700u);
        for (const char* above : {"home", "home/data", "config", "config/user", "config/user/tqx"})
            EXPECT_EQ(ModeOf(temp.path() + above), 0755u & ~mask) << above << ": no more open than 0755";
        EXPECT_EQ(ModeOf(temp.path() + "config/user/tqx/install.ini"), 0644u & ~mask)
            << "nobody else may point the programs at another folder";
        ASSERT_EQ(report.createdDatabases.size(), 4u);
        for (AuditDb db : kAllAuditDbs)
            EXPECT_EQ(ModeOf(folder + DatabaseFileName(db)), 0600u) << DatabaseFileName(db);
        EXPECT_TRUE(report.exposureWarning.empty()) << report.exposureWarning;
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename());
        EXPECT_EQ(names.size(), 4u) << "nothing of the building left behind";
    }
}

TEST(ProgramFolderModes, AnExistingFolderKeepsItsModesAndIsWarnedAboutWhenOthersCanRead)
{
    struct Case {
        const char* name;
        unsigned folderMode;
        unsigned logMode;   // 0: LOG.dat made by the setup
        const char* warnedAbout;   // nullptr: no warning
    };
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
        ScopedUmask scoped(022);
        if (c.logMode) {
            SetUpProgramFolder(folder, temp.path() + "share/");
            fs::remove(folder + "TQX.dat");   // one database the second run makes
            fs::permissions(folder + "LOG.dat", fs::perms(c.logMode));
        } else {
            fs::create_directory(folder);
        }
        fs::permissions(folder, fs::perms(c.folderMode));

        SetupReport report = SetUpProgramFolder(folder, temp.path() + "share/");
        EXPECT_EQ(ModeOf(folder), c.folderMode);
        EXPECT_EQ(ModeOf(folder + "LOG.dat"), c.logMode ? c.logMode : 0600u);
        EXPECT_EQ(ModeOf(folder + "TQX.dat"), 0600u) << "a database the setup makes is private in any folder";
        if (c.warnedAbout) {
            EXPECT_NE(report.exposureWarning.find(c.warnedAbout), std::string::npos) << report.exposureWarning;
            EXPECT_EQ(report.exposureWarning.find('\n'), std::string::npos);
        } else {
            EXPECT_TRUE(report.exposureWarning.empty()) << report.exposureWarning;
        }
    }
}

} // namespace
