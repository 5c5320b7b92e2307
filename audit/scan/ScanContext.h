#pragma once

#include "audit/detect/SeparatorTable.h"
#include "audit/scan/FindingCallLog.h"
#include "audit/scan/FindingSink.h"
#include "audit/scan/FlaggedFileSink.h"
#include "audit/scan/ScanObserver.h"
#include "audit/scan/ScanState.h"

namespace quernal {

// Everything the per-file scan and the detectors work with: the worker's state and the
// services that take their results.
struct ScanContext {
    ScanState& state;
    const SeparatorTable& separators;
    FindingSink& findings;
    FlaggedFileSink& flaggedFiles;
    ScanObserver& observer;
    // Where the findings are kept for other names of the same file, when there are any.
    FindingCallLog* keptFindings = nullptr;
};

} // namespace quernal
