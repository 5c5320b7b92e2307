#pragma once

#include "audit/store/Database.h"
#include "audit/store/FieldValue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quernal {

// A database file plus a record source (a table, a view or an SQL text) and its current
// rows, with the navigation and editing a bound data source offers.
//
// A table source is live: rows are addressed by rowid, read on demand and written through
// addNew/edit/update/deleteRow; with setIndex() the rows follow that index's order, which
// seek() needs. A view or SQL source is read-only: its rows are read once per refresh.
class DataSource {
public:
    explicit DataSource(Database& db, std::string recordSource = {});

    void setRecordSource(std::string recordSource);
    // An SQL record source with ?1..?n placeholders and the values bound to them on every
    // refresh: outside values (a company name, a path) never become part of the SQL text.
    void setRecordSource(std::string recordSource, std::vector<FieldValue> values);
    // Orders a table source by the named index (by rowid when empty); takes effect on refresh.
    void setIndex(std::string indexName);

    Database& database() const { return *m_db; }
    const std::string& recordSource() const { return m_recordSource; }
    const std::vector<FieldValue>& recordSourceValues() const { return m_sourceValues; }

    // Reads the record source again; the current row is the first one (or end-of-rows).
    void refresh();

    bool isTable() const { return m_isTable; }
    std::size_t rowCount() const;
    bool eof() const;      // end-of-rows: past the last row, or no rows at all
    bool bof() const;      // before the first row, or no rows at all
    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();

    // Column names of the source, in order (aliases for SQL sources).
    std::vector<std::string> fieldNames() const;
    FieldValue field(const std::string& name) const;
    FieldValue field(std::size_t column) const;
    std::string text(const std::string& name) const { return field(name).toText(); }
    std::int64_t integer(const std::string& name) const { return field(name).toInteger(); }
    bool boolean(const std::string& name) const { return field(name).toBool(); }

    // Editing a table source: addNew() or edit(), setField() any number of times, update().
    void addNew();
    void edit();
    void setField(const std::string& name, FieldValue value);
    void update();
    void cancelUpdate();
    void deleteRow();   // the current row; moveNext() then goes to the row after it

    // Seek "=" on a named index of a table source whose order is that index (setIndex).
    // Case-insensitive for text. Returns false (noMatch) and leaves the position undefined
    // (end-of-rows) when nothing matches.
    bool seek(const std::string& indexName, const FieldValue& key);
    // Criteria search on a table source: the condition is our own SQL text over the table's
    // fields with ?1..?n placeholders; the values are always bound. Searches from the first
    // row (findFirst) or from the row after the current one (findNext), in the source's order.
    bool findFirst(const std::string& condition, const std::vector<FieldValue>& values);
    bool findNext(const std::string& condition, const std::vector<FieldValue>& values);
    bool noMatch() const { return m_noMatch; }

private:
    enum class EditMode { None, Add, Edit };
    struct Column {
        std::string name;
        bool yesNo = false;
    };

    void requireTable(const char* operation) const;
    void requireRow(const char* operation) const;
    std::size_t columnIndex(const std::string& name) const;
    FieldValue readTableField(std::size_t column) const;
    FieldValue typed(std::size_t column, FieldValue value) const;
    bool findFrom(std::size_t start, const std::string& condition, const std::vector<FieldValue>& values);

    Database* m_db;
    std::string m_recordSource;
    std::vector<FieldValue> m_sourceValues;
    std::string m_indexName;
    bool m_isTable = false;
    std::string m_tableName;      // as spelled in the schema
    std::vector<Column> m_columns;

    // Table source: rowids in the source's order. SQL source: the rows themselves.
    std::vector<std::int64_t> m_rowIds;
    std::vector<std::vector<FieldValue>> m_rows;
    std::size_t m_position = 0;
    bool m_beforeFirst = false;
    bool m_currentDeleted = false;
    bool m_noMatch = false;

    EditMode m_editMode = EditMode::None;
    std::vector<std::optional<FieldValue>> m_pending;
};

} // namespace quernal
