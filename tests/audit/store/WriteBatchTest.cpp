/*
 * Checks WriteBatch, which keeps writes to the log and audit databases uncommitted until a commit.
 * BeginFile and EndFile bracket the writes of each file. EndFile returns true when it has
 * committed because the batch is older than its age limit. Commit throws std::logic_error inside a
 * file, and both Rollback and the destructor drop whatever is uncommitted in both databases.
 */
#include "audit/store/WriteBatch.h"
#include "tests/support/TempProgramFolder.h"

#include <gtest/gtest.h>

using namespace quernal;

namespace {

class WriteBatchTest : public ::testing::Test {
protected:
    tqxtest::TempProgramFolder folder;
    Database log = folder.open(AuditDb::Log);
    Database audit = folder.open(AuditDb::TqxAudit);

    void writeFile(const std::string& path)
    {
        log.statement("INSERT INTO FilesDiag (Fname) VALUES (?1)").bind(1, FieldValue(path)).run();
        audit.statement("INSERT INTO FileInfo (PathName) VALUES (?1)").bind(1, FieldValue(path)).run();
    }

    // What another connection sees: only committed files.
    std::int64_t committed(AuditDb db, const char* table)
    {
        // A fresh connection is opened for each count, which keeps the batch's own uncommitted
        // writes out of the result.
        Database reader = folder.open(db);
        Statement count = reader.prepare(std::string("SELECT count(*) FROM ") + table);
        count.step();
        return count.columnInteger(0);
    }
};

TEST_F(WriteBatchTest, ARollbackTakesBackTheUncommittedBatchWholeAndKeepsWhatWasCommitted)
{
    // A limit of one hour keeps EndFile from committing on its own, so the test decides every
    // commit.
    WriteBatch batch({&log, &audit}, std::chrono::hours(1));
    batch.BeginFile();
    writeFile("/a");
    EXPECT_FALSE(batch.EndFile());
    EXPECT_EQ(committed(AuditDb::Log, "FilesDiag"), 0) << "nothing is visible before the commit";
    batch.Commit();
    batch.BeginFile();
    writeFile("/b");
    EXPECT_FALSE(batch.EndFile());
    batch.BeginFile();
    writeFile("/c");
    // The rollback drops /b, which was complete, together with the unfinished /c.
    batch.Rollback();
    EXPECT_EQ(committed(AuditDb::Log, "FilesDiag"), 1) << "only /a was committed";
    EXPECT_EQ(committed(AuditDb::TqxAudit, "FileInfo"), 1);

    batch.BeginFile();
    writeFile("/d");
    batch.EndFile();
    batch.Commit();
    EXPECT_EQ(committed(AuditDb::Log, "FilesDiag"), 2) << "the batch goes on after a rollback";
}

TEST_F(WriteBatchTest, ACommitInTheMiddleOfAFileIsRefusedAndTheDestructorTakesBackWhatIsUncommitted)
{
    {
        WriteBatch batch({&log, &audit}, std::chrono::hours(1));
        batch.BeginFile();
        writeFile("/a");
        batch.EndFile();
        batch.Commit();
        batch.BeginFile();
        writeFile("/b");
        EXPECT_THROW(batch.Commit(), std::logic_error);
        // /b is closed after the refused Commit but never committed, so the destructor drops it
        // from both databases.
        batch.EndFile();
    }
    EXPECT_EQ(committed(AuditDb::Log, "FilesDiag"), 1) << "only /a was whole and committed";
    EXPECT_EQ(committed(AuditDb::TqxAudit, "FileInfo"), 1);
}

TEST_F(WriteBatchTest, AnOldBatchIsCommittedAtTheEndOfAFile)
{
    // A zero age limit makes every batch old, so the first EndFile commits and returns true.
    WriteBatch batch({&log, &audit}, std::chrono::milliseconds(0));
    batch.BeginFile();
    writeFile("/a");
    EXPECT_TRUE(batch.EndFile());
    EXPECT_EQ(committed(AuditDb::Log, "FilesDiag"), 1);
}

} // namespace
