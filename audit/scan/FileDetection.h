#pragma once

#include "audit/detect/SeparatorTable.h"
#include "audit/scan/OwnershipReading.h"
#include "audit/scan/ScanFile.h"
#include "audit/store/FindingLog.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quernal {

// What the page is told during the detection of one file, kept so that it is told in walk
// order whichever worker detected the file.
struct DetectionEvent {
    enum class Kind { Searching, Tick, RemedialResult, SafeResult, MissingFile };
    Kind kind = Kind::Tick;
    // Tick: the file's bytes counted as done once the blocks before this one are examined
    // (its listed length counts once per pass, half each); none while that says nothing new.
    std::optional<std::int64_t> bytesDone;
    std::string message;   // MissingFile: the text of its box
};

// Where a worker's events go as they happen: the run follows the file at the head of the walk
// while it is being detected.
class DetectionEvents {
public:
    virtual ~DetectionEvents() = default;
    virtual void Record(DetectionEvent event) = 0;
    // The last characters of the block being examined.
    virtual void ShowTail(std::string_view tail) = 0;
};

// What the detection of one file leaves for the run to apply in walk order: the finding log's
// rows, the flagged-file list's decisions, the counts' growth and the list decisions.
struct DetectedFile {
    PendingFindings findings;
    bool flagged = false;
    std::optional<std::string> element;   // the candidate count text of its flagged-file row
    std::int64_t remedial = 0;            // RemedialCount growth during the file
    std::int64_t safe = 0;                // SafeCount growth during the file
    std::int64_t candidates = 0;          // CandidateCount before the fixed offset
    bool listedRemedial = false;
    bool listedSafe = false;
    std::string error;                    // why the file could not be read whole as one reading
    FileOwnership ownership;              // read only for a file read whole
};

class FindingCallLog;
class SameFileDetection;
class WidePassJob;

// Takes a large file's two-byte pass where a worker with no file to take may run it.
using WidePassHandOut = std::function<void(std::shared_ptr<WidePassJob>)>;

// One file to detect: where the walk found it and where it opens.
struct FileToDetect {
    std::string folder;         // as listed, ending in "/"
    std::string name;
    std::int64_t length = 0;    // as listed
    FileLocation location;
    std::int64_t walkPosition = 0;
    // Set when later names of the folder open the same file: its detection is kept for them.
    std::shared_ptr<SameFileDetection> keptFor = nullptr;
    // Set for such a later name: the first name's detection, replayed when it can be.
    std::shared_ptr<SameFileDetection> sameFileAs = nullptr;
};

// The detection of whole files on one worker: both passes with a scan state of its own, no
// store and no observer, then the reading of a file's ownership record. The link-text index of a file is drawn from a generator seeded from
// the run's seed and the file's position in the walk, so the results do not depend on which
// worker detects the file or on how many there are. A name of a file that an earlier name of
// its folder opens too is not read again when the earlier one's results can stand for it.
// The two-byte pass of a large file may run on another worker meanwhile, with the same results.
class FileDetector {
public:
    // goOn throws when the run must end; handOut, when given, takes the two-byte passes of
    // large files for other workers.
    FileDetector(const SeparatorTable& separators, std::uint64_t runSeed, OwnershipContext ownership,
                 std::function<void()> goOn, WidePassHandOut handOut = nullptr);

    DetectedFile Detect(const FileToDetect& file, DetectionEvents& events);
    // Runs the two-byte pass another worker handed out.
    void RunWidePass(WidePassJob& job);

private:
    // The scan state a file's detection starts from.
    ScanState StateFor(const FileToDetect& file) const;
    // Reads the file; its findings are also kept in keptFindings when one is given.
    DetectedFile Read(const FileToDetect& file, DetectionEvents& events, FindingCallLog* keptFindings);

    const SeparatorTable& m_separators;
    std::uint64_t m_runSeed;
    OwnershipContext m_ownership;
    std::function<void()> m_goOn;
    WidePassHandOut m_handOut;
    FileFindings m_findings;
    FileScanner m_scanner;
    // Copied for each file: a state made anew would seed its generator from the system first.
    const ScanState m_blankState;
};

} // namespace quernal
