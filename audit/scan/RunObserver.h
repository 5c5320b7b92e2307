#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quernal {

// What a scan run tells whoever shows it (the Check Files page, or quernal-scan). Called on
// the thread that runs the scan; a page forwards the values to its own thread and repaints
// only what changed. Paths in texts are display paths (folder as listed, lower-case name).
// The displays do nothing unless overridden; the two calls that need an answer or a reader,
// ShowError and AskRetryMissingMedia, every observer must give.
class RunObserver {
public:
    virtual ~RunObserver() = default;

    // The file whose pass begins.
    virtual void ShowSearching(const std::string& /*displayPath*/) {}
    // The last characters of the block being examined.
    virtual void ShowBlockTail(std::string_view /*tail*/) {}
    // A result-list entry; the real path goes with it for opening the file later.
    virtual void AddRemedialResult(const std::string& /*displayPath*/, const std::string& /*realPath*/) {}
    virtual void AddSafeResult(const std::string& /*displayPath*/, const std::string& /*realPath*/) {}
    // Work went on (a folder entry, a folder, a block).
    virtual void TickClock() {}

    // "Searching..." shows while the file set is counted.
    virtual void ShowCounting(bool /*counting*/) {}
    // The counts frame before the scan: files to be scanned and their size. A tree count
    // writes the size without the full stop that a single-folder or single-file count writes.
    virtual void ShowCounts(std::int64_t /*files*/, std::int64_t /*bytes*/, bool /*treeCount*/) {}
    virtual void ShowFilesScanned(std::int64_t /*files*/) {}
    // Bytes of the file set done so far, against the total the pre-count found (0 when it
    // found nothing); the page turns them into its percentage with its display rules.
    virtual void ShowProgress(std::int64_t /*bytesDone*/, std::int64_t /*totalBytes*/) {}
    // While the file set is counted: what the count has found so far. Called often; a page
    // shows it a few times a second.
    virtual void ShowCountingProgress(std::int64_t /*files*/, std::int64_t /*bytes*/) {}
    // A file that could not be read or a folder that could not be listed; it is recorded in
    // ScanErrors and counted in the run's summary.
    virtual void ShowUnreadable(const std::string& /*path*/, const std::string& /*reason*/, bool /*folder*/) {}

    // A box the user must see: the critical "TQX 2000" box with these lines (joined CR LF in a
    // box). Used for a file that vanished before its pass and a single file that is missing.
    virtual void ShowError(const std::string& text) = 0;
    // The medium of the volume at mountPoint is missing: true to try the failed step again.
    virtual bool AskRetryMissingMedia(const std::string& mountPoint) = 0;
};

} // namespace quernal
