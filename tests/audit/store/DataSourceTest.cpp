/*
 * Tests DataSource over the log database: navigation, indexed seeks, criteria searches, edits,
 * deletes and read-only SQL sources. addLogRow adds each FileLog row through its own table-backed
 * DataSource using refresh, addNew, setField and update, so the row-writing path is tested too. A
 * source must be refreshed before it is read, and setIndex must come before that refresh. Misuse
 * is reported by throwing StoreError.
 */
#include "audit/store/DataSource.h"
#include "audit/store/StoreError.h"
#include "tests/support/TempProgramFolder.h"

#include <gtest/gtest.h>

using namespace quernal;

namespace {

class DataSourceTest : public ::testing::Test {
protected:
    tqxtest::TempProgramFolder folder;
    Database log = folder.open(AuditDb::Log);

    void addLogRow(const std::string& fname, const std::string& offset)
    {
        // The table is refreshed before addNew, and update() writes the row.
        DataSource rows(log, "FileLog");
        rows.refresh();
        rows.addNew();
        rows.setField("Fname", fname);
        rows.setField("Offset", offset);
        rows.update();
    }

    std::vector<std::string> offsetsOf(DataSource& source)
    {
        std::vector<std::string> offsets;
        // moveFirst rewinds, so a source already walked to its end can be read again.
        for (source.moveFirst(); !source.eof(); source.moveNext())
            offsets.push_back(source.text("Offset"));
        return offsets;
    }
};

TEST_F(DataSourceTest, NavigatesRowsInInsertOrderAndReportsEndOfRows)
{
    DataSource rows(log, "FileLog");
    rows.refresh();
    // An empty table is at both ends at once.
    EXPECT_TRUE(rows.eof());
    EXPECT_TRUE(rows.bof());

    addLogRow("/a/x.txt", "10");
    addLogRow("/a/y.txt", "20");
    addLogRow("/a/z.txt", "30");
    rows.refresh();
    EXPECT_EQ(rows.rowCount(), 3u);
    EXPECT_EQ(offsetsOf(rows), (std::vector<std::string>{"10", "20", "30"}));
    rows.moveLast();
    EXPECT_EQ(rows.text("Fname"), "/a/z.txt");
    rows.movePrevious();
    EXPECT_EQ(rows.text("Fname"), "/a/y.txt");
    rows.moveLast();
    rows.moveNext();
    EXPECT_TRUE(rows.eof());
    // Moving past the end or reading a field there throws rather than leaving the position
    // undefined.
    EXPECT_THROW(rows.moveNext(), StoreError);
    EXPECT_THROW(rows.field("Fname"), StoreError);
}

TEST_F(DataSourceTest, SeekOnIndexComparesPathsExactlyAndFollowsIndexOrder)
{
    addLogRow("/data/report.doc", "1");
    addLogRow("/data/other.doc", "2");
    addLogRow("/data/Report.doc", "3");
    addLogRow("/data/report.doc", "4");
    DataSource rows(log, "FileLog");
    // The index is chosen before refresh; rows then follow Fname order, with equal keys kept
    // together in insert order.
    rows.setIndex("Fname");
    rows.refresh();

    ASSERT_TRUE(rows.seek("Fname", std::string("/data/report.doc")));
    EXPECT_EQ(rows.text("Offset"), "1");
    rows.moveNext();
    // Offset 3's "/data/Report.doc" was inserted between 1 and 4, but the index keeps the equal
    // keys together.
    EXPECT_EQ(rows.text("Offset"), "4") << "the next row in index order holds the same key";
    ASSERT_TRUE(rows.seek("Fname", std::string("/data/Report.doc")));
    EXPECT_EQ(rows.text("Offset"), "3");
    // Path keys compare with case, so the upper-case path finds nothing.
    EXPECT_FALSE(rows.seek("Fname", std::string("/DATA/REPORT.DOC")));
    EXPECT_FALSE(rows.seek("Fname", std::string("/data/missing.doc")));
    // A failed seek sets noMatch and leaves the source at its end.
    EXPECT_TRUE(rows.noMatch());
    EXPECT_TRUE(rows.eof());
}

TEST_F(DataSourceTest, SeekAndDeleteRemovesEveryRowOfExactlyThatPath)
{
    addLogRow("/data/report.doc", "1");
    addLogRow("/data/other.doc", "2");
    addLogRow("/data/report.doc", "3");
    addLogRow("/data/Report.doc", "4");
    DataSource rows(log, "FileLog");
    rows.setIndex("Fname");
    rows.refresh();
    // Each seek starts from the index again, so the loop ends only when no exact match is left;
    // offsets 1 and 3 go, and 4 stays because its path differs in case.
    while (rows.seek("Fname", std::string("/data/report.doc")))
        rows.deleteRow();

    // Clearing the index brings back the unindexed order for the check.
    rows.setIndex("");
    rows.refresh();
    EXPECT_EQ(offsetsOf(rows), (std::vector<std::string>{"2", "4"}));
}

TEST_F(DataSourceTest, SeekOnAnIndexOfAnotherTableIsAnError)
{
    DataSource rows(log, "FileLog");
    // Log_User_Comp is not an index of FileLog, so refresh throws.
    rows.setIndex("Log_User_Comp");
    EXPECT_THROW(rows.refresh(), StoreError);
}

TEST_F(DataSourceTest, CriteriaSearchBindsValuesAndIgnoresTheCaseOfText)
{
    addLogRow("/a/x.txt", "1F");
    addLogRow("/a/y.txt", "2a");
    addLogRow("/a/it's.txt", "1f");
    DataSource rows(log, "FileLog");
    rows.refresh();

    // "1F" matches "1f" here: Offset compares without case, while Fname below compares exactly.
    ASSERT_TRUE(rows.findFirst("Offset = ?1", {std::string("1f")}));
    EXPECT_EQ(rows.text("Fname"), "/a/x.txt");
    ASSERT_TRUE(rows.findNext("Offset = ?1", {std::string("1f")}));
    EXPECT_EQ(rows.text("Fname"), "/a/it's.txt");
    EXPECT_FALSE(rows.findNext("Offset = ?1", {std::string("1f")}));
    EXPECT_EQ(rows.text("Fname"), "/a/it's.txt") << "a failed search keeps the current row";

    // A value with an apostrophe is data, never SQL.
    ASSERT_TRUE(rows.findFirst("Fname = ?1", {std::string("/a/it's.txt")}));
    EXPECT_EQ(rows.text("Offset"), "1f");
    EXPECT_FALSE(rows.findFirst("Fname = ?1", {std::string("/A/IT'S.TXT")})) << "paths compare exactly";
    // The injected text is a bound value, so it matches no path.
    EXPECT_FALSE(rows.findFirst("Fname = ?1", {std::string("x' OR '1'='1")}));
}

TEST_F(DataSourceTest, EditChangesOnlyTheCurrentRowAndYesNoFieldsAreBooleans)
{
    addLogRow("/a/x.txt", "1");
    addLogRow("/a/y.txt", "2");
    DataSource rows(log, "FileLog");
    rows.refresh();
    // Only the second row is edited; the first keeps Positive unset.
    rows.moveNext();
    rows.edit();
    rows.setField("Positive", true);
    rows.setField("LinkDate", "Date$");
    rows.update();

    rows.refresh();
    // boolean() reads the null field as false.
    EXPECT_FALSE(rows.boolean("Positive"));
    EXPECT_TRUE(rows.field("Positive").isNull()) << "a field never written stays null";
    rows.moveNext();
    EXPECT_TRUE(rows.field("Positive").isBool());
    EXPECT_TRUE(rows.boolean("Positive"));
    EXPECT_EQ(rows.text("LinkDate"), "Date$");

    Statement& raw = log.statement("SELECT Positive FROM FileLog WHERE Fname = '/a/y.txt'");
    ASSERT_TRUE(raw.step());
    EXPECT_EQ(raw.columnInteger(0), 1) << "Yes is stored as 1";
    // The statement belongs to log, so it is reset rather than left partway through its rows.
    raw.reset();
}

TEST_F(DataSourceTest, DeleteThenMoveNextReachesTheFollowingRow)
{
    addLogRow("/a/1", "1");
    addLogRow("/a/2", "2");
    addLogRow("/a/3", "3");
    DataSource rows(log, "FileLog");
    rows.refresh();
    // The first row is deleted while current; the position stays there with no fields until
    // moveNext.
    rows.deleteRow();
    EXPECT_THROW(rows.field("Offset"), StoreError) << "a deleted row has no fields";
    rows.moveNext();
    EXPECT_EQ(rows.text("Offset"), "2");
    rows.refresh();
    EXPECT_EQ(rows.rowCount(), 2u);
}

TEST_F(DataSourceTest, SqlSourcesAreReadOnlyWithTheirAliases)
{
    addLogRow("/a/x.txt", "1");
    addLogRow("/a/x.txt", "2");
    addLogRow("/a/y.txt", "3");
    // The bracketed aliases become the field names; ORDER BY 2 DESC puts x.txt, with 2 findings,
    // first.
    DataSource query(log, "SELECT Fname AS [File Name], Count(*) AS Findings FROM FileLog GROUP BY Fname ORDER BY 2 DESC");
    query.refresh();
    EXPECT_FALSE(query.isTable());
    EXPECT_EQ(query.fieldNames(), (std::vector<std::string>{"File Name", "Findings"}));
    EXPECT_EQ(query.text("File Name"), "/a/x.txt");
    EXPECT_EQ(query.integer("Findings"), 2);
    // A SQL source cannot add rows or run a criteria search.
    EXPECT_THROW(query.addNew(), StoreError);
    EXPECT_THROW(query.findFirst("1", {}), StoreError);
}

TEST_F(DataSourceTest, SqlSourceValuesAreBoundNotSpliced)
{
    addLogRow("/a/it's.txt", "1");
    addLogRow("/a/other.txt", "2");
    DataSource query(log, "SELECT Offset FROM FileLog WHERE Fname = ?1");
    // The value is bound to ?1, so the apostrophe stays data and the injected text matches no row.
    query.setRecordSource("SELECT Offset FROM FileLog WHERE Fname = ?1", {std::string("/a/it's.txt")});
    query.refresh();
    ASSERT_EQ(query.rowCount(), 1u);
    EXPECT_EQ(query.text("Offset"), "1");
    query.setRecordSource("SELECT Offset FROM FileLog WHERE Fname = ?1", {std::string("x' OR '1'='1")});
    query.refresh();
    EXPECT_EQ(query.rowCount(), 0u);
}

TEST_F(DataSourceTest, UnknownFieldAndUpdateWithoutEditAreErrors)
{
    DataSource rows(log, "FileLog");
    rows.refresh();
    // addNew starts an add, which cancelUpdate drops; after that update and setField throw because
    // no add or edit is open.
    rows.addNew();
    EXPECT_THROW(rows.setField("NoSuchField", "x"), StoreError);
    rows.cancelUpdate();
    EXPECT_THROW(rows.update(), StoreError);
    EXPECT_THROW(rows.setField("Fname", "x"), StoreError);
}

TEST_F(DataSourceTest, FirstAggregateGivesTheGroupsFirstRow)
{
    addLogRow("/a/x.txt", "A1");
    addLogRow("/a/x.txt", "B2");
    // First() takes the group's earliest row, "A1", not the smallest or largest.
    DataSource query(log, "SELECT First(FileLog.Offset) AS FirstOffset FROM FileLog GROUP BY Fname");
    query.refresh();
    ASSERT_EQ(query.rowCount(), 1u);
    EXPECT_EQ(query.text("FirstOffset"), "A1");
}

} // namespace
