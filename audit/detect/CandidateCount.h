#pragma once

#include "audit/detect/FlaggedFileSink.h"
#include "audit/detect/ScanState.h"

#include <cstdint>
#include <string>

namespace quernal {

// Added to a file's candidate count before it is written to its flagged-file row, so that
// the stored Element is never the bare count. Fixed for every file.
inline constexpr std::int64_t kElementOffset = 7;

// After both passes over a file: when the scan examined candidates, CandidateCount grows by
// kElementOffset and its hexadecimal text goes into the file's flagged-file row (a file
// without a row gets nothing).
void WriteCandidateCount(const std::string& path, ScanState& state, FlaggedFileSink& flaggedFiles);

} // namespace quernal
