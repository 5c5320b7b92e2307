/*
 * Finds one key's value in INI text by walking the text line by line. Lines are trimmed, comment
 * lines are skipped, and section headers switch on matching only inside the wanted section. The
 * first matching key line inside that section gives the value, with one pair of matching quotes
 * removed. Names are compared without regard to ASCII letter case.
 */
#include "viewer/core/ProfileReader.h"

namespace tasklens {

namespace {

std::string_view Trim(std::string_view text)
{
    // Trims blanks, tabs and carriage returns; text made only of these becomes empty.
    const auto begin = text.find_first_not_of(" \t\r");
    if (begin == std::string_view::npos)
        return {};
    const auto end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Folds only ASCII letters A to Z; other bytes must match exactly.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

} // namespace

std::optional<std::string> ProfileValue(std::string_view iniText, std::string_view section, std::string_view key)
{
    bool inSection = false;
    while (!iniText.empty()) {
        const auto newline = iniText.find('\n');
        // Trimming removes the carriage return of a CRLF line end.
        const std::string_view line = Trim(iniText.substr(0, newline));
        // A last line without a newline is consumed whole, which ends the loop.
        iniText.remove_prefix(newline == std::string_view::npos ? iniText.size() : newline + 1);
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            const auto close = line.find(']');
            // A header with no closing bracket, such as "[Viewer", leaves the section and ends
            // matching until the next valid header.
            inSection = close != std::string_view::npos && SameIgnoringCase(Trim(line.substr(1, close - 1)), section);
            continue;
        }
        const auto equals = line.find('=');
        // Keys before any header never match, because inSection starts out false.
        if (!inSection || equals == std::string_view::npos || !SameIgnoringCase(Trim(line.substr(0, equals)), key))
            continue;
        std::string_view value = Trim(line.substr(equals + 1));
        // The quotes are removed only when both ends hold the same quote: "\"Ab9_z\"" gives Ab9_z,
        // while a mismatched pair is kept as it stands.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        // The first match wins, so a later repeat of the key in the same section is never read.
        return std::string(value);
    }
    return std::nullopt;
}

} // namespace tasklens
