#include "audit/scan/ReportThread.h"

#include <utility>

namespace quernal {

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

void ReportThread::Add(std::vector<FileReport> reports)
{
    if (reports.empty())
        return;
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_queue.size() < kMaxQueuedReports || m_error; });
    if (m_error)
        return;
    for (FileReport& report : reports)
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
        FileReport report;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return !m_queue.empty() || m_finishing; });
            if (m_queue.empty())
                return;
            report = std::move(m_queue.front());
            m_queue.pop_front();
            m_changed.notify_all();
        }
        try {
            m_reporter(report);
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
