/*
 * Wraps one prepared SQLite statement: the constructor prepares it, the destructor finalizes it,
 * and a move hands the handle over and leaves the source holding null. Values are bound by 1-based
 * position, step walks the result rows, run executes to the end, and the column readers convert
 * the current row. Every SQLite failure goes through fail, which adds the SQL text and SQLite's
 * message for the connection.
 */
#include "audit/store/Statement.h"

#include "audit/store/StoreError.h"

#include <sqlite3.h>

#include <utility>

namespace quernal {

Statement::Statement(sqlite3* db, std::string_view sql, StoreSubject subject)
    : m_db(db), m_sql(sql), m_subject(std::move(subject))
{
    if (int rc = sqlite3_prepare_v2(m_db, m_sql.data(), static_cast<int>(m_sql.size()), &m_stmt, nullptr);
        rc != SQLITE_OK)
        fail("cannot prepare", rc);
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

// Finalizing the moved-from null handle does nothing, so the emptied source can still be
// destroyed.
Statement::Statement(Statement&& other) noexcept
    : m_db(other.m_db), m_stmt(std::exchange(other.m_stmt, nullptr)), m_sql(std::move(other.m_sql)),
      m_subject(std::move(other.m_subject))
{
}

Statement& Statement::operator=(Statement&& other) noexcept
{
    if (this != &other) {
        // The statement held so far is finalized before another's handle is taken.
        sqlite3_finalize(m_stmt);
        m_db = other.m_db;
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_sql = std::move(other.m_sql);
        m_subject = std::move(other.m_subject);
    }
    return *this;
}

void Statement::fail(const char* what, int resultCode) const
{
    ThrowStoreFailure(m_db, resultCode, m_subject, std::string(what) + " \"" + m_sql + "\": " + sqlite3_errmsg(m_db));
}

Statement& Statement::reset()
{
    // The reset makes the statement runnable from its start again; clearing the bindings makes any
    // parameter not bound afterwards NULL.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    return *this;
}

Statement& Statement::bindAll(const std::vector<FieldValue>& values)
{
    // Starts from a reset statement, so a cached one can be reused: values {path, offset} bind ?1
    // and ?2.
    reset();
    for (std::size_t i = 0; i < values.size(); ++i)
        bind(static_cast<int>(i) + 1, values[i]);
    return *this;
}

Statement& Statement::bind(int index, const FieldValue& value)
{
    struct Visitor {
        sqlite3_stmt* stmt;
        int index;
        int operator()(std::monostate) const { return sqlite3_bind_null(stmt, index); }
        int operator()(std::int64_t n) const { return sqlite3_bind_int64(stmt, index, n); }
        int operator()(double d) const { return sqlite3_bind_double(stmt, index, d); }
        int operator()(const std::string& s) const
        {
            // SQLITE_TRANSIENT makes SQLite copy the text, so the string may go away after the
            // call.
            return sqlite3_bind_text64(stmt, index, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        }
        int operator()(bool b) const { return sqlite3_bind_int(stmt, index, b ? 1 : 0); }
    };
    if (int rc = std::visit(Visitor{m_stmt, index}, value.storage()); rc != SQLITE_OK)
        fail("cannot bind a value to", rc);
    return *this;
}

Statement& Statement::bindText(int index, std::string_view text)
{
    if (int rc = sqlite3_bind_text64(m_stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        rc != SQLITE_OK)
        fail("cannot bind a value to", rc);
    return *this;
}

Statement& Statement::bindTextInPlace(int index, std::string_view text)
{
    // With SQLITE_STATIC SQLite keeps only the pointer, so text must stay alive and unchanged
    // until the parameter is rebound or cleared or the statement is finalized.
    if (int rc = sqlite3_bind_text64(m_stmt, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
        rc != SQLITE_OK)
        fail("cannot bind a value to", rc);
    return *this;
}

Statement& Statement::bindBlob(int index, std::string_view bytes)
{
    if (int rc = sqlite3_bind_blob64(m_stmt, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT); rc != SQLITE_OK)
        fail("cannot bind a value to", rc);
    return *this;
}

bool Statement::step()
{
    int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Reset after an error so that the statement can run again once the error is reported.
    sqlite3_reset(m_stmt);
    fail("cannot run", rc);
}

void Statement::run()
{
    while (step()) {
    }
    // The rows are discarded; the reset leaves a cached statement ready for its next run.
    sqlite3_reset(m_stmt);
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

std::string Statement::columnName(int column) const
{
    const char* name = sqlite3_column_name(m_stmt, column);
    return name ? name : "";
}

bool Statement::columnIsNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

FieldValue Statement::column(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return FieldValue(static_cast<std::int64_t>(sqlite3_column_int64(m_stmt, column)));
    case SQLITE_FLOAT:
        return FieldValue(sqlite3_column_double(m_stmt, column));
    case SQLITE_NULL:
        return FieldValue();
    default:
        // TEXT and BLOB values both come back as text.
        return FieldValue(columnText(column));
    }
}

std::string Statement::columnText(int column) const
{
    // The text is fetched before its length, the order SQLite needs for column_bytes to count the
    // converted text; taking the length also keeps embedded zero bytes.
    const unsigned char* text = sqlite3_column_text(m_stmt, column);
    if (!text)
        return {};
    return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column)));
}

std::string Statement::columnBlob(int column) const
{
    const void* bytes = sqlite3_column_blob(m_stmt, column);
    if (!bytes)
        return {};
    return std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column)));
}

std::int64_t Statement::columnInteger(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

std::string Statement::columnOriginTable(int column) const
{
    const char* name = sqlite3_column_table_name(m_stmt, column);
    return name ? name : "";
}

std::string Statement::columnOriginField(int column) const
{
    const char* name = sqlite3_column_origin_name(m_stmt, column);
    return name ? name : "";
}

} // namespace quernal
