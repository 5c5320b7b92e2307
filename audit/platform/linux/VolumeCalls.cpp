/*
 * Asks mount points for their statistics, directly or from detached worker threads with a
 * deadline. Begin and Await share the open questions in m_open under m_mutex: Await reuses an open
 * question, waits until its deadline and removes it once answered, so the next look asks afresh.
 * An unanswered question stays open while its thread blocks.
 */
#include "audit/platform/linux/VolumeCalls.h"

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <thread>

namespace quernal {

std::optional<VolumeStats> SystemVolumeCalls::Stat(const std::string& mountPoint) const
{
    struct statvfs vfs {};
    struct statfs fs {};
    struct stat info {};
    // Any one failing call gives nothing for the whole volume.
    if (statvfs(mountPoint.c_str(), &vfs) != 0 || statfs(mountPoint.c_str(), &fs) != 0 ||
        stat(mountPoint.c_str(), &info) != 0)
        return std::nullopt;
    return VolumeStats{vfs.f_flag, vfs.f_namemax, static_cast<std::uint64_t>(fs.f_type), major(info.st_dev),
                       minor(info.st_dev)};
}

TimeLimitedVolumeCalls::TimeLimitedVolumeCalls(std::shared_ptr<const VolumeCalls> calls,
                                               std::chrono::milliseconds limit)
    : m_calls(std::move(calls))
    , m_limit(limit)
{
}

TimeLimitedVolumeCalls::Question TimeLimitedVolumeCalls::openQuestion(const std::string& mountPoint)
{
    const auto open = m_open.find(mountPoint);
    if (open != m_open.end())
        return open->second;
    // The worker owns what it uses, so a call that comes back after its asker has gone
    // touches nothing that was freed.
    std::packaged_task<std::optional<VolumeStats>()> call(
        [calls = m_calls, mountPoint] { return calls->Stat(mountPoint); });
    // The deadline counts from the first ask, so an Await after Begin waits only what remains of
    // the limit.
    Question question{call.get_future().share(), std::chrono::steady_clock::now() + m_limit, ++m_asked};
    std::thread(std::move(call)).detach();
    m_open.emplace(mountPoint, question);
    return question;
}

void TimeLimitedVolumeCalls::Begin(const std::string& mountPoint)
{
    const std::lock_guard lock(m_mutex);
    openQuestion(mountPoint);
}

std::optional<VolumeStats> TimeLimitedVolumeCalls::Await(const std::string& mountPoint)
{
    Question question;
    {
        const std::lock_guard lock(m_mutex);
        question = openQuestion(mountPoint);
    }
    if (question.answer.wait_until(question.deadline) != std::future_status::ready)
        return std::nullopt;
    {
        // Answered: the next look at this volume asks it afresh.
        const std::lock_guard lock(m_mutex);
        const auto open = m_open.find(mountPoint);
        // Two waiters may share one question; after the first erases it and a newer one opens, the
        // number keeps the second from erasing the newer.
        if (open != m_open.end() && open->second.number == question.number)
            m_open.erase(open);
    }
    return question.answer.get();
}

} // namespace quernal
