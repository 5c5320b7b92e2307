#pragma once

#include "audit/detect/ScanContext.h"

#include <cstdint>

namespace quernal {

// Logs one finding of the current file with a link text of the block picked at random.
void LogWithLinkText(std::int64_t position, const FindingSite& site, ScanContext& context);

// Puts the file into the list of files whose date usage will potentially cause errors,
// once per file.
void ListRemedial(ScanContext& context);

// Counts one date usage that needs no remedial action and puts the file into the list of
// files whose date usage will not cause errors, once per file.
void CountSafeUsage(ScanContext& context);

} // namespace quernal
