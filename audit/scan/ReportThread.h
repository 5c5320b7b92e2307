#pragma once

#include "audit/scan/ScanRun.h"
#include "audit/store/FindingLog.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quernal {

// A committed file's report with its findings in the order their rows were written.
struct CommittedReport {
    FileReport report;
    PendingFindings findings;
};

// Calls a file reporter on a thread of its own, in the order the reports were handed over, so
// that the reports' findings are put in position order, and their texts made and printed, while
// the writer goes on with the next files.
class ReportThread {
public:
    explicit ReportThread(std::function<void(const FileReport&)> reporter);
    ~ReportThread();   // reports what was handed over, then ends
    ReportThread(const ReportThread&) = delete;
    ReportThread& operator=(const ReportThread&) = delete;

    // Queues the reports, in order; waits while the reporter is far behind.
    void Add(std::vector<CommittedReport> reports);
    // Returns once every report handed over was reported; what the reporter threw is thrown here,
    // and the reports handed over after it are dropped.
    void Finish();

private:
    void ReportQueued();

    // Enough for the files of a few commits; little enough to bound the findings they hold.
    static constexpr std::size_t kMaxQueuedReports = 8192;

    std::function<void(const FileReport&)> m_reporter;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<CommittedReport> m_queue;
    bool m_finishing = false;
    std::exception_ptr m_error;
    std::thread m_thread;
};

} // namespace quernal
