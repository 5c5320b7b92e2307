#include "audit/store/AuditQueries.h"
#include "audit/store/DataSource.h"
#include "tests/support/TempProgramFolder.h"

#include <gtest/gtest.h>


using namespace quernal;

namespace {

struct FileRecord {
    const char* path;
    const char* company;
    const char* product;
    int shortDates;
    bool copyright;
};

using Rows = std::vector<std::vector<std::string>>;

// A small audit database: every case below is a handful of file records and offsets.
class AuditQueriesTest : public ::testing::Test {
protected:
    tqxtest::TempProgramFolder folder;
    Database audit = folder.open(AuditDb::TqxAudit);
    DataSource source{audit};

    void addFiles(const std::vector<FileRecord>& files)
    {
        // The statement is prepared once and re-bound for each record; ?1..?5 follow the field
        // order of FileRecord.
        Statement& insert = audit.statement("INSERT INTO FileInfo (PathName, Size, Attrib, CompName, Product, "
                                            "ProductVer, NoSDates, Copyright, Location) "
                                            "VALUES (?1, 100, 'A', ?2, ?3, '1.0', ?4, ?5, 0)");
        for (const FileRecord& file : files)
            insert.bindAll({file.path, file.company, file.product, file.shortDates, file.copyright}).run();
    }

    void addOffsets(const std::vector<std::pair<const char*, const char*>>& offsets)
    {
        Statement& insert = audit.statement("INSERT INTO FileComp (PathName, Hex) VALUES (?1, ?2)");
        for (const auto& [path, hex] : offsets)
            insert.bindAll({path, hex}).run();
    }

    // The rows the source's record source gives, each field as text.
    Rows rows()
    {
        // refresh() must come first, because a Bind call only sets the record source, and
        // fieldNames() stays empty until the source is read.
        source.refresh();
        Rows result;
        const std::size_t columns = source.fieldNames().size();
        for (; !source.eof(); source.moveNext()) {
            std::vector<std::string> row;
            for (std::size_t column = 0; column < columns; ++column)
                row.push_back(source.field(column).toText());
            result.push_back(row);
        }
        return result;
    }

    // Takes its argument by value, so the caller's rows stay in query order.
    Rows sorted(Rows rows)
    {
        std::sort(rows.begin(), rows.end());
        return rows;
    }
};

// The "Unknown" company is still listed (Viewer) but the "Unknown" product is not; rows come
// ordered by product, then company.
TEST_F(AuditQueriesTest, ApplicationListsPairProductsWithTheirCompanies)
{
    addFiles({
        {"/p/word.exe", "Wordsmith", "Writer", 2, true},
        {"/p/word.dll", "Wordsmith", "Writer", 0, true},
        {"/p/other/word.exe", "Penman", "Writer", 0, true},   // same product, another company
        {"/p/calc.exe", "Numbers Co", "Calc", 0, true},
        {"/p/x.dll", "Numbers Co", "Unknown", 4, true},          // no product: never listed
        {"/p/y.exe", "Unknown", "Viewer", 1, false},
    });

    BindAllApplications(source);
    EXPECT_EQ(source.recordSource(), kAllApplicationsQuery);
    // Right after binding nothing has been read, so the headings only appear after rows()
    // refreshes.
    EXPECT_EQ(source.fieldNames(), std::vector<std::string>{}) << "binding reads nothing";
    EXPECT_EQ(rows(), (Rows{{"Calc", "Numbers Co"},
                            {"Viewer", "Unknown"},
                            {"Writer", "Penman"},
                            {"Writer", "Wordsmith"}}));
    EXPECT_EQ(source.fieldNames(), (std::vector<std::string>{"Application", "Company Name"}));

    // Only pairs with a file whose short-date count is above zero remain: word.exe (2) keeps
    // Writer/Wordsmith and y.exe (1) keeps Viewer, while Penman and Calc have 0 and x.dll's
    // product is Unknown.
    BindApplicationsWithShortDates(source);
    EXPECT_EQ(sorted(rows()), (Rows{{"Viewer", "Unknown"}, {"Writer", "Wordsmith"}}));
    EXPECT_EQ(source.fieldNames(), (std::vector<std::string>{"Application", "Company Name"}));
}

// "WORDSMITH"/"writer" merge into the Wordsmith/Writer row, and "UNKNOWN" is dropped like
// "Unknown".
TEST_F(AuditQueriesTest, NamesGroupWithoutRegardToCaseAsTheFirstRecordSpellsThem)
{
    addFiles({{"/p/a.exe", "Wordsmith", "Writer", 0, true}, {"/p/b.exe", "WORDSMITH", "writer", 2, true},
              {"/p/c.exe", "Acme", "UNKNOWN", 3, true}});
    BindAllApplications(source);
    EXPECT_EQ(rows(), (Rows{{"Writer", "Wordsmith"}}));
    BindApplicationsWithShortDates(source);
    EXPECT_EQ(rows(), (Rows{{"Writer", "Wordsmith"}}));
    // The owner list groups companies the same way, so Wordsmith appears once.
    source.setRecordSource(kOwnerListQuery);
    EXPECT_EQ(rows(), (Rows{{"Wordsmith"}, {"Acme"}}));
}

TEST_F(AuditQueriesTest, FileInformationListsEveryRecordUnderItsHeadings)
{
    addFiles({{"/p/a.exe", "Wordsmith", "Writer", 2, true}, {"/p/b.txt", "Unknown", "Unknown", 0, false}});
    BindFileInformation(source);
    // The size, attributes and version come from the fixed values in addFiles; the short-date
    // count is read back as text.
    EXPECT_EQ(rows(), (Rows{{"/p/a.exe", "100", "A", "Wordsmith", "Writer", "1.0", "2"},
                            {"/p/b.txt", "100", "A", "Unknown", "Unknown", "1.0", "0"}}));
    EXPECT_EQ(source.fieldNames(), (std::vector<std::string>{"File Name", "File Size", "Attributes", "Company Name",
                                                             "Product", "Version", "# of Short Dates"}));
}

TEST_F(AuditQueriesTest, UserAndApplicationFilesSplitByOwnershipAmongFilesWithShortDates)
{
    addFiles({
        {"/u/notes.txt", "Unknown", "Unknown", 3, false},
        {"/u/clean.txt", "Unknown", "Unknown", 0, false},
        {"/a/zed.exe", "Zed", "Z", 1, true},
        {"/a/acme.exe", "Acme", "A", 5, true},
        {"/a/acme-clean.exe", "Acme", "A", 0, true},
    });
    BindUserFiles(source);
    EXPECT_EQ(rows(), (Rows{{"/u/notes.txt"}}));
    EXPECT_EQ(source.fieldNames(), std::vector<std::string>{"File Name"});

    BindApplicationFiles(source);
    EXPECT_EQ(rows(), (Rows{{"Acme", "/a/acme.exe"}, {"Zed", "/a/zed.exe"}}));
    EXPECT_EQ(source.fieldNames(), (std::vector<std::string>{"Company Name", "File Name"}));
}

TEST_F(AuditQueriesTest, OwnerListHoldsCompaniesWithShortDatesMostFilesFirst)
{
    // Beta has two files with short dates and Acme one, so Beta comes first; the count is of
    // files, not records.
    addFiles({
        {"/a/1", "Acme", "A", 1, true},
        {"/a/2", "Acme", "A", 0, true},
        {"/b/1", "Beta", "B", 1, true},
        {"/b/2", "Beta", "B", 1, true},
        {"/b/3", "Beta", "B", 0, true},
        {"/n/1", "NoDates", "N", 0, true},   // many records, no short dates: absent
        {"/n/2", "NoDates", "N", 0, true},
        {"/n/3", "NoDates", "N", 0, true},
        {"/n/4", "NoDates", "N", 0, true},
    });
    source.setRecordSource(kOwnerListQuery);
    EXPECT_EQ(rows(), (Rows{{"Beta"}, {"Acme"}}));
    EXPECT_EQ(source.fieldNames(), std::vector<std::string>{"CompName"});
}

TEST_F(AuditQueriesTest, OffsetListsSelectTheirFilesAndBindTheCompanyName)
{
    // The company name holds an apostrophe, and /gone/file.exe has offsets but no FileInfo record,
    // so it must appear in no list.
    addFiles({
        {"/o/own.exe", "O'Brien Ltd", "Tool", 2, true},
        {"/o/free.dat", "O'Brien Ltd", "Tool", 1, false},
        {"/a/acme.exe", "Acme", "A", 1, true},
        {"/k/named.exe", "Unknown", "Named", 1, false},   // no company, but a product
        {"/k/claimed.exe", "Unknown", "Unknown", 1, true}, // no company, but claims ownership
        {"/k/bare.txt", "Unknown", "Unknown", 1, false},   // neither: a user file
    });
    addOffsets({{"/o/own.exe", "1F"}, {"/o/own.exe", "2A"}, {"/o/free.dat", "10"}, {"/a/acme.exe", "33"},
                {"/k/named.exe", "40"}, {"/k/claimed.exe", "41"}, {"/k/bare.txt", "42"},
                {"/gone/file.exe", "50"}});   // offsets of a file without a record

    BindCompanyFiles(source, "O'Brien Ltd");
    // The record source is the same constant for every name, so the name goes in as a bound value.
    EXPECT_EQ(source.recordSource(), kCompanyFilesQuery) << "the name is bound, not part of the text";
    EXPECT_EQ(sorted(rows()), (Rows{{"/o/free.dat", "10"}, {"/o/own.exe", "1F"}, {"/o/own.exe", "2A"}}));
    EXPECT_EQ(source.fieldNames(), (std::vector<std::string>{"File", "Hex"}));

    BindCompanyFiles(source, "o'brien LTD");
    EXPECT_EQ(rows().size(), 3u) << "company names compare without regard to case";

    BindOwnedCompanyFiles(source, "O'Brien Ltd");
    EXPECT_EQ(sorted(rows()), (Rows{{"/o/own.exe", "1F"}, {"/o/own.exe", "2A"}}));

    BindUnknownOwnerFiles(source);
    EXPECT_EQ(sorted(rows()), (Rows{{"/k/claimed.exe", "41"}, {"/k/named.exe", "40"}}));

    // An empty result still carries the offset headings.
    BindNoFiles(source);
    EXPECT_EQ(rows(), Rows{});
    EXPECT_EQ(source.fieldNames(), (std::vector<std::string>{"File", "Hex"}));

    BindRemediableFiles(source);
    EXPECT_EQ(sorted(rows()), (Rows{{"/k/bare.txt", "42"}, {"/k/named.exe", "40"}, {"/o/free.dat", "10"}}));
}

TEST_F(AuditQueriesTest, AnOffsetIsListedOnceEvenWhenTwoRecordsNameItsFile)
{
    // Two identical records would give a plain join two copies of the offset; the list must hold
    // it once.
    addFiles({{"/a/twice.exe", "Acme", "A", 1, true}, {"/a/twice.exe", "Acme", "A", 1, true}});
    addOffsets({{"/a/twice.exe", "1F"}});
    BindCompanyFiles(source, "Acme");
    EXPECT_EQ(rows(), (Rows{{"/a/twice.exe", "1F"}}));
}

TEST_F(AuditQueriesTest, VendorCountsGiveEachCompanysFilesWithShortDatesLargestFirst)
{
    addFiles({{"/a/1", "Acme", "A", 3, true}, {"/b/1", "Beta", "B", 1, true}, {"/b/2", "Beta", "B", 2, true},
              {"/b/3", "Beta", "B", 0, true}, {"/z/1", "Zeta", "Z", 0, true}});
    // Unlike the application bindings, this one fills fieldNames() itself and leaves the source on
    // its first row, so it is read without refresh().
    BindVendorCounts(source);
    EXPECT_EQ(source.fieldNames(), (std::vector<std::string>{"CompName", "NumberOfDups"}));
    Rows result;
    for (; !source.eof(); source.moveNext())
        result.push_back({source.text("CompName"), source.text("NumberOfDups")});
    // Beta counts b/1 and b/2, not its 3 short dates; Acme counts 1 file, not 3; Zeta has none and
    // is absent.
    EXPECT_EQ(result, (Rows{{"Beta", "2"}, {"Acme", "1"}}));
}

TEST_F(AuditQueriesTest, OwnershipCountsCountAFileOnceWhateverItsFindingCount)
{
    addFiles({{"/a/1", "Acme", "A", 7, true}, {"/a/2", "Acme", "A", 7, true}, {"/a/3", "Acme", "A", 1, true},
              {"/u/1", "Unknown", "Unknown", 2, false}, {"/u/2", "Unknown", "Unknown", 0, false}});
    BindOwnershipCounts(source);
    std::int64_t owned = 0;
    std::int64_t notOwned = 0;
    for (; !source.eof(); source.moveNext())
        (source.boolean("Copyright Field") ? owned : notOwned) += source.integer("NumberOfDups");
    EXPECT_EQ(owned, 3);
    EXPECT_EQ(notOwned, 1);
}

TEST_F(AuditQueriesTest, SystemFilesAreCountedFromTheStoredQuery)
{
    // An empty FileInfo gives 0, not an error.
    EXPECT_EQ(CountSystemFiles(source), 0);
    // Only PathName and Location are set; Location 1 marks the two counted rows, and addFiles
    // always writes 0.
    audit.execute("INSERT INTO FileInfo (PathName, Location) VALUES ('/usr/lib/a.so', 1), ('/usr/lib/b.so', 1), "
                  "('/home/c.txt', 0)");
    EXPECT_EQ(CountSystemFiles(source), 2);
}

TEST(DiagnosisCountsTest, CountsEveryDiagnosisRowByVerdict)
{
    tqxtest::TempProgramFolder folder;
    Database log = folder.open(AuditDb::Log);
    // Rows are counted, not distinct files: '/a' twice gives 2 positive.
    log.execute("INSERT INTO FilesDiag (Fname, Positive) VALUES ('/a', 1), ('/a', 1), ('/b', 0)");
    DataSource source(log);
    BindDiagnosisCounts(source);
    std::map<bool, std::int64_t> counts;
    for (; !source.eof(); source.moveNext())
        counts[source.boolean("Positive Field")] = source.integer("NumberOfDups");
    EXPECT_EQ(counts, (std::map<bool, std::int64_t>{{false, 1}, {true, 2}}));
}

} // namespace
