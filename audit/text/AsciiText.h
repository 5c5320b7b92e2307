#pragma once

#include <string>
#include <string_view>

namespace quernal {

// Lower case for A-Z only, byte by byte, so that every name, valid UTF-8 or not, maps the
// same way (file names compare in lower case).
std::string LowerCaseAscii(std::string text);

// Without leading and trailing blanks (spaces only), as ids, codes and names are trimmed.
std::string TrimBlanks(std::string_view text);

// Without leading and trailing blanks, tabs and line ends, as settings and system files are read.
std::string TrimWhitespace(std::string_view text);

} // namespace quernal
