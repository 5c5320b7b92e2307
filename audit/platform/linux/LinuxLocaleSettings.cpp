/*
 * Turns the environment locale's nl_langinfo date and time formats into picture letters and picks
 * separators out of them. Each getter opens a fresh EnvironmentLocale, so every call reads LC_ALL,
 * LC_TIME, LC_NUMERIC and LANG as they stand at that moment. Only the long date format is stored,
 * as the text handed to the constructor.
 */
#include "audit/platform/linux/LinuxLocaleSettings.h"

#include <langinfo.h>
#include <locale.h>

#include <cctype>
#include <utility>

namespace quernal {

namespace {

// The locale the environment asks for (LC_ALL, LC_TIME, LANG, ...), without touching the
// program's global locale; "C" when the asked one is not installed.
class EnvironmentLocale {
public:
    EnvironmentLocale()
    {
        // An empty name takes each category from the environment; newlocale returns null when that
        // locale is not installed, and if "C" also fails, m_locale stays null and item gives empty
        // text.
        m_locale = newlocale(LC_TIME_MASK | LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
        if (!m_locale)
            m_locale = newlocale(LC_TIME_MASK | LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    }
    ~EnvironmentLocale()
    {
        if (m_locale)
            freelocale(m_locale);
    }
    EnvironmentLocale(const EnvironmentLocale&) = delete;
    EnvironmentLocale& operator=(const EnvironmentLocale&) = delete;

    std::string item(nl_item what) const
    {
        if (!m_locale)
            return {};
        const char* text = nl_langinfo_l(what, m_locale);
        return text ? std::string(text) : std::string();
    }

private:
    locale_t m_locale = static_cast<locale_t>(0);
};

// Maps one conversion letter to its picture. unpadded only changes d, m, H and I, so %-d gives "d"
// and %d gives "dd". Conversions not listed yield empty text and vanish from the result.
const char* Picture(char conversion, bool unpadded)
{
    switch (conversion) {
    case 'd': return unpadded ? "d" : "dd";
    case 'e': return "d";
    case 'm': return unpadded ? "M" : "MM";
    case 'y': return "yy";
    case 'Y': return "yyyy";
    case 'b':
    case 'h': return "MMM";
    case 'B': return "MMMM";
    case 'a': return "ddd";
    case 'A': return "dddd";
    case 'D': return "MM/dd/yy";
    case 'F': return "yyyy-MM-dd";
    case 'H': return unpadded ? "H" : "HH";
    case 'k': return "H";
    case 'I': return unpadded ? "h" : "hh";
    case 'l': return "h";
    case 'M': return "mm";
    case 'S': return "ss";
    case 'p': return "tt";
    case 'T': return "HH:mm:ss";
    case 'R': return "HH:mm";
    case 'r': return "hh:mm:ss tt";
    case '%': return "%";
    case 'n': return "\n";
    case 't': return "\t";
    default: return "";
    }
}

// The letters Picture emits for fields: 'M' (month) and 'm' (minute) both count, as does the 't'
// of "tt". Any other character is separator text.
bool IsPictureLetter(char c)
{
    return c == 'd' || c == 'M' || c == 'y' || c == 'H' || c == 'h' || c == 'm' || c == 's' || c == 't';
}

} // namespace

// Copies literal text and replaces each conversion. Flags are skipped, with only '-' marking
// unpadded, then width digits and one E or O modifier. "%d.%m.%Y" gives "dd.MM.yyyy" and "%Ey"
// gives "yy". A '%' at the very end, even after flags, ends the loop with nothing added for it.
std::string ConvertLanginfoFormat(std::string_view format)
{
    std::string picture;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            picture += format[i];
            continue;
        }
        bool unpadded = false;
        std::size_t j = i + 1;
        while (j < format.size() && (format[j] == '-' || format[j] == '_' || format[j] == '0' || format[j] == '^' ||
                                     format[j] == '#')) {
            unpadded = unpadded || format[j] == '-';
            ++j;
        }
        while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j])))
            ++j;
        if (j < format.size() && (format[j] == 'E' || format[j] == 'O'))
            ++j;
        if (j >= format.size())
            break;
        picture += Picture(format[j], unpadded);
        i = j;
    }
    return picture;
}

// Skips text before the first field and the field itself, then collects up to the next field
// letter and trims spaces. "HH:mm" gives ":". "yyyy" gives the fallback because it has no second
// field, and "dd MM" gives it because its separator is only spaces.
std::string SeparatorOfPicture(std::string_view picture, std::string_view fallback)
{
    std::size_t i = 0;
    while (i < picture.size() && !IsPictureLetter(picture[i]))
        ++i;
    while (i < picture.size() && IsPictureLetter(picture[i]))
        ++i;
    std::string separator;
    while (i < picture.size() && !IsPictureLetter(picture[i]))
        separator += picture[i++];
    const auto first = separator.find_first_not_of(' ');
    if (first == std::string::npos || i >= picture.size())
        return std::string(fallback);
    return separator.substr(first, separator.find_last_not_of(' ') - first + 1);
}

LinuxLocaleSettings::LinuxLocaleSettings(std::string longDateFormat)
    : m_longDateFormat(std::move(longDateFormat))
{
}

std::string LinuxLocaleSettings::LongDateFormat() const
{
    return m_longDateFormat;
}

std::string LinuxLocaleSettings::ShortDateFormat() const
{
    return ConvertLanginfoFormat(EnvironmentLocale().item(D_FMT));
}

bool LinuxLocaleSettings::SetShortDateFormat(const std::string&)
{
    return false;
}

std::string LinuxLocaleSettings::DateSeparator() const
{
    return SeparatorOfPicture(ShortDateFormat(), "/");
}

std::string LinuxLocaleSettings::TimeSeparator() const
{
    return SeparatorOfPicture(ConvertLanginfoFormat(EnvironmentLocale().item(T_FMT)), ":");
}

std::string LinuxLocaleSettings::ThousandsSeparator() const
{
    // Locales such as C have an empty thousands separator, and the comma is used then.
    const std::string separator = EnvironmentLocale().item(THOUSEP);
    return separator.empty() ? std::string(",") : separator;
}

} // namespace quernal
