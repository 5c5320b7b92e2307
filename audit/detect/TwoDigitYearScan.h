#pragma once

#include "audit/detect/ScanContext.h"

#include <string_view>

namespace quernal {

// Finds every yy and YY of a block (single-byte text), places the year with
// MatchYearPosition, analyses the format around it and logs each use that needs remedial
// action, with the DOS date calls of the block that lie before it.
void ScanTwoDigitYears(std::string_view text, ScanContext& context);
// The same for two-byte (UTF-16LE) text: y NUL y NUL and Y NUL Y NUL.
void ScanTwoDigitYearsWide(std::string_view text, ScanContext& context);

} // namespace quernal
