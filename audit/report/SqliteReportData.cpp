#include "audit/report/SqliteReportData.h"

#include "audit/report/ReportError.h"
#include "audit/report/ReportTemplate.h"
#include "audit/report/SectionSelect.h"
#include "audit/store/AuditDatabases.h"
#include "audit/store/AuditQueries.h"
#include "audit/store/QueryWindow.h"

#include <string_view>

namespace quernal {

namespace {

struct CatalogueEntry {
    const char* name;
    const char* const* sql;
};

const CatalogueEntry kCatalogue[] = {
    {"AllApplications", &kAllApplicationsQuery},
    {"ApplicationsWithShortDates", &kApplicationsWithShortDatesQuery},
    {"FileInformation", &kFileInformationQuery},
    {"UserFiles", &kUserFilesQuery},
    {"ApplicationFiles", &kApplicationFilesQuery},
    {"RemediableFiles", &kRemediableFilesQuery},
    {"CompanyOffsets", &kCompanyOffsetsQuery},
    {"FleetVendors", &kFleetVendorsQuery},
    {"FleetTotals", &kFleetTotalsQuery},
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
// "RemediableFiles", ...): the SQL text, or nullptr for any other name. Case is ignored.
const char* CatalogueQueryNamed(std::string_view name)
{
    for (const CatalogueEntry& entry : kCatalogue) {
        if (SameFieldName(entry.name, name))
            return *entry.sql;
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
    if (const char* query = CatalogueQueryNamed(section.source)) {
        // Every report query reads the audit database; on another file it could not run.
        const std::string audit = DatabaseFileName(AuditDb::TqxAudit);
        const std::string& path = m_db->path();
        if (path.size() < audit.size() + 1 || path.compare(path.size() - audit.size() - 1, std::string::npos, "/" + audit) != 0)
            throw ReportError(TemplateLineError(report.path, section.sourceLine,
                                                "the report query " + section.source + " reads " + audit + ", not " + path));
        from = "(" + std::string(query) + ") AS Source";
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
    {
        Statement shape = m_db->prepare("SELECT * FROM " + from);
        for (int column = 0; column < shape.columnCount(); ++column)
            sourceColumns.push_back(shape.columnName(column));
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
