#pragma once

#include <cstdint>
#include <string>

namespace tqxbench {

// Text of lower-case words, blanks and punctuation that holds no date candidate: no y or Y,
// no keyword, no DOS sequence byte.
std::string CandidateFreeText(std::size_t size, std::uint32_t seed);

// A mix of what a disk holds: prose with day-month-year formats in many spellings, program
// text with the named formats, UTF-16 text with both, and binary bytes with DOS calls.
std::string MixedCorpus(std::size_t size, std::uint32_t seed);

// The text as UTF-16 little-endian: each byte followed by a NUL.
std::string Utf16(const std::string& text);

// Writes size bytes to path by repeating chunk, never holding more than the chunk.
void WriteRepeated(const std::string& path, const std::string& chunk, std::uint64_t size);

} // namespace tqxbench
