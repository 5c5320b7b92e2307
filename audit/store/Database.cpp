#include "audit/store/Database.h"

#include "audit/store/SqliteMemory.h"
#include "audit/store/StoreError.h"

#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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
    std::call_once(once, [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        UseLargePagesForSqlite();
    });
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

StoreSubject SubjectOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return {"the database file " + path, slash == std::string::npos ? "./" : path.substr(0, slash + 1)};
}

[[noreturn]] void ThrowOpenError(sqlite3* db, int resultCode, const std::string& path, const std::string& what)
{
    std::string detail = what + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
    try {
        ThrowStoreFailure(db, resultCode, SubjectOf(path), detail);
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
}

} // namespace

Database::Database(sqlite3* db, std::string path) : m_db(db), m_path(std::move(path)), m_subject(SubjectOf(m_path)) {}

Database::Database(Database&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_path(std::move(other.m_path)),
      m_subject(std::move(other.m_subject)), m_statements(std::move(other.m_statements))
{
}

Database& Database::operator=(Database&& other) noexcept
{
    if (this != &other) {
        m_statements.clear();
        sqlite3_close(m_db);
        m_db = std::exchange(other.m_db, nullptr);
        m_path = std::move(other.m_path);
        m_subject = std::move(other.m_subject);
        m_statements = std::move(other.m_statements);
    }
    return *this;
}

Database::~Database()
{
    m_statements.clear();   // statements must be finalised before the connection closes
    sqlite3_close(m_db);
}

namespace {

// SQLite takes an empty file for an empty database and writes its own header into it on the
// first change, so a file is opened as a database only when it already begins with that header.
void RequireDatabaseFile(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        throw StoreError("The database file " + path + " is missing.");
    if (!S_ISREG(info.st_mode))
        throw StoreError("The database file " + path + " is not a regular file.");
    constexpr char kHeader[] = "SQLite format 3";   // with its terminating zero, the file's first 16 bytes
    char start[sizeof kHeader] = {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        throw StoreError(StoreFaultText(StoreFault::Other, SubjectOf(path), std::strerror(errno)));
    const ssize_t got = ::read(fd, start, sizeof start);
    const int readError = errno;
    ::close(fd);
    if (got < 0)
        throw StoreError(StoreFaultText(StoreFault::Other, SubjectOf(path), std::strerror(readError)));
    if (got == 0)
        throw StoreError(StoreFaultText(StoreFault::Corrupt, SubjectOf(path), "the file is empty"));
    if (got != static_cast<ssize_t>(sizeof start) || std::memcmp(start, kHeader, sizeof kHeader) != 0)
        throw StoreError(StoreFaultText(StoreFault::Corrupt, SubjectOf(path), "no database header"));
}

} // namespace

Database Database::Open(const std::string& path)
{
    RequireDatabaseFile(path);

    // Every change writes a journal beside the file: both must be writable. Said now, in those
    // words, rather than as a failed statement halfway through a run.
    if (::access(path.c_str(), W_OK) != 0 || ::access(SubjectOf(path).folder.c_str(), W_OK) != 0)
        throw StoreError(StoreFaultText(ClassifyStoreFault(SQLITE_READONLY, errno), SubjectOf(path), std::strerror(errno)));

    ConfigureLibraryOnce();
    sqlite3* db = nullptr;
    if (int rc = sqlite3_open_v2(path.c_str(), &db, kOpenFlags, nullptr); rc != SQLITE_OK)
        ThrowOpenError(db, rc, path, "cannot be opened");
    if (sqlite3_db_readonly(db, "main") == 1)
        ThrowOpenError(db, SQLITE_READONLY, path, "cannot be written");
    Database database(db, path);
    database.configure();
    return database;
}

Database Database::OpenReadOnly(const std::string& path)
{
    RequireDatabaseFile(path);
    ConfigureLibraryOnce();
    sqlite3* db = nullptr;
    if (int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr); rc != SQLITE_OK)
        ThrowOpenError(db, rc, path, "cannot be opened");
    Database database(db, path);
    database.configureForReading();
    return database;
}

Database Database::Create(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) == 0)
        throw StoreError("The database file " + path + " exists already.");
    ConfigureLibraryOnce();
    sqlite3* db = nullptr;
    if (int rc = sqlite3_open_v2(path.c_str(), &db, kOpenFlags | SQLITE_OPEN_CREATE, nullptr); rc != SQLITE_OK)
        ThrowOpenError(db, rc, path, "cannot be created");
    Database database(db, path);
    // A scan commits thousands of rows at once: larger pages mean fewer, larger writes.
    database.execute("PRAGMA page_size = 16384");
    database.configure();
    return database;
}

void Database::configureForReading()
{
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    // Reading the schema is the first access to the file: a foreign or damaged file fails here.
    Statement probe(m_db, "SELECT count(*) FROM sqlite_master", m_subject);
    probe.step();
    if (sqlite3_create_function_v2(m_db, "First", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr,
                                   FirstStep, FirstFinal, nullptr) != SQLITE_OK)
        ThrowStoreFailure(m_db, SQLITE_ERROR, m_subject, std::string("cannot register First(): ") + sqlite3_errmsg(m_db));
}

void Database::configure()
{
    configureForReading();
    // A scan commits each batch of files to three files at once, and SQLite makes such a commit
    // atomic across the files only with rollback journals, not with write-ahead logs. Every
    // connection uses the same mode, since a file's mode can change only while no one else has
    // it open. Full syncs keep a commit whole across a power cut as well as a crash.
    Statement journal(m_db, "PRAGMA journal_mode=DELETE", m_subject);
    journal.step();
    execute("PRAGMA synchronous=FULL");
}

void Database::Attach(const std::string& path, const char* schema)
{
    Statement attach(m_db, std::string("ATTACH DATABASE ?1 AS ") + QuotedIdentifier(schema), SubjectOf(path));
    attach.bind(1, FieldValue(path));
    attach.run();
}

Statement& Database::statement(std::string_view sql)
{
    auto it = m_statements.find(sql);
    if (it == m_statements.end())
        it = m_statements.emplace(std::string(sql), std::make_unique<Statement>(m_db, sql, m_subject)).first;
    return it->second->reset();
}

Statement Database::prepare(std::string_view sql) const
{
    return Statement(m_db, sql, m_subject);
}

void Database::execute(const char* sql)
{
    char* error = nullptr;
    if (int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &error); rc != SQLITE_OK) {
        std::string message = error ? error : sqlite3_errmsg(m_db);
        sqlite3_free(error);
        ThrowStoreFailure(m_db, sqlite3_extended_errcode(m_db), m_subject, message);
    }
}

bool Database::hasTable(std::string_view name) const
{
    Statement query(m_db, "SELECT 1 FROM sqlite_master WHERE type IN ('table','view') AND name = ?1 COLLATE NOCASE",
                    m_subject);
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
