/*
 * Holds the SQL behind the audit result pages and points data sources at it. Macros supply shared
 * heads and tails that the constants complete, since adjacent literals join at compile time. Every
 * Bind function sets a record source, with the company as parameter ?1 where one is taken. The
 * count binders also refresh, and CountSystemFiles sums rows. AuditHasFileRecords asks the audit
 * database directly through its cached statement.
 */
#include "audit/store/AuditQueries.h"

#include "audit/store/DataSource.h"
#include "audit/store/Database.h"

namespace quernal {

namespace {

// A group of file records shows the names as its first stored record spells them (names group
// without regard to case): the groups are found through the indexes, then their first rows
// are read by rowid.
#define APPLICATION_PAIRS_HAVING                                                                           \
    "SELECT Application.Product AS Application, Application.CompName AS [Company Name]"                   \
    " FROM (SELECT min(FileInfo.rowid) AS firstRow FROM FileInfo"                                          \
    " GROUP BY FileInfo.Product, FileInfo.CompName"                                                        \
    " HAVING FileInfo.Product <> 'Unknown' AND Count(FileInfo.CompName) > 0 AND Count(FileInfo.Product) > 0"
// Closes the derived table after any further HAVING terms, so a constant can splice a condition
// between head and tail. The head's Count terms drop any group whose company or product is NULL,
// because Count skips NULLs and such a group counts 0.
#define APPLICATION_PAIRS_END                                                                              \
    ") AS Pair JOIN FileInfo AS Application ON Application.rowid = Pair.firstRow"                          \
    " ORDER BY Application.Product, Application.CompName"

// Each offset row at most once, whatever the file records it matches: the offsets are read
// straight from FileComp and the file records only decide which paths qualify. One company's
// files are few: they are looked up first and their offsets sought. The others match a large
// share of the files: the offsets are read in order and each one's file record is sought, so
// that the first rows come at once; the unary + keeps the planner on the PathName index
// there (it would otherwise walk an index of the flag for every offset).
#define OFFSETS_OF_FEW_FILES_WHERE                                                                         \
    "SELECT FileComp.PathName AS File, FileComp.Hex AS Hex FROM FileComp"                                  \
    " WHERE FileComp.PathName IN (SELECT FileInfo.PathName FROM FileInfo WHERE "
// Leaves the correlated EXISTS open: the appended condition must end with the ")" that closes it.
#define OFFSETS_OF_MANY_FILES_WHERE                                                                        \
    "SELECT FileComp.PathName AS File, FileComp.Hex AS Hex FROM FileComp"                                  \
    " WHERE EXISTS (SELECT 1 FROM FileInfo WHERE FileInfo.PathName = FileComp.PathName AND "

} // namespace

// No further HAVING term, so every pair passing the head's test is listed.
const char* const kAllApplicationsQuery = APPLICATION_PAIRS_HAVING APPLICATION_PAIRS_END;

// The spliced term keeps only pairs whose records' NoSDates add up to more than 0.
const char* const kApplicationsWithShortDatesQuery =
    APPLICATION_PAIRS_HAVING " AND Sum(FileInfo.NoSDates) > 0" APPLICATION_PAIRS_END;

const char* const kFileInformationQuery =
    "SELECT FileInfo.PathName AS [File Name], FileInfo.Size AS [File Size], FileInfo.Attrib AS Attributes,"
    " FileInfo.CompName AS [Company Name], FileInfo.Product AS Product, FileInfo.ProductVer AS Version,"
    " FileInfo.NoSDates AS [# of Short Dates]"
    " FROM FileInfo";

const char* const kUserFilesQuery =
    "SELECT FileInfo.PathName AS [File Name] FROM FileInfo"
    " WHERE FileInfo.Copyright = 0 AND FileInfo.NoSDates > 0";

const char* const kApplicationFilesQuery =
    "SELECT FileInfo.CompName AS [Company Name], FileInfo.PathName AS [File Name] FROM FileInfo"
    " WHERE FileInfo.Copyright = 1 AND FileInfo.NoSDates > 0"
    " ORDER BY FileInfo.CompName";

// Groups by company alone; a NULL company gives a Count of 0 and is dropped. The name shown comes
// from the group's lowest rowid, and ties in file count fall back to name order.
const char* const kOwnerListQuery =
    "SELECT Owner.CompName AS CompName"
    " FROM (SELECT min(FileInfo.rowid) AS firstRow, Count(FileInfo.CompName) AS files FROM FileInfo"
    " GROUP BY FileInfo.CompName"
    " HAVING Count(FileInfo.CompName) > 0 AND Sum(FileInfo.NoSDates) > 0) AS Company"
    " JOIN FileInfo AS Owner ON Owner.rowid = Company.firstRow"
    " ORDER BY Company.files DESC, Owner.CompName";

// The trailing ")" closes the IN subquery that the few-files head opened.
const char* const kCompanyFilesQuery = OFFSETS_OF_FEW_FILES_WHERE "FileInfo.CompName = ?1)";

const char* const kOwnedCompanyFilesQuery =
    OFFSETS_OF_FEW_FILES_WHERE "FileInfo.CompName = ?1 AND +FileInfo.Copyright = 1)";

// Both branches require CompName 'Unknown'; a record then qualifies if it names a product other
// than 'Unknown' or claims ownership.
const char* const kUnknownOwnerFilesQuery =
    OFFSETS_OF_MANY_FILES_WHERE "((+FileInfo.CompName = 'Unknown' AND +FileInfo.Product <> 'Unknown')"
    " OR (+FileInfo.CompName = 'Unknown' AND +FileInfo.Copyright = 1)))";

// The literal empty name stands where ?1 would be, so nothing is bound.
const char* const kNoFilesQuery = OFFSETS_OF_FEW_FILES_WHERE "FileInfo.CompName = '')";

const char* const kRemediableFilesQuery = OFFSETS_OF_MANY_FILES_WHERE "+FileInfo.Copyright = 0)";

// A plain join: a path with several FileInfo records returns its offsets once per record.
const char* const kCompanyOffsetsQuery =
    "SELECT FileInfo.CompName AS [Company Name], FileComp.PathName AS File, FileComp.Hex AS Hex"
    " FROM FileComp JOIN FileInfo ON FileInfo.PathName = FileComp.PathName";

// Reads the QCompList_SDates stored query; companies whose summed count is 0 are left out, and the
// largest sum comes first.
const char* const kVendorCountsQuery =
    "SELECT First(QCompList_SDates.CompName) AS CompName, Sum(QCompList_SDates.NumberOfDups) AS NumberOfDups"
    " FROM QCompList_SDates"
    " GROUP BY QCompList_SDates.CompName"
    " HAVING Count(QCompList_SDates.CompName) > 0 AND Sum(QCompList_SDates.NumberOfDups) > 0"
    " ORDER BY Sum(QCompList_SDates.NumberOfDups) DESC";

const char* const kFleetVendorsQuery =
    "SELECT QCompList_SDates.CompName AS [Company Name], 1 AS PCs, QCompList_SDates.NumberOfDups AS Files"
    " FROM QCompList_SDates";

// An aggregate with no GROUP BY always returns one row: with no file carrying short dates both
// columns are 0.
const char* const kFleetTotalsQuery =
    "SELECT Count(*) > 0 AS PCs, Count(*) AS Files FROM FileInfo WHERE FileInfo.NoSDates > 0";

// One row per Positive value; a NULL verdict counts 0 and is dropped by HAVING.
const char* const kDiagnosisCountsQuery =
    "SELECT First(FilesDiag.Positive) AS [Positive Field], Count(FilesDiag.Positive) AS NumberOfDups"
    " FROM FilesDiag"
    " GROUP BY FilesDiag.Positive"
    " HAVING Count(FilesDiag.Positive) > 0";

// Grouped by flag and NoSDates together, so one flag can give several rows, one per distinct
// finding count.
const char* const kOwnershipCountsQuery =
    "SELECT First(FileInfo.Copyright) AS [Copyright Field], Count(FileInfo.Copyright) AS NumberOfDups"
    " FROM FileInfo"
    " WHERE FileInfo.NoSDates > 0"
    " GROUP BY FileInfo.Copyright, FileInfo.NoSDates"
    " HAVING Count(FileInfo.Copyright) > 0";

// The name of a stored query rather than a SELECT; QSysDir yields the NumberOfDups column that
// CountSystemFiles reads.
const char* const kSystemFilesQuery = "QSysDir";

// "Date of Diagnosis " keeps its trailing blank in the scanned files grid: the captions are
// the program's own texts.
const char* const kDiagnosedFilesQuery =
    "SELECT FileLog.Fname AS [File Name], FileLog.Offset AS [Offset Address], FileLog.LinkDate AS [Offset Link],"
    " FileLog.User_ID AS [User ID], FileLog.Positive AS [Short Date Usage], FileLog.Rect AS Corrected,"
    " FileLog.Date_Time AS [Date of Diagnosis], FileLog.Auth_Code AS [Auth Code], FileLog.Comp_ID AS [Comp ID],"
    " FileLog.Network AS Network"
    " FROM FileLog";

const char* const kScannedFilesQuery =
    "SELECT FilesDiag.Fname AS [File Name], FilesDiag.Positive AS [Short Date Usage], FilesDiag.User_ID AS [User ID],"
    " FilesDiag.Auth_Code AS [Auth Code], FilesDiag.Date_Time AS [Date of Diagnosis ], FilesDiag.Comp_ID AS [Comp ID],"
    " FilesDiag.Network AS Network"
    " FROM FilesDiag";

#undef APPLICATION_PAIRS_HAVING
#undef APPLICATION_PAIRS_END
#undef OFFSETS_OF_FEW_FILES_WHERE
#undef OFFSETS_OF_MANY_FILES_WHERE

void BindAllApplications(DataSource& source)
{
    source.setRecordSource(kAllApplicationsQuery);
}

void BindApplicationsWithShortDates(DataSource& source)
{
    source.setRecordSource(kApplicationsWithShortDatesQuery);
}

void BindFileInformation(DataSource& source)
{
    source.setRecordSource(kFileInformationQuery);
}

void BindUserFiles(DataSource& source)
{
    source.setRecordSource(kUserFilesQuery);
}

void BindApplicationFiles(DataSource& source)
{
    source.setRecordSource(kApplicationFilesQuery);
}

void BindDiagnosedFiles(DataSource& source)
{
    source.setRecordSource(kDiagnosedFilesQuery);
}

void BindScannedFiles(DataSource& source)
{
    source.setRecordSource(kScannedFilesQuery);
}

void BindRemediableFiles(DataSource& source)
{
    source.setRecordSource(kRemediableFilesQuery);
}

void BindCompanyFiles(DataSource& source, const std::string& company)
{
    source.setRecordSource(kCompanyFilesQuery, {FieldValue(company)});
}

void BindOwnedCompanyFiles(DataSource& source, const std::string& company)
{
    source.setRecordSource(kOwnedCompanyFilesQuery, {FieldValue(company)});
}

void BindUnknownOwnerFiles(DataSource& source)
{
    source.setRecordSource(kUnknownOwnerFilesQuery);
}

void BindNoFiles(DataSource& source)
{
    source.setRecordSource(kNoFilesQuery);
}

void BindVendorCounts(DataSource& source)
{
    source.setRecordSource(kVendorCountsQuery);
    // Refreshing here runs the query at once, so its few rows are ready before the graph reads
    // them.
    source.refresh();
}

void BindDiagnosisCounts(DataSource& source)
{
    source.setRecordSource(kDiagnosisCountsQuery);
    source.refresh();
}

void BindOwnershipCounts(DataSource& source)
{
    source.setRecordSource(kOwnershipCountsQuery);
    source.refresh();
}

std::int32_t CountSystemFiles(DataSource& source)
{
    source.setRecordSource(kSystemFilesQuery);
    source.refresh();
    std::int32_t total = 0;
    // Every row the source yields is added; the stored query gives one, and no rows leave the
    // total at 0.
    for (; !source.eof(); source.moveNext())
        total += static_cast<std::int32_t>(source.integer("NumberOfDups"));
    return total;
}

bool AuditHasFileRecords(Database& audit)
{
    Statement& any = audit.statement("SELECT EXISTS (SELECT 1 FROM FileInfo)");
    // The statement is cached and shared, so it is reset before stepping in case an earlier use
    // left it mid-result.
    any.reset();
    // EXISTS gives exactly one row holding 0 or 1; a step that yields no row reads as no records.
    const bool hasFiles = any.step() && any.columnInteger(0) != 0;
    // Reset again so the cached statement keeps no read open between calls.
    any.reset();
    return hasFiles;
}

} // namespace quernal
