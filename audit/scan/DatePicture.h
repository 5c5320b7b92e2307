#pragma once

#include <string>

namespace quernal {

// A date written with a short-date picture as the system's date-format rules write it:
// d/dd the day, ddd/dddd the weekday's short and full English name, M/MM (also m/mm) the
// month, MMM/MMMM its short and full English name, y the year's last two digits without a
// leading zero, yy with it, yyy and more the full year, "/" the date separator, text in
// single quotes as it stands, every other character copied. An empty picture gives
// "dd/MM/yyyy" with "/" as written.
std::string FormatDatePicture(const std::string& picture, int year, int month, int day,
                              const std::string& dateSeparator);

} // namespace quernal
