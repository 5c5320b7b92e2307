/*
 * Holds a fixed table of named SQL report queries, built at compile time by joining string-literal
 * macro fragments, and finds one by name. Every query filters its rows through ONE_PC on the bound
 * value $1, so one text serves a single PC or the whole fleet. Queries whose rows belong to one PC
 * start their select list with PC_COLUMNS, which gives FleetReportData the "PC" and machine_key
 * columns it sorts by and shows. The macros are undefined right after the table, so they cannot
 * leak into other code.
 */
#include "audit/fleet/FleetReportQueries.h"

#include "audit/report/SectionSelect.h"

namespace quernal {

namespace {

// The rows of one PC when $1 names its key, of every PC when $1 is NULL.
#define ONE_PC(table) "($1::text IS NULL OR " table ".machine_key = $1)"
// The trailing ", " lets the query's own columns follow at once; a query that uses this macro must
// set perPc to true, since FleetReportData then expects "PC" and machine_key among its columns.
#define PC_COLUMNS(table) table ".comp_id AS \"PC\", " table ".machine_key AS machine_key, "

// As in the program folder: a group of file records shows the names as its first stored row
// spells them, here the first to arrive from any PC.
#define APPLICATION_PAIRS_HAVING                                                                           \
    "SELECT Application.Product AS \"Application\", Application.CompName AS \"Company Name\""             \
    " FROM (SELECT min(FileInfo.rowid) AS firstRow FROM FileInfo WHERE " ONE_PC("FileInfo")               \
    " GROUP BY FileInfo.Product, FileInfo.CompName"                                                        \
    " HAVING FileInfo.Product <> 'Unknown' AND Count(FileInfo.CompName) > 0 AND Count(FileInfo.Product) > 0"
// This closes the subquery the HAVING fragment opens, so a query may add further HAVING conditions
// in between, as ApplicationsWithShortDates does. Joining back on the group's lowest rowid takes
// Product and CompName from that single row.
#define APPLICATION_PAIRS_END                                                                              \
    ") AS Pair JOIN FileInfo AS Application ON Application.rowid = Pair.firstRow"                          \
    " ORDER BY Application.Product, Application.CompName"

// A file's offsets are those of the same path on the same PC.
#define OFFSETS_WHERE                                                                                      \
    "SELECT " PC_COLUMNS("FileComp") "FileComp.PathName AS \"File\", FileComp.Hex AS \"Hex\" FROM FileComp" \
    " WHERE " ONE_PC("FileComp") " AND EXISTS (SELECT 1 FROM FileInfo WHERE FileInfo.machine_key ="        \
    " FileComp.machine_key AND FileInfo.PathName = FileComp.PathName AND "

// Pairs a lookup name with its query.
struct Entry {
    const char* name;
    FleetReportQuery query;
};

// Only entries built on PC_COLUMNS set perPc; the aggregating queries set false, so no PC column
// is put in front of their sections.
const Entry kQueries[] = {
    {"AllApplications", {APPLICATION_PAIRS_HAVING APPLICATION_PAIRS_END, false}},
    {"ApplicationsWithShortDates",
     {APPLICATION_PAIRS_HAVING " AND Sum(FileInfo.NoSDates) > 0" APPLICATION_PAIRS_END, false}},
    {"FileInformation",
     {"SELECT " PC_COLUMNS("FileInfo") "FileInfo.PathName AS \"File Name\", FileInfo.Size AS \"File Size\","
      " FileInfo.Attrib AS \"Attributes\", FileInfo.CompName AS \"Company Name\", FileInfo.Product AS \"Product\","
      " FileInfo.ProductVer AS \"Version\", FileInfo.NoSDates AS \"# of Short Dates\""
      " FROM FileInfo WHERE " ONE_PC("FileInfo"),
      true}},
    {"UserFiles",
     {"SELECT " PC_COLUMNS("FileInfo") "FileInfo.PathName AS \"File Name\" FROM FileInfo"
      " WHERE " ONE_PC("FileInfo") " AND FileInfo.Copyright = 0 AND FileInfo.NoSDates > 0",
      true}},
    {"ApplicationFiles",
     {"SELECT " PC_COLUMNS("FileInfo") "FileInfo.CompName AS \"Company Name\", FileInfo.PathName AS \"File Name\""
      " FROM FileInfo WHERE " ONE_PC("FileInfo") " AND FileInfo.Copyright = 1 AND FileInfo.NoSDates > 0",
      true}},
    {"RemediableFiles", {OFFSETS_WHERE "FileInfo.Copyright = 0)", true}},
    {"CompanyOffsets",
     {"SELECT " PC_COLUMNS("FileComp") "FileInfo.CompName AS \"Company Name\", FileComp.PathName AS \"File\","
      " FileComp.Hex AS \"Hex\" FROM FileComp JOIN FileInfo ON FileInfo.machine_key = FileComp.machine_key"
      " AND FileInfo.PathName = FileComp.PathName WHERE " ONE_PC("FileComp"),
      true}},
    // The stored company query already counts each PC's files per company.
    {"FleetVendors",
     {"SELECT First(Vendor.CompName) AS \"Company Name\", Count(DISTINCT Vendor.machine_key) AS \"PCs\","
      " Sum(Vendor.NumberOfDups)::bigint AS \"Files\" FROM QCompList_SDates AS Vendor"
      " WHERE " ONE_PC("Vendor") " GROUP BY Vendor.CompName",
      false}},
    {"FleetTotals",
     {"SELECT Count(DISTINCT FileInfo.machine_key) AS \"PCs\", Count(*) AS \"Files\" FROM FileInfo"
      " WHERE " ONE_PC("FileInfo") " AND FileInfo.NoSDates > 0",
      false}},
};

#undef ONE_PC
#undef PC_COLUMNS
#undef APPLICATION_PAIRS_HAVING
#undef APPLICATION_PAIRS_END
#undef OFFSETS_WHERE

} // namespace

// Scans kQueries in order and returns the first entry whose name SameFieldName matches. The
// pointer points into a static array and stays valid for the life of the program.
const FleetReportQuery* FleetReportQueryNamed(std::string_view name)
{
    for (const Entry& entry : kQueries) {
        if (SameFieldName(entry.name, name))
            return &entry.query;
    }
    // A null result makes the caller look for a live table or view of that name.
    return nullptr;
}

} // namespace quernal
