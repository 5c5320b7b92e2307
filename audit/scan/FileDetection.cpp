#include "audit/scan/FileDetection.h"

#include "audit/detect/CandidateCount.h"
#include "audit/detect/ScanContext.h"
#include "audit/scan/SameFileReplay.h"
#include "audit/scan/WidePassJob.h"

#include <algorithm>
#include <ctime>
#include <stdexcept>
#include <utility>

namespace quernal {

namespace {

// What the scan of a file asks of the flagged-file list, kept for the file's writes.
class FlaggedFileRecorder : public FlaggedFileSink {
public:
    explicit FlaggedFileRecorder(std::string path) : m_path(std::move(path)) {}

    void AddFlaggedFile(const std::string& path) override
    {
        Expect(path);
        flagged = true;
    }
    void WriteElement(const std::string& path, const std::string& text) override
    {
        Expect(path);
        element = text;
    }
    bool flagged = false;
    std::optional<std::string> element;

private:
    void Expect(const std::string& path) const
    {
        if (path != m_path)
            throw std::logic_error("the flagged-file list is asked about " + path + " while " + m_path + " is scanned");
    }
    std::string m_path;
};

// The detection's reports kept as events of the file. A tick is kept once per block: the
// detectors tick within a block too, which tells the page nothing more.
class EventRecorder : public ScanObserver {
public:
    EventRecorder(DetectionEvents& events, const ScanState& state, std::int64_t listedLength,
                  const std::function<void()>& goOn)
        : m_events(events), m_state(state), m_length(listedLength), m_goOn(goOn)
    {
    }

    void ShowSearching(const std::string&) override { m_events.Record({DetectionEvent::Kind::Searching, {}, {}}); }
    void ShowBlockTail(std::string_view tail) override { m_events.ShowTail(tail); }
    void AddRemedialResult(const std::string&) override
    {
        m_events.Record({DetectionEvent::Kind::RemedialResult, {}, {}});
    }
    void AddSafeResult(const std::string&) override { m_events.Record({DetectionEvent::Kind::SafeResult, {}, {}}); }
    void TickClock() override
    {
        m_goOn();
        const std::pair<bool, std::int64_t> block{m_state.WidePass, m_state.BlockIndex};
        if (block == m_lastBlock)
            return;
        m_lastBlock = block;
        m_events.Record({DetectionEvent::Kind::Tick, BytesDone(), {}});
    }
    void ReportMissingFile(const std::string& message) override
    {
        m_events.Record({DetectionEvent::Kind::MissingFile, {}, message});
    }

private:
    // The bytes done once the blocks before the current one are examined; the file's end is
    // shown once the file is done, as after a file of a single block.
    std::optional<std::int64_t> BytesDone() const
    {
        const std::int64_t fileLength = m_state.ScanFileLength;
        if (fileLength <= 0 || m_state.BlockIndex == 0)
            return std::nullopt;
        const std::int64_t step = kBlockSize - m_state.BlockOverlap;
        const std::int64_t read = std::min(fileLength, (m_state.BlockIndex - 1) * step + kBlockSize);
        const double passes = (m_state.WidePass ? 1.0 : 0.0) + static_cast<double>(read) / static_cast<double>(fileLength);
        const auto done = static_cast<std::int64_t>(static_cast<double>(m_length) * passes / 2);
        if (done >= m_length)
            return std::nullopt;
        return done;
    }

    DetectionEvents& m_events;
    const ScanState& m_state;
    std::int64_t m_length;
    const std::function<void()>& m_goOn;
    std::pair<bool, std::int64_t> m_lastBlock{false, -1};
};

// The events of a pass run for another worker, kept until that worker takes them in.
class KeptEvents : public DetectionEvents {
public:
    explicit KeptEvents(WidePassJob::Results& results) : m_results(results) {}

    void Record(DetectionEvent event) override { m_results.events.push_back(std::move(event)); }
    void ShowTail(std::string_view tail) override { m_results.tail.assign(tail); }

private:
    WidePassJob::Results& m_results;
};

// Passes a file's events on, telling the result lists of the file once however often it is
// read: a file read again because it changed meanwhile is listed as a file read once.
class ListedOnce : public DetectionEvents {
public:
    explicit ListedOnce(DetectionEvents& events) : m_events(events) {}

    void Record(DetectionEvent event) override
    {
        if (event.kind == DetectionEvent::Kind::RemedialResult && std::exchange(m_listedRemedial, true))
            return;
        if (event.kind == DetectionEvent::Kind::SafeResult && std::exchange(m_listedSafe, true))
            return;
        m_events.Record(std::move(event));
    }
    void ShowTail(std::string_view tail) override { m_events.ShowTail(tail); }

private:
    DetectionEvents& m_events;
    bool m_listedRemedial = false;
    bool m_listedSafe = false;
};

// How many times a file that changes while it is read is read before it is given up as unreadable.
constexpr int kMostReadings = 3;

// Whether a detection read one version of the file, judged by its stamps from before and after:
// the file did not change, or it only grew past the length both passes read (which is then
// what was read of it). A file that could not be read is read again only when it changed.
bool IsOneReading(const std::optional<FileStamp>& before, const std::optional<FileStamp>& after,
                  std::int64_t scannedLength, const std::string& error)
{
    if (before == after)
        return true;
    if (!before || !after || before->device != after->device || before->inode != after->inode || !error.empty())
        return false;
    return after->size > before->size && before->size <= scannedLength && scannedLength <= after->size;
}

} // namespace

FileDetector::FileDetector(const SeparatorTable& separators, std::uint64_t runSeed, OwnershipContext ownership,
                           std::function<void()> goOn, WidePassHandOut handOut)
    : m_separators(separators), m_runSeed(runSeed), m_ownership(std::move(ownership)), m_goOn(std::move(goOn)),
      m_handOut(std::move(handOut)), m_findings([] { return std::time(nullptr); })
{
}

DetectedFile FileDetector::Detect(const FileToDetect& file, DetectionEvents& events)
{
    if (file.sameFileAs) {
        if (std::optional<DetectedFile> replayed =
                file.sameFileAs->Replay(file, m_runSeed, m_findings, m_ownership, events, m_goOn))
            return std::move(*replayed);
    }
    // A file that changed while it was read is read again from its start, so that its findings,
    // counts and ownership record all come from one reading of it.
    ListedOnce listedOnce(events);
    for (int reading = 1;; ++reading) {
        const std::optional<FileStamp> before = StampOf(file.location);
        // Only a first reading that stands can stand for the later names too.
        DetectedFile detected =
            file.keptFor && reading == 1
                ? file.keptFor->DetectKeeping(file, listedOnce,
                                              [&](DetectionEvents& keeping, FindingCallLog& findings) {
                                                  return Read(file, keeping, &findings);
                                              })
                : Read(file, listedOnce, nullptr);
        if (IsOneReading(before, StampOf(file.location), m_scanner.ScannedLength(), detected.error))
            return detected;
        if (reading == kMostReadings) {
            if (detected.error.empty())
                detected.error = "the file kept changing while it was scanned";
            return detected;
        }
    }
}

ScanState FileDetector::StateFor(const FileToDetect& file) const
{
    // A fresh state for each file: nothing of one file's scan can reach the next one's.
    ScanState state = m_blankState;
    state.CurrentFolder = file.folder;
    state.CurrentFileName = file.name;
    state.linkIndex = LinkIndexSource(m_runSeed, static_cast<std::uint64_t>(file.walkPosition));
    return state;
}

DetectedFile FileDetector::Read(const FileToDetect& file, DetectionEvents& events, FindingCallLog* keptFindings)
{
    ScanState state = StateFor(file);
    const std::string path = state.CurrentPath();
    m_findings.Begin(path);
    FlaggedFileRecorder flagged(path);
    EventRecorder recorder(events, state, file.length, m_goOn);
    ScanContext context{state, m_separators, m_findings, flagged, recorder, keptFindings};

    DetectedFile detected;
    // The findings kept for other names must hold both passes': those files keep to one worker.
    if (m_handOut && !keptFindings) {
        WidePassTaker wideElsewhere(file, m_handOut, context, m_findings, events, m_goOn);
        detected.error = m_scanner.ScanBothPasses(path, file.location, context, &wideElsewhere);
    } else {
        detected.error = m_scanner.ScanBothPasses(path, file.location, context);
    }
    detected.candidates = state.CandidateCount;
    WriteCandidateCount(path, state, flagged);
    detected.findings = m_findings.Take();
    detected.flagged = flagged.flagged;
    detected.element = std::move(flagged.element);
    detected.remedial = state.RemedialCount;
    detected.safe = state.SafeCount;
    detected.listedRemedial = !state.ListedRemedial;
    detected.listedSafe = !state.ListedSafe;
    // A file not read whole gets no ownership record.
    if (detected.error.empty()) {
        const std::optional<std::string_view> held = m_scanner.HeldContents();
        detected.ownership = held ? ReadFileOwnership(path, m_ownership, *held, file.location.fd)
                                  : ReadFileOwnership(path, m_ownership);
        // The size of what was read, which a file growing meanwhile has left behind.
        detected.ownership.size = m_scanner.ScannedLength();
    }
    return detected;
}

void FileDetector::RunWidePass(WidePassJob& job)
{
    const FileToDetect& file = job.file();
    // The two-byte pass logs no link texts (the DOS date calls they come from are sought in the
    // single-byte pass only), so what it draws from its generator is never seen.
    ScanState state = StateFor(file);
    const std::string path = state.CurrentPath();
    m_findings.Begin(path);
    FlaggedFileRecorder flagged(path);
    WidePassJob::Results results;
    KeptEvents kept(results);
    EventRecorder recorder(kept, state, file.length, m_goOn);
    ScanContext context{state, m_separators, m_findings, flagged, recorder, nullptr};
    results.outcome = ScanWidePass(path, file.location, job.length(), job.held(), context);
    results.findings = m_findings.Take();
    results.remedial = state.RemedialCount;
    results.safe = state.SafeCount;
    results.candidates = state.CandidateCount;
    results.flagged = flagged.flagged;
    job.Finish(std::move(results));
}

} // namespace quernal
