#pragma once

#include "audit/detect/FindingCallLog.h"
#include "audit/detect/FindingSink.h"
#include "audit/detect/FlaggedFileSink.h"
#include "audit/detect/ScanObserver.h"
#include "audit/detect/ScanState.h"
#include "audit/detect/SeparatorTable.h"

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
