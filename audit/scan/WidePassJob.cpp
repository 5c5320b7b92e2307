#include "audit/scan/WidePassJob.h"

#include "audit/scan/WaitGoingOn.h"

#include <utility>

namespace quernal {

WidePassJob::WidePassJob(const FileToDetect& file, std::int64_t length, std::optional<std::string_view> held)
    : m_file(file), m_length(length), m_held(held)
{
    // The job reads through the file's location only: the names kept for or replayed from
    // other names stay with the file's worker.
    m_file.keptFor = nullptr;
    m_file.sameFileAs = nullptr;
}

bool WidePassJob::Waiting()
{
    std::lock_guard lock(m_mutex);
    return m_stage == Stage::Waiting;
}

bool WidePassJob::Start()
{
    std::lock_guard lock(m_mutex);
    if (m_stage != Stage::Waiting)
        return false;
    m_stage = Stage::Running;
    return true;
}

void WidePassJob::Finish(Results results)
{
    {
        std::lock_guard lock(m_mutex);
        m_results = std::move(results);
        m_stage = Stage::Over;
    }
    m_over.notify_all();
}

void WidePassJob::Fail(std::exception_ptr error)
{
    {
        std::lock_guard lock(m_mutex);
        m_error = std::move(error);
        m_stage = Stage::Over;
    }
    m_over.notify_all();
}

bool WidePassJob::WithdrawOrAwait(const std::function<void()>& goOn)
{
    std::unique_lock lock(m_mutex);
    if (m_stage == Stage::Waiting || m_stage == Stage::Withdrawn) {
        m_stage = Stage::Withdrawn;
        return false;
    }
    WaitGoingOn(lock, m_over, [this] { return m_stage == Stage::Over; }, goOn);
    return true;
}

WidePassJob::Results WidePassJob::TakeResults()
{
    std::lock_guard lock(m_mutex);
    if (m_error)
        std::rethrow_exception(m_error);
    return std::move(m_results);
}

WidePassTaker::WidePassTaker(const FileToDetect& file, const WidePassHandOut& handOut, ScanContext& context,
                             FileFindings& findings, DetectionEvents& events, const std::function<void()>& goOn)
    : m_file(file), m_handOut(handOut), m_context(context), m_findings(findings), m_events(events), m_goOn(goOn)
{
}

WidePassTaker::~WidePassTaker()
{
    // Only a run that is ending leaves a pass behind, and the pass ends at its next block then.
    if (m_job)
        m_job->WithdrawOrAwait([] {});
}

void WidePassTaker::Offer(std::int64_t length, std::optional<std::string_view> held)
{
    if (length < kHandOutFrom || !m_handOut)
        return;
    m_job = std::make_shared<WidePassJob>(m_file, length, held);
    m_handOut(m_job);
}

std::optional<ScanOutcome> WidePassTaker::Collect()
{
    if (!m_job)
        return std::nullopt;
    const bool ranElsewhere = m_job->WithdrawOrAwait(m_goOn);
    std::shared_ptr<WidePassJob> job = std::exchange(m_job, nullptr);
    if (!ranElsewhere)
        return std::nullopt;
    WidePassJob::Results results = job->TakeResults();

    ScanState& state = m_context.state;
    for (DetectionEvent& event : results.events) {
        // The result lists take a file once, at the first finding of either pass.
        if (event.kind == DetectionEvent::Kind::RemedialResult) {
            if (!state.ListedRemedial)
                continue;
            state.ListedRemedial = false;
        } else if (event.kind == DetectionEvent::Kind::SafeResult) {
            if (!state.ListedSafe)
                continue;
            state.ListedSafe = false;
        }
        m_events.Record(std::move(event));
    }
    if (!results.tail.empty())
        m_events.ShowTail(results.tail);
    m_findings.Add(std::move(results.findings));
    state.RemedialCount += results.remedial;
    state.SafeCount += results.safe;
    state.CandidateCount += results.candidates;
    if (results.flagged)
        m_context.flaggedFiles.AddFlaggedFile(state.CurrentPath());
    return results.outcome;
}

} // namespace quernal
