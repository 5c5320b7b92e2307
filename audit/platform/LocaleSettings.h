#pragma once

#include <string>

namespace quernal {

// The regional settings of the user's locale that the audit reads and, where the host
// allows it, writes.
class LocaleSettings {
public:
    virtual ~LocaleSettings() = default;
    // In picture letters (dd, MM, yy, yyyy, ...).
    virtual std::string ShortDateFormat() const = 0;
    // In picture letters (dddd, d, MMMM, yyyy, quoted literal text).
    virtual std::string LongDateFormat() const = 0;
    // Returns false when the host refuses the change; the caller then offers the desktop's
    // regional settings instead.
    virtual bool SetShortDateFormat(const std::string& format) = 0;
    virtual std::string DateSeparator() const = 0;       // "/" where the locale defines none
    virtual std::string TimeSeparator() const = 0;       // ":" where the locale defines none
    virtual std::string ThousandsSeparator() const = 0;  // "," where the locale defines none
};

} // namespace quernal
