/*
 * Checks the stores that detection writes to, each on a fresh copy of the program's databases in a
 * temporary folder. The separator table is loaded from the reference database and queried byte by
 * byte. FlaggedFileList and WriteCandidateCount write SDate rows. FileFindings gathers the
 * findings of one file between Begin and Take, and WriteFileFindings turns them into FileLog rows
 * in the log database and FileComp rows in the audit database. RowsLeftBy is a plain reference
 * model for replacing findings by offset text, and the tests compare against it.
 */
#include "audit/detect/CandidateCount.h"
#include "audit/store/FindingLog.h"
#include "audit/store/FlaggedFileList.h"
#include "audit/store/SeparatorTableLoader.h"
#include "tests/support/TempProgramFolder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace quernal;

namespace {

// Returns the first column of every row of a query, in row order, and shows SQL NULL as "(null)"
// so that missing values can be compared as text.
std::vector<std::string> Column(Database& db, const char* sql)
{
    std::vector<std::string> values;
    Statement statement = db.prepare(sql);
    while (statement.step())
        values.push_back(statement.columnIsNull(0) ? "(null)" : statement.columnText(0));
    return values;
}

TEST(ShippedSeparatorTable, ListsEverythingButTheUsualSeparators)
{
    tqxtest::TempProgramFolder folder;
    Database reference = folder.open(AuditDb::Tqx);
    // Uses the table as shipped, with no rows changed, so these are the default answers.
    const SeparatorTable table = LoadSeparatorTable(reference);
    for (const unsigned char separator : {'/', '-', '.', ',', ' '})
        EXPECT_FALSE(table.IsNonSeparator(separator)) << separator;
    for (const int listed : {0x61, 0x41, 0x78, 0x3A, 0x79, 0x7F, 0xA0, 0xE9, 0xFF})
        EXPECT_TRUE(table.IsNonSeparator(static_cast<unsigned char>(listed))) << listed;
    // NUL is listed, so a zero byte never counts as a date separator.
    EXPECT_TRUE(table.IsNonSeparator('\0'));
}

TEST(ShippedSeparatorTable, ExactCharacterRuleOverTheCaseBlindIndex)
{
    tqxtest::TempProgramFolder folder;
    Database reference = folder.open(AuditDb::Tqx);
    // Clears the shipped rows so that only the two rows inserted below define the table.
    reference.execute("DELETE FROM NoSep");
    for (const char* row : {"A", "\xC3\xA9"})   // "A" and é
        reference.statement("INSERT INTO NoSep (Separator) VALUES (?1)").bindAll({FieldValue(row)}).run();
    const SeparatorTable table = LoadSeparatorTable(reference);
    // The row "A" marks only 'A', even if the database compares text without regard to case, so
    // 'a' stays a separator.
    EXPECT_TRUE(table.IsNonSeparator('A'));
    EXPECT_FALSE(table.IsNonSeparator('a'));
    // The é row, stored as two UTF-8 bytes, must mark the single byte 0xE9.
    EXPECT_TRUE(table.IsNonSeparator(0xE9));
    EXPECT_FALSE(table.IsNonSeparator('/'));
}

TEST(FlaggedFileList, KeepsOneRowPerFileAndTellsCaseTwinsApart)
{
    tqxtest::TempProgramFolder folder;
    Database reference = folder.open(AuditDb::Tqx);
    FlaggedFileList list(reference);
    // Adding a path a second time leaves one row, and rows keep the order in which each path was
    // first added.
    list.AddFlaggedFile("/home/Ann/report.doc");
    list.AddFlaggedFile("/home/Ann/report.doc");
    // Paths that differ only in case are different files here and get separate rows.
    list.AddFlaggedFile("/home/Ann/REPORT.doc");
    list.AddFlaggedFile("/home/Ann/other.doc");
    list.AddFlaggedFile("/home/Ann/REPORT.doc");
    EXPECT_EQ(Column(reference, "SELECT ShortDate FROM SDate ORDER BY rowid"),
              (std::vector<std::string>{"/home/Ann/report.doc", "/home/Ann/REPORT.doc", "/home/Ann/other.doc"}));
}

TEST(FlaggedFileList, WritesTheCandidateCountPlusTheFixedOffsetOnlyForListedFiles)
{
    tqxtest::TempProgramFolder folder;
    Database reference = folder.open(AuditDb::Tqx);
    FlaggedFileList list(reference);
    list.AddFlaggedFile("/data/flagged.bin");
    list.AddFlaggedFile("/data/none.bin");

    // A fresh state; only CandidateCount is set before each write.
    ScanState state;
    state.CandidateCount = 0x20;
    WriteCandidateCount("/data/flagged.bin", state, list);
    // The offset is added to the state's count itself, not only to the value that is stored.
    EXPECT_EQ(state.CandidateCount, 0x20 + kElementOffset) << "the count itself grows by the offset";
    state.CandidateCount = 5;
    WriteCandidateCount("/data/unlisted.bin", state, list);
    state.CandidateCount = 0;
    WriteCandidateCount("/data/none.bin", state, list);

    // The listed file with a nonzero count gets its Element. The unlisted file adds no row, and
    // the listed file with count 0 keeps a NULL Element.
    EXPECT_EQ(Column(reference, "SELECT Element FROM SDate ORDER BY rowid"),
              (std::vector<std::string>{"27", "(null)"}));
    EXPECT_EQ(Column(reference, "SELECT count(*) FROM SDate"), std::vector<std::string>{"2"});
}

// Opens the log and audit databases of one temporary folder. The findings draw their time from
// now, so a test can change now between calls to stamp later findings with another time.
struct LogFixture {
    LogFixture() : log(folder.open(AuditDb::Log)), audit(folder.open(AuditDb::TqxAudit)) {}
    tqxtest::TempProgramFolder folder;
    Database log;
    Database audit;
    // The fixture's clock: seconds after 01/02/2000 03:04:00.
    std::time_t now = 5;
    // The clock lambda captures this and reads now on each call, so setting now takes effect at
    // once.
    FileFindings findings{[this] { return now; }};
    const Identity identity{"ANN", "FP-1", "PC1"};

    void Write(const std::string& path)
    {
        // Take empties the pending findings and writes them to both databases. The formatter
        // appends the time as the last digit, so the fixture's times stay below 10.
        WriteFileFindings(log, audit, path, findings.Take(), identity,
                          [](std::time_t when) { return "01/02/2000 03:04:0" + std::to_string(when); });
    }
};

TEST(FindingLog, WritesOneRowPerFindingWithTheOffsetLessFour)
{
    LogFixture f;
    f.findings.Begin("/data/Mixed/f.bin");
    // Offset text is the position minus 4, in uppercase hexadecimal: 4100 - 4 = 4096 gives "1000".
    // False means no earlier finding had the same offset text.
    EXPECT_FALSE(f.findings.LogFinding(4100, "1004C", "/data/Mixed/f.bin", {}));
    // Position 3 gives -1, written as the 32-bit "FFFFFFFF". The empty link text is stored as a
    // NULL LinkDate.
    EXPECT_FALSE(f.findings.LogFinding(3, "", "/data/Mixed/f.bin", {}));
    f.Write("/data/Mixed/f.bin");
    EXPECT_EQ(Column(f.log, "SELECT Offset || '|' || ifnull(LinkDate, '(unset)') || '|' || Fname || '|' || User_ID "
                            "|| '|' || Auth_Code || '|' || Comp_ID || '|' || Date_Time FROM FileLog ORDER BY rowid"),
              (std::vector<std::string>{"1000|1004C|/data/Mixed/f.bin|ANN|FP-1|PC1|01/02/2000 03:04:05",
                                        "FFFFFFFF|(unset)|/data/Mixed/f.bin|ANN|FP-1|PC1|01/02/2000 03:04:05"}));
    EXPECT_EQ(Column(f.audit, "SELECT PathName || '|' || Hex FROM FileComp ORDER BY rowid"),
              (std::vector<std::string>{"/data/Mixed/f.bin|1000", "/data/Mixed/f.bin|FFFFFFFF"}));
}

TEST(FindingLog, ASecondFindingAtTheSameOffsetReplacesTheFirstAndTakesItsPlaceAtTheEnd)
{
    LogFixture f;
    f.findings.Begin("/data/f.bin");
    EXPECT_FALSE(f.findings.LogFinding(100, "A", "/data/f.bin", {}));
    EXPECT_FALSE(f.findings.LogFinding(200, "B", "/data/f.bin", {}));
    f.now = 6;
    // Position 100 gives offset "60" again, so this finding replaces A and returns true. The time
    // set just before, 6, is the one its row keeps.
    EXPECT_TRUE(f.findings.LogFinding(100, "C", "/data/f.bin", {}));
    // Replacing C again leaves a row with no link text, and it still keeps the time 6.
    EXPECT_TRUE(f.findings.LogFinding(100, "", "/data/f.bin", {}));
    f.Write("/data/f.bin");
    // 200 - 4 = 196 gives "C4" and stays first. The latest finding at "60" moves to the end.
    EXPECT_EQ(Column(f.log, "SELECT Offset || '|' || ifnull(LinkDate, '(unset)') || '|' || Date_Time FROM FileLog "
                            "ORDER BY rowid"),
              (std::vector<std::string>{"C4|B|01/02/2000 03:04:05", "60|(unset)|01/02/2000 03:04:06"}));
    EXPECT_EQ(Column(f.audit, "SELECT Hex FROM FileComp ORDER BY rowid"), (std::vector<std::string>{"C4", "60"}));
}

// The rows a file's findings leave, and which findings replace another, worked out the plain
// way: a finding replaces the earlier one whose Offset text is the same.
std::pair<PendingFindings, std::vector<bool>> RowsLeftBy(const std::vector<std::int64_t>& positions,
                                                                     std::time_t now)
{
    // Each new row first removes any earlier row with the same offset text and records whether one
    // was removed, then goes to the end.
    PendingFindings rows;
    std::vector<bool> replaced;
    for (const std::int64_t position : positions) {
        const std::string offset = FindingOffsetText(position);
        // erase_if returns how many rows it removed, so a nonzero result means a replacement.
        replaced.push_back(std::erase_if(rows, [&](const PendingFinding& row) { return row.offset == offset; }) != 0);
        rows.push_back({position, offset, "", now, {}});
    }
    return {rows, replaced};
}

TEST(FindingLog, FilesOfManyFindingsAndFilesAfterThemReplaceExactlyTheFindingsAtTheSameOffset)
{
    std::vector<std::int64_t> many;
    for (std::int64_t i = 0; i < 5000; ++i) {
        many.push_back(100 + 3 * i);
        if (i % 7 == 6)
            many.push_back(100 + 3 * (i - 5));   // a second finding at an offset met before
    }
    // The second file reuses offsets of the first to show that Begin cleared them. In the third
    // file, positions 3 and 0xFFFFFFFF + 4 both give "FFFFFFFF", so the fourth finding replaces
    // the third.
    const std::vector<std::vector<std::int64_t>> files = {
        many,
        {5, 109, 9, 5, 5, 100},                   // a small file after a large one, at some of its offsets
        {1, 2, 3, 0xFFFFFFFFLL + 4, 4},           // offset -1 and offset 0xFFFFFFFF share a text
        many,
    };
    LogFixture f;
    for (std::size_t file = 0; file < files.size(); ++file) {
        const std::string path = "/data/" + std::to_string(file);
        f.findings.Begin(path);
        std::vector<bool> replaced;
        for (const std::int64_t position : files[file])
            replaced.push_back(f.findings.LogFinding(position, "", path, {}));
        // The model's rows use the fixture's time 5 for every row, since now never changes in this
        // test.
        const auto [rows, expectReplaced] = RowsLeftBy(files[file], f.now);
        EXPECT_EQ(replaced, expectReplaced) << "file " << file;
        // Take must return exactly the model's rows, in order, before the next file begins.
        EXPECT_EQ(f.findings.Take(), rows) << "file " << file;
    }
}

TEST(FindingLog, FindingsFoundElsewhereTakenInAfterTheOnesLoggedLeaveTheRowsOfLoggingThemInTurn)
{
    std::vector<std::int64_t> many, manyLater;
    for (std::int64_t i = 0; i < 3000; ++i) {
        many.push_back(1000 + 2 * i);
        manyLater.push_back(1000 + 3 * i);   // every third one at an offset logged here
    }
    struct Case {
        const char* what;
        std::vector<std::int64_t> here;
        std::vector<std::int64_t> elsewhere;
        std::int64_t after;   // logged here once the others are taken in
    };
    const Case cases[] = {
        {"fewer found elsewhere, some at offsets logged here", {100, 200, 100, 300}, {200, 400}, 100},
        {"more found elsewhere, some at offsets logged here", {100, 200, 100, 300}, {500, 300, 600, 700, 100, 800}, 600},
        {"offset -1 and offset 0xFFFFFFFF share a text", {3, 7}, {0xFFFFFFFFLL + 4, 8, 9}, 7},
        {"none logged here", {}, {100, 200}, 300},
        {"none found elsewhere", {100, 100}, {}, 100},
        {"many on either side", many, manyLater, 1000},
    };
    const std::string path = "/data/f.bin";
    for (const Case& c : cases) {
        LogFixture f;
        f.findings.Begin(path);
        for (const std::int64_t position : c.here)
            f.findings.LogFinding(position, "", path, {});
        // A second FileFindings with its own clock of 9 stands for findings gathered somewhere
        // else for the same path.
        FileFindings elsewhere{[] { return std::time_t{9}; }};
        elsewhere.Begin(path);
        for (const std::int64_t position : c.elsewhere)
            elsewhere.LogFinding(position, "L", path, {});
        // Add takes in the other findings as if each had been logged here in its order, replacing
        // rows with the same offset text and keeping their times.
        f.findings.Add(elsewhere.Take());
        f.now = 11;
        f.findings.LogFinding(c.after, "A", path, {});

        // The reference logs the same three groups one by one with the same times (5, then 9, then
        // 11), which must leave identical rows.
        std::time_t clock = 5;
        FileFindings inTurn{[&clock] { return clock; }};
        inTurn.Begin(path);
        for (const std::int64_t position : c.here)
            inTurn.LogFinding(position, "", path, {});
        clock = 9;
        for (const std::int64_t position : c.elsewhere)
            inTurn.LogFinding(position, "L", path, {});
        clock = 11;
        inTurn.LogFinding(c.after, "A", path, {});
        EXPECT_EQ(f.findings.Take(), inTurn.Take()) << c.what;
    }
}

TEST(FindingLog, BeginningAFileForgetsTheFindingsOfTheOneBeforeAndOtherPathsAreRefused)
{
    LogFixture f;
    f.findings.Begin("/data/f.bin");
    f.findings.LogFinding(100, "A", "/data/f.bin", {});
    f.findings.Begin("/data/g.bin");
    EXPECT_FALSE(f.findings.LogFinding(100, "B", "/data/g.bin", {}));
    // Only the path given to the latest Begin is accepted, and a path that differs only in case
    // counts as another path.
    EXPECT_THROW(f.findings.LogFinding(100, "C", "/data/G.bin", {}), std::logic_error);
    // The first file's finding was dropped by the second Begin, so 100 "B" is not a replacement.
    // Its row holds position, offset text, link, time 5 and an empty last field.
    EXPECT_EQ(f.findings.Take(), (PendingFindings{{100, "60", "B", 5, {}}}));
    // Take leaves nothing pending, so a second Take is empty.
    EXPECT_TRUE(f.findings.Take().empty());
}

TEST(FindingLog, OffsetRowsStayOnePerPathAndOffsetWhetherOrNotThePathHadRows)
{
    LogFixture f;
    // A first scan of /data/New.bin, and a rescan of /data/old.bin whose offset rows remain.
    f.findings.Begin("/data/New.bin");
    f.findings.LogFinding(100, "", "/data/New.bin", {});
    f.findings.LogFinding(200, "", "/data/New.bin", {});
    f.findings.LogFinding(100, "", "/data/New.bin", {});
    f.Write("/data/New.bin");
    // Stands for a row left by an earlier scan of old.bin at offset "60", which the rescan's
    // finding at 100 must not duplicate.
    f.audit.execute("INSERT INTO FileComp (PathName, Hex) VALUES ('/data/old.bin', '60')");
    f.findings.Begin("/data/old.bin");
    f.findings.LogFinding(100, "", "/data/old.bin", {});
    f.findings.LogFinding(300, "", "/data/old.bin", {});
    f.Write("/data/old.bin");
    // Two findings at 100 in New.bin still leave one "60" row, and old.bin adds only "128", from
    // 300 - 4 = 296.
    EXPECT_EQ(Column(f.audit, "SELECT PathName || '|' || Hex FROM FileComp ORDER BY PathName, length(Hex), Hex"),
              (std::vector<std::string>{"/data/New.bin|60", "/data/New.bin|C4", "/data/old.bin|60",
                                        "/data/old.bin|128"}));
}

TEST(FindingLog, AnyNumberOfFindingsGoesInWholeAndInOrderWithItsOwnValues)
{
    // Rows go in by groups of up to 32: counts on both sides of the group sizes.
    for (const int count : {1, 2, 3, 31, 32, 33, 63, 64, 65, 100}) {
        LogFixture f;
        const std::string path = "/data/" + std::to_string(count) + ".bin";
        f.findings.Begin(path);
        std::vector<std::string> logRows, offsetRows;
        for (int i = 0; i < count; ++i) {
            const std::int64_t position = 1000 + 16 * i;
            const std::string link = i % 3 == 0 ? "" : "L" + std::to_string(i);
            f.findings.LogFinding(position, link, path, {});
            const std::string offset = FindingOffsetText(position);
            logRows.push_back(offset + "|" + (link.empty() ? "(unset)" : link) + "|" + path + "|ANN|FP-1|PC1");
            offsetRows.push_back(path + "|" + offset);
        }
        f.Write(path);
        EXPECT_EQ(Column(f.log, "SELECT Offset || '|' || ifnull(LinkDate, '(unset)') || '|' || Fname || '|' || "
                                "User_ID || '|' || Auth_Code || '|' || Comp_ID FROM FileLog ORDER BY rowid"),
                  logRows)
            << count << " findings";
        EXPECT_EQ(Column(f.audit, "SELECT PathName || '|' || Hex FROM FileComp ORDER BY rowid"), offsetRows)
            << count << " findings";
    }
}

// Large positions are not cut to 32 bits. Only results below zero wrap: 1 - 4 = -3 gives
// "FFFFFFFD".
TEST(FindingLog, PositionsBeyondFourGigabytesArePlainHexadecimal)
{
    EXPECT_EQ(FindingOffsetText(0x123456789 + 4), "123456789");
    EXPECT_EQ(FindingOffsetText(4), "0");
    EXPECT_EQ(FindingOffsetText(1), "FFFFFFFD");
}

} // namespace
