#pragma once

#include <optional>
#include <string>

namespace quernal {

// Whether the short-date settings carry a two-digit year, from win.ini and from the locale.
// Recomputed from scratch by every check; the update reads it.
struct ShortDateState {
    bool IniTwoDigitYear = false;
    bool IniYearFirst = false;
    bool LocaleTwoDigitYear = false;
    bool LocaleYearFirst = false;
    std::string LocaleShortDate;

    bool needsUpdate() const { return IniTwoDigitYear || LocaleTwoDigitYear; }
};

struct DatePatternFlags {
    bool twoDigitYear = false;
    bool yearFirst = false;
};

// The three tests, in their order: a two-digit year at the end ("*[!yY][yY][yY]"), a
// two-digit year at the start ("[yY][yY][!yY]*", which also marks the year first), and a
// four-digit year anywhere ("*[yY][yY][yY][yY]*"), which clears the two-digit flag again.
DatePatternFlags ClassifyShortDate(const std::string& pattern);

ShortDateState CheckShortDate(const std::string& iniPattern, const std::string& localePattern);

// What the update writes to win.ini: "yy" before a year-first pattern, "yy" after a
// year-last one; nothing when the win.ini pattern has no two-digit year.
std::optional<std::string> UpdatedIniShortDate(const ShortDateState& state, const std::string& iniPattern);

struct LocaleShortDateUpdate {
    std::string format;
    bool yearFirst = false;
};
// The new locale format by the same rule; nothing when the locale has no two-digit year.
std::optional<LocaleShortDateUpdate> UpdatedLocaleShortDate(const ShortDateState& state);

} // namespace quernal

namespace quernal {

class LocaleSettings;

// The three texts the check looks at: win.ini [intl] sShortDate and sLongDate and the
// locale's short-date format. Nothing writes a win.ini on Linux unless the short-date
// update does, so where it holds no format the locale's stands in, as the regional settings
// stand behind win.ini's [intl] on the system the file comes from.
struct ShortDateSettings {
    std::string iniShortDate;
    std::string iniLongDate;
    std::string localeShortDate;
};
ShortDateSettings ReadShortDateSettings(const std::string& winIniPath, const LocaleSettings& locale);

} // namespace quernal
