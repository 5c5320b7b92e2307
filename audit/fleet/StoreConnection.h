#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct pg_conn;
struct pg_result;

namespace quernal {

// The rows a statement of the fleet store returned.
class StoreResult {
public:
    explicit StoreResult(pg_result* result);
    int rows() const;
    int columns() const;
    std::string columnName(int column) const;
    // The server's type of the column (its pg_type oid).
    unsigned columnType(int column) const;
    bool isNull(int row, int column) const;
    std::string text(int row, int column) const;

private:
    std::shared_ptr<pg_result> m_result;
};

// One connection to the fleet store (PostgreSQL through libpq), closed when the object goes.
// Every failure throws FleetError with the server's words, never with a password.
class StoreConnection {
public:
    // Connects with the URL as given (libpq connection string or URI; refused when it carries
    // a password). sslmode and the other libpq settings of the URL and environment apply. The
    // server lists the session under the program's name.
    static StoreConnection Connect(const std::string& url, const char* program = "quernal-sync");

    StoreConnection(StoreConnection&&) noexcept;
    StoreConnection& operator=(StoreConnection&&) noexcept;
    ~StoreConnection();

    // Runs SQL text made only of our own constants (schema, transaction control).
    StoreResult execute(const std::string& sql);
    // Runs one statement with every value bound; a missing value is NULL.
    StoreResult execute(const std::string& sql, const std::vector<std::optional<std::string>>& values);
    // Runs a COPY ... FROM STDIN statement and feeds it data in COPY text format.
    void copyIn(const std::string& copySql, std::string_view data);
    // The same in steps, so that the server takes in the first rows while later ones are
    // still being made: begin, any number of puts of whole or partial lines, end. The
    // server's refusal of a row comes at the end.
    void beginCopy(const std::string& copySql);
    void putCopyData(std::string_view data);
    void endCopy();

    // Groups statements; rolls back unless commit() is called.
    class Transaction {
    public:
        explicit Transaction(StoreConnection& connection);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void commit();

    private:
        StoreConnection* m_connection;
        bool m_open = true;
    };

private:
    explicit StoreConnection(pg_conn* connection) : m_connection(connection) {}
    StoreResult checked(pg_result* result, const char* what);
    pg_conn* m_connection = nullptr;
};

} // namespace quernal
