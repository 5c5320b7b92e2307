/*
 * Locale settings for tests, returned straight from public fields. SetShortDateFormat logs each
 * requested format in attemptedFormats. It adopts the format as shortDate only when acceptsChanges
 * is true and returns that flag.
 */
#pragma once

#include "audit/platform/LocaleSettings.h"

#include <vector>

namespace quernal {

// Regional settings for tests; acceptsChanges decides whether a new short date is taken.
class FakeLocaleSettings : public LocaleSettings {
public:
    std::string shortDate = "dd/MM/yyyy";
    std::string longDate = "dddd, d MMMM yyyy";
    std::string dateSeparator = "/";
    std::string timeSeparator = ":";
    std::string thousandsSeparator = ",";
    // False by default, so every change is refused unless a test allows it.
    bool acceptsChanges = false;
    // Every attempt is kept in call order, refused ones included.
    std::vector<std::string> attemptedFormats;

    std::string ShortDateFormat() const override { return shortDate; }
    std::string LongDateFormat() const override { return longDate; }
    bool SetShortDateFormat(const std::string& format) override
    {
        attemptedFormats.push_back(format);
        if (acceptsChanges)
            shortDate = format;
        return acceptsChanges;
    }
    std::string DateSeparator() const override { return dateSeparator; }
    std::string TimeSeparator() const override { return timeSeparator; }
    std::string ThousandsSeparator() const override { return thousandsSeparator; }
};

} // namespace quernal
