#pragma once

#include "audit/detect/ScanContext.h"

#include <cstdint>
#include <string_view>

namespace quernal {

// Decides where the year whose first y is at position s0 of the window stands in a date
// format: a two-digit year after a day or month (YearBefore), before one (YearAfter), or a
// four-digit year (counted as safe; FourDigitYear and YearAfter when the year comes first).
// Sets flags only; the caller resets them before each candidate. Uses WidePass to choose the
// single-byte or the two-byte (UTF-16LE) form of the pattern tables.
void MatchYearPosition(std::string_view window, std::int64_t s0, ScanContext& context);

} // namespace quernal
