#pragma once

#include <string>
#include <string_view>

namespace quernal {

// What a scan tells the page while it works. Called on the worker thread; the page forwards
// the values to the UI thread. The paths are the display paths (folder and lower-case name).
class ScanObserver {
public:
    virtual ~ScanObserver() = default;
    // The file whose pass begins.
    virtual void ShowSearching(const std::string& path) = 0;
    // The last characters of the block (or text) being examined.
    virtual void ShowBlockTail(std::string_view tail) = 0;
    // The file goes into the list of files whose date usage will potentially cause errors.
    virtual void AddRemedialResult(const std::string& path) = 0;
    // The file goes into the list of files whose date usage will not cause errors.
    virtual void AddSafeResult(const std::string& path) = 0;
    // Work went on: a block or a candidate was handled.
    virtual void TickClock() = 0;
    // A file vanished between the listing and its scan; the text is for a message box.
    virtual void ReportMissingFile(const std::string& message) = 0;
};

} // namespace quernal
