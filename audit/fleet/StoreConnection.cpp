/*
 * Wraps libpq. StoreConnection opens one session and runs statements and COPY batches through
 * checked, which turns any failed result into a FleetError with secrets stripped. Transaction
 * brackets statements with BEGIN and then COMMIT or ROLLBACK. StoreResult shares one libpq result
 * among its copies. A COPY must run begin, puts, end on the same connection with no other
 * statement in between.
 */
#include "audit/fleet/StoreConnection.h"

#include "audit/fleet/FleetError.h"
#include "audit/fleet/StoreUrl.h"

#include <libpq-fe.h>

#include <utility>

namespace quernal {

namespace {

// The server's notices (a table that exists already, a transaction with nothing to commit)
// are not for the user.
void IgnoreNotice(void*, const char*) {}

std::string Trimmed(std::string text)
{
    // Drops the trailing newline and spaces that libpq leaves on its messages.
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

std::string ConnectionMessage(pg_conn* connection)
{
    // A null connection means libpq could not allocate one, so there is no message to ask for.
    return WithoutSecrets(Trimmed(connection ? PQerrorMessage(connection) : "out of memory"));
}

// What a lost connection costs: the batch the store had not committed, which this PC has not
// recorded as sent either.
FleetError ConnectionLost(const std::string& serverWords)
{
    return FleetError("The connection to the fleet store was lost: " + serverWords +
                      "\nThe rows of the batch in progress were not stored; the next sync sends them again and "
                      "resumes where this one stopped.");
}

} // namespace

// PQclear runs once, when the last StoreResult sharing the result is destroyed.
StoreResult::StoreResult(pg_result* result) : m_result(result, &PQclear) {}

int StoreResult::rows() const
{
    return PQntuples(m_result.get());
}

int StoreResult::columns() const
{
    return PQnfields(m_result.get());
}

std::string StoreResult::columnName(int column) const
{
    return PQfname(m_result.get(), column);
}

unsigned StoreResult::columnType(int column) const
{
    return PQftype(m_result.get(), column);
}

bool StoreResult::isNull(int row, int column) const
{
    return PQgetisnull(m_result.get(), row, column) == 1;
}

std::string StoreResult::text(int row, int column) const
{
    // Uses the reported length rather than stopping at a zero byte; a NULL yields an empty string,
    // so callers that must tell the two apart check isNull.
    return std::string(PQgetvalue(m_result.get(), row, column),
                       static_cast<std::size_t>(PQgetlength(m_result.get(), row, column)));
}

StoreConnection StoreConnection::Connect(const std::string& url, const char* program)
{
    if (std::string problem = StoreUrlProblem(url); !problem.empty())
        throw FleetError(problem);
    // The URL comes after the time limit, so a URL that sets its own connect_timeout wins; the
    // encoding comes after it, because every text we send is UTF-8.
    const char* keywords[] = {"connect_timeout", "dbname", "client_encoding", "application_name", nullptr};
    const char* values[] = {"15", url.c_str(), "UTF8", program, nullptr};
    // The final 1 makes libpq read the dbname value as a full connection string or URI, whose
    // settings override the keywords listed before it.
    pg_conn* connection = PQconnectdbParams(keywords, values, 1);
    if (!connection || PQstatus(connection) != CONNECTION_OK) {
        const std::string message = ConnectionMessage(connection);
        // The message was copied before the connection is freed and the error thrown.
        PQfinish(connection);
        // libpq's words for a certificate it could not verify do not say what to change.
        const bool certificate = message.find("certificate") != std::string::npos;
        throw FleetError("Cannot connect to the fleet store: " + message + "\n" +
                         (certificate ? "The server's certificate was not accepted: the URL's sslrootcert must name "
                                        "the CA that signed it, and the URL's host must be a name the certificate "
                                        "carries. "
                                      : "Check that the server runs and accepts this PC, and that the URL names it. ") +
                         "The local audit files are unchanged.");
    }
    // From here on the server's notices are dropped without output.
    PQsetNoticeProcessor(connection, &IgnoreNotice, nullptr);
    return StoreConnection(connection);
}

// The moved-from object keeps a null connection.
StoreConnection::StoreConnection(StoreConnection&& other) noexcept
    : m_connection(std::exchange(other.m_connection, nullptr))
{
}

StoreConnection& StoreConnection::operator=(StoreConnection&& other) noexcept
{
    if (this != &other) {
        // Closes this object's own connection before taking the other's.
        PQfinish(m_connection);
        m_connection = std::exchange(other.m_connection, nullptr);
    }
    return *this;
}

StoreConnection::~StoreConnection()
{
    PQfinish(m_connection);
}

StoreResult StoreConnection::checked(pg_result* result, const char* what)
{
    const ExecStatusType status = PQresultStatus(result);
    // PGRES_COPY_IN counts as success, because it is the answer beginCopy expects to a COPY ...
    // FROM STDIN.
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_COPY_IN)
        return StoreResult(result);
    // A null result carries no message, so the connection's message is used.
    std::string message = Trimmed(result ? PQresultErrorMessage(result) : PQerrorMessage(m_connection));
    const char* code = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const std::string sqlState = code ? code : "";
    PQclear(result);
    // A bad connection status after the failure means the session is gone, which is reported as a
    // lost connection rather than a refusal. Otherwise the SQLSTATE travels with the error.
    if (PQstatus(m_connection) != CONNECTION_OK)
        throw ConnectionLost(WithoutSecrets(message));
    throw FleetError("The fleet store refused " + std::string(what) + ": " + WithoutSecrets(message), sqlState);
}

StoreResult StoreConnection::execute(const std::string& sql)
{
    return checked(PQexec(m_connection, sql.c_str()), "a statement");
}

StoreResult StoreConnection::execute(const std::string& sql, const std::vector<std::optional<std::string>>& values)
{
    std::vector<const char*> pointers;
    std::vector<int> lengths;
    for (const std::optional<std::string>& value : values) {
        // A nullopt becomes a null pointer, which libpq sends as SQL NULL.
        pointers.push_back(value ? value->c_str() : nullptr);
        lengths.push_back(value ? static_cast<int>(value->size()) : 0);
    }
    // Null types let the server infer each parameter's type from the statement, such as
    // $2::integer[]. Null formats send every value as text, and the last 0 asks for text results.
    return checked(PQexecParams(m_connection, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                pointers.data(), lengths.data(), nullptr, 0),
                   "a statement");
}

void StoreConnection::copyIn(const std::string& copySql, std::string_view data)
{
    beginCopy(copySql);
    putCopyData(data);
    endCopy();
}

void StoreConnection::beginCopy(const std::string& copySql)
{
    checked(PQexec(m_connection, copySql.c_str()), "the start of a batch");
}

void StoreConnection::putCopyData(std::string_view data)
{
    // PQputCopyData returns 1 when the data was queued; any other return is taken as a lost
    // connection.
    if (PQputCopyData(m_connection, data.data(), static_cast<int>(data.size())) != 1)
        throw ConnectionLost(ConnectionMessage(m_connection));
}

void StoreConnection::endCopy()
{
    if (PQputCopyEnd(m_connection, nullptr) != 1)
        throw ConnectionLost(ConnectionMessage(m_connection));
    // The first result after the end carries the COPY's outcome, including a refused row.
    checked(PQgetResult(m_connection), "a batch of rows");
    // The end of the COPY leaves one empty result behind.
    while (pg_result* rest = PQgetResult(m_connection))
        PQclear(rest);
}

StoreConnection::Transaction::Transaction(StoreConnection& connection) : m_connection(&connection)
{
    // If BEGIN throws, no Transaction exists and no ROLLBACK is sent.
    m_connection->execute("BEGIN");
}

StoreConnection::Transaction::~Transaction()
{
    if (!m_open)
        return;
    // A lost connection rolls back on the server by itself; nothing more to say here.
    PQclear(PQexec(m_connection->m_connection, "ROLLBACK"));
}

void StoreConnection::Transaction::commit()
{
    // If COMMIT throws, m_open stays true and the destructor still sends ROLLBACK.
    m_connection->execute("COMMIT");
    m_open = false;
}

} // namespace quernal
