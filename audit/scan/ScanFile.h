#pragma once

#include "audit/scan/ScanContext.h"

#include <string>

namespace quernal {

// How one pass over a file ended. A failed pass leaves the findings of its earlier blocks
// logged; the per-file sequence goes on either way.
struct ScanOutcome {
    enum class Status { Completed, FileMissing, Failed };
    Status status = Status::Completed;
    std::string message;   // why the pass ended early, for diagnostics
};

// One pass over the file at path (the real path; the records use the state's display path):
// reads it in blocks of 65529 bytes that overlap by 19 bytes in the single-byte pass and 38
// in the two-byte pass (WidePass), and hands each block to the pass's detectors. Holds one
// block at a time. A missing file is reported to the observer; any other failure (an
// unreadable file, a store error inside a detector) ends the pass without a message.
ScanOutcome ScanFile(const std::string& path, ScanContext& context);

} // namespace quernal
