/*
 * Formats numbers as text: upper-case hexadecimal, decimal with a leading blank for 0 and above,
 * and plain decimal. The signed hexadecimal form uses the unsigned one, passing negative values
 * through their low 32 bits.
 */
#include "viewer/core/ValueText.h"

#include <cstdio>

namespace tasklens {

std::string HexText(std::uint64_t value)
{
    // 24 bytes hold the 16 digits of the largest 64-bit value and the terminator.
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%llX", static_cast<unsigned long long>(value));
    return buffer;
}

std::string HexText(std::int64_t value)
{
    if (value < 0)
        return HexText(static_cast<std::uint64_t>(static_cast<std::uint32_t>(value)));
    return HexText(static_cast<std::uint64_t>(value));
}

std::string NumberText(std::int64_t value)
{
    // 3 gives " 3" and 0 gives " 0", while -3 keeps just its minus sign.
    return value < 0 ? DecimalText(value) : " " + DecimalText(value);
}

std::string DecimalText(std::int64_t value)
{
    return std::to_string(value);
}

} // namespace tasklens
