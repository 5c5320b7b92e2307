#pragma once

#include <cstdint>
#include <string>

namespace quernal {

// Upper-case hexadecimal digits without prefix or leading zeros ("0" for zero).
std::string HexText(std::uint64_t value);

} // namespace quernal
