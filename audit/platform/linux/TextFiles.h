#pragma once

#include <string>

namespace quernal {

// The whole of a small text file such as those under /proc and /etc (which report a size
// of 0, so the file is read to its end); empty when it cannot be read.
std::string ReadSmallTextFile(const std::string& path);

// The value of a hexadecimal digit of either case; -1 for any other character.
int HexDigit(char c);

} // namespace quernal
