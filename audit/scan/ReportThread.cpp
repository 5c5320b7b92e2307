#include "audit/scan/ReportThread.h"

#include <algorithm>
#include <utility>

namespace quernal {

namespace {

// The findings as the file's FileLog rows stand once written, in the order of their file
// positions; their texts are moved, not copied, as a file may have very many.
std::vector<LoggedFinding> FindingsByPosition(PendingFindings findings)
{
    // Findings at one position keep the order they were written in. Sorting small keys in place
    // spares the buffer a stable sort of the findings themselves would take.
    std::vector<std::pair<std::int64_t, std::size_t>> order;
    order.reserve(findings.size());
    for (std::size_t i = 0; i < findings.size(); ++i)
        order.emplace_back(findings[i].position, i);
    if (!std::is_sorted(order.begin(), order.end()))
        std::sort(order.begin(), order.end());
    std::vector<LoggedFinding> rows;
    rows.reserve(findings.size());
    for (const auto& [position, i] : order)
        rows.push_back({std::move(findings[i].offset), std::move(findings[i].linkText), findings[i].site});
    return rows;
}

} // namespace

ReportThread::ReportThread(std::function<void(const FileReport&)> reporter)
    : m_reporter(std::move(reporter)), m_thread([this] { ReportQueued(); })
{
}

ReportThread::~ReportThread()
{
    {
        std::lock_guard lock(m_mutex);
        m_finishing = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void ReportThread::Add(std::vector<CommittedReport> reports)
{
    if (reports.empty())
        return;
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_queue.size() < kMaxQueuedReports || m_error; });
    if (m_error)
        return;
    for (CommittedReport& report : reports)
        m_queue.push_back(std::move(report));
    m_changed.notify_all();
}

void ReportThread::Finish()
{
    {
        std::lock_guard lock(m_mutex);
        m_finishing = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    if (m_error)
        std::rethrow_exception(std::exchange(m_error, nullptr));
}

void ReportThread::ReportQueued()
{
    while (true) {
        CommittedReport committed;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return !m_queue.empty() || m_finishing; });
            if (m_queue.empty())
                return;
            committed = std::move(m_queue.front());
            m_queue.pop_front();
            m_changed.notify_all();
        }
        try {
            committed.report.findings = FindingsByPosition(std::move(committed.findings));
            m_reporter(committed.report);
        } catch (...) {
            // The reports after a failed one are not made: Finish() tells the run why.
            std::lock_guard lock(m_mutex);
            m_error = std::current_exception();
            m_queue.clear();
            m_changed.notify_all();
            return;
        }
    }
}

} // namespace quernal
