/*
 * Formats a calendar date from a picture string made of d, M/m and y letter runs, quoted literal
 * text and '/' for the given date separator. FormatDatePicture walks the picture once and turns
 * each letter run into a number or a name. Weekday gives the day of the week for day names, and
 * Number and Name do the padding and shortening.
 */
#include "audit/scan/DatePicture.h"

#include <array>
#include <cstdio>

namespace quernal {

namespace {

constexpr std::array<const char*, 12> kMonths = {"January", "February", "March",     "April",   "May",      "June",
                                                 "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<const char*, 7> kWeekdays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                  "Thursday", "Friday", "Saturday"};

// 0 = Sunday, for dates of the Gregorian calendar.
int Weekday(int year, int month, int day)
{
    // Month offsets of the weekday formula; January and February count as months of the year
    // before, so that year's leap day counts only from March. E.g. 2024-03-05: 2024+506-20+5+2+5 =
    // 2522, and 2522 % 7 = 2, Tuesday.
    static constexpr int kOffsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (month < 3)
        --year;
    return (year + year / 4 - year / 100 + year / 400 + kOffsets[month - 1] + day) % 7;
}

std::string Number(int value, int digits)
{
    char text[16];
    // The star takes the width from digits, padded with zeros; digits 1 pads nothing, so 7 gives
    // "7" and 12 stays "12".
    std::snprintf(text, sizeof text, "%0*d", digits, value);
    return text;
}

std::string Name(const char* full, int letters)
{
    const std::string name = full;
    // Any letter count other than 3 keeps the whole name.
    return letters == 3 ? name.substr(0, 3) : name;
}

} // namespace

std::string FormatDatePicture(const std::string& picture, int year, int month, int day,
                              const std::string& dateSeparator)
{
    // With no picture the parts are joined by a plain slash, not by dateSeparator.
    if (picture.empty())
        return Number(day, 2) + "/" + Number(month, 2) + "/" + Number(year, 4);

    std::string out;
    std::size_t i = 0;
    while (i < picture.size()) {
        const char letter = picture[i];
        if (letter == '\'') {
            // Text between quotes is copied as it is; a quote with no closing one runs to the end,
            // and two quotes in a row add nothing.
            const std::size_t close = picture.find('\'', i + 1);
            const std::size_t end = close == std::string::npos ? picture.size() : close;
            out += picture.substr(i + 1, end - i - 1);
            i = end == picture.size() ? end : end + 1;
            continue;
        }
        if (letter == '/') {
            out += dateSeparator;
            ++i;
            continue;
        }
        const bool dayLetter = letter == 'd';
        const bool monthLetter = letter == 'M' || letter == 'm';
        const bool yearLetter = letter == 'y';
        if (!dayLetter && !monthLetter && !yearLetter) {
            out += letter;
            ++i;
            continue;
        }
        // Counts the run of one letter; for months M and m mix, so "Mm" is one run of two.
        std::size_t run = 1;
        while (i + run < picture.size() && (picture[i + run] == letter || (monthLetter && (picture[i + run] == 'M' ||
                                                                                          picture[i + run] == 'm'))))
            ++run;
        i += run;
        const int count = static_cast<int>(run);
        // For days and months, one or two letters give the number at least that many digits wide,
        // three give the short name, four or more the full name.
        if (dayLetter) {
            if (count <= 2)
                out += Number(day, count);
            else
                out += Name(kWeekdays[static_cast<std::size_t>(Weekday(year, month, day))], count == 3 ? 3 : 4);
        } else if (monthLetter) {
            if (count <= 2)
                out += Number(month, count);
            else
                out += Name(kMonths[static_cast<std::size_t>(month - 1)], count == 3 ? 3 : 4);
        } else if (count == 1) {
            // One y gives the year within its century unpadded, so 2005 gives "5"; three or more
            // give four digits.
            out += Number(year % 100, 1);
        } else if (count == 2) {
            out += Number(year % 100, 2);
        } else {
            out += Number(year, 4);
        }
    }
    return out;
}

} // namespace quernal
