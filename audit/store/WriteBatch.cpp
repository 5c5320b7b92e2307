#include "audit/store/WriteBatch.h"

#include <sqlite3.h>

#include <stdexcept>

namespace quernal {

WriteBatch::WriteBatch(std::vector<Database*> databases, std::chrono::milliseconds maxAge)
    : m_databases(std::move(databases)), m_maxAge(maxAge)
{
}

WriteBatch::~WriteBatch()
{
    Rollback();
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
    m_fileOpen = true;
}

bool WriteBatch::EndFile()
{
    m_fileOpen = false;
    if (std::chrono::steady_clock::now() - m_started < m_maxAge)
        return false;
    Commit();
    return true;
}

void WriteBatch::Commit()
{
    if (m_fileOpen)
        throw std::logic_error("a batch is committed in the middle of a file");
    if (!m_batchOpen)
        return;
    Execute("COMMIT");
    m_batchOpen = false;
}

void WriteBatch::Rollback()
{
    m_fileOpen = false;
    if (!m_batchOpen)
        return;
    m_batchOpen = false;
    // A failed statement may have rolled the transaction back already; then there is nothing
    // left to take back and ROLLBACK's own complaint says nothing new.
    for (Database* database : m_databases)
        sqlite3_exec(database->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

} // namespace quernal
