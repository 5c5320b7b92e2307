#include "audit/report/SqliteReportData.h"

#include "audit/report/ReportError.h"
#include "audit/report/ReportTemplate.h"
#include "audit/report/SectionSelect.h"
#include "audit/store/AuditDatabases.h"
#include "audit/store/AuditQueries.h"
#include "audit/store/QueryWindow.h"
#include "audit/store/StoreError.h"

#include <string_view>
#include <vector>

namespace quernal {

namespace {

// Each query with the tables and views it reads, so that a data file lacking one is told by
// name instead of by the query's text.
struct CatalogueEntry {
    const char* name;
    const char* const* sql;
    std::vector<const char*> reads;
};

const CatalogueEntry kCatalogue[] = {
    {"AllApplications", &kAllApplicationsQuery, {"FileInfo"}},
    {"ApplicationsWithShortDates", &kApplicationsWithShortDatesQuery, {"FileInfo"}},
    {"FileInformation", &kFileInformationQuery, {"FileInfo"}},
    {"UserFiles", &kUserFilesQuery, {"FileInfo"}},
    {"ApplicationFiles", &kApplicationFilesQuery, {"FileInfo"}},
    {"RemediableFiles", &kRemediableFilesQuery, {"FileComp", "FileInfo"}},
    {"CompanyOffsets", &kCompanyOffsetsQuery, {"FileComp", "FileInfo"}},
    {"FleetVendors", &kFleetVendorsQuery, {"QCompList_SDates", "FileInfo"}},
    {"FleetTotals", &kFleetTotalsQuery, {"FileInfo"}},
};

class SqliteReportRows : public ReportRows {
public:
    SqliteReportRows(Database& db, std::string sql, std::vector<std::string> names)
        : m_window(db, std::move(sql), {}), m_names(std::move(names))
    {
    }

    const std::vector<std::string>& columnNames() const override { return m_names; }

    std::size_t count() override
    {
        // However long it takes: the page count needs it.
        return m_window.countWithin(std::chrono::hours(24)).value_or(0);
    }

    std::vector<Row> read(std::size_t first, std::size_t count) override
    {
        std::vector<Row> rows = m_window.read(first, count);
        m_window.release();
        return rows;
    }

private:
    QueryWindow m_window;
    std::vector<std::string> m_names;
};

// The report queries a template may name as a source, by their names ("FileInformation",
// "RemediableFiles", ...), or nullptr for any other name. Case is ignored.
const CatalogueEntry* CatalogueQueryNamed(std::string_view name)
{
    for (const CatalogueEntry& entry : kCatalogue) {
        if (SameFieldName(entry.name, name))
            return &entry;
    }
    return nullptr;
}

} // namespace

std::unique_ptr<ReportRows> SqliteReportData::open(const ReportTemplate& report, const TemplateSection& section)
{
    // What the rows are selected from, and what orders them last: a table keeps its own order
    // (the order of its rows' ids, as its grid shows it), since its indexes must not decide.
    std::string from;
    std::string lastOrder;
    if (const CatalogueEntry* query = CatalogueQueryNamed(section.source)) {
        // Every report query reads the audit database; on another file it could not run.
        const std::string audit = DatabaseFileName(AuditDb::TqxAudit);
        const std::string& path = m_db->path();
        if (path.size() < audit.size() + 1 || path.compare(path.size() - audit.size() - 1, std::string::npos, "/" + audit) != 0)
            throw ReportError(TemplateLineError(report.path, section.sourceLine,
                                                "the report query " + section.source + " reads " + audit + ", not " + path));
        for (const char* table : query->reads) {
            if (!m_db->hasTable(table))
                throw ReportError(TemplateLineError(report.path, section.sourceLine,
                                                    "the report query " + section.source + " reads the table " +
                                                        table + ", which " + path + " lacks"));
        }
        from = "(" + std::string(*query->sql) + ") AS Source";
    } else {
        Statement table = m_db->prepare("SELECT name, type FROM sqlite_master WHERE type IN ('table','view')"
                                        " AND name = ?1 COLLATE NOCASE AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
        table.bind(1, FieldValue(section.source));
        if (!table.step())
            throw ReportError(TemplateLineError(report.path, section.sourceLine,
                                                "unknown source \"" + section.source +
                                                    "\": neither a report query nor a table or view of " +
                                                    m_db->path()));
        from = QuotedIdentifier(table.columnText(0));
        if (table.columnText(1) == "table")
            lastOrder = "rowid";
    }

    std::vector<std::string> sourceColumns;
    try {
        Statement shape = m_db->prepare("SELECT * FROM " + from);
        for (int column = 0; column < shape.columnCount(); ++column)
            sourceColumns.push_back(shape.columnName(column));
    } catch (const StoreError&) {
        // The store's text quotes the statement, which tells a reader of the report nothing.
        throw ReportError(TemplateLineError(report.path, section.sourceLine,
                                            "the source " + section.source + " cannot be read from " + m_db->path() +
                                                ": a table or field it needs is missing or damaged"));
    }
    SectionSelect select = ResolveSectionSelect(section, SourceColumnResolver(report, section, sourceColumns, ""));
    std::vector<std::string> order = select.order;
    if (!select.group.empty())
        order.insert(order.begin(), select.group);
    if (!lastOrder.empty())
        order.push_back(lastOrder);
    std::string sql = "SELECT " + select.columns + " FROM " + from + OrderByClause(order);
    return std::make_unique<SqliteReportRows>(*m_db, std::move(sql), std::move(select.names));
}

} // namespace quernal
