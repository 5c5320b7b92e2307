/*
 * Lets a caller walk and edit the rows of one record source in a database file. refresh() decides
 * whether the source names a table, names a view or is SQL text. A table is held as a list of
 * rowids in rowid or index order, and each field is read by a query when asked for. A view or SQL
 * text is run once with its bound values, and its rows are kept in memory. The move, find and seek
 * methods change a cursor made of a position plus before-first and current-deleted flags. addNew
 * or edit stages a change, setField collects values, and update writes them as one INSERT, or one
 * UPDATE keyed by rowid.
 */
#include "audit/store/DataSource.h"

#include "audit/store/AuditSchema.h"
#include "audit/store/StoreError.h"

#include <algorithm>
#include <strings.h>
#include <unordered_set>

namespace quernal {

DataSource::DataSource(Database& db, std::string recordSource) : m_db(&db), m_recordSource(std::move(recordSource)) {}

void DataSource::setRecordSource(std::string recordSource)
{
    // Passing no values drops any placeholders bound for an earlier SQL source.
    setRecordSource(std::move(recordSource), {});
}

void DataSource::setRecordSource(std::string recordSource, std::vector<FieldValue> values)
{
    m_recordSource = std::move(recordSource);
    m_sourceValues = std::move(values);
}

void DataSource::setIndex(std::string indexName)
{
    m_indexName = std::move(indexName);
}

void DataSource::refresh()
{
    // A pending addNew or edit is dropped along with the rows, so a refresh can never write stale
    // staged values.
    m_editMode = EditMode::None;
    m_columns.clear();
    m_rowIds.clear();
    m_rows.clear();
    m_isTable = false;
    m_tableName.clear();

    std::string selectText = m_recordSource;
    {
        // The name matches without case, so "orders" finds table "Orders"; m_tableName keeps the
        // schema spelling. A view becomes SELECT * and is then read like SQL text, so it cannot be
        // edited.
        Statement lookup = m_db->prepare("SELECT type, name FROM sqlite_master WHERE type IN ('table','view') "
                                         "AND name = ?1 COLLATE NOCASE");
        lookup.bind(1, FieldValue(m_recordSource));
        if (lookup.step()) {
            if (lookup.columnText(0) == "table") {
                m_isTable = true;
                m_tableName = lookup.columnText(1);
            } else {
                selectText = "SELECT * FROM " + QuotedIdentifier(lookup.columnText(1));
            }
        }
    }

    if (m_isTable) {
        Statement info = m_db->prepare("SELECT name FROM pragma_table_info(?1)");
        info.bind(1, FieldValue(m_tableName));
        while (info.step()) {
            std::string name = info.columnText(0);
            // A column reads as Yes/No only when the schema declares it so for this table.
            m_columns.push_back({name, KindOfField(m_tableName, name) == FieldKind::YesNo});
        }
        // rowid is the last sort key, so rows with equal index keys keep a fixed order. For
        // example, an index on Name gives ORDER BY "Name", rowid.
        std::string order = "rowid";
        if (!m_indexName.empty()) {
            Statement owner = m_db->prepare("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?1 "
                                            "COLLATE NOCASE AND tbl_name = ?2 COLLATE NOCASE");
            owner.bindAll({FieldValue(m_indexName), FieldValue(m_tableName)});
            // The index must belong to this table; otherwise its columns would order this table by
            // another table's fields.
            if (!owner.step())
                throw StoreError(m_db->path() + ": table \"" + m_tableName + "\" has no index \"" + m_indexName +
                                 "\"");
            Statement columns = m_db->prepare("SELECT name FROM pragma_index_info(?1) ORDER BY seqno");
            columns.bind(1, FieldValue(m_indexName));
            order.clear();
            while (columns.step())
                order += QuotedIdentifier(columns.columnText(0)) + ", ";
            order += "rowid";
        }
        Statement ids = m_db->prepare("SELECT rowid FROM " + QuotedIdentifier(m_tableName) + " ORDER BY " + order);
        while (ids.step())
            m_rowIds.push_back(ids.columnInteger(0));
    } else {
        // Only a non-table source reaches here, and an empty one has no SQL to run.
        if (selectText.empty())
            throw StoreError(m_db->path() + ": a data source has no record source");
        Statement query = m_db->prepare(selectText);
        query.bindAll(m_sourceValues);
        const int count = query.columnCount();
        for (int c = 0; c < count; ++c) {
            std::string table = query.columnOriginTable(c);
            std::string field = query.columnOriginField(c);
            // A column with no origin table never becomes Yes/No, even when its alias matches a
            // declared field name.
            bool yesNo = !table.empty() && KindOfField(table, field) == FieldKind::YesNo;
            m_columns.push_back({query.columnName(c), yesNo});
        }
        while (query.step()) {
            std::vector<FieldValue> row;
            row.reserve(static_cast<std::size_t>(count));
            for (int c = 0; c < count; ++c)
                row.push_back(typed(static_cast<std::size_t>(c), query.column(c)));
            m_rows.push_back(std::move(row));
        }
    }
    // With no rows, position 0 makes both eof() and bof() true.
    moveFirst();
}

std::size_t DataSource::rowCount() const
{
    return m_isTable ? m_rowIds.size() : m_rows.size();
}

bool DataSource::eof() const
{
    // With 3 rows, position 3 is eof; the before-first state is never eof.
    return !m_beforeFirst && m_position >= rowCount();
}

bool DataSource::bof() const
{
    return m_beforeFirst || rowCount() == 0;
}

void DataSource::moveFirst()
{
    m_position = 0;
    m_beforeFirst = false;
    m_currentDeleted = false;
}

void DataSource::moveLast()
{
    // With no rows the position stays 0, which is eof.
    m_position = rowCount() == 0 ? 0 : rowCount() - 1;
    m_beforeFirst = false;
    m_currentDeleted = false;
}

void DataSource::moveNext()
{
    // After deleteRow the next row has moved down to this position, so one moveNext only clears
    // the flag.
    if (m_currentDeleted) {
        // Deleting already brought the next row under the position.
        m_currentDeleted = false;
        return;
    }
    if (m_beforeFirst) {
        m_beforeFirst = false;
        m_position = 0;
        return;
    }
    // Reaching position rowCount() (eof) is allowed; moving once more throws.
    if (eof())
        throw StoreError(m_db->path() + ": no current record (moved past the end of \"" + m_recordSource + "\")");
    ++m_position;
}

void DataSource::movePrevious()
{
    m_currentDeleted = false;
    if (m_beforeFirst)
        throw StoreError(m_db->path() + ": no current record (moved before the start of \"" + m_recordSource + "\")");
    // From the first row, the cursor steps to before-first instead of throwing; a second call then
    // throws.
    if (m_position == 0)
        m_beforeFirst = true;
    else
        --m_position;
}

std::vector<std::string> DataSource::fieldNames() const
{
    std::vector<std::string> names;
    for (const Column& column : m_columns)
        names.push_back(column.name);
    return names;
}

void DataSource::requireTable(const char* operation) const
{
    if (!m_isTable)
        throw StoreError(m_db->path() + ": \"" + m_recordSource + "\" is not a table, so it cannot " + operation);
}

void DataSource::requireRow(const char* operation) const
{
    // A row that was just deleted, or any cursor outside the rows, has no fields to read or edit.
    if (m_currentDeleted || eof() || bof())
        throw StoreError(m_db->path() + ": no current record in \"" + m_recordSource + "\" to " + operation);
}

std::size_t DataSource::columnIndex(const std::string& name) const
{
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        // Case is ignored; if two names differ only in case, the first one wins.
        if (strcasecmp(m_columns[i].name.c_str(), name.c_str()) == 0)
            return i;
    }
    throw StoreError(m_db->path() + ": \"" + m_recordSource + "\" has no field \"" + name + "\"");
}

FieldValue DataSource::typed(std::size_t column, FieldValue value) const
{
    // A null stays null, so a Yes/No field can still be empty.
    if (m_columns[column].yesNo && !value.isNull())
        return FieldValue(value.toBool());
    return value;
}

FieldValue DataSource::field(const std::string& name) const
{
    return field(columnIndex(name));
}

FieldValue DataSource::field(std::size_t column) const
{
    requireRow("read");
    if (column >= m_columns.size())
        throw StoreError(m_db->path() + ": \"" + m_recordSource + "\" has no field number " + std::to_string(column));
    // An SQL source answers from the snapshot taken by refresh; a table is read live.
    if (!m_isTable)
        return m_rows[m_position][column];
    return readTableField(column);
}

FieldValue DataSource::readTableField(std::size_t column) const
{
    Statement& read = m_db->statement("SELECT " + QuotedIdentifier(m_columns[column].name) + " FROM " + QuotedIdentifier(m_tableName) +
                                      " WHERE rowid = ?1");
    read.bind(1, FieldValue(m_rowIds[m_position]));
    // A rowid that no longer exists means the row was removed after refresh.
    if (!read.step())
        throw StoreError(m_db->path() + ": the current record of \"" + m_tableName + "\" was deleted by another user");
    FieldValue value = typed(column, read.column(0));
    // The cached statement is reset so it does not stay mid-step between reads.
    read.reset();
    return value;
}

void DataSource::addNew()
{
    requireTable("take new rows");
    m_editMode = EditMode::Add;
    // Fields never set stay out of the INSERT, so they take the table's defaults.
    m_pending.assign(m_columns.size(), std::nullopt);
}

void DataSource::edit()
{
    requireTable("be edited");
    requireRow("edit");
    m_editMode = EditMode::Edit;
    // The position stays; fields never set keep their stored values.
    m_pending.assign(m_columns.size(), std::nullopt);
}

void DataSource::setField(const std::string& name, FieldValue value)
{
    if (m_editMode == EditMode::None)
        throw StoreError(m_db->path() + ": field \"" + name + "\" set without addNew or edit");
    std::size_t column = columnIndex(name);
    // typed() turns a value for a Yes/No column into a boolean before it is stored.
    m_pending[column] = typed(column, std::move(value));
}

void DataSource::update()
{
    if (m_editMode == EditMode::None)
        throw StoreError(m_db->path() + ": update without addNew or edit on \"" + m_recordSource + "\"");
    std::string names;
    std::vector<FieldValue> values;
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        if (!m_pending[i])
            continue;
        if (!values.empty())
            names += ", ";
        // For Edit with Name and City set, this builds "Name" = ?1, "City" = ?2. For Add it builds
        // only the names.
        names += QuotedIdentifier(m_columns[i].name) + (m_editMode == EditMode::Edit ? " = ?" + std::to_string(values.size() + 1) : "");
        values.push_back(*m_pending[i]);
    }
    if (m_editMode == EditMode::Add) {
        std::string sql = "INSERT INTO " + QuotedIdentifier(m_tableName);
        // With no field set, the row is inserted with every default.
        if (values.empty()) {
            sql += " DEFAULT VALUES";
        } else {
            sql += " (" + names + ") VALUES (";
            for (std::size_t i = 0; i < values.size(); ++i)
                sql += (i ? ", ?" : "?") + std::to_string(i + 1);
            sql += ")";
        }
        m_db->statement(sql).bindAll(values).run();
        // The new rowid goes to the end of the list, whatever the index order, and the position
        // does not move to it.
        m_rowIds.push_back(m_db->lastInsertRowId());
    } else if (!values.empty()) {
        // The rowid placeholder follows the field values: with two fields it is ?3.
        std::string sql = "UPDATE " + QuotedIdentifier(m_tableName) + " SET " + names + " WHERE rowid = ?" +
                          std::to_string(values.size() + 1);
        values.push_back(FieldValue(m_rowIds[m_position]));
        m_db->statement(sql).bindAll(values).run();
    }
    m_editMode = EditMode::None;
    m_pending.clear();
}

void DataSource::cancelUpdate()
{
    m_editMode = EditMode::None;
    m_pending.clear();
}

void DataSource::deleteRow()
{
    requireTable("lose rows");
    requireRow("delete");
    m_db->statement("DELETE FROM " + QuotedIdentifier(m_tableName) + " WHERE rowid = ?1")
        .bind(1, FieldValue(m_rowIds[m_position]))
        .run();
    // Erasing shifts the next row under m_position, or leaves eof if the last row was deleted.
    m_rowIds.erase(m_rowIds.begin() + static_cast<std::ptrdiff_t>(m_position));
    m_currentDeleted = true;
}

bool DataSource::seek(const std::string& indexName, const FieldValue& key)
{
    requireTable("be searched by index");
    // A different index refreshes the source, rebuilding the order and moving to the first row.
    // The same name in other case does not.
    if (strcasecmp(indexName.c_str(), m_indexName.c_str()) != 0) {
        m_indexName = indexName;
        refresh();
    }
    Statement first = m_db->prepare("SELECT name FROM pragma_index_info(?1) ORDER BY seqno LIMIT 1");
    first.bind(1, FieldValue(m_indexName));
    if (!first.step())
        throw StoreError(m_db->path() + ": index \"" + m_indexName + "\" has no fields");
    // Only the index's first column is compared, so on a multi-column index a seek matches the
    // leading field alone.
    const std::string keyField = QuotedIdentifier(first.columnText(0));

    Statement& find = m_db->statement("SELECT rowid FROM " + QuotedIdentifier(m_tableName) + " WHERE " + keyField +
                                      " = ?1 ORDER BY " + keyField + ", rowid LIMIT 1");
    find.bind(1, key);
    m_beforeFirst = false;
    m_currentDeleted = false;
    m_noMatch = true;
    // Starting at rowCount() makes a miss leave the cursor at eof.
    m_position = m_rowIds.size();
    if (find.step()) {
        auto it = std::find(m_rowIds.begin(), m_rowIds.end(), find.columnInteger(0));
        // A rowid missing from the list, such as a row added by someone else after refresh, counts
        // as no match.
        if (it != m_rowIds.end()) {
            m_position = static_cast<std::size_t>(it - m_rowIds.begin());
            m_noMatch = false;
        }
    }
    find.reset();
    return !m_noMatch;
}

bool DataSource::findFirst(const std::string& condition, const std::vector<FieldValue>& values)
{
    return findFrom(0, condition, values);
}

bool DataSource::findNext(const std::string& condition, const std::vector<FieldValue>& values)
{
    // From before-first the search starts at row 0. After a delete it starts at the current
    // position, which already holds the next row.
    std::size_t start = m_beforeFirst ? 0 : (m_currentDeleted ? m_position : m_position + 1);
    return findFrom(start, condition, values);
}

bool DataSource::findFrom(std::size_t start, const std::string& condition, const std::vector<FieldValue>& values)
{
    requireTable("be searched by criteria");
    // The condition text is part of the cache key, so each distinct condition is prepared once.
    Statement& matches = m_db->statement("SELECT rowid FROM " + QuotedIdentifier(m_tableName) + " WHERE (" + condition + ")");
    matches.bindAll(values);
    // All matches are gathered first and the source order is walked from start, so the first match
    // in index order wins, not the first row SQLite returns.
    std::unordered_set<std::int64_t> matching;
    while (matches.step())
        matching.insert(matches.columnInteger(0));
    matches.reset();

    m_noMatch = true;
    for (std::size_t i = start; i < m_rowIds.size() && !matching.empty(); ++i) {
        if (matching.count(m_rowIds[i])) {
            m_position = i;
            m_beforeFirst = false;
            m_currentDeleted = false;
            m_noMatch = false;
            break;
        }
    }
    // A failed search leaves the current row where it was.
    return !m_noMatch;
}

} // namespace quernal
