/*
 * Checks that WalCheckpointer copies pages committed in the write-ahead log into the database file
 * without losing rows, while the writing connection goes on using the database. It also checks
 * that a path which cannot be opened makes the constructor throw StoreError at once.
 */
#include "audit/store/WalCheckpointer.h"
#include "audit/store/StoreError.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace quernal;

namespace {

TEST(WalCheckpointer, CopiesWhatWasCommittedIntoTheDatabaseFileAndLosesNothing)
{
    tqxtest::TempFolder temp;
    const std::string path = temp.path() + "log.dat";
    Database writer = Database::Create(path);
    // This stops automatic checkpoints, so the committed pages stay in the log and the file grows
    // only when Request runs.
    writer.execute("PRAGMA wal_autocheckpoint = 0");
    writer.execute("CREATE TABLE Rows (Text TEXT)");
    {
        Database::Transaction rows(writer);
        // 2000 rows of 100 bytes come to about 200 KB of data. That is why the file must grow by
        // more than 150000 bytes once the checkpoint has run.
        for (int i = 0; i < 2000; ++i)
            writer.statement("INSERT INTO Rows (Text) VALUES (?1)").bind(1, FieldValue(std::string(100, 'x'))).run();
        rows.commit();
    }
    const auto sizeBefore = std::filesystem::file_size(path);
    {
        // The checkpointer is destroyed at the end of this block, before the writer goes on.
        WalCheckpointer checkpointer({path});
        checkpointer.Request();
    }
    EXPECT_GT(std::filesystem::file_size(path), sizeBefore + 150000) << "the committed pages are in the file";

    // The writer goes on where it was, and a new reader sees every row.
    writer.statement("INSERT INTO Rows (Text) VALUES ('last')").run();
    Database reader = Database::Open(path);
    Statement count = reader.prepare("SELECT count(*) FROM Rows");
    count.step();
    EXPECT_EQ(count.columnInteger(0), 2001);
}

TEST(WalCheckpointer, ADatabaseThatCannotBeOpenedIsRefusedAtOnce)
{
    tqxtest::TempFolder temp;
    EXPECT_THROW(WalCheckpointer({temp.path() + "missing.dat"}), StoreError);
}

} // namespace
