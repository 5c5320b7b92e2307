/*
 * Tests stored queries over FileInfo in the TqxAudit database through DataSource. A DataSource
 * takes either a stored query's name or SQL text, is filled by refresh and walked with eof and
 * moveNext. The fixture's add inserts rows with a path, a company (null when nullptr), a
 * short-date count and a location, with Product fixed at 'p'.
 */
#include "audit/store/DataSource.h"
#include "tests/support/TempProgramFolder.h"

#include <gtest/gtest.h>

#include <map>

using namespace quernal;

namespace {

struct FileRow {
    const char* path;
    const char* company;   // nullptr stores a null
    // Stored in NoSDates.
    int shortDates;
    // Stored in Location.
    int location;
};

class StoredQueriesTest : public ::testing::Test {
protected:
    tqxtest::TempProgramFolder folder;
    Database audit = folder.open(AuditDb::TqxAudit);

    void add(const std::vector<FileRow>& rows)
    {
        // The statement is prepared once and rebound for each row.
        Statement& insert = audit.statement(
            "INSERT INTO FileInfo (PathName, CompName, NoSDates, Location, Product) VALUES (?1, ?2, ?3, ?4, 'p')");
        for (const FileRow& row : rows) {
            insert.bindAll({row.path, row.company ? FieldValue(row.company) : FieldValue(), row.shortDates,
                            row.location})
                .run();
        }
    }
};

TEST_F(StoredQueriesTest, CompanyListCountsEachCompanysFilesWithShortDates)
{
    // The expected counts are numbers of files, not short dates. Acme gets 2 from /a/1 and /a/2,
    // since /a/3 has none. Unknown gets 3 from /a/4, the blank and the null. Zeta has location 1
    // and is left out.
    add({
        {"/a/1", "Acme", 3, 0},
        {"/a/2", "ACME", 1, 0},      // same company in another case
        {"/a/3", "Acme", 0, 0},      // no short dates: not counted
        {"/a/4", "Unknown", 2, 0},
        {"/a/5", " ", 5, 0},         // a blank company stands for Unknown
        {"/a/6", nullptr, 1, 0},
        {"/a/7", "Zeta", 0, 1},      // only files without findings: company absent
    });
    DataSource query(audit, "QCompList_SDates");
    query.refresh();
    std::map<std::string, std::int64_t> counts;
    for (; !query.eof(); query.moveNext()) {
        std::string name = query.text("CompName");
        // Names are lowercased so that whichever spelling a group returns lands on one key.
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        counts[name] += query.integer("NumberOfDups");
    }
    EXPECT_EQ(counts, (std::map<std::string, std::int64_t>{{"acme", 2}, {"unknown", 3}}));
    EXPECT_EQ(query.rowCount(), 2u) << "company names group without regard to case";
}

TEST_F(StoredQueriesTest, VendorCountsQueryRunsOverTheCompanyList)
{
    // Beta has two files with short dates and Acme one, so ordering by the sum descending puts
    // Beta first with 2.
    add({{"/a/1", "Acme", 3, 0}, {"/a/2", "Beta", 1, 0}, {"/a/3", "Beta", 2, 0}});
    DataSource query(audit,
                     "SELECT First(QCompList_SDates.CompName) AS [CompName], Sum(QCompList_SDates.NumberOfDups) AS "
                     "NumberOfDups FROM QCompList_SDates GROUP BY QCompList_SDates.CompName HAVING "
                     "(((Count(QCompList_SDates.CompName))>0) AND ((Sum(QCompList_SDates.NumberOfDups))>0)) ORDER BY "
                     "Sum(QCompList_SDates.NumberOfDups) DESC");
    query.refresh();
    ASSERT_EQ(query.rowCount(), 2u);
    EXPECT_EQ(query.text("CompName"), "Beta");
    EXPECT_EQ(query.integer("NumberOfDups"), 2);
}

TEST_F(StoredQueriesTest, SystemFolderQueryCountsFilesInTheSystemFolder)
{
    DataSource query(audit, "QSysDir");
    query.refresh();
    // Even with an empty table the query gives one row, counting 0.
    ASSERT_EQ(query.rowCount(), 1u);
    EXPECT_EQ(query.integer("NumberOfDups"), 0);

    add({{"/usr/lib/a.dll", "Acme", 0, 1}, {"/usr/lib/b.dll", "Acme", 4, 1}, {"/home/c.txt", nullptr, 2, 0}});
    query.refresh();
    std::int64_t sum = 0;
    for (; !query.eof(); query.moveNext())
        sum += query.integer("NumberOfDups");
    // The sum is 2, matching the two /usr/lib files rather than their short-date total of 4.
    EXPECT_EQ(sum, 2);
}

} // namespace
