#pragma once

#include "audit/store/Database.h"
#include "audit/store/FieldValue.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quernal {

// The rows of one record source read a stretch at a time, for a grid that shows a few dozen
// rows of a list that may hold millions. One statement stays open between reads, so reading
// on from where the last read stopped costs only the new rows; a read elsewhere starts the
// statement again at that row.
class QueryWindow {
public:
    using Row = std::vector<FieldValue>;

    // The SQL text with ?1..?n placeholders and their values, as a data source holds them.
    QueryWindow(Database& db, std::string sql, std::vector<FieldValue> values);

    // The result's column names (the aliases) and which of them are Yes/No fields.
    const std::vector<std::string>& headings() const { return m_headings; }
    bool isYesNo(std::size_t column) const { return m_yesNo[column]; }

    // The number of rows, when counting them takes no longer than the budget; nothing when
    // it would (the rows are then read on as they are needed).
    std::optional<std::size_t> countWithin(std::chrono::milliseconds budget);

    // Up to count rows from row first on (0-based); fewer at the end of the result.
    std::vector<Row> read(std::size_t first, std::size_t count);

    // Ends the open read, so that writers are not held back; the next read starts afresh.
    void release();

private:
    Database* m_db;
    std::string m_sql;
    std::vector<FieldValue> m_values;
    std::vector<std::string> m_headings;
    std::vector<bool> m_yesNo;
    std::optional<Statement> m_cursor;
    std::size_t m_cursorRow = 0;   // the row the next step of m_cursor gives
    bool m_cursorDone = false;
};

} // namespace quernal
