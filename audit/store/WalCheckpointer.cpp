/*
 * Runs passive checkpoints on a worker thread. Request sets a flag under the mutex and wakes the
 * thread, which clears the flag and checkpoints every connection, so requests made in the meantime
 * fold into one later run.
 */
#include "audit/store/WalCheckpointer.h"

#include <sqlite3.h>

namespace quernal {

WalCheckpointer::WalCheckpointer(const std::vector<std::string>& databasePaths)
{
    for (const std::string& path : databasePaths)
        m_databases.push_back(Database::Open(path));
    // The thread starts only after every connection is open, so an Open that throws leaves no
    // thread to join.
    m_thread = std::thread([this] { CheckpointOnRequest(); });
}

WalCheckpointer::~WalCheckpointer()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void WalCheckpointer::Request()
{
    {
        std::lock_guard lock(m_mutex);
        m_requested = true;
    }
    m_changed.notify_all();
}

void WalCheckpointer::CheckpointOnRequest()
{
    while (true) {
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_requested || m_stopping; });
            // When stopping with a request still pending, the loop runs one more checkpoint before
            // it returns.
            if (!m_requested)
                return;
            m_requested = false;
        }
        // A passive checkpoint never waits for the writer or a reader.
        for (Database& database : m_databases)
            sqlite3_wal_checkpoint_v2(database.handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
}

} // namespace quernal
