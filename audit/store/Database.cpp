#include "audit/store/Database.h"

#include "audit/store/StoreError.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statfs.h>

#include <mutex>
#include <utility>

namespace quernal {

namespace {

constexpr int kBusyTimeoutMs = 5000;
// A connection is used by one thread at a time (a scan run hands its connections to its writer
// thread and takes them back when it has ended), so SQLite need not lock each call.
constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;

// Memory statistics would take a process-wide lock on every allocation SQLite makes; nothing
// reads them. Set before the library's first use.
void ConfigureLibraryOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

// WAL needs shared memory between the processes that open the file, which network file
// systems cannot give; there the rollback journal is the safe choice.
bool IsOnNetworkFileSystem(const std::string& path)
{
    struct statfs info {};
    if (statfs(path.c_str(), &info) != 0)
        return false;
    switch (static_cast<unsigned long>(info.f_type)) {
    case 0x6969UL:       // nfs
    case 0x517BUL:       // smb
    case 0xFF534D42UL:   // cifs
    case 0xFE534D42UL:   // smb2
    case 0x65735546UL:   // fuse (sshfs and friends)
    case 0x01021997UL:   // 9p
        return true;
    default:
        return false;
    }
}

// First(x): the value of the group's first row, as the queries of the result pages expect.
void FirstStep(sqlite3_context* context, int, sqlite3_value** argv)
{
    auto** slot = static_cast<sqlite3_value**>(sqlite3_aggregate_context(context, sizeof(sqlite3_value*)));
    if (slot && !*slot)
        *slot = sqlite3_value_dup(argv[0]);
}

void FirstFinal(sqlite3_context* context)
{
    auto** slot = static_cast<sqlite3_value**>(sqlite3_aggregate_context(context, 0));
    if (slot && *slot) {
        sqlite3_result_value(context, *slot);
        sqlite3_value_free(*slot);
    } else {
        sqlite3_result_null(context);
    }
}

[[noreturn]] void ThrowOpenError(sqlite3* db, const std::string& path, const std::string& what)
{
    std::string detail = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    throw StoreError("The database file " + path + " " + what + " (" + detail + ").");
}

} // namespace

Database::Database(sqlite3* db, std::string path) : m_db(db), m_path(std::move(path)) {}

Database::Database(Database&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_path(std::move(other.m_path)),
      m_statements(std::move(other.m_statements))
{
}

Database& Database::operator=(Database&& other) noexcept
{
    if (this != &other) {
        m_statements.clear();
        sqlite3_close(m_db);
        m_db = std::exchange(other.m_db, nullptr);
        m_path = std::move(other.m_path);
        m_statements = std::move(other.m_statements);
    }
    return *this;
}

Database::~Database()
{
    m_statements.clear();   // statements must be finalised before the connection closes
    sqlite3_close(m_db);
}

Database Database::Open(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        throw StoreError("The database file " + path + " is missing.");
    if (!S_ISREG(info.st_mode))
        throw StoreError("The database file " + path + " is not a regular file.");

    ConfigureLibraryOnce();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, kOpenFlags, nullptr) != SQLITE_OK)
        ThrowOpenError(db, path, "cannot be opened");
    if (sqlite3_db_readonly(db, "main") == 1)
        ThrowOpenError(db, path, "cannot be written");
    Database database(db, path);
    database.configure();
    return database;
}

Database Database::Create(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) == 0)
        throw StoreError("The database file " + path + " exists already.");
    ConfigureLibraryOnce();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, kOpenFlags | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        ThrowOpenError(db, path, "cannot be created");
    Database database(db, path);
    // A scan commits thousands of rows at once: larger pages mean fewer, larger writes to the
    // write-ahead log and back. The size must be set before the log is switched on.
    database.execute("PRAGMA page_size = 16384");
    database.configure();
    return database;
}

void Database::configure()
{
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    // Reading the schema is the first access to the file: a foreign or damaged file fails here.
    try {
        Statement probe(m_db, "SELECT count(*) FROM sqlite_master", m_path);
        probe.step();
    } catch (const StoreError&) {
        throw StoreError("The file " + m_path + " is not a usable database (" + sqlite3_errmsg(m_db) +
                         "). Move it aside and run quernal-setup to create a new one.");
    }
    if (IsOnNetworkFileSystem(m_path)) {
        execute("PRAGMA journal_mode=DELETE");
    } else {
        execute("PRAGMA journal_mode=WAL");
        // In WAL mode this keeps every commit atomic and the file sound; only the last commits
        // before a power loss may be lost, and a scan writes one commit per file.
        execute("PRAGMA synchronous=NORMAL");
    }
    if (sqlite3_create_function_v2(m_db, "First", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr,
                                   FirstStep, FirstFinal, nullptr) != SQLITE_OK)
        throw StoreError(m_path + ": cannot register First(): " + sqlite3_errmsg(m_db));
}

Statement& Database::statement(std::string_view sql)
{
    auto it = m_statements.find(sql);
    if (it == m_statements.end())
        it = m_statements.emplace(std::string(sql), std::make_unique<Statement>(m_db, sql, m_path)).first;
    return it->second->reset();
}

Statement Database::prepare(std::string_view sql) const
{
    return Statement(m_db, sql, m_path);
}

void Database::execute(const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : sqlite3_errmsg(m_db);
        sqlite3_free(error);
        throw StoreError(m_path + ": " + message);
    }
}

bool Database::hasTable(std::string_view name) const
{
    Statement query(m_db, "SELECT 1 FROM sqlite_master WHERE type IN ('table','view') AND name = ?1 COLLATE NOCASE",
                    m_path);
    query.bind(1, FieldValue(std::string(name)));
    return query.step();
}

std::int64_t Database::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

Database::Transaction::Transaction(Database& db) : m_db(&db)
{
    m_db->execute("BEGIN IMMEDIATE");
}

Database::Transaction::~Transaction()
{
    if (m_open)
        sqlite3_exec(m_db->m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

void Database::Transaction::commit()
{
    m_db->execute("COMMIT");
    m_open = false;
}

std::string QuotedIdentifier(std::string_view identifier)
{
    std::string quoted = "\"";
    for (char c : identifier) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

} // namespace quernal
