#pragma once

#include <cstdint>
#include <string>

namespace tasklens {

// Upper-case hexadecimal without leading zeros; a negative value as its eight-digit
// 32-bit two's complement. Addresses keep all their 64 bits.
std::string HexText(std::int64_t value);
std::string HexText(std::uint64_t value);

// Decimal with one leading blank for 0 and above, a minus sign below.
std::string NumberText(std::int64_t value);

// Plain decimal.
std::string DecimalText(std::int64_t value);

} // namespace tasklens
