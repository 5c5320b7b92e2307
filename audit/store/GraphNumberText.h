#pragma once

#include <string>

namespace quernal {

// A graph value as GraphsInfo keeps it: single precision, at most seven significant digits,
// a leading blank before a number that is not negative, no zero before the decimal point
// (" 12", " .5", "-.25", " 33.33333", " 1.234568E+07").
std::string GraphNumberText(float value);

} // namespace quernal
