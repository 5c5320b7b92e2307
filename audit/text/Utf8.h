#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quernal {

// Appends the UTF-8 bytes of one code point.
void AppendUtf8(std::string& out, char32_t code);

// The length of the valid multi-byte UTF-8 sequence at text[at], or 0 when the byte there does
// not start one: a single byte below 0x80, overlong forms, surrogates and values past U+10FFFF.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at);

} // namespace quernal
