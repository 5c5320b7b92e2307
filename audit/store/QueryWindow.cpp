/*
 * Pages through a query's result for a grid. The constructor prepares the SQL only to read the
 * column names and which columns come straight from a Yes/No field; countWithin counts rows under
 * a time limit; read keeps one statement with a trailing OFFSET parameter open, stepping on from
 * where it stopped or rebinding it at the wanted row; release drops that statement.
 */
#include "audit/store/QueryWindow.h"

#include "audit/store/AuditSchema.h"
#include "audit/store/StoreError.h"

#include <sqlite3.h>

namespace quernal {

namespace {

// Going forward by stepping is cheaper than starting the statement again at an offset as
// long as the gap is a few screens.
constexpr std::size_t kStepForwardLimit = 2048;

struct Deadline {
    std::chrono::steady_clock::time_point end;
    bool passed = false;
};

// Called by SQLite while the count runs; a non-zero return makes SQLite abandon the statement,
// which step then reports as a failure.
int StopAfterDeadline(void* context)
{
    auto* deadline = static_cast<Deadline*>(context);
    deadline->passed = std::chrono::steady_clock::now() >= deadline->end;
    return deadline->passed ? 1 : 0;
}

} // namespace

QueryWindow::QueryWindow(Database& db, std::string sql, std::vector<FieldValue> values)
    : m_db(&db), m_sql(std::move(sql)), m_values(std::move(values))
{
    Statement shape = m_db->prepare(m_sql);
    for (int column = 0; column < shape.columnCount(); ++column) {
        m_headings.push_back(shape.columnName(column));
        const std::string table = shape.columnOriginTable(column);
        m_yesNo.push_back(!table.empty() &&
                          KindOfField(table, shape.columnOriginField(column)) == FieldKind::YesNo);
    }
}

std::optional<std::size_t> QueryWindow::countWithin(std::chrono::milliseconds budget)
{
    Statement count = m_db->prepare("SELECT count(*) FROM (" + m_sql + ")");
    count.bindAll(m_values);
    Deadline deadline{std::chrono::steady_clock::now() + budget};
    // Checked every 10000 virtual-machine steps. The handler belongs to the whole connection, so
    // it is removed on every way out, before deadline goes out of scope.
    sqlite3_progress_handler(m_db->handle(), 10000, StopAfterDeadline, &deadline);
    std::optional<std::size_t> rows;
    try {
        if (count.step())
            rows = static_cast<std::size_t>(count.columnInteger(0));
    } catch (const StoreError&) {
        sqlite3_progress_handler(m_db->handle(), 0, nullptr, nullptr);
        // A failure before the deadline is a real error and goes on to the caller; one after it
        // means the budget ran out.
        if (!deadline.passed)
            throw;
        return std::nullopt;
    }
    sqlite3_progress_handler(m_db->handle(), 0, nullptr, nullptr);
    return rows;
}

std::vector<QueryWindow::Row> QueryWindow::read(std::size_t first, std::size_t count)
{
    // Stepping on is used only going forward by at most kStepForwardLimit rows: with the cursor at
    // 100, first 150 steps past 50 rows, while first 5000 or first 50 rebinds the offset.
    const bool reachable = m_cursor && first >= m_cursorRow && first - m_cursorRow <= kStepForwardLimit;
    if (!reachable) {
        if (!m_cursor) {
            // The offset takes the placeholder after the source's own ?1..?n; LIMIT -1 means no
            // limit.
            m_cursor.emplace(m_db->prepare("SELECT * FROM (" + m_sql + ") LIMIT -1 OFFSET ?" +
                                           std::to_string(m_values.size() + 1)));
        }
        std::vector<FieldValue> values = m_values;
        values.emplace_back(static_cast<std::int64_t>(first));
        m_cursor->bindAll(values);
        m_cursorRow = first;
        m_cursorDone = false;
    }
    while (!m_cursorDone && m_cursorRow < first) {
        m_cursorDone = !m_cursor->step();
        if (!m_cursorDone)
            ++m_cursorRow;
    }

    std::vector<Row> rows;
    const std::size_t columns = m_headings.size();
    while (!m_cursorDone && rows.size() < count) {
        if (!m_cursor->step()) {
            m_cursorDone = true;
            break;
        }
        Row row;
        row.reserve(columns);
        for (std::size_t column = 0; column < columns; ++column) {
            FieldValue value = m_cursor->column(static_cast<int>(column));
            // A Yes/No field that was never written reads No, as the log's Positive, Rect
            // and Network, which nothing sets, must show in the report grids.
            if (m_yesNo[column])
                value = FieldValue(!value.isNull() && value.toBool());
            row.push_back(std::move(value));
        }
        rows.push_back(std::move(row));
        ++m_cursorRow;
    }
    return rows;
}

void QueryWindow::release()
{
    if (m_cursor)
        m_cursor->reset();
    m_cursor.reset();
    m_cursorRow = 0;
    m_cursorDone = false;
}

} // namespace quernal
