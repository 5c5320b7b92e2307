#include "audit/scan/SameFileReplay.h"

#include "audit/scan/WaitGoingOn.h"

#include <fcntl.h>
#include <utility>

namespace quernal {

namespace {

std::int64_t Nanoseconds(const timespec& time)
{
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

} // namespace

std::optional<FileStamp> StampOf(const FileLocation& location)
{
    struct stat info {};
    const int result = location.fd >= 0 ? ::fstat(location.fd, &info)
                                        : ::fstatat(location.folderFd, location.name.c_str(), &info, 0);
    if (result != 0)
        return std::nullopt;
    return FileStamp{info.st_dev, info.st_ino, info.st_size, Nanoseconds(info.st_mtim), Nanoseconds(info.st_ctim)};
}

// Passes the first name's events on to the page while keeping a copy for the later names.
class SameFileDetection::KeepingEvents : public DetectionEvents {
public:
    KeepingEvents(DetectionEvents& shown, SameFileDetection& kept) : m_shown(shown), m_kept(kept) {}

    void Record(DetectionEvent event) override
    {
        // A missing file's message names the first name.
        if (event.kind == DetectionEvent::Kind::MissingFile || m_kept.m_events.size() == FindingCallLog::kMaxCalls) {
            m_kept.m_notKept = true;
            m_kept.m_events = {};
        }
        if (!m_kept.m_notKept)
            m_kept.m_events.push_back(event);
        m_shown.Record(std::move(event));
    }
    void ShowTail(std::string_view tail) override
    {
        m_kept.m_tail.assign(tail);
        m_shown.ShowTail(tail);
    }

private:
    DetectionEvents& m_shown;
    SameFileDetection& m_kept;
};

DetectedFile SameFileDetection::DetectKeeping(const FileToDetect& file, DetectionEvents& events, const Read& read)
{
    // Whatever ends the detection, the later names stop waiting for it.
    struct Unsettled {
        SameFileDetection& kept;
        ~Unsettled() { kept.Settle(false); }
    } unsettled{*this};
    const std::optional<FileStamp> before = StampOf(file.location);
    KeepingEvents keeping(events, *this);
    DetectedFile detected = read(keeping, m_findings);
    // A file changed while it was read gives its later names nothing they could trust.
    m_stamp = StampOf(file.location);
    if (detected.error.empty() && !m_notKept && !m_findings.overflowed() && before && before == m_stamp) {
        // Findings and ownership record are each name's own: only the rest is shared, and the
        // findings are not copied for it.
        PendingFindings findings = std::move(detected.findings);
        m_results = detected;
        detected.findings = std::move(findings);
        Settle(true);
    }
    return detected;
}

void SameFileDetection::Settle(bool reusable)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_settled)
            return;
        m_settled = true;
        m_reusable = reusable;
        if (!reusable) {
            m_findings = {};
            m_events = {};
        }
    }
    m_settledChanged.notify_all();
}

std::optional<DetectedFile> SameFileDetection::Replay(const FileToDetect& file, std::uint64_t runSeed,
                                                      FileFindings& findings, const OwnershipContext& ownership,
                                                      DetectionEvents& events, const std::function<void()>& goOn) const
{
    {
        std::unique_lock lock(m_mutex);
        WaitGoingOn(lock, m_settledChanged, [this] { return m_settled; }, goOn);
        if (!m_reusable)
            return std::nullopt;
    }
    if (StampOf(file.location) != m_stamp)
        return std::nullopt;
    goOn();
    const std::string path = file.folder + file.name;
    findings.Begin(path);
    LinkIndexSource linkIndex(runSeed, static_cast<std::uint64_t>(file.walkPosition));
    m_findings.Replay(findings, path, linkIndex);
    for (const DetectionEvent& event : m_events)
        events.Record(event);
    if (!m_tail.empty())
        events.ShowTail(m_tail);
    DetectedFile detected = m_results;
    detected.findings = findings.Take();
    detected.ownership = ReadFileOwnership(path, ownership);
    // The size of what the first name read, whatever the file has become since.
    detected.ownership.size = m_stamp->size;
    return detected;
}

void SameFileNames::Link(const WalkedFile& walked, FileToDetect& file)
{
    if (walked.folder != m_folder) {
        m_firstNames.clear();
        m_folder = walked.folder;
    }
    if (walked.earlierNames == 0) {
        if (walked.laterNames > 0) {
            file.keptFor = std::make_shared<SameFileDetection>();
            m_firstNames[walked.identity] = file.keptFor;
        }
        return;
    }
    const auto first = m_firstNames.find(walked.identity);
    if (first == m_firstNames.end())
        return;
    file.sameFileAs = first->second;
    if (walked.laterNames == 0)
        m_firstNames.erase(first);
}

} // namespace quernal
