#pragma once

#include "audit/detect/Identity.h"
#include "audit/scan/DiagnosisLog.h"
#include "audit/scan/ReportThread.h"
#include "audit/scan/ScanRun.h"
#include "audit/store/Database.h"
#include "audit/store/DiagnosisRows.h"
#include "audit/store/FindingLog.h"
#include "audit/store/OwnershipRecord.h"
#include "audit/store/WriteBatch.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace quernal {

// What the scan of one file leaves to be written, in the order the per-file sequence writes
// it: the cleared and new findings, the flagged-file list, the diagnosis, the ownership record
// and the candidate count. A file that could not be read whole as one reading, a folder that
// could not be listed, or an entry that could not be examined, is only recorded as unreadable.
struct ScannedFile {
    PendingFindings findings;
    bool flagged = false;                // the scan put the file on the flagged-file list
    std::optional<std::string> element;  // the candidate count text of its flagged-file row
    Diagnosis diagnosis;                 // with the file's display and real paths
    std::int64_t remedialCount = 0;
    std::int64_t remedialCountAtLastRecord = 0;
    FileOwnership ownership;             // as read of the file
    FileReport report;                   // for the reporter, once the file is written
    std::string unreadable;              // why it could not be read; empty when it was
};

// What a writer has committed: the files stored with their rows and the bytes read of them,
// and the files and folders recorded as unreadable.
struct StoredCounts {
    std::int64_t files = 0;
    std::int64_t bytes = 0;
    std::int64_t unreadableFiles = 0;
    std::int64_t unreadableFolders = 0;
};

// Writes scanned files on a thread of its own while the scan goes on with the next ones, in
// the order they were scanned. Each file's writes are whole or absent in all three files: a
// batch of files is committed together through one connection that spans them
// (OpenScanDatabases, WriteBatch). A store error ends the writing: the file it hit is taken
// back, the whole files before it are kept, and later files are dropped; the scan learns of
// it through failed().
class ScanWriter {
public:
    // The connection belongs to the writer until Finish() returns. The identity the rows carry
    // is asked for first thing on the writer's thread, so that a slow check overlaps the
    // scan's start; none refuses the writing. reporter may be empty; it is called on a thread
    // of its own for each file and each unreadable entry once its rows are committed, in scan
    // order, and for the last time before Finish() returns.
    // The clock gives the time texts of the findings' rows. A batch is committed once it is
    // older than commitAge.
    ScanWriter(Database& store, std::function<std::optional<Identity>()> identity, DiagnosisClock clock,
               std::function<void(const FileReport&)> reporter, std::chrono::milliseconds commitAge);
    ~ScanWriter();
    ScanWriter(const ScanWriter&) = delete;
    ScanWriter& operator=(const ScanWriter&) = delete;

    // Queues a file; waits while the writer is far behind.
    void Submit(ScannedFile file);
    // True once a store error or a refused identity ended the writing.
    bool failed() const { return m_failed; }
    // The identity was refused: nothing was written. Known once Finish() has returned.
    bool refused() const { return m_refused; }
    // What was committed; complete once Finish() has returned.
    const StoredCounts& stored() const { return m_stored; }
    // Writes what was queued, commits, and ends the thread. Returns the text of the store
    // error that ended the writing, if one did.
    std::optional<std::string> Finish();

private:
    void WriteQueuedFiles();
    void WriteFile(const ScannedFile& file);
    // Writes a file into the open batch and keeps it until the batch is committed.
    void WriteIntoBatch(WriteBatch& writes, ScannedFile file);
    // After the batch an error hit was rolled back: writes its whole files again in a batch of
    // their own, so that the error costs only the file it hit.
    void RewriteUncommittedFiles(WriteBatch& writes);
    // Counts the files of the batch just committed and hands them to the reporter.
    void ReportCommittedFiles();

    // How far the scan may run ahead: enough to go on while the identity is checked, little
    // enough to bound the memory the waiting findings take.
    static constexpr std::size_t kMaxQueuedFiles = 4096;
    static constexpr std::size_t kMaxQueuedFindings = 200000;
    // How many findings of written files wait for their commit at most: the memory of a
    // committed batch is used again for the next one instead of new memory.
    static constexpr std::size_t kMaxUncommittedFindings = 16384;

    Database& m_store;
    std::chrono::milliseconds m_commitAge;
    std::function<std::optional<Identity>()> m_identityCheck;
    DiagnosisClock m_clock;
    Identity m_identity;
    std::optional<ReportThread> m_reports;
    std::vector<ScannedFile> m_uncommitted;   // written whole, not yet committed
    std::size_t m_uncommittedFindings = 0;
    StoredCounts m_stored;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<ScannedFile> m_queue;
    std::size_t m_queuedFindings = 0;
    bool m_finishing = false;
    std::atomic<bool> m_failed{false};
    std::optional<std::string> m_error;
    bool m_refused = false;
    std::thread m_thread;
};

} // namespace quernal
