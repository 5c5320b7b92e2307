#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quernal {

// Block text is bytes, and the detection counts its positions from 1 the way its rules are
// written: position p is text[p - 1]; 0 stands for "not found".

// The first position at or after start where needle occurs, or 0. A start beyond the end of
// the text gives 0. Exact byte comparison.
std::size_t InStr(std::size_t start, std::string_view text, std::string_view needle);

// Where a stem stands in a text in its lower-case and its upper-case form (the two differ in
// the case of their letters only, and hold two letters at least), found in one sweep: the
// 1-based starts of each form, in order, as InStr would find them one after another.
struct CaseFormStarts {
    std::vector<std::size_t> lower;
    std::vector<std::size_t> upper;
};
CaseFormStarts FindCaseFormStarts(std::string_view text, std::string_view lower, std::string_view upper);

// The piece of length characters from position start, clipped to the text: a start past the
// end gives an empty piece, a length running past the end (or below zero) is shortened.
std::string_view Mid(std::string_view text, std::int64_t start, std::int64_t length);

} // namespace quernal
