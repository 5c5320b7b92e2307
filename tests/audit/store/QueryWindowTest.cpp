#include "audit/store/QueryWindow.h"
#include "audit/store/StoreError.h"
#include "tests/support/TempProgramFolder.h"

#include <gtest/gtest.h>

using namespace quernal;

namespace {

class QueryWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One transaction wraps the 5000 inserts, so they are written in a single commit.
        Database::Transaction transaction(audit);
        Statement& insert = audit.statement("INSERT INTO FileInfo (PathName, Size, CompName, Copyright) "
                                            "VALUES (?1, ?2, ?3, ?4)");
        for (int file = 0; file < kFiles; ++file)
            insert.bindAll({"/f/" + std::to_string(file), file, file % 2 ? "Odd" : "Even", file % 3 == 0}).run();
        transaction.commit();
    }

    static std::vector<std::int64_t> sizes(const std::vector<QueryWindow::Row>& rows)
    {
        std::vector<std::int64_t> result;
        for (const QueryWindow::Row& row : rows)
            result.push_back(row[0].toInteger());
        return result;
    }

    static constexpr int kFiles = 5000;
    tqxtest::TempProgramFolder folder;
    // Declared after folder, so the folder exists before this member opens its database.
    Database audit = folder.open(AuditDb::TqxAudit);
};

TEST_F(QueryWindowTest, ReadsAnyStretchInAnyOrder)
{
    QueryWindow window(audit, "SELECT Size AS [File Size], Copyright FROM FileInfo WHERE CompName = ?1",
                       {FieldValue("Odd")});
    EXPECT_EQ(window.headings(), (std::vector<std::string>{"File Size", "Copyright"}));
    EXPECT_FALSE(window.isYesNo(0));
    EXPECT_TRUE(window.isYesNo(1));
    // Half of the 5000 files have odd numbers, hence 2500.
    EXPECT_EQ(window.countWithin(std::chrono::seconds(10)), std::optional<std::size_t>(2500));

    // On from the last read, a little further on, far on, back, and past the end.
    const std::vector<std::pair<std::size_t, std::vector<std::int64_t>>> reads = {
        {0, {1, 3, 5}}, {3, {7, 9, 11}}, {10, {21, 23, 25}}, {2400, {4801, 4803, 4805}},
        {1, {3, 5, 7}}, {2498, {4997, 4999}}, {2500, {}}, {0, {1, 3, 5}},
    };
    // Row n of the odd files has Size 2n+1. Reading from row 2400 gives 4801, 4803 and 4805; from
    // 2498 only two rows remain; from 2500 none remain.
    for (const auto& [first, expected] : reads)
        EXPECT_EQ(sizes(window.read(first, 3)), expected) << "from row " << first;

    const auto rows = window.read(1, 1);
    EXPECT_TRUE(rows[0][1].isBool());
    EXPECT_TRUE(rows[0][1].toBool()) << "file 3 claims ownership";
}

TEST_F(QueryWindowTest, ReadsOnAfterAReleaseAndSeesNewRows)
{
    QueryWindow window(audit, "SELECT Size FROM FileInfo", {});
    EXPECT_EQ(sizes(window.read(10, 2)), (std::vector<std::int64_t>{10, 11}));
    // After the release the window runs the query again, so it sees the delete: its first two rows
    // now have sizes 10 and 11.
    window.release();
    audit.execute("DELETE FROM FileInfo WHERE Size < 10");
    EXPECT_EQ(sizes(window.read(0, 2)), (std::vector<std::int64_t>{10, 11}));
}

TEST_F(QueryWindowTest, ACountOverItsBudgetGivesNothingAndAFailingQueryThrows)
{
    // A cross join of the file records with themselves: 25 million rows to count.
    QueryWindow slow(audit, "SELECT a.Size FROM FileInfo a, FileInfo b", {});
    // The cross join has 25 million rows, so a 1 ms budget runs out and the count is given up as
    // nullopt.
    EXPECT_EQ(slow.countWithin(std::chrono::milliseconds(1)), std::nullopt);
    EXPECT_EQ(sizes(slow.read(0, 2)), (std::vector<std::int64_t>{0, 0})) << "the rows can still be read";

    slow.release();
    QueryWindow broken(audit, "SELECT Size FROM FileInfo", {});
    audit.execute("DROP TABLE FileInfo");
    // The query fails only when it runs, after the table is dropped, and that failure reaches the
    // caller as StoreError.
    EXPECT_THROW(broken.countWithin(std::chrono::seconds(10)), StoreError);
}

} // namespace
