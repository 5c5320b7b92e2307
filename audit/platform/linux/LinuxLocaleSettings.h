#pragma once

#include "audit/platform/LocaleSettings.h"

#include <string>
#include <string_view>

namespace quernal {

// The LC_TIME and LC_NUMERIC settings of the user's environment. One program cannot change
// the locale of a Linux desktop, so SetShortDateFormat always reports failure.
class LinuxLocaleSettings : public LocaleSettings {
public:
    // The C library knows no long date format for a locale, only the desktop's toolkit does;
    // the program hands in the one its toolkit gives for the same locale.
    explicit LinuxLocaleSettings(std::string longDateFormat = {});

    std::string ShortDateFormat() const override;
    std::string LongDateFormat() const override;
    bool SetShortDateFormat(const std::string& format) override;
    std::string DateSeparator() const override;
    std::string TimeSeparator() const override;
    std::string ThousandsSeparator() const override;

private:
    std::string m_longDateFormat;
};

// nl_langinfo's date and time formats (%d, %e, %m, %y, %Y, %b, %B, %D, %F, %H, %M, %S, ...)
// in picture letters (dd, d, MM, yy, yyyy, MMM, MMMM, MM/dd/yy, yyyy-MM-dd, HH, mm, ss).
// Padding flags (%-d) and E/O modifiers are understood; other conversions are left out.
std::string ConvertLanginfoFormat(std::string_view format);
// The text between the first two fields of a picture ("dd.MM.yyyy" -> "."); the fallback
// when there is none.
std::string SeparatorOfPicture(std::string_view picture, std::string_view fallback);

} // namespace quernal
