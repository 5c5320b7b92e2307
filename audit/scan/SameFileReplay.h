#pragma once

#include "audit/detect/FindingCallLog.h"
#include "audit/scan/FileDetection.h"
#include "audit/scan/FileWalk.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace quernal {

// Which file a name opens, in which version: two names with the same stamp open the same
// contents. The change time moves with every write, whatever the modification time is set to.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified = 0;   // nanoseconds
    std::int64_t changed = 0;    // nanoseconds
    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at location, links followed; none when it cannot be examined.
std::optional<FileStamp> StampOf(const FileLocation& location);

// The detection of the first name a folder gives a file, kept for the folder's later names of
// the same file (links to it, hard links), so that they are not read again. A later name logs
// the same findings with link texts of its own draws, reads its own ownership record and tells
// the page the same events: its results are those reading it would give. The first name is
// handed to the workers before its later names, so it is being detected when they wait.
class SameFileDetection {
public:
    // The detection of a name, through the events and the finding log given to it.
    using Read = std::function<DetectedFile(DetectionEvents& events, FindingCallLog& findings)>;

    // The first name's side: detects it through read and keeps what the later names need,
    // when its results can stand for theirs.
    DetectedFile DetectKeeping(const FileToDetect& file, DetectionEvents& events, const Read& read);

    // A later name's side: once the first name's detection ended (goOn is called while waiting
    // and throws when the run ends), its results for this name; none when they cannot be
    // reused and the name must be read.
    std::optional<DetectedFile> Replay(const FileToDetect& file, std::uint64_t runSeed, FileFindings& findings,
                                       const OwnershipContext& ownership, DetectionEvents& events,
                                       const std::function<void()>& goOn) const;

private:
    class KeepingEvents;
    void Settle(bool reusable);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_settledChanged;
    bool m_settled = false;
    bool m_reusable = false;

    // Written by the first name's worker before it settles, read by the others after.
    FindingCallLog m_findings;
    std::vector<DetectionEvent> m_events;
    std::string m_tail;
    bool m_notKept = false;   // an event the later names cannot share, or too many
    DetectedFile m_results;   // its findings and ownership record aside, which are each name's own
    std::optional<FileStamp> m_stamp;
};

// Links the names the walk gives one file in a folder: the first keeps its detection for the
// later ones, each later one replays it.
class SameFileNames {
public:
    void Link(const WalkedFile& walked, FileToDetect& file);

private:
    std::string m_folder;
    std::map<FileIdentity, std::shared_ptr<SameFileDetection>> m_firstNames;   // still awaited by later names
};

} // namespace quernal
