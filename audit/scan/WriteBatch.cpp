/*
 * Runs the same statement on every database in turn, so the databases move through one batch
 * together: BeginFile opens the batch on first use, then a savepoint per file, and EndFile commits
 * once the batch has outlived maxAge.
 */
#include "audit/scan/WriteBatch.h"

#include <sqlite3.h>

namespace quernal {

WriteBatch::WriteBatch(std::vector<Database*> databases, std::chrono::milliseconds maxAge)
    : m_databases(std::move(databases)), m_maxAge(maxAge)
{
}

WriteBatch::~WriteBatch()
{
    // The result of each ROLLBACK is ignored.
    if (m_batchOpen) {
        for (Database* database : m_databases)
            sqlite3_exec(database->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void WriteBatch::Execute(const char* sql)
{
    for (Database* database : m_databases)
        database->execute(sql);
}

void WriteBatch::BeginFile()
{
    if (!m_batchOpen) {
        Execute("BEGIN IMMEDIATE");
        m_batchOpen = true;
        m_started = std::chrono::steady_clock::now();
    }
    Execute("SAVEPOINT file");
    m_fileOpen = true;
}

bool WriteBatch::EndFile()
{
    Execute("RELEASE file");
    m_fileOpen = false;
    // With the default 500 ms, a file ended 200 ms after the batch began leaves it open and
    // returns false.
    if (std::chrono::steady_clock::now() - m_started < m_maxAge)
        return false;
    Commit();
    return true;
}

void WriteBatch::AbandonFile()
{
    if (!m_fileOpen)
        return;
    Execute("ROLLBACK TO file");
    Execute("RELEASE file");
    m_fileOpen = false;
}

void WriteBatch::Commit()
{
    // An open file's savepoint is rolled back first, so only ended files commit.
    AbandonFile();
    if (!m_batchOpen)
        return;
    Execute("COMMIT");
    m_batchOpen = false;
}

} // namespace quernal
