#pragma once

#include "audit/store/FieldValue.h"
#include "audit/store/StoreFailure.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace quernal {

// A prepared statement that resets itself on every bind round; values are always bound,
// never spliced into the SQL text. Owned by its Database's statement cache or by the caller.
class Statement {
public:
    Statement(sqlite3* db, std::string_view sql, StoreSubject subject);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;

    // Binds the values to ?1..?n after resetting the statement.
    Statement& bindAll(const std::vector<FieldValue>& values);
    Statement& bind(int index, const FieldValue& value);
    // Text bound without a FieldValue in between, for statements run row after row. Bindings
    // stay after run(), so values common to the rows are bound once.
    Statement& bindText(int index, std::string_view text);
    // The same without a copy: the text must stay as it is until the statement is reset.
    Statement& bindTextInPlace(int index, std::string_view text);
    Statement& bindBlob(int index, std::string_view bytes);
    Statement& reset();

    // Steps once; true while a row is available.
    bool step();
    // Runs the statement to its end (for writes).
    void run();

    int columnCount() const;
    std::string columnName(int column) const;
    bool columnIsNull(int column) const;
    FieldValue column(int column) const;
    std::string columnText(int column) const;
    std::int64_t columnInteger(int column) const;
    // The bytes of a BLOB value as they are stored.
    std::string columnBlob(int column) const;
    // The table and field a result column comes straight from; empty for expressions.
    std::string columnOriginTable(int column) const;
    std::string columnOriginField(int column) const;


private:
    [[noreturn]] void fail(const char* what, int resultCode) const;

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    std::string m_sql;
    StoreSubject m_subject;
};

} // namespace quernal
