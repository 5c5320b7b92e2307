/*
 * Tests isFullDB and CleanAuditDB on a fresh program folder. With rows added only to FilesDiag,
 * isFullDB turns true at ten thousand rows and not before. CleanAuditDB, given the LOG and
 * TqxAudit handles, must empty FileLog, FilesDiag, ScanErrors, FileInfo and FileComp and leave
 * every other table, and the other two databases, as they were.
 */
#include "audit/store/AuditCleaning.h"
#include "tests/support/TempProgramFolder.h"

#include <gtest/gtest.h>

using namespace quernal;

namespace {

std::int64_t Count(Database& db, const char* table)
{
    // count(*) always gives one row, so the step's result is not checked.
    Statement query = db.prepare(std::string("SELECT count(*) FROM ") + table);
    query.step();
    return query.columnInteger(0);
}

// All rows go in under one transaction. Fname cycles over seven paths, so the count of distinct
// files stays at seven however many rows are added.
void AddDiagnoses(Database& log, int rows)
{
    Database::Transaction transaction(log);
    Statement& insert = log.statement("INSERT INTO FilesDiag (Fname, Positive) VALUES (?1, 0)");
    for (int i = 0; i < rows; ++i)
        insert.bindAll({"/f/" + std::to_string(i % 7)}).run();
    transaction.commit();
}

TEST(AuditCleaning, HistoryIsFullFromTenThousandRowsOn)
{
    tqxtest::TempProgramFolder folder;
    Database log = folder.open(AuditDb::Log);
    EXPECT_FALSE(isFullDB(log));
    AddDiagnoses(log, 9999);
    EXPECT_FALSE(isFullDB(log)) << "rows count, not distinct files";
    AddDiagnoses(log, 1);
    EXPECT_TRUE(isFullDB(log));
}

TEST(AuditCleaning, EmptiesExactlyTheFourAuditTables)
{
    tqxtest::TempProgramFolder folder;
    Database log = folder.open(AuditDb::Log);
    Database audit = folder.open(AuditDb::TqxAudit);
    Database tqx = folder.open(AuditDb::Tqx);
    Database sysInfo = folder.open(AuditDb::SysInfo);
    // Each table gets one row with only Auth_Code set, so a count of 1 afterwards means the table
    // was left alone.
    for (const char* table : {"Log", "FileLog", "Rect", "NotRect", "PartRect", "ScanErrors"})
        log.execute((std::string("INSERT INTO ") + table + " (Auth_Code) VALUES ('x')").c_str());
    AddDiagnoses(log, 3);
    audit.execute("INSERT INTO FileInfo (PathName) VALUES ('/a'), ('/b')");
    audit.execute("INSERT INTO FileComp (PathName, Hex) VALUES ('/a', '10')");
    tqx.execute("INSERT INTO SDate (ShortDate) VALUES ('/a')");
    sysInfo.execute("INSERT INTO PCInfo (User) VALUES ('ann')");

    CleanAuditDB(log, audit);

    for (const char* table : {"FileLog", "FilesDiag", "ScanErrors"})
        EXPECT_EQ(Count(log, table), 0) << table;
    for (const char* table : {"FileInfo", "FileComp"})
        EXPECT_EQ(Count(audit, table), 0) << table;
    for (const char* table : {"Log", "Rect", "NotRect", "PartRect"})
        EXPECT_EQ(Count(log, table), 1) << table;
    EXPECT_EQ(Count(tqx, "SDate"), 1);
    // NoSep still holds the 250 rows a new TQX.dat ships with.
    EXPECT_EQ(Count(tqx, "NoSep"), 250);
    EXPECT_EQ(Count(sysInfo, "PCInfo"), 1);
}

} // namespace
