#include "audit/scan/ScanWriter.h"

#include "audit/scan/WriteBatch.h"
#include "audit/store/FlaggedFileList.h"
#include "audit/store/StoreError.h"
#include "audit/store/WalCheckpointer.h"

#include <exception>

namespace quernal {

ScanWriter::ScanWriter(Databases databases, std::function<std::optional<Identity>()> identity,
                       OwnershipContext ownership, std::function<void(const FileReport&)> reporter)
    : m_databases(databases), m_identityCheck(std::move(identity)), m_ownership(std::move(ownership)),
      m_reporter(std::move(reporter)), m_thread([this] { WriteQueuedFiles(); })
{
}

ScanWriter::~ScanWriter()
{
    Finish();
}

void ScanWriter::Submit(ScannedFile file)
{
    std::unique_lock lock(m_mutex);
    // A file with more findings than the bound still goes in once the queue is empty.
    m_changed.wait(lock, [this] {
        return m_queue.empty() || (m_queue.size() < kMaxQueuedFiles && m_queuedFindings < kMaxQueuedFindings) ||
               m_failed;
    });
    if (m_failed)
        return;
    m_queuedFindings += file.findings.size();
    m_queue.push_back(std::move(file));
    m_changed.notify_all();
}

std::optional<std::string> ScanWriter::Finish()
{
    {
        std::lock_guard lock(m_mutex);
        m_finishing = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    return m_error;
}

void ScanWriter::WriteQueuedFiles()
{
    // A batch of files touches index pages all over the log and audit files: a cache that holds
    // them all keeps SQLite from writing a page out and in again within one batch. The
    // savepoint of each file keeps its undo pages in memory instead of a temporary file.
    for (Database* database : {&m_databases.log, &m_databases.audit, &m_databases.reference}) {
        database->execute("PRAGMA cache_size = -32768");
        database->execute("PRAGMA temp_store = MEMORY");
    }
    // Commits come often and copying them into the database files is left to a thread of its
    // own, so that the end of the run has little left to copy.
    std::optional<WalCheckpointer> checkpointer;
    try {
        checkpointer.emplace(std::vector<std::string>{m_databases.log.path(), m_databases.audit.path()});
        m_databases.log.execute("PRAGMA wal_autocheckpoint = 0");
        m_databases.audit.execute("PRAGMA wal_autocheckpoint = 0");
    } catch (const StoreError&) {
        checkpointer.reset();   // the writer's own commits copy them, as usual
    }
    WriteBatch writes({&m_databases.log, &m_databases.audit, &m_databases.reference}, kCommitAge);
    auto fail = [this](std::optional<std::string> text) {
        std::lock_guard lock(m_mutex);
        m_error = std::move(text);
        m_refused = !m_error;
        m_failed = true;
        m_queue.clear();
        m_queuedFindings = 0;
        m_changed.notify_all();
    };
    try {
        std::optional<Identity> identity = m_identityCheck();
        if (!identity) {
            fail(std::nullopt);
            return;
        }
        m_identity = std::move(*identity);
        while (true) {
            ScannedFile file;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [this] { return !m_queue.empty() || m_finishing; });
                if (m_queue.empty())
                    break;
                file = std::move(m_queue.front());
                m_queue.pop_front();
                m_queuedFindings -= file.findings.size();
                m_changed.notify_all();
            }
            writes.BeginFile();
            WriteFile(file);
            if (writes.EndFile() && checkpointer)
                checkpointer->Request();
            if (m_reporter)
                m_reporter(file.report);
        }
    } catch (const std::exception& error) {
        fail(error.what());
    }
    // Whatever ended the writing, the files written whole are kept; a file in progress is not.
    try {
        writes.Commit();
    } catch (const std::exception& error) {
        if (!m_failed)
            fail(error.what());
    }
}

void ScanWriter::WriteFile(const ScannedFile& file)
{
    const std::string& path = file.diagnosis.path;
    ClearFileLog(m_databases.log, path);
    WriteFileFindings(m_databases.log, m_databases.audit, path, file.findings, m_identity);
    FlaggedFileList flaggedFiles(m_databases.reference);
    if (file.flagged)
        flaggedFiles.AddFlaggedFile(path);
    OwnershipCounter counter{file.remedialCountAtLastRecord};
    LogDiagnosis(m_databases.log, m_databases.audit, file.diagnosis, m_identity, file.remedialCount, counter,
                 m_ownership);
    if (file.element)
        flaggedFiles.WriteElement(path, *file.element);
}

} // namespace quernal
