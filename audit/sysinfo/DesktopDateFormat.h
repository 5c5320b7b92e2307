#pragma once

#include <string>

namespace quernal {

// The long date format of the user's date locale as the desktop's toolkit writes dates
// ("dddd, MMMM d, yyyy" for en_US, "dddd, d. MMMM yyyy" for de_DE); its letters and quoted
// literals are the picture letters. The locale is named as the C library finds it for dates
// (LC_ALL, else LC_TIME, else LANG), so it is the locale of the short date too.
std::string DesktopLongDateFormat();

} // namespace quernal
