/*
 * Tests the main audit window FrmMain, and the dialogs it opens, against fake system values,
 * volumes, locale settings and a fake program launcher. Each test owns a TempProgramFolder of
 * audit databases and a win.ini path. start() builds and loads a fresh window, and the tests then
 * check widgets by object name and rows in SysInfo, TqxAudit or Log. Message boxes do not appear
 * on screen: boxes() from GuiTest records them and hands back the answer set with setNextAnswer
 * beforehand. The covered flows include the two-to-four-digit short date update, the owner list
 * and file grid, help and About, and the login dialog guarding the Check Files page and database
 * cleaning.
 */
#include "audit/auth/FrmAuth.h"
#include "audit/auth/UserTable.h"
#include "audit/platform/ProfileStrings.h"
#include "audit/scan/CheckFilesStartUp.h"
#include "audit/scan/CheckFilesPage.h"
#include "audit/platform/fake/FakeLocaleSettings.h"
#include "audit/platform/fake/FakeProgramLauncher.h"
#include "audit/platform/fake/FakeSystemValues.h"
#include "audit/platform/fake/FakeVolumes.h"
#include "audit/sysinfo/ShortDateUpdate.h"
#include "audit/sysinfo/SystemInfoPanel.h"
#include "audit/ui/FrmAbout.h"
#include "audit/ui/FrmMain.h"
#include "audit/ui/Graph.h"
#include "audit/ui/HelpWindow.h"
#include "tests/audit/ui/GuiTest.h"
#include "tests/support/TempProgramFolder.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>
#include <QWindow>

#include <filesystem>
#include <functional>

namespace quernal {
namespace {

using Answer = MessageBox::Answer;

// A PC with a floppy, a CD-ROM without a disc and two fixed volumes, one with a serial
// number whose top bit is set.
class FrmMainTest : public tqxtest::GuiTest {
protected:
    // Fills the fakes before any window exists, because FrmMain reads them through host during
    // Load.
    void SetUp() override
    {
        GuiTest::SetUp();
        system.values = {{MachineValue::RegisteredOwner, "Ann Smith"},
                         {MachineValue::ProductName, "Debian GNU/Linux 12 (bookworm)"},
                         {MachineValue::VersionNumber, "12"},
                         {MachineValue::SubVersionNumber, "6.1.0-18-amd64"},
                         {MachineValue::VendorIdentifier, "GenuineIntel"},
                         {MachineValue::Identifier, "x86_64 Family 6 Model 158 Stepping 10"},
                         {MachineValue::MmxIdentifier, "MMX"},
                         {MachineValue::SystemRoot, "/usr"},
                         {MachineValue::SysDir, "/usr/lib"}};
        // 66584576 bytes is 65024 KiB, shown as "65,024 K RAM".
        system.memory = 66584576u;
        volumes.add("/", DriveKind::Fixed, VolumeInformation{true, "root", 0x12345678u, 255, 4096, "ext4"});
        volumes.add("/media/floppy/", DriveKind::Removable, VolumeInformation{true, "", 0, 12, 0, "vfat"}, true);
        volumes.add("/media/cdrom/", DriveKind::CdRom, {});
        // The serial 0x8A3F0C12 has its top bit set, so it is stored and shown as the signed
        // -1975579630.
        volumes.add("/home/", DriveKind::Fixed, VolumeInformation{true, "HOME", 0x8A3F0C12u, 255, 1024, "xfs"});
        locale.shortDate = "dd/MM/yyyy";
    }

    // Writes both date keys of the intl section. Tests that never call it leave win.ini absent, so
    // both dates come from the locale.
    void setWinIni(const std::string& shortDate, const std::string& longDate = "dddd, d MMMM yyyy")
    {
        WriteProfileString(winIni, "intl", "sShortDate", shortDate);
        WriteProfileString(winIni, "intl", "sLongDate", longDate);
    }

    // Every call makes a new window and runs Load, which rebuilds the system tables. Load must
    // succeed here, and the caller owns the window.
    std::unique_ptr<FrmMain> start()
    {
        auto window = std::make_unique<FrmMain>(folder.path(), host, state);
        EXPECT_TRUE(window->Load());
        return window;
    }

    // Returns the first column of the first row, so it suits queries such as count(*) that always
    // give a row.
    std::int64_t count(AuditDb db, const std::string& sql)
    {
        Database database = folder.open(db);
        Statement query = database.prepare(sql);
        query.step();
        return query.columnInteger(0);
    }

    // "<no row>" keeps a missing row apart from an empty or blank value.
    std::string sysInfoText(const std::string& sql)
    {
        Database database = folder.open(AuditDb::SysInfo);
        Statement query = database.prepare(sql);
        return query.step() ? query.columnText(0) : std::string("<no row>");
    }

    tqxtest::TempProgramFolder folder;
    // Initialised from folder, so folder must stay declared before it.
    std::string winIni = folder.temp().path() + "config/tqx/win.ini";
    FakeSystemValues system;
    FakeVolumes volumes;
    FakeLocaleSettings locale;
    FakeProgramLauncher launcher;
    // Declared after the fakes and winIni so that it is built from already-initialised members.
    // Moving it above them would hand FrmMain members that are not yet constructed.
    HostServices host{system, volumes, locale, launcher, winIni, "/opt/tqx/bin/"};
    SystemState state;
};

// Equal minimum and maximum sizes mean the window cannot be resized. Only the third page is
// hidden, and no message box appears on a normal start.
TEST_F(FrmMainTest, OpensOnThefirstPageWithNinePagesAndThe2004PageHidden)
{
    const auto window = start();
    EXPECT_EQ(window->windowTitle(), "TQX 2000 PC Audit");
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->minimumSize(), window->maximumSize());   // fixed size
    auto* tabs = find<QTabWidget>(window.get(), "SSTab1");
    const QStringList captions = {"TQX 2000 Audit",      "System Information",  "Check Error for 2004",
                                  "Check Files",         "Application Audit",   "File Information",
                                  "Summary Information", "Remedial Information", "Next Step"};
    ASSERT_EQ(tabs->count(), 9);
    for (int page = 0; page < 9; ++page)
        EXPECT_EQ(tabs->tabText(page), captions[page]);
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_FALSE(tabs->isTabVisible(2));
    EXPECT_TRUE(tabs->isTabVisible(3));
    EXPECT_EQ(find<QLabel>(window.get(), "Picture1Caption")->text(), "Stand alone version");
    EXPECT_TRUE(boxes().boxes().empty());
}

// Stale rows are put in first, and two starts must each leave one PCInfo row, no GraphsInfo rows
// and three DriveInfo rows, so rebuilding is repeatable. The CD-ROM without volume information
// gets a single space for text and 0 for numbers. Every FreeDrv column is a single space.
TEST_F(FrmMainTest, EveryStartRebuildsTheSystemTables)
{
    {
        Database sysInfo = folder.open(AuditDb::SysInfo);
        sysInfo.execute("INSERT INTO PCInfo (User) VALUES ('old'), ('older')");
        sysInfo.execute("INSERT INTO GraphsInfo (G1SDate) VALUES ('12')");
        sysInfo.execute("INSERT INTO DriveInfo (Drive) VALUES ('C:\\')");
    }
    for (int start = 0; start < 2; ++start) {
        this->start();
        EXPECT_EQ(count(AuditDb::SysInfo, "SELECT count(*) FROM PCInfo"), 1);
        EXPECT_EQ(count(AuditDb::SysInfo, "SELECT count(*) FROM GraphsInfo"), 0);
        // The floppy is listed but never examined.
        EXPECT_EQ(count(AuditDb::SysInfo, "SELECT count(*) FROM DriveInfo"), 3);
    }
    Database sysInfo = folder.open(AuditDb::SysInfo);
    Statement drives = sysInfo.prepare("SELECT Drive, VolName, SerNum, FSystem, DrvType, FSysFlag, MCL, FreeDrv "
                                       "FROM DriveInfo ORDER BY rowid");
    std::vector<std::string> rows;
    while (drives.step()) {
        std::string row;
        for (int column = 0; column < 8; ++column)
            row += drives.columnText(column) + "|";
        rows.push_back(row);
    }
    const std::vector<std::string> expected = {
        "/|root|305419896|ext4|FIXED|4096|255| |",
        "/media/cdrom/| |0| |CDROM|0|0| |",
        "/home/|HOME|-1975579630|xfs|FIXED|1024|255| |",
    };
    EXPECT_EQ(rows, expected);
}

TEST_F(FrmMainTest, PcInformationIsShownAndStored)
{
    // Version joins the version number and the sub-version with three spaces. An absent
    // organisation is stored as a single space.
    setWinIni("dd/MM/yyyy", "dddd, d MMMM yyyy");
    const auto window = start();
    EXPECT_EQ(find<QLabel>(window.get(), "Label9")->text(), "Ann Smith");
    EXPECT_EQ(find<QLabel>(window.get(), "Label13")->text(), "12");
    EXPECT_EQ(find<QLabel>(window.get(), "Label43")->text(), "65,024 K RAM");
    EXPECT_EQ(find<QLabel>(window.get(), "Label20")->text(), "/usr/lib");
    EXPECT_EQ(state.SystemDir, "/usr/lib");
    EXPECT_EQ(sysInfoText("SELECT User FROM PCInfo"), "Ann Smith");
    EXPECT_EQ(sysInfoText("SELECT Organisation FROM PCInfo"), " ");
    EXPECT_EQ(sysInfoText("SELECT Version FROM PCInfo"), "12   6.1.0-18-amd64");
    EXPECT_EQ(sysInfoText("SELECT RAM FROM PCInfo"), "65,024 K RAM");
    EXPECT_EQ(sysInfoText("SELECT ShortDate FROM PCInfo"), "dd/MM/yyyy");
    EXPECT_EQ(sysInfoText("SELECT LongDate FROM PCInfo"), "dddd, d MMMM yyyy");
}

// With no win.ini, the locale's four-digit short date also hides the update button Command4.
TEST_F(FrmMainTest, WithoutWinIniBothDatesComeFromTheLocale)
{
    locale.shortDate = "dd.MM.yyyy";
    locale.longDate = "dddd, d. MMMM yyyy";
    const auto window = start();
    EXPECT_EQ(find<QLabel>(window.get(), "Label21")->text(), "dd.MM.yyyy");
    EXPECT_EQ(find<QLabel>(window.get(), "Label26")->text(), "dddd, d. MMMM yyyy");
    EXPECT_EQ(window->TxtDate(), "dd.MM.yyyy");
    EXPECT_FALSE(find<QPushButton>(window.get(), "Command4")->isVisibleTo(&window->systemInfoPanel()));
    EXPECT_EQ(sysInfoText("SELECT ShortDate FROM PCInfo"), "dd.MM.yyyy");
    EXPECT_EQ(sysInfoText("SELECT LongDate FROM PCInfo"), "dddd, d. MMMM yyyy");
}

// Selecting a drive refreshes the Label42 array and the missing-media line. The line is blank for
// drives that have volume information and names the drive for the empty CD-ROM.
TEST_F(FrmMainTest, TheDrivePanelShowsTheRootFirstAndTheMissingMediaLine)
{
    const auto window = start();
    EXPECT_EQ(window->systemInfoPanel().CurrentDrive(), "/");
    EXPECT_EQ(find<QLabel>(window.get(), "Label42_0")->text(), "root");
    EXPECT_EQ(find<QLabel>(window.get(), "Label44")->text(), "");

    window->systemInfoPanel().SelectDrive("/media/cdrom/");
    EXPECT_EQ(find<QLabel>(window.get(), "Label44")->text(), "Media in drive /media/cdrom/ is not present!");
    EXPECT_EQ(find<QLabel>(window.get(), "Label42_3")->text(), "CDROM");
    EXPECT_EQ(find<QLabel>(window.get(), "Label42_1")->text(), "0");
    window->systemInfoPanel().SelectDrive("/home/");
    EXPECT_EQ(find<QLabel>(window.get(), "Label44")->text(), "");
    EXPECT_EQ(find<QLabel>(window.get(), "Label42_1")->text(), "-1975579630");
    EXPECT_TRUE(find<QLabel>(window.get(), "Label42_6")->font().bold());
}

// A two-digit year in the locale alone is enough to offer the update. The short date turns red,
// and Command4 takes the place of Command5.
TEST_F(FrmMainTest, ATwoDigitYearInTheLocaleAloneOffersTheUpdate)
{
    setWinIni("dd/MM/yyyy");
    locale.shortDate = "dd/MM/yy";
    const auto window = start();
    EXPECT_EQ(find<QGroupBox>(window.get(), "Frame6")->title(), "Modify system short date settings:");
    EXPECT_EQ(find<QLabel>(window.get(), "Label21")->text(), "dd/MM/yy");
    EXPECT_EQ(find<QLabel>(window.get(), "Label21")->palette().color(QPalette::WindowText), QColor(192, 0, 0));
    auto* update = find<QPushButton>(window.get(), "Command4");
    EXPECT_TRUE(update->isVisibleTo(&window->systemInfoPanel()));
    EXPECT_EQ(update->geometry(), find<QPushButton>(window.get(), "Command5")->geometry());
}

TEST_F(FrmMainTest, FourDigitYearsEverywhereShowTheViewerButton)
{
    setWinIni("dd/MM/yyyy");
    const auto window = start();
    EXPECT_EQ(find<QGroupBox>(window.get(), "Frame6")->title(), "Currently open file information:");
    EXPECT_FALSE(find<QPushButton>(window.get(), "Command4")->isVisibleTo(&window->systemInfoPanel()));
    EXPECT_TRUE(find<QPushButton>(window.get(), "Command5")->isVisibleTo(&window->systemInfoPanel()));
}

// The locale refuses the new format, so the code asks whether to set it by hand. Yes starts the
// installed desktop panel. win.ini is rewritten either way, and the window then shows and stores
// the four-digit format.
TEST_F(FrmMainTest, TheUpdateWritesWinIniAndOpensTheRegionalSettingsWhenTheLocaleRefuses)
{
    setWinIni("d/M/yy");
    locale.shortDate = "d/M/yy";
    launcher.installed = {{"gnome-control-center", "/usr/bin/gnome-control-center"}};
    const auto window = start();
    boxes().setNextAnswer(Answer::Yes);
    QTest::mouseClick(find<QPushButton>(window.get(), "Command4"), Qt::LeftButton);

    EXPECT_EQ(ReadProfileString(winIni, "intl", "sShortDate"), "d/M/yyyy");
    EXPECT_EQ(locale.attemptedFormats, std::vector<std::string>{"d/M/yyyy"});
    ASSERT_EQ(boxes().boxes().size(), 1u);
    EXPECT_EQ(boxes().boxes()[0].title, "The Short Date modification");
    EXPECT_EQ(boxes().boxes()[0].text, "The modification from two digit to four digit year of the Short Date in your "
                                       "Regional Settings has to be set manually.\r\n\r\nModify now?");
    ASSERT_EQ(launcher.starts.size(), 1u);
    EXPECT_EQ(launcher.starts[0].program, "/usr/bin/gnome-control-center");
    EXPECT_EQ(find<QLabel>(window.get(), "Label21")->text(), "d/M/yyyy");
    EXPECT_EQ(find<QGroupBox>(window.get(), "Frame6")->title(), "Currently open file information");
    EXPECT_FALSE(find<QPushButton>(window.get(), "Command4")->isVisibleTo(&window->systemInfoPanel()));
    EXPECT_TRUE(find<QPushButton>(window.get(), "Command5")->isVisibleTo(&window->systemInfoPanel()));
    EXPECT_EQ(sysInfoText("SELECT ShortDate FROM PCInfo"), "d/M/yyyy");
}

// Even after No, win.ini is already rewritten to the four-digit year. The label, the button and
// the stored PCInfo date keep the locale's two-digit format.
TEST_F(FrmMainTest, AnsweringNoKeepsTheWarningButStoresTheShownShortDate)
{
    setWinIni("yy/MM/dd");
    locale.shortDate = "yy/MM/dd";
    const auto window = start();
    boxes().setNextAnswer(Answer::No);
    QTest::mouseClick(find<QPushButton>(window.get(), "Command4"), Qt::LeftButton);
    EXPECT_EQ(ReadProfileString(winIni, "intl", "sShortDate"), "yyyy/MM/dd");
    EXPECT_TRUE(launcher.starts.empty());
    EXPECT_EQ(find<QLabel>(window.get(), "Label21")->text(), "yy/MM/dd");
    EXPECT_TRUE(find<QPushButton>(window.get(), "Command4")->isVisibleTo(&window->systemInfoPanel()));
    EXPECT_EQ(sysInfoText("SELECT ShortDate FROM PCInfo"), "yy/MM/dd");
}

// A locale that accepts the change needs no box and no panel. The label turns blue and shows the
// new format, and win.ini was never written in this test.
TEST_F(FrmMainTest, AYearFirstLocaleFormatGetsItsColonBack)
{
    locale.shortDate = "yy/MM/dd";
    locale.acceptsChanges = true;
    const auto window = start();
    QTest::mouseClick(find<QPushButton>(window.get(), "Command4"), Qt::LeftButton);
    EXPECT_TRUE(boxes().boxes().empty());
    EXPECT_EQ(find<QLabel>(window.get(), "Label21")->text(), "yyyy/MM/dd");
    EXPECT_EQ(find<QGroupBox>(window.get(), "Frame6")->title(), "Currently open file information:");
    EXPECT_EQ(find<QLabel>(window.get(), "Label21")->palette().color(QPalette::WindowText), QColor(0, 0, 192));
}

// The locale already has four digits, so only win.ini changes. No box appears, and the button and
// the frame title still offer the update.
TEST_F(FrmMainTest, OnlyWinIniTwoDigitYearKeepsTheUpdateOffered)
{
    setWinIni("dd/MM/yy");
    const auto window = start();
    auto* update = find<QPushButton>(window.get(), "Command4");
    QTest::mouseClick(update, Qt::LeftButton);
    EXPECT_EQ(ReadProfileString(winIni, "intl", "sShortDate"), "dd/MM/yyyy");
    EXPECT_TRUE(boxes().boxes().empty());
    EXPECT_TRUE(update->isVisibleTo(&window->systemInfoPanel()));
    EXPECT_EQ(find<QGroupBox>(window.get(), "Frame6")->title(), "Modify system short date settings:");
}

// No panel is installed, so the second box is an information box about LC_TIME. Nothing is
// launched, and the label and the stored date keep the two-digit format.
TEST_F(FrmMainTest, WithoutADesktopPanelABoxExplainsLcTimeAndNothingIsClaimed)
{
    setWinIni("dd/MM/yy");
    locale.shortDate = "dd/MM/yy";
    const auto window = start();
    boxes().setNextAnswer(Answer::Yes);
    QTest::mouseClick(find<QPushButton>(window.get(), "Command4"), Qt::LeftButton);
    ASSERT_EQ(boxes().boxes().size(), 2u);
    EXPECT_EQ(boxes().boxes()[1].icon, MessageBox::Icon::Information);
    EXPECT_TRUE(boxes().boxes()[1].text.contains("LC_TIME"));
    EXPECT_TRUE(launcher.starts.empty());
    EXPECT_EQ(ReadProfileString(winIni, "intl", "sShortDate"), "dd/MM/yyyy");
    EXPECT_EQ(find<QLabel>(window.get(), "Label21")->text(), "dd/MM/yy");
    EXPECT_EQ(find<QLabel>(window.get(), "Label21")->palette().color(QPalette::WindowText), QColor(192, 0, 0));
    EXPECT_EQ(find<QGroupBox>(window.get(), "Frame6")->title(), "Modify system short date settings:");
    EXPECT_TRUE(find<QPushButton>(window.get(), "Command4")->isVisibleTo(&window->systemInfoPanel()));
    EXPECT_EQ(sysInfoText("SELECT ShortDate FROM PCInfo"), "dd/MM/yy");

    // A panel that is installed but cannot be started: the critical box, nothing claimed either.
    const ShortDateState shortDate = CheckShortDate("", locale.shortDate);
    launcher.installed = {{"cinnamon-settings", "/usr/bin/cinnamon-settings"}};
    launcher.failing = {"/usr/bin/cinnamon-settings"};
    boxes().clear();
    boxes().setNextAnswer(Answer::Yes);
    // The second recorded box is a critical one. showNewFormat stays false, so the caller would
    // not show the new format.
    const ShortDateUpdateOutcome failed = RunShortDateUpdate(shortDate, "", host, state, nullptr);
    ASSERT_EQ(boxes().boxes().size(), 2u);
    EXPECT_EQ(boxes().boxes()[1].title, "The Short Date modification");
    EXPECT_EQ(boxes().boxes()[1].icon, MessageBox::Icon::Critical);
    EXPECT_TRUE(boxes().boxes()[1].text.startsWith("2 - "));
    EXPECT_FALSE(failed.showNewFormat);
}

// The program path is host's program folder plus "tasklens". When the launch fails, one box names
// that path.
TEST_F(FrmMainTest, TheViewerButtonStartsTasklensWithTheStartSwitch)
{
    const auto window = start();
    QTest::mouseClick(find<QPushButton>(window.get(), "Command5"), Qt::LeftButton);
    ASSERT_EQ(launcher.starts.size(), 1u);
    EXPECT_EQ(launcher.starts[0].program, "/opt/tqx/bin/tasklens");
    EXPECT_EQ(launcher.starts[0].arguments, std::vector<std::string>{"TQX2K"});
    EXPECT_TRUE(boxes().boxes().empty());

    launcher.failing = {"/opt/tqx/bin/tasklens"};
    QTest::mouseClick(find<QPushButton>(window.get(), "Command5"), Qt::LeftButton);
    ASSERT_EQ(boxes().boxes().size(), 1u);
    EXPECT_TRUE(boxes().boxes()[0].text.contains("/opt/tqx/bin/tasklens"));
}

// The inner scope destroys the first window before a FileInfo row is added and a second window
// starts.
TEST_F(FrmMainTest, AnEmptyAuditDatabaseDisablesTheSummaryPageAndCleaning)
{
    {
        const auto window = start();
        EXPECT_FALSE(find<QTabWidget>(window.get(), "SSTab1")->isTabEnabled(FrmMain::kSummaryPage));
        EXPECT_FALSE(window->mnuCleanDB()->isEnabled());
    }
    folder.open(AuditDb::TqxAudit).execute(
        "INSERT INTO FileInfo (PathName, CompName, NoSDates, Copyright) VALUES ('/a/x.exe', 'Acme', 0, 1)");
    const auto window = start();
    EXPECT_TRUE(find<QTabWidget>(window.get(), "SSTab1")->isTabEnabled(FrmMain::kSummaryPage));
    EXPECT_TRUE(window->mnuCleanDB()->isEnabled());
}

// NoDates Inc, whose files have NoSDates 0, is left out of the list. The lower-case o'brien ltd
// row gets no entry of its own. Unknown is last even though it has the most short dates,
// 4+1+1+1=7.
TEST_F(FrmMainTest, TheOwnerListPutsUnknownLastAndTheGridShowsTheFirstCompanysFiles)
{
    folder.open(AuditDb::TqxAudit).execute(
        "INSERT INTO FileInfo (PathName, CompName, NoSDates, Copyright) VALUES"
        " ('/a/1.exe', 'O''Brien Ltd', 3, 1), ('/a/2.dll', 'O''Brien Ltd', 1, 1), ('/a/3.dll', 'o''brien ltd', 0, 0),"
        " ('/b/1.exe', 'Acme', 2, 1), ('/u/1.doc', 'Unknown', 4, 0), ('/u/2.doc', 'Unknown', 1, 0),"
        " ('/u/3.doc', 'Unknown', 1, 0), ('/u/4.doc', 'Unknown', 1, 0),"
        " ('/c/1.exe', 'NoDates Inc', 0, 1), ('/c/2.exe', 'NoDates Inc', 0, 1);"
        "INSERT INTO FileComp (PathName, Hex) VALUES ('/a/1.exe', '1F'), ('/a/1.exe', '2A'), ('/a/3.dll', '10'),"
        " ('/b/1.exe', '33'), ('/u/1.doc', '44')");
    const auto window = start();
    auto* list3 = find<QListWidget>(window.get(), "List3");
    QStringList owners;
    for (int row = 0; row < list3->count(); ++row)
        owners << list3->item(row)->text();
    EXPECT_EQ(owners, (QStringList{"O'Brien Ltd", "Acme", "Unknown"}));

    auto* grid = find<QTableView>(window.get(), "DBGrid1");
    ASSERT_EQ(grid->model()->columnCount(), 2);
    EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), "File");
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), "Hex");
    // The company's name is a bound value: the apostrophe breaks nothing. /a/3.dll claims
    // no ownership and stays out.
    ASSERT_EQ(grid->model()->rowCount(), 2);
    EXPECT_EQ(grid->model()->index(0, 0).data().toString(), "/a/1.exe");
    EXPECT_EQ(grid->model()->index(1, 1).data().toString(), "2A");

    // The keyboard picks a company as a click does.
    list3->setFocus();
    list3->setCurrentRow(0);
    // From row 0, Down selects Acme, whose one file has one FileComp row.
    QTest::keyClick(list3, Qt::Key_Down);
    ASSERT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(grid->model()->index(0, 0).data().toString(), "/b/1.exe");
    // Unknown lists files of a known product or that claim ownership: none here.
    QTest::keyClick(list3, Qt::Key_End);
    EXPECT_EQ(list3->currentItem()->text(), "Unknown");
    EXPECT_EQ(grid->model()->rowCount(), 0);
}

// With no short-date data, FillOwnerList leaves the hand-added item in place and the grid stays
// empty.
TEST_F(FrmMainTest, WithoutShortDatesTheOwnerListKeepsWhatItHad)
{
    const auto window = start();
    auto* list3 = find<QListWidget>(window.get(), "List3");
    EXPECT_EQ(list3->count(), 0);
    list3->addItem("Acme");
    window->FillOwnerList();
    EXPECT_EQ(list3->count(), 1);
    EXPECT_EQ(find<QTableView>(window.get(), "DBGrid1")->model()->rowCount(), 0);
}

// Without SysInfo.dat, Load fails before showing the window. The one critical box names the
// missing file and quernal-setup.
TEST_F(FrmMainTest, AMissingDatabaseEndsTheStartWithAClearMessage)
{
    std::filesystem::remove(folder.file(AuditDb::SysInfo));
    FrmMain window(folder.path(), host, state);
    EXPECT_FALSE(window.Load());
    EXPECT_FALSE(window.isVisible());
    ASSERT_EQ(boxes().boxes().size(), 1u);
    EXPECT_EQ(boxes().boxes()[0].title, "TQX 2000");
    EXPECT_EQ(boxes().boxes()[0].icon, MessageBox::Icon::Critical);
    EXPECT_TRUE(boxes().boxes()[0].text.contains("SysInfo.dat"));
    EXPECT_TRUE(boxes().boxes()[0].text.contains("quernal-setup"));
}

// The spy is created before the switch so it sees the single CheckFilesPageOpened signal. Moving
// away to the Next Step page hides all four graphs.
TEST_F(FrmMainTest, TheOtherPagesHideTheGraphsAndTheCheckFilesPageAnnouncesItself)
{
    const auto window = start();
    auto* tabs = find<QTabWidget>(window.get(), "SSTab1");
    EXPECT_TRUE(window->graph(3)->isHidden());
    EXPECT_EQ(window->graph(2)->title(), "File  types  with  short  dates");
    tabs->setCurrentIndex(FrmMain::kSummaryPage - 1);
    QSignalSpy opened(window.get(), &FrmMain::CheckFilesPageOpened);
    tabs->setCurrentIndex(FrmMain::kCheckFilesPage);
    EXPECT_EQ(opened.count(), 1);
    tabs->setCurrentIndex(FrmMain::kNextStepPage);
    for (int number = 1; number <= 4; ++number)
        EXPECT_TRUE(window->graph(number)->isHidden()) << number;
}

// The first trigger finds no help file and reports the full path it looked for. The file is then
// written there, and the second trigger adds no box and opens the help at its "contents" anchor.
TEST_F(FrmMainTest, ContentsOpensTheProgramFoldersHelpAtItsContents)
{
    const auto window = start();
    find<QAction>(window.get(), "Contents")->trigger();
    ASSERT_EQ(boxes().boxes().size(), 1u);
    EXPECT_EQ(boxes().boxes()[0].icon, MessageBox::Icon::Critical);
    EXPECT_TRUE(boxes().boxes()[0].text.contains(QString::fromStdString(folder.path()) + "ZEZIREZ.HLP"));

    folder.temp().write("tqx/ZEZIREZ.HLP", "<html><body><h2 id=\"contents\">Contents</h2></body></html>\n");
    find<QAction>(window.get(), "Contents")->trigger();
    EXPECT_EQ(boxes().boxes().size(), 1u);
    HelpWindow* help = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* candidate = qobject_cast<HelpWindow*>(top); candidate && candidate->isVisible())
            help = candidate;
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(find<QTextBrowser>(help, "HelpText")->source().fragment(), "contents");
}

TEST_F(FrmMainTest, CloseEndsTheProgramWithoutAsking)
{
    const auto window = start();
    QTest::mouseClick(find<QPushButton>(window.get(), "Command7"), Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(boxes().boxes().empty());
}

// Returns the visible About box whose parent is this window, or nullptr if none is open.
FrmAbout* OpenAbout(FrmMain& window)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* about = qobject_cast<FrmAbout*>(top); about && about->parent() == &window && about->isVisible())
            return about;
    }
    return nullptr;
}

// F1 picks the topic of whatever has focus: the System page's anchor from the tab widget, and the
// About box's own anchor from inside that box. shownTopic returns "(no help)" when no help window
// is visible.
TEST_F(FrmMainTest, F1OpensTheHelpAtThePageOrWindowThatHasTheFocus)
{
    folder.temp().write("tqx/ZEZIREZ.HLP", "<html><body><h2 id=\"contents\">Contents</h2>"
                                           "<h3 id=\"page-system\">System</h3><h3 id=\"dlg-about\">About</h3>"
                                           "</body></html>\n");
    const auto window = start();
    auto shownTopic = [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* help = qobject_cast<HelpWindow*>(top); help && help->isVisible())
                return find<QTextBrowser>(help, "HelpText")->source().fragment();
        return QString("(no help)");
    };
    find<QTabWidget>(window.get(), "SSTab1")->setCurrentIndex(FrmMain::kSystemPage);
    QTest::keyClick(find<QTabWidget>(window.get(), "SSTab1"), Qt::Key_F1);
    EXPECT_EQ(shownTopic(), "page-system");

    find<QAction>(window.get(), "About")->trigger();
    FrmAbout* about = OpenAbout(*window);
    ASSERT_NE(about, nullptr);
    QTest::keyClick(about, Qt::Key_F1);
    EXPECT_EQ(shownTopic(), "dlg-about");
    EXPECT_TRUE(boxes().boxes().empty());
}

// Both the Next Step page's Command8 and the About menu action open the box without making it
// modal. After closing it, the box can be opened again.
TEST_F(FrmMainTest, TheAboutBoxOpensModelessFromTheMenuAndTheNextStepPage)
{
    const auto window = start();
    QTest::mouseClick(find<QPushButton>(window.get(), "Command8"), Qt::LeftButton);
    FrmAbout* about = OpenAbout(*window);
    ASSERT_NE(about, nullptr);
    EXPECT_FALSE(about->isModal());
    EXPECT_EQ(about->windowTitle(), "About TQX 2000 PC Audit");
    EXPECT_EQ(find<QLabel>(about, "Label1")->text(), "TQX 2000 PC Audit");
    EXPECT_EQ(find<QLabel>(about, "Label2")->text(), "Version 2.2");
    about->close();
    find<QAction>(window.get(), "About")->trigger();
    EXPECT_NE(OpenAbout(*window), nullptr);
}

// The credits label "x" needs Home still held down when Shift+Ctrl+Alt arrive. keyClick releases
// Home, so the first attempt fails, while keyPress keeps it down. Showing the credits makes the
// dialog taller and moves OK below Label5.
TEST_F(FrmMainTest, HomeThenShiftCtrlAltShowsTheCredits)
{
    FrmAbout about;
    about.show();
    const int height = about.height();
    auto* credits = find<QLabel>(&about, "x");
    QWidget* ok = find<QPushButton>(&about, "cmdOK");

    // A key-up between Home and the combination forgets the Home.
    QTest::keyClick(ok, Qt::Key_Home);
    QTest::keyPress(ok, Qt::Key_A, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(credits->isVisible());

    QTest::keyPress(ok, Qt::Key_Home);
    QTest::keyPress(ok, Qt::Key_Alt, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(credits->isVisible());
    EXPECT_GT(about.height(), height);
    EXPECT_GT(ok->y(), find<QLabel>(&about, "Label5")->y());
}

// Records each Check Files start-up step in the order FrmMain calls it.
class RecordingStartUp : public CheckFilesStartUp {
public:
    QStringList calls;
    void ClearIncludeSubDirs() override { calls << "IncludeSubDirs"; }
    void FillFileTypeList() override { calls << "Combo1"; }
    void ListSystemAndReadOnlyFiles() override { calls << "FileList"; }
    void ResetFindingCounters() override { calls << "Counters"; }
    void PrepareProgressDisplays() override { calls << "Progress"; }
    void PlaceProgressBar() override { calls << "ProgressBar1"; }
    void RunSelectionChangeHandlers() override { calls << "DirList+Text7"; }
};

// The recorder is set before Load, so the list holds exactly the steps run during loading, in
// order.
TEST_F(FrmMainTest, TheCheckFilesPageStepsRunInTheirPlaces)
{
    RecordingStartUp steps;
    FrmMain window(folder.path(), host, state);
    window.setCheckFilesStartUp(&steps);
    ASSERT_TRUE(window.Load());
    EXPECT_EQ(steps.calls, (QStringList{"IncludeSubDirs", "Combo1", "FileList", "Counters", "Progress",
                                        "ProgressBar1", "DirList+Text7"}));
}

// The authorisation dialog on page 3 and database cleaning from the window.
class FrmMainAuthorisationTest : public FrmMainTest {
protected:
    // Adds user ANN with password SECRET1 for machine AUDITPC to the Log database. logIn types
    // both in lower case and still succeeds.
    void SetUp() override
    {
        FrmMainTest::SetUp();
        Database log = folder.open(AuditDb::Log);
        UserTable(log).UpdateUser("ANN", "SECRET1", "AUDITPC", UserTable::UpdateMode::Add);
    }

    // One prepared statement is reset and rerun for each row inside a single transaction, so
    // thousands of rows insert quickly.
    void fillHistory(int rows)
    {
        Database log = folder.open(AuditDb::Log);
        Database::Transaction transaction(log);
        Statement& insert = log.statement("INSERT INTO FilesDiag (Fname, Positive) VALUES ('/f', 0)");
        for (int i = 0; i < rows; ++i)
            insert.reset().run();
        transaction.commit();
    }

    // Opening the Check Files page brings up the dialog. processEvents lets the login handling
    // finish before the caller checks the result.
    void logIn(FrmMain& window)
    {
        find<QTabWidget>(&window, "SSTab1")->setCurrentIndex(FrmMain::kCheckFilesPage);
        FrmAuth* dialog = window.authorisationDialog();
        ASSERT_NE(dialog, nullptr);
        find<QLineEdit>(dialog, "Text1")->setText("ann");
        find<QLineEdit>(dialog, "Text2")->setText("secret1");
        find<QPushButton>(dialog, "Command1")->click();
        processEvents();
    }
};

// The main window stays disabled while the dialog is open. Cancel re-enables it and returns to the
// audit page without authorising anyone.
TEST_F(FrmMainAuthorisationTest, CheckFilesPageAsksForALoginAndCancelGoesBackToTheFirstPage)
{
    const auto window = start();
    auto* tabs = find<QTabWidget>(window.get(), "SSTab1");
    tabs->setCurrentIndex(FrmMain::kCheckFilesPage);
    FrmAuth* dialog = window->authorisationDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(window->isEnabled());
    EXPECT_EQ(find<QLineEdit>(dialog, "Text3")->text(), "AUDITPC");
    find<QPushButton>(dialog, "Command2")->click();
    processEvents();
    EXPECT_TRUE(window->isEnabled());
    EXPECT_EQ(tabs->currentIndex(), FrmMain::kAuditPage);
    EXPECT_FALSE(window->identity().authorised());
}

// Credentials are typed but never submitted. Each way of closing must drop the dialog and return
// to the audit page. The same window is reused, so each way starts again from there.
TEST_F(FrmMainAuthorisationTest, ClosingTheDialogWithoutALoginLeavesTheCheckFilesPage)
{
    struct Way {
        const char* name;
        std::function<void(FrmAuth*)> close;
    };
    const Way ways[] = {
        {"window system close (title bar button, Alt+F4)", [](FrmAuth* d) { d->windowHandle()->close(); }},
        {"Escape", [](FrmAuth* d) { QTest::keyClick(find<QLineEdit>(d, "Text1"), Qt::Key_Escape); }},
    };
    const auto window = start();
    auto* tabs = find<QTabWidget>(window.get(), "SSTab1");
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        tabs->setCurrentIndex(FrmMain::kCheckFilesPage);
        FrmAuth* dialog = window->authorisationDialog();
        ASSERT_NE(dialog, nullptr);
        find<QLineEdit>(dialog, "Text1")->setText("ann");
        find<QLineEdit>(dialog, "Text2")->setText("secret1");
        way.close(dialog);
        processEvents();
        EXPECT_EQ(window->authorisationDialog(), nullptr);
        EXPECT_TRUE(window->isEnabled());
        EXPECT_EQ(tabs->currentIndex(), FrmMain::kAuditPage);
        EXPECT_FALSE(window->identity().authorised());
    }
}

// 10000 history rows show the clean button after login, while 9999 in a later test keep it hidden.
// Cleaning empties FilesDiag, leaves one Log row, hides the button and disables both the menu and
// the summary page.
TEST_F(FrmMainAuthorisationTest, ALoginWithAFullHistoryOffersCleaningAndNoChangesNothing)
{
    fillHistory(10000);
    const auto window = start();
    logIn(*window);
    EXPECT_EQ(window->identity().CurrentUserID, "ANN");
    EXPECT_TRUE(window->isEnabled());
    auto* clean = find<QPushButton>(window.get(), "Command17");
    EXPECT_TRUE(clean->isVisible());

    boxes().setNextAnswer(Answer::No);
    clean->click();
    ASSERT_EQ(boxes().boxes().size(), 1u);
    EXPECT_EQ(boxes().boxes()[0].text, "Are you sure you want to clean TQX 2000 database?");
    EXPECT_EQ(boxes().boxes()[0].buttons, MessageBox::Buttons::YesNo);
    // Cleaning cannot be undone: Enter alone answers No.
    EXPECT_EQ(boxes().boxes()[0].defaultAnswer, Answer::No);
    EXPECT_EQ(count(AuditDb::Log, "SELECT count(*) FROM FilesDiag"), 10000);
    EXPECT_TRUE(clean->isVisible());

    boxes().setNextAnswer(Answer::Yes);
    clean->click();
    EXPECT_EQ(count(AuditDb::Log, "SELECT count(*) FROM FilesDiag"), 0);
    EXPECT_EQ(count(AuditDb::Log, "SELECT count(*) FROM Log"), 1);
    EXPECT_FALSE(clean->isVisible());
    EXPECT_FALSE(window->mnuCleanDB()->isEnabled());
    EXPECT_FALSE(find<QTabWidget>(window.get(), "SSTab1")->isTabEnabled(FrmMain::kSummaryPage));
}

// The clean button must not overlap any Check Files control and must fit within the page's minimum
// height.
TEST_F(FrmMainAuthorisationTest, CleanDatabaseButtonAndTheResultsLayoutOverlapNothing)
{
    const auto window = start();
    const QRect clean = find<QPushButton>(window.get(), "Command17")->geometry();
    for (const char* name : {"LblForm1_Searching", "TxtForm1_Searching", "Label24", "Text7", "FileList", "Label27",
                             "Combo1", "Label25", "DirList", "Label28", "Drive1", "ChkDir_SubDir", "Command12",
                             "Label22", "LstForm1_Results", "Label8", "LstForm2_Results", "LblStopped",
                             "LblUnreadableFiles", "LblUnreadableFolders", "CmdUnreadable", "Command2", "Command1"}) {
        const QRect other = find<QWidget>(window->checkFilesPage(), name)->geometry();
        EXPECT_FALSE(clean.intersects(other)) << name;
    }
    EXPECT_LE(clean.bottom(), window->checkFilesPage()->minimumHeight());

    // Nor does any control of the results layout overlap another (a long stop text beside the
    // list button, for one).
    const char* const results[] = {"Label22", "LstForm1_Results", "Label8", "LstForm2_Results", "LblStopped",
                                   "LblUnreadableFiles", "LblUnreadableFolders", "CmdUnreadable", "Command2",
                                   "Command1"};
    for (const char* first : results) {
        for (const char* second : results) {
            // Skips self-pairs and the reversed order, so each unordered pair of names is checked
            // once.
            if (std::string(first) >= second)
                continue;
            const QRect one = find<QWidget>(window->checkFilesPage(), first)->geometry();
            EXPECT_FALSE(one.intersects(find<QWidget>(window->checkFilesPage(), second)->geometry()))
                << first << " and " << second;
        }
    }
}

// The FileInfo row keeps the menu enabled although the history is below the threshold. Menu
// cleaning empties both FilesDiag and FileInfo.
TEST_F(FrmMainAuthorisationTest, BelowTheThresholdTheButtonStaysHiddenButTheMenuStillCleans)
{
    fillHistory(9999);
    {
        Database audit = folder.open(AuditDb::TqxAudit);
        audit.execute("INSERT INTO FileInfo (PathName) VALUES ('/f')");
    }
    const auto window = start();
    logIn(*window);
    EXPECT_FALSE(find<QPushButton>(window.get(), "Command17")->isVisible());
    ASSERT_TRUE(window->mnuCleanDB()->isEnabled());
    boxes().setNextAnswer(Answer::Yes);
    window->mnuCleanDB()->trigger();
    EXPECT_EQ(count(AuditDb::Log, "SELECT count(*) FROM FilesDiag"), 0);
    EXPECT_EQ(count(AuditDb::TqxAudit, "SELECT count(*) FROM FileInfo"), 0);
}

TEST_F(FrmMainAuthorisationTest, CleaningWithoutALoginAsksForItFirstAndACancelCleansNothing)
{
    fillHistory(20);
    folder.open(AuditDb::TqxAudit).execute("INSERT INTO FileInfo (PathName) VALUES ('/f')");
    const auto window = start();
    auto* tabs = find<QTabWidget>(window.get(), "SSTab1");
    tabs->setCurrentIndex(FrmMain::kSystemPage);
    ASSERT_TRUE(window->mnuCleanDB()->isEnabled());

    window->mnuCleanDB()->trigger();
    processEvents();
    // gtest evaluates the streamed message only when the expectation fails, so boxes()[0] is read
    // only when a box exists.
    EXPECT_TRUE(boxes().boxes().empty()) << boxes().boxes()[0].text.toStdString();
    FrmAuth* dialog = window->authorisationDialog();
    ASSERT_NE(dialog, nullptr);
    find<QPushButton>(dialog, "Command2")->click();
    processEvents();
    EXPECT_TRUE(boxes().boxes().empty());
    EXPECT_EQ(count(AuditDb::Log, "SELECT count(*) FROM FilesDiag"), 20);
    // A cancelled login that was started for cleaning leaves the page where it was, unlike a
    // cancelled login for the Check Files page.
    EXPECT_EQ(tabs->currentIndex(), FrmMain::kSystemPage) << "a cancelled login for cleaning moved the page";

    window->mnuCleanDB()->trigger();
    dialog = window->authorisationDialog();
    ASSERT_NE(dialog, nullptr);
    find<QLineEdit>(dialog, "Text1")->setText("ann");
    find<QLineEdit>(dialog, "Text2")->setText("secret1");
    // The Yes is queued before the login because the confirmation box appears during the login
    // handling.
    boxes().setNextAnswer(Answer::Yes);
    find<QPushButton>(dialog, "Command1")->click();
    processEvents();
    ASSERT_EQ(boxes().boxes().size(), 1u);
    EXPECT_EQ(boxes().boxes()[0].text, "Are you sure you want to clean TQX 2000 database?");
    EXPECT_EQ(count(AuditDb::Log, "SELECT count(*) FROM FilesDiag"), 0);
    EXPECT_EQ(window->identity().CurrentUserID, "ANN");
}

// HOME points at a folder holding one file with a short-date call. The identity is set directly,
// skipping the dialog, and Command12 starts a run on that folder. While the run is in progress,
// only the Check Files tab and nothing that cleans stays enabled, and a cleaning request gets a
// refusal box. After the run, the tabs come back and FilesDiag holds the run's one row.
TEST_F(FrmMainAuthorisationTest, CleaningIsRefusedWhileARunWrites)
{
    const std::string data = folder.temp().path() + "data/";
    folder.temp().write("data/a.bas", "Format(x, \"Short Date\")\n");
    tqxtest::ScopedEnv home("HOME", data.c_str());
    const auto window = start();
    window->identity() = Identity{"ANN", "0123456789", "AUDITPC"};
    find<QPushButton>(window->checkFilesPage(), "Command12")->click();
    ASSERT_TRUE(window->checkFilesPage()->runInProgress());
    // Only what must not be used is disabled: the other pages' tabs and the cleaning menu,
    // not the tab widget that holds the page showing the run.
    auto* tabs = find<QTabWidget>(window.get(), "SSTab1");
    EXPECT_TRUE(tabs->isEnabledTo(window.get()));
    for (int page = 0; page < tabs->count(); ++page)
        EXPECT_EQ(tabs->isTabEnabled(page), page == FrmMain::kCheckFilesPage) << page;
    EXPECT_FALSE(window->mnuCleanDB()->isEnabled());
    window->CleanOnRequest();
    ASSERT_EQ(boxes().boxes().size(), 1u);
    EXPECT_EQ(boxes().boxes()[0].text, "The database cannot be cleaned while files are being checked.");
    QTRY_VERIFY_WITH_TIMEOUT(!window->checkFilesPage()->runInProgress(), 20000);
    EXPECT_TRUE(tabs->isTabEnabled(FrmMain::kAuditPage));
    EXPECT_TRUE(tabs->isTabEnabled(FrmMain::kSummaryPage));
    EXPECT_EQ(count(AuditDb::Log, "SELECT count(*) FROM FilesDiag"), 1);
}

} // namespace
} // namespace quernal
