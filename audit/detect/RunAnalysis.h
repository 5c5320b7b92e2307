#pragma once

#include "audit/detect/ScanState.h"
#include "audit/detect/SeparatorTable.h"

#include <string_view>

namespace quernal {

// Reads the characters on one side of a two-digit year as runs (one day run, one month run,
// up to two separator runs), records where they start and decides NeedsRemedial.
// The before-routines read leftwards from the character next to the year and set
// RunStartBack; the after-routines read rightwards and move LastAnalysedPos past each letter
// run. The two-byte twins read every second byte: the characters of UTF-16LE text.
void AnalyseBefore(std::string_view text, ScanState& state, const SeparatorTable& separators);
void AnalyseAfter(std::string_view text, ScanState& state, const SeparatorTable& separators);
void AnalyseBeforeWide(std::string_view text, ScanState& state, const SeparatorTable& separators);
void AnalyseAfterWide(std::string_view text, ScanState& state, const SeparatorTable& separators);

// Clears the arrays the selector names: "All", "Array_Sep1", "Array_Sep2", "Array_M",
// "Array_D" or "Array_MD" (exact, case-sensitive); "All" also empties both character
// windows. Any other selector clears nothing.
void ClearRunArrays(std::string_view selector, ScanState& state);

// NeedsRemedial = FourDigitYear, or a separator recorded, or at least two letter positions.
void DecideRemedial(ScanState& state);

} // namespace quernal
