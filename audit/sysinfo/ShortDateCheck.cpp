/*
 * Decides whether short-date patterns carry a two-digit year and builds the widened patterns.
 * CheckShortDate runs ClassifyShortDate on the win.ini and locale patterns into a fresh
 * ShortDateState, which the two Updated functions read. ReadShortDateSettings supplies the
 * patterns, with win.ini first and the locale behind it.
 */
#include "audit/sysinfo/ShortDateCheck.h"

namespace quernal {

namespace {

bool IsY(char c)
{
    return c == 'y' || c == 'Y';
}

} // namespace

DatePatternFlags ClassifyShortDate(const std::string& pattern)
{
    DatePatternFlags flags;
    const std::size_t n = pattern.size();
    // Patterns shorter than three characters get no flags. "dd/MM/yy" passes this test: a '/'
    // followed by "yy" at the end.
    if (n >= 3 && !IsY(pattern[n - 3]) && IsY(pattern[n - 2]) && IsY(pattern[n - 1]))
        flags.twoDigitYear = true;
    // "yy-MM-dd" passes this test: two y's followed by a character that is not a y.
    if (n >= 3 && IsY(pattern[0]) && IsY(pattern[1]) && !IsY(pattern[2])) {
        flags.twoDigitYear = true;
        flags.yearFirst = true;
    }
    // "yyyy-MM-dd" fails both tests above and is caught here; the loop clears only twoDigitYear,
    // so yearFirst keeps whatever the second test set.
    for (std::size_t i = 0; i + 4 <= n; ++i) {
        if (IsY(pattern[i]) && IsY(pattern[i + 1]) && IsY(pattern[i + 2]) && IsY(pattern[i + 3])) {
            flags.twoDigitYear = false;
            break;
        }
    }
    return flags;
}

ShortDateState CheckShortDate(const std::string& iniPattern, const std::string& localePattern)
{
    ShortDateState state;
    state.LocaleShortDate = localePattern;
    const DatePatternFlags ini = ClassifyShortDate(iniPattern);
    state.IniTwoDigitYear = ini.twoDigitYear;
    state.IniYearFirst = ini.yearFirst;
    const DatePatternFlags locale = ClassifyShortDate(localePattern);
    state.LocaleTwoDigitYear = locale.twoDigitYear;
    state.LocaleYearFirst = locale.yearFirst;
    return state;
}

std::optional<std::string> UpdatedIniShortDate(const ShortDateState& state, const std::string& iniPattern)
{
    if (!state.IniTwoDigitYear)
        return std::nullopt;
    // Adding two y's next to the existing pair makes four: "dd/MM/yy" becomes "dd/MM/yyyy" and
    // "yy-MM-dd" becomes "yyyy-MM-dd".
    return state.IniYearFirst ? "yy" + iniPattern : iniPattern + "yy";
}

std::optional<LocaleShortDateUpdate> UpdatedLocaleShortDate(const ShortDateState& state)
{
    if (!state.LocaleTwoDigitYear)
        return std::nullopt;
    if (state.LocaleYearFirst)
        return LocaleShortDateUpdate{"yy" + state.LocaleShortDate, true};
    return LocaleShortDateUpdate{state.LocaleShortDate + "yy", false};
}

} // namespace quernal

#include "audit/platform/LocaleSettings.h"
#include "audit/platform/ProfileStrings.h"

namespace quernal {

ShortDateSettings ReadShortDateSettings(const std::string& winIniPath, const LocaleSettings& locale)
{
    const std::string localeShortDate = locale.ShortDateFormat();
    std::string iniShortDate = ReadProfileString(winIniPath, "intl", "sShortDate");
    std::string iniLongDate = ReadProfileString(winIniPath, "intl", "sLongDate");
    // A missing or blank win.ini entry falls back to the locale's format; the locale's short date
    // is also kept on its own either way.
    return ShortDateSettings{
        iniShortDate.empty() ? localeShortDate : std::move(iniShortDate),
        iniLongDate.empty() ? locale.LongDateFormat() : std::move(iniLongDate),
        localeShortDate,
    };
}

} // namespace quernal
