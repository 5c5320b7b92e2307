#pragma once

#include "audit/store/Statement.h"
#include "audit/store/StoreFailure.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace quernal {

// One database file, opened shared and writable, closed when the object goes.
// Statements prepared through statement() are kept for the life of the connection.
class Database {
public:
    // Opens an existing file; never creates one. Throws StoreError naming the file when it
    // is missing, unreadable, not writable or not a database.
    static Database Open(const std::string& path);
    // Opens an existing file for reading only (reports): nothing is written to it, not even
    // its journal mode. Throws StoreError as Open does when it is missing or not a database.
    static Database OpenReadOnly(const std::string& path);
    // Creates a new file (the setup's job only). Throws StoreError when the file exists.
    static Database Create(const std::string& path);

    Database(Database&&) noexcept;
    Database& operator=(Database&&) noexcept;
    ~Database();

    const std::string& path() const { return m_path; }
    sqlite3* handle() const { return m_db; }

    // Opens a further file on this connection under the schema name given, so that one
    // transaction spans both files.
    void Attach(const std::string& path, const char* schema);
    // What the failures of this connection name, once it spans several files.
    void setSubject(StoreSubject subject) { m_subject = std::move(subject); }

    // A cached prepared statement; valid until the Database goes.
    Statement& statement(std::string_view sql);
    // A fresh statement owned by the caller (for one-off texts such as a record source).
    Statement prepare(std::string_view sql) const;
    // Runs SQL text made only of our own constant statements (schema, pragmas).
    void execute(const char* sql);

    bool hasTable(std::string_view name) const;   // a table or a view, case-insensitive
    std::int64_t lastInsertRowId() const;

    // Groups writes; rolls back unless commit() is called.
    class Transaction {
    public:
        explicit Transaction(Database& db);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void commit();
    private:
        Database* m_db;
        bool m_open = true;
    };

private:
    Database(sqlite3* db, std::string path);
    void configure();
    void configureForReading();

    sqlite3* m_db = nullptr;
    std::string m_path;
    StoreSubject m_subject;
    std::map<std::string, std::unique_ptr<Statement>, std::less<>> m_statements;
};

// A table, field, index or view name as SQL text: in double quotes, inner quotes doubled.
std::string QuotedIdentifier(std::string_view identifier);

} // namespace quernal
