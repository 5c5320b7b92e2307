#pragma once

#include "audit/detect/ScanState.h"

#include <string_view>

namespace quernal {

// Empties the DOS call offsets and link texts before every block of both passes.
void ClearDosCallMarks(ScanState& state);

// Single-byte pass: keeps the file positions of up to four DOS date reads, date sets and
// 00 B4 pairs of the block, and builds the three link texts from the positions of its first
// three DOS service calls (CD 21).
void FindDosDateCalls(std::string_view block, ScanState& state);

} // namespace quernal
