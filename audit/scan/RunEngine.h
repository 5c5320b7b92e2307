#pragma once

#include "audit/detect/ScanState.h"
#include "audit/scan/RunObserver.h"
#include "audit/scan/ScanRun.h"

namespace quernal {

// The engine behind the Check Files page's runs. The page calls Run() on its worker thread
// and requestStop() from its own thread; tests put a scripted engine in its place.
class RunEngine {
public:
    virtual ~RunEngine() = default;

    // Forgets a stop asked for after the previous run; called before each run starts.
    virtual void ResetStop() = 0;
    // One run over the selection. May throw: a pattern that cannot be compiled, a database
    // that cannot be opened.
    virtual RunSummary Run(const RunSelection& selection, ScanState& state, RunObserver& observer) = 0;
    // Stops a run in progress after the file it is scanning (that file's writes roll back).
    virtual void requestStop() = 0;
};

} // namespace quernal
