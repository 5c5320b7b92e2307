/*
 * Tests the system-information helpers against fake platform objects: short-date checks and
 * updates, memory and PC texts, rows saved to the SysInfo database, drive texts, starting the
 * regional panel, and locating the viewer. Pure functions are checked against tables of cases. The
 * saving tests open a temporary program folder's database and read the rows back through a
 * DataSource.
 */
#include "audit/platform/fake/FakeProgramLauncher.h"
#include "audit/platform/fake/FakeSystemValues.h"
#include "audit/platform/fake/FakeVolumes.h"
#include "audit/platform/fake/FakeLocaleSettings.h"
#include "audit/platform/ProfileStrings.h"
#include "audit/store/TableWriters.h"
#include "audit/sysinfo/DriveInformation.h"
#include "audit/sysinfo/PcInformation.h"
#include "audit/sysinfo/RegionalSettings.h"
#include "audit/sysinfo/ShortDateCheck.h"
#include "audit/sysinfo/ViewerStart.h"
#include "tests/support/TempProgramFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quernal {
namespace {

TEST(ShortDateCheckTest, FlagsTwoDigitYearsAndYearFirstPatterns)
{
    struct Case {
        const char* pattern;
        bool twoDigitYear;
        bool yearFirst;
    };
    // A two-digit year counts only at either end of the pattern, in either letter case; a year in
    // the middle, a lone yy, or three or four letters does not. Year first needs exactly two year
    // letters at the start followed by more text, so yyyy-MM-dd is not year first but yy/MM/yyyy
    // is.
    const Case cases[] = {
        {"dd/MM/yy", true, false},    {"yy/MM/dd", true, true},   {"dd/MM/yyyy", false, false},
        {"MM/yy/dd", false, false},   {"yy/MM/yyyy", false, true}, {"DD/MM/YY", true, false},
        {"YY-MM-DD", true, true},     {"dd/MM/aa", false, false},  {"d/M/yy", true, false},
        {"yyyy-MM-dd", false, false}, {"yy", false, false},        {"", false, false},
        {"dd.MM.yyy", false, false},
    };
    for (const auto& c : cases) {
        const DatePatternFlags flags = ClassifyShortDate(c.pattern);
        EXPECT_EQ(flags.twoDigitYear, c.twoDigitYear) << c.pattern;
        EXPECT_EQ(flags.yearFirst, c.yearFirst) << c.pattern;
    }
}

TEST(ShortDateCheckTest, WinIniAndLocaleAreJudgedApart)
{
    // The first argument is the win.ini pattern and the second the locale's. Each gets its own
    // flags, and either one having a two-digit year asks for an update.
    const ShortDateState onlyLocale = CheckShortDate("dd/MM/yyyy", "dd/MM/yy");
    EXPECT_FALSE(onlyLocale.IniTwoDigitYear);
    EXPECT_TRUE(onlyLocale.LocaleTwoDigitYear);
    EXPECT_TRUE(onlyLocale.needsUpdate());
    EXPECT_EQ(onlyLocale.LocaleShortDate, "dd/MM/yy");

    const ShortDateState onlyIni = CheckShortDate("yy/MM/dd", "yyyy-MM-dd");
    EXPECT_TRUE(onlyIni.IniTwoDigitYear);
    EXPECT_TRUE(onlyIni.IniYearFirst);
    EXPECT_FALSE(onlyIni.LocaleTwoDigitYear);
    EXPECT_TRUE(onlyIni.needsUpdate());

    EXPECT_FALSE(CheckShortDate("dd/MM/yyyy", "yyyy-MM-dd").needsUpdate());
}

TEST(ShortDateCheckTest, TheUpdateAddsTheCenturyOnTheYearsSide)
{
    struct Case {
        const char* pattern;
        const char* updated;   // nullptr: nothing is written
    };
    // A pattern is rewritten only when it has a two-digit year, which is then widened to four
    // letters at its own end. yy/MM/yyyy is year first but has no two-digit year, so nothing is
    // written for it.
    const Case cases[] = {
        {"d/M/yy", "d/M/yyyy"}, {"yy/MM/dd", "yyyy/MM/dd"}, {"yy/MM/yyyy", nullptr}, {"dd/MM/yyyy", nullptr},
        {"MM/yy/dd", nullptr},
    };
    for (const auto& c : cases) {
        const ShortDateState state = CheckShortDate(c.pattern, c.pattern);
        const auto ini = UpdatedIniShortDate(state, c.pattern);
        const auto locale = UpdatedLocaleShortDate(state);
        if (c.updated) {
            ASSERT_TRUE(ini.has_value()) << c.pattern;
            EXPECT_EQ(*ini, c.updated);
            ASSERT_TRUE(locale.has_value()) << c.pattern;
            EXPECT_EQ(locale->format, c.updated);
        } else {
            EXPECT_FALSE(ini.has_value()) << c.pattern;
            EXPECT_FALSE(locale.has_value()) << c.pattern;
        }
    }
    // The locale update's year-first flag follows the locale pattern even when the win.ini pattern
    // is empty.
    EXPECT_TRUE(UpdatedLocaleShortDate(CheckShortDate("", "yy/MM/dd"))->yearFirst);
    EXPECT_FALSE(UpdatedLocaleShortDate(CheckShortDate("", "dd/MM/yy"))->yearFirst);
}

TEST(ShortDateCheckTest, ReadsWinIniAndLocaleSettings)
{
    tqxtest::TempFolder folder;
    const std::string winIni = folder.write("win.ini", "[intl]\nsShortDate=dd/MM/yy\nsLongDate=dddd, d MMMM yyyy\n");
    FakeLocaleSettings locale;
    locale.shortDate = "yyyy-MM-dd";
    const ShortDateSettings settings = ReadShortDateSettings(winIni, locale);
    EXPECT_EQ(settings.iniShortDate, "dd/MM/yy");
    EXPECT_EQ(settings.iniLongDate, "dddd, d MMMM yyyy");
    EXPECT_EQ(settings.localeShortDate, "yyyy-MM-dd");

    // Without win.ini, or with a win.ini that names no formats, the locale's stand in.
    locale.longDate = "dddd, d. MMMM yyyy";
    const std::string noFormats = folder.write("other.ini", "[intl]\nsCountry=Germany\nsShortDate=\n");
    // A missing file and a file with absent or empty keys give the same result.
    for (const std::string& ini : {folder.path() + "none.ini", noFormats}) {
        const ShortDateSettings missing = ReadShortDateSettings(ini, locale);
        EXPECT_EQ(missing.iniShortDate, "yyyy-MM-dd") << ini;
        EXPECT_EQ(missing.iniLongDate, "dddd, d. MMMM yyyy") << ini;
        EXPECT_EQ(missing.localeShortDate, "yyyy-MM-dd") << ini;
    }
}

TEST(PcInformationTest, MemoryLineInWholeKilobytesWithThousandsSeparators)
{
    struct Case {
        std::optional<std::uint64_t> bytes;
        const char* separator;
        const char* line;
    };
    // The byte count is divided by 1024, rounded down and grouped in threes: 66584576 / 1024 gives
    // 65,024, and 2147483647 / 1024 = 2097151.99 gives 2,097,151. Below one kilobyte, zero, or no
    // value, the number is left out.
    const Case cases[] = {
        {66584576u, ",", "65,024 K RAM"},
        {67108864u, ",", "65,536 K RAM"},
        {2147483647u, ",", "2,097,151 K RAM"},
        {17179869184ull, ",", "16,777,216 K RAM"},   // beyond 32 bits
        {1023u, ",", " K RAM"},
        {0u, ",", " K RAM"},
        {std::nullopt, ",", " K RAM"},
        {1073741824u, ".", "1.048.576 K RAM"},
        {524288u, ",", "512 K RAM"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MemoryLine(c.bytes, c.separator), c.line) << c.bytes.value_or(0);
}

TEST(PcInformationTest, GathersEveryLabelFromTheHost)
{
    FakeSystemValues host;
    host.values = {{MachineValue::RegisteredOwner, "Ann Smith"},     {MachineValue::ProductName, "Debian GNU/Linux 12"},
                   {MachineValue::VersionNumber, "12"},              {MachineValue::SubVersionNumber, "6.1.0-18-amd64"},
                   {MachineValue::VendorIdentifier, "GenuineIntel"}, {MachineValue::SystemRoot, "/usr"},
                   {MachineValue::SysDir, "/usr/lib"}};
    host.memory = 66584576u;
    const PcInformation info = GatherPcInformation(host, ",");
    EXPECT_EQ(info.Label9, "Ann Smith");
    // A value the host does not provide leaves its label empty.
    EXPECT_EQ(info.Label10, "");
    EXPECT_EQ(info.Label12, "Debian GNU/Linux 12");
    EXPECT_EQ(info.Label16, "GenuineIntel");
    EXPECT_EQ(info.Label20, "/usr/lib");
    EXPECT_EQ(info.Label43, "65,024 K RAM");

    const auto fields = PcInfoFields(info, "dd/MM/yyyy", "");
    ASSERT_EQ(fields.size(), 14u);
    EXPECT_EQ(fields[0].first, "User");
    // Version and sub-version are joined with three spaces.
    EXPECT_EQ(fields[4], (std::pair<std::string, std::string>{"Version", "12   6.1.0-18-amd64"}));
    EXPECT_EQ(fields[9], (std::pair<std::string, std::string>{"RAM", "65,024 K RAM"}));
    EXPECT_EQ(fields[13].first, "LongDate");
}

// Members are initialised in declaration order, so the folder exists before the database is
// opened, and the database exists before data11 is bound to it.
class SysInfoTables : public ::testing::Test {
protected:
    tqxtest::TempProgramFolder folder;
    Database sysInfo = folder.open(AuditDb::SysInfo);
    DataSource data11{sysInfo};

    // Counts rows with a direct query, without going through data11.
    std::int64_t count(const char* table)
    {
        Statement query = sysInfo.prepare(std::string("SELECT count(*) FROM ") + table);
        query.step();
        return query.columnInteger(0);
    }
};

TEST_F(SysInfoTables, SavePCInfoWritesOneRowWithBlanksForEmptyValues)
{
    FakeSystemValues host;
    host.values = {{MachineValue::VersionNumber, "12"}, {MachineValue::SubVersionNumber, "6.1"}};
    const PcInformation info = GatherPcInformation(host, ",");
    SavePCInfo(data11, PcInfoFields(info, "dd/MM/yy", ""));
    // Two saves still leave one row, so SavePCInfo replaces the PCInfo row instead of adding
    // another.
    SavePCInfo(data11, PcInfoFields(info, "dd/MM/yy", ""));
    EXPECT_EQ(count("PCInfo"), 1);
    // Refreshed so that data11 shows the saved row.
    data11.refresh();
    // Empty texts are stored as a single space.
    EXPECT_EQ(data11.text("User"), " ");
    EXPECT_EQ(data11.text("Version"), "12   6.1");
    EXPECT_EQ(data11.text("RAM"), " K RAM");
    EXPECT_EQ(data11.text("ShortDate"), "dd/MM/yy");
    EXPECT_EQ(data11.text("LongDate"), " ");
}

TEST(DriveInformationTest, DriveTypeWordsAndSignedSerials)
{
    FakeVolumes volumes;
    const std::pair<DriveKind, const char*> kinds[] = {
        {DriveKind::Removable, "REMOVABLE"}, {DriveKind::Fixed, "FIXED"},   {DriveKind::Remote, "REMOTE"},
        {DriveKind::CdRom, "CDROM"},         {DriveKind::RamDisk, "RAMDISK"}, {DriveKind::Unknown, "UNKNOWN"},
    };
    int n = 0;
    for (const auto& [kind, word] : kinds) {
        const std::string root = "/mnt/" + std::to_string(n++) + "/";
        volumes.add(root, kind, {});
        EXPECT_EQ(DriveTypeText(volumes, root), word);
    }
    EXPECT_EQ(DriveTypeText(volumes, "/not/listed/"), "UNKNOWN");
    // The serial is read as a signed 32-bit number: 0x8A3F0C12 is 2319387666, and subtracting 2^32
    // gives -1975579630.
    EXPECT_EQ(SignedSerialText(0x8A3F0C12u), "-1975579630");
    EXPECT_EQ(SignedSerialText(0x7FFFFFFFu), "2147483647");
    EXPECT_EQ(SignedSerialText(0u), "0");
    // With these fakes, no free drive is reported, so the text is empty.
    EXPECT_EQ(FirstFreeDrive(), "");
}

TEST(DriveInformationTest, AnUnreadableCdRomShowsTheMissingMediaLine)
{
    FakeVolumes volumes;
    volumes.add("/media/cdrom/", DriveKind::CdRom, {});
    volumes.add("/", DriveKind::Fixed, VolumeInformation{true, "root", 0x8A3F0C12u, 255, 4096, "ext4"});

    const DrivePanelValues cd = GetDriveInfo(volumes, "/media/cdrom/");
    EXPECT_FALSE(cd.readable);
    // An unreadable drive still reports its type, with 0 for the number fields and empty texts
    // elsewhere, and Label44 names its root.
    const std::array<std::string, 7> expected = {"", "0", "", "CDROM", "0", "0", ""};
    EXPECT_EQ(cd.Label42, expected);
    EXPECT_EQ(cd.Label44, "Media in drive /media/cdrom/ is not present!");

    const DrivePanelValues root = GetDriveInfo(volumes, "/");
    EXPECT_TRUE(root.readable);
    EXPECT_EQ(root.Label44, "");
    // The two numbers that follow the serial in VolumeInformation appear in Label42 in reverse
    // order, 4096 before 255.
    const std::array<std::string, 7> rootValues = {"root", "-1975579630", "ext4", "FIXED", "4096", "255", ""};
    EXPECT_EQ(root.Label42, rootValues);
}

TEST_F(SysInfoTables, SaveDriveInfoAppendsARowWithBlanksAndZeros)
{
    FakeVolumes volumes;
    volumes.add("/media/cdrom/", DriveKind::CdRom, {});
    SaveDriveInfo(data11, "/media/cdrom/", GetDriveInfo(volumes, "/media/cdrom/"));
    // Unlike SavePCInfo, each save appends a row. Both rows here are equal, so whichever one
    // data11 shows holds these values.
    SaveDriveInfo(data11, "/media/cdrom/", GetDriveInfo(volumes, "/media/cdrom/"));
    EXPECT_EQ(count("DriveInfo"), 2);
    data11.refresh();
    EXPECT_EQ(data11.text("Drive"), "/media/cdrom/");
    EXPECT_EQ(data11.text("VolName"), " ");
    EXPECT_EQ(data11.text("SerNum"), "0");
    EXPECT_EQ(data11.text("DrvType"), "CDROM");
    EXPECT_EQ(data11.text("MCL"), "0");
    EXPECT_EQ(data11.text("FreeDrv"), " ");
}

TEST(RegionalSettingsTest, StartsTheFirstDesktopPanelFoundOnThePath)
{
    FakeProgramLauncher launcher;
    // The second listed panel is the one started, so the choice follows StartRegionalSettings' own
    // preference and not the order given here.
    launcher.installed = {{"xfce4-settings-manager", "/usr/bin/xfce4-settings-manager"},
                          {"gnome-control-center", "/usr/bin/gnome-control-center"}};
    const RegionPanelResult started = StartRegionalSettings(launcher);
    EXPECT_EQ(started.outcome, RegionPanelStart::Started);
    ASSERT_EQ(launcher.starts.size(), 1u);
    EXPECT_EQ(launcher.starts[0].program, "/usr/bin/gnome-control-center");
    EXPECT_EQ(launcher.starts[0].arguments, std::vector<std::string>{"region"});

    FakeProgramLauncher none;
    EXPECT_EQ(StartRegionalSettings(none).outcome, RegionPanelStart::NoPanel);
    EXPECT_TRUE(none.starts.empty());

    FakeProgramLauncher broken;
    broken.installed = {{"systemsettings", "/usr/bin/systemsettings"}};
    // A panel that is found but fails to start gives Failed, with an error naming the program.
    broken.failing = {"/usr/bin/systemsettings"};
    const RegionPanelResult failed = StartRegionalSettings(broken);
    EXPECT_EQ(failed.outcome, RegionPanelStart::Failed);
    EXPECT_NE(failed.launch.error.find("systemsettings"), std::string::npos);
}

TEST(ViewerStartTest, TheSwitchComesFromTheSettingsFileOrTheBuiltInDefault)
{
    tqxtest::TempFolder config;
    // The config folder starts empty, so the first read finds no stored switch and gets the
    // built-in one.
    tqxtest::ScopedEnv home("XDG_CONFIG_HOME", config.path().c_str());
    EXPECT_EQ(ViewerStartSwitch(), "TQX2K");
    ASSERT_TRUE(WriteProfileString(SettingsFilePath(), "Viewer", "StartSwitch", "Ab3De"));
    EXPECT_EQ(ViewerStartSwitch(), "Ab3De");
    // A stored empty value falls back to the built-in switch.
    ASSERT_TRUE(WriteProfileString(SettingsFilePath(), "Viewer", "StartSwitch", ""));
    EXPECT_EQ(ViewerStartSwitch(), "TQX2K");
}

TEST(ViewerStartTest, TheViewerBesideTheAuditComesBeforeTheOneOnThePath)
{
    tqxtest::TempFolder folders;
    const std::string withViewer = folders.path() + "with/";
    // Only this copy is made executable; the other one keeps its default permissions and has to be
    // passed over.
    std::filesystem::permissions(folders.write("with/tasklens", "#!/bin/sh\n"), std::filesystem::perms::owner_all);
    folders.write("not-executable/tasklens", "");
    const std::string notExecutable = folders.path() + "not-executable/";
    const std::string without = folders.path() + "without/";
    FakeProgramLauncher onPath;
    onPath.installed = {{"tasklens", "/usr/bin/tasklens"}};
    FakeProgramLauncher nowhere;

    const struct {
        std::string folder;
        const FakeProgramLauncher& launcher;
        std::string viewer;
    } cases[] = {
        {withViewer, onPath, withViewer + "tasklens"},
        {without, onPath, "/usr/bin/tasklens"},
        {notExecutable, onPath, "/usr/bin/tasklens"},
        {"", onPath, "/usr/bin/tasklens"},
        {without, nowhere, without + "tasklens"},
    };
    // With no viewer in the folder and none on the path, the path inside the folder is returned
    // even though no file is there; an empty folder goes straight to the path.
    for (const auto& c : cases)
        EXPECT_EQ(ViewerExecutable(c.folder, c.launcher), c.viewer) << "from " << c.folder;
}

} // namespace
} // namespace quernal
