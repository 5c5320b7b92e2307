/*
 * Checks StoreOneField and DeleteAllRows against the tables of a fresh system-info database.
 * StoreOneField writes one named field of the first row, creating that row when the table is
 * empty. DeleteAllRows clears only the table its DataSource names, and an empty table raises no
 * error.
 */
#include "audit/store/TableWriters.h"
#include "tests/support/TempProgramFolder.h"

#include <gtest/gtest.h>

using namespace quernal;

namespace {

class TableWritersTest : public ::testing::Test {
protected:
    tqxtest::TempProgramFolder folder;
    Database sysInfo = folder.open(AuditDb::SysInfo);
    DataSource pcInfo{sysInfo, "PCInfo"};

    // Counts through a separately prepared statement, so the result does not depend on where the
    // DataSource cursor stands.
    std::int64_t count(const char* table)
    {
        Statement query = sysInfo.prepare(std::string("SELECT count(*) FROM ") + table);
        query.step();
        return query.columnInteger(0);
    }
};

TEST_F(TableWritersTest, StoreOneFieldCreatesTheSingleRowOfAnEmptyTable)
{
    StoreOneField("User", "Ann Smith", pcInfo);
    StoreOneField("RAM", "65,024 K RAM", pcInfo);
    EXPECT_EQ(count("PCInfo"), 1);
    // The source is refreshed so that it reads the rows that StoreOneField wrote.
    pcInfo.refresh();
    EXPECT_EQ(pcInfo.text("User"), "Ann Smith");
    EXPECT_EQ(pcInfo.text("RAM"), "65,024 K RAM");
}

TEST_F(TableWritersTest, StoreOneFieldChangesOnlyTheFirstRowOfAFilledTable)
{
    // Two rows exist before the call, so the write must pick the first one and leave the second
    // alone.
    sysInfo.execute("INSERT INTO PCInfo (User, ShortDate) VALUES ('first', 'dd/MM/yy'), ('second', 'yy/MM/dd')");
    StoreOneField("ShortDate", "dd/MM/yyyy", pcInfo);
    pcInfo.refresh();
    EXPECT_EQ(pcInfo.text("ShortDate"), "dd/MM/yyyy");
    EXPECT_EQ(pcInfo.text("User"), "first");
    // The second row keeps its own ShortDate, which shows that only the first row changed.
    pcInfo.moveNext();
    EXPECT_EQ(pcInfo.text("ShortDate"), "yy/MM/dd");
    EXPECT_EQ(count("PCInfo"), 2);
}

TEST_F(TableWritersTest, StoreOneFieldStoresAnEmptyValueAsOneBlank)
{
    StoreOneField("Organisation", "", pcInfo);
    Statement raw = sysInfo.prepare("SELECT Organisation, typeof(Organisation) FROM PCInfo");
    ASSERT_TRUE(raw.step());
    // An empty value is stored as text holding one blank, not as null or an empty string, as
    // typeof confirms.
    EXPECT_EQ(raw.columnText(0), " ");
    EXPECT_EQ(raw.columnText(1), "text");
}

TEST_F(TableWritersTest, DeleteAllRowsEmptiesOnlyTheSourcesTable)
{
    sysInfo.execute("INSERT INTO DriveInfo (Drive) VALUES ('/'), ('/home'), ('/media/usb')");
    sysInfo.execute("INSERT INTO GraphsInfo (G1SDate) VALUES ('3')");
    DataSource drives(sysInfo, "DriveInfo");
    DeleteAllRows(drives);
    EXPECT_EQ(count("DriveInfo"), 0);
    EXPECT_EQ(count("GraphsInfo"), 1);
    DeleteAllRows(drives);   // an empty table stays empty without complaint
    EXPECT_EQ(count("DriveInfo"), 0);
}

} // namespace
