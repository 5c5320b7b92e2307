/*
 * Tests what program-folder setup creates and how the audit databases are opened, refused and
 * upgraded. The schema tests read SQLite's own catalogue to check each table's fields in order,
 * the named indexes, that no index is unique, and how text and paths compare. Opening tests damage
 * one file at a time and check that the StoreError names the file, the cause and the remedy, and
 * that a refused file is never written. Setup tests run SetUpProgramFolder twice, or after editing
 * files and their times, to check what it creates, copies and keeps. A killed writer and a file
 * with an earlier schema must both reopen with their committed rows.
 */
#include "audit/store/AuditDatabases.h"
#include "audit/store/AuditSchema.h"
#include "audit/store/ProgramFolderSetup.h"
#include "audit/store/StoreError.h"
#include "tests/support/StoreErrorOf.h"
#include "tests/support/TempProgramFolder.h"
#include "tests/support/Unprivileged.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <unistd.h>

using namespace quernal;
using tqxtest::StoreErrorOf;
using ::testing::AllOf;
using ::testing::HasSubstr;

namespace {

// The tables and fields the audit relies on, as "Table: Field Type, ..." with the SQL types.
struct ExpectedTable {
    AuditDb db;
    const char* table;
    // Each field is its name and the first word of its type, matching how the test below builds
    // its string.
    const char* fields;
};

// Within each table, fields are listed in the order they are declared.
const ExpectedTable kExpectedTables[] = {
    {AuditDb::Tqx, "SDate", "ShortDate TEXT, Element TEXT"},
    {AuditDb::Tqx, "NoSep", "Separator TEXT"},
    {AuditDb::Log, "Log", "User_ID TEXT, Auth_Code TEXT, Comp_ID TEXT"},
    {AuditDb::Log, "FilesDiag",
     "Fname TEXT, Positive INTEGER, User_ID TEXT, Auth_Code TEXT, Comp_ID TEXT, Date_Time TEXT, Network INTEGER"},
    {AuditDb::Log, "FileLog",
     "Fname TEXT, Offset TEXT, LinkDate TEXT, User_ID TEXT, Auth_Code TEXT, Comp_ID TEXT, Date_Time TEXT, "
     "Positive INTEGER, Rect INTEGER, Network INTEGER"},
    {AuditDb::Log, "Rect",
     "Fname TEXT, Offset TEXT, LinkDate TEXT, User_ID TEXT, Auth_Code TEXT, Date_Time TEXT, Comp_ID TEXT, "
     "Manual INTEGER, Network INTEGER"},
    {AuditDb::Log, "NotRect",
     "Fname TEXT, Offset TEXT, LinkDate TEXT, User_ID TEXT, Auth_Code TEXT, Date_Time TEXT, Comp_ID TEXT, "
     "Manual INTEGER, Network INTEGER"},
    {AuditDb::Log, "PartRect",
     "Fname TEXT, Offset TEXT, LinkDate TEXT, Positive INTEGER, Rect INTEGER, User_ID TEXT, Auth_Code TEXT, "
     "Date_Time TEXT, Comp_ID TEXT, Manual INTEGER, Network INTEGER"},
    {AuditDb::TqxAudit, "FileInfo",
     "PathName TEXT, Size INTEGER, Attrib TEXT, CompName TEXT, Product TEXT, ProductVer TEXT, NoSDates INTEGER, "
     "Copyright INTEGER, Location INTEGER"},
    {AuditDb::TqxAudit, "FileComp", "PathName TEXT, Hex TEXT"},
    {AuditDb::SysInfo, "PCInfo",
     "User TEXT, Organisation TEXT, ProductID TEXT, ProductName TEXT, Version TEXT, VersionPlus TEXT, "
     "Processor0 TEXT, Processor1 TEXT, Processor2 TEXT, RAM TEXT, WinDir TEXT, SysDir TEXT, ShortDate TEXT, "
     "LongDate TEXT"},
    {AuditDb::SysInfo, "DriveInfo",
     "Drive TEXT, VolName TEXT, SerNum TEXT, FSystem TEXT, DrvType TEXT, FSysFlag TEXT, MCL TEXT, FreeDrv TEXT"},
    {AuditDb::SysInfo, "GraphsInfo",
     "G1SDate TEXT, G1NoSDate TEXT, G2App TEXT, G2User TEXT, G3firstV TEXT, G3secondV TEXT, G3thirdV TEXT, "
     "G3fourthV TEXT, G3fifthV TEXT, G3sixthV TEXT, G3first TEXT, G3second TEXT, G3third TEXT, G3fourth TEXT, "
     "G3fifth TEXT, G3sixth TEXT, G4Sys TEXT, G4App TEXT, G4User TEXT"},
};

TEST(AuditSchema, SetupCreatesEveryTableWithItsFieldsInOrder)
{
    tqxtest::TempProgramFolder folder;
    for (const ExpectedTable& expected : kExpectedTables) {
        Database db = folder.open(expected.db);
        Statement info = db.prepare("SELECT name, type FROM pragma_table_info(?1)");
        info.bind(1, FieldValue(expected.table));
        std::string fields;
        while (info.step()) {
            std::string type = info.columnText(1);
            // Only the type's first word is kept, so a declared type of "TEXT X" compares as
            // "TEXT"; a comma goes only between fields.
            fields += (fields.empty() ? "" : ", ") + info.columnText(0) + " " + type.substr(0, type.find(' '));
        }
        EXPECT_EQ(fields, expected.fields) << expected.table;
    }
}

TEST(AuditSchema, NamedIndexesExistOnTheirFieldsAndNoneIsUnique)
{
    struct NamedIndex {
        AuditDb db;
        const char* name;
        const char* table;
        const char* field;
    };
    // Each entry gives an index's name, the table it must be on, and the first column it must
    // cover.
    const NamedIndex named[] = {
        {AuditDb::Tqx, "ShortDate", "SDate", "ShortDate"},
        {AuditDb::Tqx, "Separator", "NoSep", "Separator"},
        {AuditDb::Log, "Fname", "FileLog", "Fname"},
        {AuditDb::TqxAudit, "PathName", "FileInfo", "PathName"},
    };
    tqxtest::TempProgramFolder folder;
    for (const NamedIndex& index : named) {
        Database db = folder.open(index.db);
        Statement owner = db.prepare("SELECT tbl_name FROM sqlite_master WHERE type='index' AND name=?1");
        owner.bind(1, FieldValue(index.name));
        // A missing index stops the test here, before its columns are read.
        ASSERT_TRUE(owner.step()) << index.name;
        EXPECT_EQ(owner.columnText(0), index.table);
        Statement columns = db.prepare("SELECT name FROM pragma_index_info(?1)");
        columns.bind(1, FieldValue(index.name));
        // Only the first indexed column is checked.
        ASSERT_TRUE(columns.step());
        EXPECT_EQ(columns.columnText(0), index.field);
    }
    for (AuditDb each : kAllAuditDbs) {
        Database db = folder.open(each);
        Statement unique = db.prepare("SELECT count(*) FROM sqlite_master m, pragma_index_list(m.name) i "
                                      "WHERE m.type='table' AND i.\"unique\" = 1");
        unique.step();
        EXPECT_EQ(unique.columnInteger(0), 0) << DatabaseFileName(each);
    }
}

TEST(AuditSchema, TextComparesWithoutCaseAndPathsExactlyInWhereAndGroupBy)
{
    tqxtest::TempProgramFolder folder;
    Database audit = folder.open(AuditDb::TqxAudit);
    // The two rows differ in the case of both their path and their company name.
    audit.execute("INSERT INTO FileInfo (PathName, CompName) VALUES ('/x/A.DLL', 'Acme'), ('/x/b.dll', 'ACME')");
    Statement where = audit.prepare("SELECT count(*) FROM FileInfo WHERE PathName = '/x/a.dll'");
    where.step();
    // Zero rows: PathName compares bytes exactly, while CompName below matches both rows and
    // groups them into one.
    EXPECT_EQ(where.columnInteger(0), 0) << "two names that differ in case are two files";
    Statement company = audit.prepare("SELECT count(*) FROM FileInfo WHERE CompName = 'acme'");
    company.step();
    EXPECT_EQ(company.columnInteger(0), 2);
    Statement groups = audit.prepare("SELECT count(*) FROM (SELECT CompName FROM FileInfo GROUP BY CompName)");
    groups.step();
    EXPECT_EQ(groups.columnInteger(0), 1);
}

TEST(AuditSchema, NonSeparatorTableShipsEveryByteButTheFiveSeparators)
{
    tqxtest::TempProgramFolder folder;
    Database tqx = folder.open(AuditDb::Tqx);
    Statement rows = tqx.prepare("SELECT Separator FROM NoSep");
    std::set<std::string> characters;
    while (rows.step())
        characters.insert(rows.columnText(0));
    // All 250 values are distinct, since the set would hold fewer if any repeated.
    EXPECT_EQ(characters.size(), 250u);
    for (const char* separator : {"/", "-", ".", ",", " "})
        EXPECT_FALSE(characters.count(separator)) << "'" << separator << "'";
    // Some kept values are multi-byte strings, so the set compares whole text values, not single
    // bytes.
    for (const char* kept : {"\x01", "a", "A", "0", ":", "\xC2\x80", "\xC3\xA9", "\xC3\xBF"})
        EXPECT_TRUE(characters.count(kept)) << kept;
}

TEST(AuditDatabases, OpeningReportsMissingFileMissingTableAndCorruptFileByName)
{
    tqxtest::TempProgramFolder folder;
    // Each step damages one database in its own way and checks that the message names the file and
    // what is wrong.
    std::filesystem::remove(folder.file(AuditDb::SysInfo));
    // A missing file's message gives its full path, the word missing and the setup program to run.
    EXPECT_THAT(StoreErrorOf([&] { OpenAuditDatabase(folder.path(), AuditDb::SysInfo); }),
                AllOf(HasSubstr(folder.path() + "SysInfo.dat"), HasSubstr("missing"), HasSubstr("quernal-setup")));

    // A dropped table is named in quotes, beside the file's name.
    folder.open(AuditDb::Log).execute("DROP TABLE FileLog");
    EXPECT_THAT(StoreErrorOf([&] { OpenAuditDatabase(folder.path(), AuditDb::Log); }),
                AllOf(HasSubstr("LOG.dat"), HasSubstr("\"FileLog\"")));

    // A dropped view is also caught when opening, so views belong to the schema that is checked.
    folder.open(AuditDb::TqxAudit).execute("DROP VIEW QSysDir");
    EXPECT_THAT(StoreErrorOf([&] { OpenAuditDatabase(folder.path(), AuditDb::TqxAudit); }), HasSubstr("\"QSysDir\""));

    // 4096 bytes of 'x' replace TQX.dat, so it exists but is no database.
    std::ofstream(folder.file(AuditDb::Tqx), std::ios::trunc) << std::string(4096, 'x');
    EXPECT_THAT(StoreErrorOf([&] { OpenAuditDatabase(folder.path(), AuditDb::Tqx); }),
                AllOf(HasSubstr("TQX.dat"), HasSubstr("not a usable database")));
}

TEST(AuditDatabases, OpeningNeverCreatesAFile)
{
    tqxtest::TempFolder empty;
    EXPECT_THROW(OpenAuditDatabase(empty.path(), AuditDb::Log), StoreError);
    // Opening a missing file must throw without leaving an empty LOG.dat behind.
    EXPECT_FALSE(std::filesystem::exists(empty.path() + "LOG.dat"));
}

// What a damaged or foreign LOG.dat can be, each made from the folder's own LOG.dat path.
struct ForeignLog {
    const char* name;
    std::function<void(const tqxtest::TempProgramFolder&)> make;
    const char* said;   // in the refusal, beside the file's path and the remedy
};

const ForeignLog kForeignLogs[] = {
    {"an empty file",
     [](const tqxtest::TempProgramFolder& folder) { std::ofstream(folder.file(AuditDb::Log), std::ios::trunc); },
     "the file is empty"},
    {"random bytes",
     [](const tqxtest::TempProgramFolder& folder) {
         std::string bytes;
         for (unsigned i = 0; i < 8192; ++i)
             bytes += static_cast<char>((i * 2654435761u) >> 13);
         std::ofstream(folder.file(AuditDb::Log), std::ios::trunc | std::ios::binary) << bytes;
     },
     "no database header"},
    {"another program's database",
     [](const tqxtest::TempProgramFolder& folder) {
         std::filesystem::remove(folder.file(AuditDb::Log));
         // A valid SQLite file, but one that lacks the Log table.
         Database::Create(folder.file(AuditDb::Log)).execute("CREATE TABLE Notes (Text TEXT)");
     },
     "has no table \"Log\""},
    {"a dropped table",
     [](const tqxtest::TempProgramFolder& folder) { folder.open(AuditDb::Log).execute("DROP TABLE FilesDiag"); },
     "has no table \"FilesDiag\""},
};

TEST(AuditDatabases, AFileThatIsNotOursIsRefusedOrNamedBySetupAndNeverWrittenTo)
{
    for (const ForeignLog& foreign : kForeignLogs) {
        SCOPED_TRACE(foreign.name);
        tqxtest::TempProgramFolder folder;
        foreign.make(folder);
        const std::string before = tqxtest::ReadFile(folder.file(AuditDb::Log));
        // One matcher serves the single open, the open of all scan databases and setup's report,
        // so all three word the refusal the same way.
        const auto refusal = AllOf(HasSubstr(folder.file(AuditDb::Log)), HasSubstr(foreign.said),
                                   HasSubstr("Move it aside and run quernal-setup"));
        EXPECT_THAT(StoreErrorOf([&] { OpenAuditDatabase(folder.path(), AuditDb::Log); }), refusal);
        EXPECT_THAT(StoreErrorOf([&] { OpenScanDatabases(folder.path()); }), refusal);

        // A file an earlier setup made lacks the tables added since; it is ours all the same.
        folder.open(AuditDb::TqxAudit).execute("DROP TABLE FleetSentKeys");
        // Setup runs after the refusals, with FleetSentKeys also missing from TqxAudit.
        const SetupReport report = SetUpProgramFolder(folder.path(), folder.temp().path() + "share/");
        EXPECT_EQ(report.keptDatabases.size(), 4u);
        // Only the foreign LOG.dat is reported unusable; the TqxAudit file without FleetSentKeys
        // is not.
        ASSERT_EQ(report.unusableDatabases.size(), 1u);
        EXPECT_THAT(report.unusableDatabases[0], refusal);
        EXPECT_TRUE(tqxtest::ReadFile(folder.file(AuditDb::Log)) == before) << "the file is left exactly as it was";
    }
}

TEST(AuditDatabases, AWriterKilledBeforeItsCommitLeavesAFileThatIsCheckedAndOpenedAsItWasCommitted)
{
    tqxtest::TempProgramFolder folder;
    // The writer runs in a child process, and the parent sees only its exit code.
    const int childExit = tqxtest::RunInChild([&] {
        Database log = folder.open(AuditDb::Log);
        log.execute("PRAGMA cache_size = 4");   // so the transaction's pages reach the file before its end
        Database::Transaction transaction(log);
        Statement insert = log.prepare("INSERT INTO FilesDiag (Fname) VALUES (?1)");
        for (int i = 0; i < 5000; ++i) {
            // 5000 rows of over 300 bytes each, about 1.5 MB, are far more than a four-page cache
            // holds, so pages are written to the file while the transaction is open.
            insert.bind(1, FieldValue(std::string(300, 'a') + std::to_string(i)));
            insert.run();
        }
        _exit(0);   // killed: no rollback, no commit
        // Never reached after _exit; it only gives the lambda its int return.
        return 1;
    });
    ASSERT_EQ(childExit, 0);
    // A leftover journal shows the file uses a rollback journal and that the kill came
    // mid-transaction.
    ASSERT_TRUE(std::filesystem::exists(folder.file(AuditDb::Log) + "-journal")) << "the journal is left behind";

    // Setup must accept the file as it stands with its journal. Opening then rolls the journal
    // back, so the file reads as it was at its last commit.
    const SetupReport report = SetUpProgramFolder(folder.path(), folder.temp().path() + "share/");
    EXPECT_TRUE(report.unusableDatabases.empty()) << report.unusableDatabases.front();
    Database log = OpenAuditDatabase(folder.path(), AuditDb::Log);
    Statement rows = log.prepare("SELECT count(*) FROM FilesDiag");
    ASSERT_TRUE(rows.step());
    // None of the 5000 uncommitted inserts survive.
    EXPECT_EQ(rows.columnInteger(0), 0);
}

TEST(ProgramFolderSetup, SecondRunChangesNothingAndExistingDatabasesAreNeverTouched)
{
    tqxtest::TempFolder temp;
    const std::string folder = temp.path() + "prog/";
    const std::string shipped = temp.path() + "share/";
    temp.write("share/FileInfo.rpt", "template v1");

    SetupReport first = SetUpProgramFolder(folder, shipped);
    // The first run creates the four databases and copies the one shipped template.
    EXPECT_EQ(first.createdDatabases.size(), 4u);
    EXPECT_EQ(first.copiedFiles, std::vector<std::string>{"FileInfo.rpt"});

    // A foreign file in place of a database stays exactly as it is.
    temp.write("prog/LOG.dat", "not mine");
    // Every file's bytes are kept by name, so any change by the second run shows up.
    std::map<std::string, std::string> before;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        before[entry.path().filename()] = tqxtest::ReadFile(entry.path());

    SetupReport second = SetUpProgramFolder(folder, shipped);
    // On the second run nothing is created or copied, and the four databases count as kept even
    // with LOG.dat replaced.
    EXPECT_TRUE(second.createdDatabases.empty());
    EXPECT_TRUE(second.copiedFiles.empty());
    EXPECT_EQ(second.keptDatabases.size(), 4u);
    std::map<std::string, std::string> after;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        after[entry.path().filename()] = tqxtest::ReadFile(entry.path());
    // Every file, the foreign LOG.dat included, is byte for byte as before.
    EXPECT_EQ(before, after);
}

TEST(ProgramFolderSetup, CopiesShippedFilesThatAreMissingOrOlderInTheFolder)
{
    using namespace std::chrono_literals;
    tqxtest::TempFolder temp;
    const std::string folder = temp.path() + "prog/";
    const std::string shipped = temp.path() + "share/";
    temp.write("share/a.rpt", "a v1");
    SetUpProgramFolder(folder, shipped);

    // A template that appeared later, and one that was updated, reach an existing folder.
    temp.write("share/ZEZIREZ.HLP", "help");
    temp.write("share/a.rpt", "a v2");
    // Times are set by hand so the result does not depend on write timing: the folder's copy is
    // one hour older than the shipped file.
    auto now = std::filesystem::file_time_type::clock::now();
    std::filesystem::last_write_time(folder + "a.rpt", now - 1h);
    std::filesystem::last_write_time(shipped + "a.rpt", now);
    SetupReport report = SetUpProgramFolder(folder, shipped);
    // The test does not rely on the order of the copy list, so it is sorted first.
    std::sort(report.copiedFiles.begin(), report.copiedFiles.end());
    EXPECT_EQ(report.copiedFiles, (std::vector<std::string>{"ZEZIREZ.HLP", "a.rpt"}));
    EXPECT_EQ(tqxtest::ReadFile(folder + "a.rpt"), "a v2");

    // A copy the user changed later than the shipped file is kept.
    temp.write("prog/a.rpt", "user's own");
    // Now the folder's copy is an hour newer than the shipped one, so setup leaves it alone.
    std::filesystem::last_write_time(folder + "a.rpt", now + 1h);
    EXPECT_TRUE(SetUpProgramFolder(folder, shipped).copiedFiles.empty());
    EXPECT_EQ(tqxtest::ReadFile(folder + "a.rpt"), "user's own");
}

TEST(ProgramFolderSetup, AFileInTheWayOfTheFolderIsReportedClearly)
{
    tqxtest::TempFolder temp;
    // A regular file named prog stands where the program folder must be created.
    temp.write("prog", "a file, not a folder");
    EXPECT_THAT(StoreErrorOf([&] { SetUpProgramFolder(temp.path() + "prog/", temp.path() + "share/"); }),
                HasSubstr("Cannot create the program folder"));
}

TEST(AuditDatabases, AnEarlierFileGetsTheNewTableAndIndexesAndKeepsItsRows)
{
    tqxtest::TempProgramFolder folder;
    {
        // The handle is closed at the end of this block, before OpenAuditDatabase opens the file
        // again.
        Database log = folder.open(AuditDb::Log);
        log.execute("DROP TABLE ScanErrors");
        log.execute("DROP TABLE FleetSentKeys");
        log.execute("DROP TABLE FilesDiag");
        // FilesDiag is rebuilt with NOCASE columns and none of its newer indexes, and ScanErrors
        // and FleetSentKeys are dropped.
        log.execute("CREATE TABLE FilesDiag (Fname TEXT COLLATE NOCASE, Positive INTEGER, User_ID TEXT COLLATE NOCASE, "
                    "Auth_Code TEXT COLLATE NOCASE, Comp_ID TEXT COLLATE NOCASE, Date_Time TEXT COLLATE NOCASE, "
                    "Network INTEGER)");
        // One row, so the test can show that the upgrade keeps existing rows.
        log.execute("INSERT INTO FilesDiag (Fname) VALUES ('/a/Report.doc')");
    }
    Database log = OpenAuditDatabase(folder.path(), AuditDb::Log);
    EXPECT_TRUE(log.hasTable("ScanErrors"));
    // The added FilesDiag_Fname_Exact index must use COLLATE BINARY, unlike the NOCASE column.
    Statement index = log.prepare("SELECT sql FROM sqlite_master WHERE name = 'FilesDiag_Fname_Exact'");
    ASSERT_TRUE(index.step());
    EXPECT_THAT(index.columnText(0), HasSubstr("COLLATE BINARY"));
    EXPECT_TRUE(log.hasTable("FleetSentKeys"));
    Statement added = log.prepare("SELECT count(*) FROM sqlite_master WHERE name IN ('FilesDiag_Fname', "
                                  "'FilesDiag_Positive', 'FleetSentKeys_Target')");
    ASSERT_TRUE(added.step());
    // Three indexes are checked: two on FilesDiag and the one on the new FleetSentKeys table.
    EXPECT_EQ(added.columnInteger(0), 3) << "the indexes a file made earlier lacks are added, with a new table's own";
    // COLLATE BINARY in the query makes the path match exactly, case included.
    Statement rows = log.prepare("SELECT count(*) FROM FilesDiag WHERE Fname = '/a/Report.doc' COLLATE BINARY");
    ASSERT_TRUE(rows.step());
    EXPECT_EQ(rows.columnInteger(0), 1);
    // UpgradeSchema returns false when it changes nothing, so opening the file again leaves the
    // upgraded schema as it is.
    EXPECT_FALSE(UpgradeSchema(log, AuditDb::Log)) << "a second open changes nothing";
}

} // namespace
