#include "audit/store/GraphNumberText.h"

#include <cstdio>

namespace quernal {

std::string GraphNumberText(float value)
{
    if (value == 0.0f)
        return " 0";
    char digits[32];
    // %G drops trailing zeros and switches to an exponent outside 1E-5..1E+7, as the
    // report templates expect; a two-digit exponent keeps its sign and both digits.
    std::snprintf(digits, sizeof digits, "%.7G", static_cast<double>(value));
    std::string text = digits;
    const bool negative = text.front() == '-';
    std::string magnitude = negative ? text.substr(1) : text;
    if (magnitude.size() > 1 && magnitude[0] == '0' && magnitude[1] == '.')
        magnitude.erase(0, 1);
    return (negative ? "-" : " ") + magnitude;
}

} // namespace quernal
