#include "audit/fleet/FleetReportData.h"

#include "audit/fleet/FleetError.h"
#include "audit/fleet/FleetReportQueries.h"
#include "audit/fleet/FleetSchema.h"
#include "audit/report/ReportError.h"
#include "audit/report/ReportTemplate.h"
#include "audit/report/SectionSelect.h"
#include "audit/store/Database.h"

namespace quernal {

namespace {

// The server's type oids (pg_type.h) of the values a report shows as numbers or Yes/No.
constexpr unsigned kBoolOid = 16;
constexpr unsigned kInt8Oid = 20;
constexpr unsigned kInt2Oid = 21;
constexpr unsigned kInt4Oid = 23;
constexpr unsigned kFloat4Oid = 700;
constexpr unsigned kFloat8Oid = 701;
constexpr unsigned kNumericOid = 1700;

FieldValue ValueOf(const StoreResult& result, int row, int column)
{
    if (result.isNull(row, column))
        return {};
    const std::string text = result.text(row, column);
    switch (result.columnType(column)) {
    case kBoolOid:
        return FieldValue(text == "t");
    case kInt2Oid:
    case kInt4Oid:
    case kInt8Oid:
        return FieldValue(static_cast<std::int64_t>(std::stoll(text)));
    case kNumericOid:
        // Whole numbers (sums of counts) are shown as such; others keep their digits.
        if (text.find('.') == std::string::npos)
            return FieldValue(static_cast<std::int64_t>(std::stoll(text)));
        return FieldValue(std::stod(text));
    case kFloat4Oid:
    case kFloat8Oid:
        return FieldValue(std::stod(text));
    default:
        return FieldValue(text);
    }
}

std::vector<std::optional<std::string>> PcValues(bool bindsPc, const std::optional<std::string>& machineKey)
{
    return bindsPc ? std::vector<std::optional<std::string>>{machineKey} : std::vector<std::optional<std::string>>{};
}

// The rows of one section through a cursor of the report's transaction. The renderer reads
// them from the start, stretch after stretch, once to lay the pages out and once to paint:
// a read that goes back opens the cursor again, one that skips ahead moves it.
class FleetReportRows : public ReportRows {
public:
    FleetReportRows(StoreConnection& store, std::string cursor, std::string sql,
                    std::vector<std::optional<std::string>> values, std::vector<std::string> names)
        : m_store(&store), m_cursor(std::move(cursor)), m_sql(std::move(sql)), m_values(std::move(values)),
          m_names(std::move(names))
    {
        declare();
    }

    ~FleetReportRows() override
    {
        try {
            m_store->execute("CLOSE " + m_cursor);
        } catch (const FleetError&) {
            // A broken connection has already ended the transaction and its cursors.
        }
    }

    const std::vector<std::string>& columnNames() const override { return m_names; }

    std::size_t count() override
    {
        if (!m_count) {
            const StoreResult counted = m_store->execute("SELECT count(*) FROM (" + m_sql + ") AS Counted", m_values);
            m_count = std::stoull(counted.text(0, 0));
        }
        return *m_count;
    }

    std::vector<Row> read(std::size_t first, std::size_t count) override
    {
        if (first < m_position) {
            m_store->execute("CLOSE " + m_cursor);
            declare();
        }
        if (first > m_position)
            m_store->execute("MOVE FORWARD " + std::to_string(first - m_position) + " IN " + m_cursor);
        m_position = first;
        std::vector<Row> rows;
        if (count == 0)
            return rows;
        const StoreResult fetched = m_store->execute("FETCH FORWARD " + std::to_string(count) + " FROM " + m_cursor);
        rows.reserve(static_cast<std::size_t>(fetched.rows()));
        for (int row = 0; row < fetched.rows(); ++row) {
            Row values;
            values.reserve(m_names.size());
            for (int column = 0; column < fetched.columns(); ++column)
                values.push_back(ValueOf(fetched, row, column));
            rows.push_back(std::move(values));
        }
        m_position += rows.size();
        return rows;
    }

private:
    void declare()
    {
        m_store->execute("DECLARE " + m_cursor + " NO SCROLL CURSOR FOR " + m_sql, m_values);
        m_position = 0;
    }

    StoreConnection* m_store;
    std::string m_cursor;
    std::string m_sql;
    std::vector<std::optional<std::string>> m_values;
    std::vector<std::string> m_names;
    std::size_t m_position = 0;
    std::optional<std::size_t> m_count;
};

} // namespace

// What a section's rows are selected from, and what the fleet adds to it.
struct FleetReportData::Source {
    std::string from;                  // a quoted relation or a parenthesised query, with its alias
    std::string where;                 // the one-PC condition a relation needs; a query has its own
    bool bindsPc = false;              // the SQL takes the machine key as $1
    std::string pcColumn;              // the column with the PC's computer name; empty when none
    std::string lastOrder;             // what orders equal rows last (a table's arrival order)
    std::vector<std::string> columns;  // the source's columns as the store spells them
};

FleetReportData::FleetReportData(StoreConnection& store, const std::optional<std::string>& computer)
    : m_store(&store)
{
    FleetStoreId(store);   // a store without the fleet schema is told as such
    store.execute(std::string("SET search_path = ") + kFleetLiveSchema + ", " + kFleetSchema);
    m_snapshot.emplace(store);
    store.execute("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY");
    if (!computer)
        return;

    // A machine key names one PC; a computer name may be shared (a re-installed PC, two
    // offices with the same naming scheme) and is then refused with the keys to choose from.
    const std::string live = kFleetLiveSchema;
    const StoreResult known = store.execute(
        "SELECT machine_key, First(comp_id), bool_or(machine_key = $1) FROM ("
        "SELECT machine_key, comp_id FROM " + live + ".pcinfo UNION ALL SELECT machine_key, comp_id FROM " + live +
            ".filesdiag UNION ALL SELECT machine_key, comp_id FROM " + live + ".fileinfo) AS Known"
            " WHERE machine_key = $1 OR comp_id = $1 GROUP BY machine_key ORDER BY machine_key LIMIT 20",
        {*computer});
    int chosen = -1;
    for (int row = 0; row < known.rows(); ++row) {
        if (known.text(row, 2) == "t")
            chosen = row;
    }
    if (chosen < 0 && known.rows() == 1)
        chosen = 0;
    if (chosen < 0 && known.rows() == 0)
        throw FleetError("No PC in the fleet store has the machine key or computer name \"" + *computer + "\".");
    if (chosen < 0) {
        std::string keys;
        for (int row = 0; row < known.rows(); ++row)
            keys += (row ? ", " : "") + known.text(row, 0);
        throw FleetError("Several PCs of the fleet store have the computer name \"" + *computer +
                         "\"; give one of their machine keys instead: " + keys + ".");
    }
    m_machineKey = known.text(chosen, 0);
    m_computerName = known.isNull(chosen, 1) ? std::string() : known.text(chosen, 1);
}

FleetReportData::~FleetReportData() = default;

std::string FleetReportData::ReportedPcs() const
{
    if (!m_machineKey)
        return "All PCs";
    return m_computerName.empty() ? *m_machineKey : m_computerName + " (" + *m_machineKey + ")";
}

FleetReportData::Source FleetReportData::ResolveSource(const ReportTemplate& report, const TemplateSection& section)
{
    Source source;
    if (const FleetReportQuery* query = FleetReportQueryNamed(section.source)) {
        source.from = "(" + std::string(query->sql) + ") AS Source";
        source.bindsPc = true;
        if (query->perPc)
            source.pcColumn = "Source." + QuotedIdentifier(kPcField);
        const StoreResult shape =
            m_store->execute("SELECT * FROM " + source.from + " LIMIT 0", PcValues(true, m_machineKey));
        for (int column = 0; column < shape.columns(); ++column)
            source.columns.push_back(shape.columnName(column));
        return source;
    }

    const StoreResult relation = m_store->execute(
        "SELECT c.relname, c.relkind FROM pg_class AS c JOIN pg_namespace AS n ON n.oid = c.relnamespace"
        " WHERE n.nspname = $1 AND c.relkind IN ('r', 'v', 'm') AND lower(c.relname) = lower($2)",
        {std::string(kFleetLiveSchema), section.source});
    if (relation.rows() != 1)
        throw ReportError(TemplateLineError(report.path, section.sourceLine,
                                            "unknown source \"" + section.source +
                                                "\": neither a report query nor a table or view of the fleet store"));
    const std::string name = relation.text(0, 0);
    source.from = std::string(kFleetLiveSchema) + "." + QuotedIdentifier(name) + " AS Source";
    const StoreResult columns = m_store->execute(
        "SELECT attname FROM pg_attribute WHERE attrelid = $1::regclass AND attnum > 0 AND NOT attisdropped"
        " ORDER BY attnum",
        {std::string(kFleetLiveSchema) + "." + QuotedIdentifier(name)});
    bool hasMachineKey = false;
    for (int row = 0; row < columns.rows(); ++row) {
        source.columns.push_back(columns.text(row, 0));
        hasMachineKey = hasMachineKey || source.columns.back() == "machine_key";
        if (source.columns.back() == "comp_id")
            source.pcColumn = "Source.comp_id";
        if (source.columns.back() == "rowid")
            source.lastOrder = "Source.rowid";
    }
    if (hasMachineKey) {
        source.where = " WHERE ($1::text IS NULL OR Source.machine_key = $1)";
        source.bindsPc = true;
    } else {
        source.pcColumn.clear();   // without the key, PCs that share a name could not be kept apart
    }
    return source;
}

std::unique_ptr<ReportRows> FleetReportData::open(const ReportTemplate& report, const TemplateSection& section)
{
    const Source source = ResolveSource(report, section);
    const FieldResolver column = SourceColumnResolver(report, section, source.columns, "Source.");
    SectionSelect select = ResolveSectionSelect(section, [&](const std::string& name, int line) {
        return !source.pcColumn.empty() && SameFieldName(name, kPcField) ? source.pcColumn : column(name, line);
    });
    std::vector<std::string> order;
    if (!select.group.empty())
        order.push_back(select.group);
    // Across the fleet, each PC's rows come together, in the order the template asks within it.
    if (!m_machineKey && !source.pcColumn.empty()) {
        order.push_back(source.pcColumn);
        order.push_back("Source.machine_key");
    }
    order.insert(order.end(), select.order.begin(), select.order.end());
    if (!source.lastOrder.empty())
        order.push_back(source.lastOrder);

    std::string sql = "SELECT " + select.columns + " FROM " + source.from + source.where + OrderByClause(order);
    return std::make_unique<FleetReportRows>(*m_store, "report_rows_" + std::to_string(++m_cursors), std::move(sql),
                                             PcValues(source.bindsPc, m_machineKey), std::move(select.names));
}

ReportTemplate FleetReportData::ShowingThePc(const ReportTemplate& report)
{
    ReportTemplate shown = report;
    if (m_machineKey)
        return shown;
    for (TemplateSection& section : shown.sections) {
        if (ResolveSource(report, section).pcColumn.empty())
            continue;
        // The PC takes a seventh of the width, the template's columns share the rest as before.
        int widths = 0;
        for (TemplateColumn& column : section.columns) {
            widths += column.width;
            column.width *= 6;
        }
        TemplateColumn pc{kPcField, "PC", widths, CellFormat::Text, section.sourceLine};
        section.columns.insert(section.columns.begin(), pc);
    }
    return shown;
}

} // namespace quernal
