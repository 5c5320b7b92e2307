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

// Lower case for A-Z only, byte by byte, so that every name, valid UTF-8 or not, maps the
// same way (file names compare in lower case).
std::string LowerCaseAscii(std::string text);

// Without leading and trailing blanks (spaces only), as ids, codes and names are trimmed.
std::string TrimBlanks(std::string_view text);

// Appends the UTF-8 bytes of one code point.
void AppendUtf8(std::string& out, char32_t code);

// The length of the valid multi-byte UTF-8 sequence at text[at], or 0 when the byte there does
// not start one: a single byte below 0x80, overlong forms, surrogates and values past U+10FFFF.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at);

// Without leading and trailing blanks, tabs and line ends, as settings and system files are read.
std::string TrimWhitespace(std::string_view text);

} // namespace quernal
