/*
 * Formats an unsigned 64-bit value as hexadecimal text.
 */
#include "audit/text/HexText.h"

namespace quernal {

std::string HexText(std::uint64_t value)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    // The do-while gives zero one digit. Digits are found lowest first and prepended.
    do {
        text.insert(text.begin(), kDigits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    return text;
}

} // namespace quernal
