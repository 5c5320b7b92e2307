#include "audit/scan/ScanWriter.h"

#include "audit/store/AuditDatabases.h"
#include "audit/store/FlaggedFileList.h"
#include "audit/store/StoreError.h"

#include <exception>
#include <utility>

namespace quernal {

ScanWriter::ScanWriter(Database& store, std::function<std::optional<Identity>()> identity, DiagnosisClock clock,
                       std::function<void(const FileReport&)> reporter, std::chrono::milliseconds commitAge)
    : m_store(store), m_commitAge(commitAge), m_identityCheck(std::move(identity)), m_clock(std::move(clock))
{
    if (reporter)
        m_reports.emplace(std::move(reporter));
    m_thread = std::thread([this] { WriteQueuedFiles(); });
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
    if (m_reports) {
        try {
            m_reports->Finish();
        } catch (const std::exception& error) {
            if (!m_error && !m_refused)
                m_error = error.what();
        }
        m_reports.reset();
    }
    return m_error;
}

void ScanWriter::WriteQueuedFiles()
{
    PrepareScanDatabasesForBatches(m_store);
    WriteBatch writes({&m_store}, m_commitAge);
    auto fail = [this](std::optional<std::string> text) {
        std::lock_guard lock(m_mutex);
        m_error = std::move(text);
        m_refused = !m_error;
        m_failed = true;
        m_queue.clear();
        m_queuedFindings = 0;
        m_uncommitted.clear();
        m_uncommittedFindings = 0;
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
            WriteIntoBatch(writes, std::move(file));
        }
        // Whatever ended the scan, the files written whole are kept; a file in progress is not.
        writes.Commit();
        ReportCommittedFiles();
    } catch (const std::exception& error) {
        const std::string text = error.what();
        writes.Rollback();
        RewriteUncommittedFiles(writes);
        fail(text);
    }
}

void ScanWriter::WriteIntoBatch(WriteBatch& writes, ScannedFile file)
{
    writes.BeginFile();
    WriteFile(file);
    m_uncommittedFindings += file.findings.size();
    m_uncommitted.push_back(std::move(file));
    bool committed = writes.EndFile();
    // The files are held until their commit: a batch of files full of findings is committed
    // before its age, so that what is held stays small.
    if (!committed && m_uncommittedFindings > kMaxUncommittedFindings) {
        writes.Commit();
        committed = true;
    }
    if (committed)
        ReportCommittedFiles();
}

void ScanWriter::RewriteUncommittedFiles(WriteBatch& writes)
{
    std::vector<ScannedFile> files = std::exchange(m_uncommitted, {});
    m_uncommittedFindings = 0;
    try {
        for (ScannedFile& file : files)
            WriteIntoBatch(writes, std::move(file));
        writes.Commit();
        ReportCommittedFiles();
    } catch (const std::exception&) {
        // The store refuses even what it took before: the batch is lost, the first error says why.
        writes.Rollback();
        m_uncommitted.clear();
        m_uncommittedFindings = 0;
    }
}

void ScanWriter::ReportCommittedFiles()
{
    std::vector<ScannedFile> files = std::exchange(m_uncommitted, {});
    m_uncommittedFindings = 0;
    for (const ScannedFile& file : files) {
        if (!file.unreadable.empty()) {
            ++(file.report.folder ? m_stored.unreadableFolders : m_stored.unreadableFiles);
        } else {
            ++m_stored.files;
            m_stored.bytes += file.ownership.size;
        }
    }
    if (!m_reports)
        return;
    std::vector<CommittedReport> reports;
    reports.reserve(files.size());
    for (ScannedFile& file : files)
        reports.push_back({std::move(file.report), std::move(file.findings)});
    m_reports->Add(std::move(reports));
}

void ScanWriter::WriteFile(const ScannedFile& file)
{
    const std::string& path = file.diagnosis.path;
    if (!file.unreadable.empty()) {
        LogScanError(m_store, path, file.unreadable, m_identity, file.diagnosis.timeText);
        return;
    }
    ClearFileLog(m_store, path);
    ClearFindingOffsets(m_store, path);
    WriteFileFindings(m_store, m_store, path, file.findings, m_identity,
                      [this](std::time_t when) { return m_clock.TextOf(when); });
    FlaggedFileList flaggedFiles(m_store);
    if (file.flagged)
        flaggedFiles.AddFlaggedFile(path);
    OwnershipCounter counter{file.remedialCountAtLastRecord};
    LogDiagnosis(m_store, m_store, file.diagnosis, m_identity, file.remedialCount, counter, file.ownership);
    if (file.element)
        flaggedFiles.WriteElement(path, *file.element);
}

} // namespace quernal
