#pragma once

#include "audit/scan/FileDetection.h"
#include "audit/scan/ScanFile.h"

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quernal {

// The two-byte pass of one large file, handed by the worker that runs the file's single-byte
// pass to a worker that has no file to take, so that one file keeps two cores busy. What the
// pass gives is kept until the file's worker, its single-byte pass over, takes it in as if the
// pass had run after it on that worker.
class WidePassJob {
public:
    // What the pass gave, as from a scan state of its own.
    struct Results {
        ScanOutcome outcome;
        PendingFindings findings;
        std::vector<DetectionEvent> events;
        std::string tail;   // of the last block shown
        std::int64_t remedial = 0;
        std::int64_t safe = 0;
        std::int64_t candidates = 0;
        bool flagged = false;
    };

    // length: how much of the file the single-byte pass reads; held: the whole file, in memory
    // the file's worker keeps until the job is over.
    WidePassJob(const FileToDetect& file, std::int64_t length, std::optional<std::string_view> held);

    const FileToDetect& file() const { return m_file; }
    std::int64_t length() const { return m_length; }
    std::optional<std::string_view> held() const { return m_held; }

    // Whether no worker has started the job and its file's worker has not taken it back.
    bool Waiting();
    // The helper's side: true when the job was still waiting, and is now the caller's to run.
    bool Start();
    void Finish(Results results);
    void Fail(std::exception_ptr error);

    // The file's worker's side: false when no worker had started the job, which is then
    // withdrawn and the pass the caller's to run; otherwise waits for its end, calling goOn
    // between looks.
    bool WithdrawOrAwait(const std::function<void()>& goOn);
    // Once WithdrawOrAwait said it ran: its results, or what ended it is thrown.
    Results TakeResults();

private:
    enum class Stage { Waiting, Running, Over, Withdrawn };

    FileToDetect m_file;
    std::int64_t m_length;
    std::optional<std::string_view> m_held;
    std::mutex m_mutex;
    std::condition_variable m_over;
    Stage m_stage = Stage::Waiting;
    Results m_results;
    std::exception_ptr m_error;
};

// The single-byte pass's side of one file: hands a large file's two-byte pass out, then takes
// its results in after the single-byte pass, as the per-file sequence orders them: its events
// follow, its findings are logged after the single-byte pass's (a later one at an offset taking
// the earlier one's place), its counts are added, and the page's result lists learn of the file
// once. A pass nobody took runs here.
class WidePassTaker : public WidePassElsewhere {
public:
    // A file's two-byte pass is handed out from this length on: for a shorter file, a worker
    // that is free is better given the next file.
    static constexpr std::int64_t kHandOutFrom = 4 << 20;

    WidePassTaker(const FileToDetect& file, const WidePassHandOut& handOut, ScanContext& context,
                  FileFindings& findings, DetectionEvents& events, const std::function<void()>& goOn);
    // A pass handed out and not taken in is withdrawn, or awaited: it may be reading memory of
    // this worker's.
    ~WidePassTaker() override;
    WidePassTaker(const WidePassTaker&) = delete;
    WidePassTaker& operator=(const WidePassTaker&) = delete;

    void Offer(std::int64_t length, std::optional<std::string_view> held) override;
    std::optional<ScanOutcome> Collect() override;

private:
    const FileToDetect& m_file;
    const WidePassHandOut& m_handOut;
    ScanContext& m_context;
    FileFindings& m_findings;
    DetectionEvents& m_events;
    const std::function<void()>& m_goOn;
    std::shared_ptr<WidePassJob> m_job;
};

} // namespace quernal
