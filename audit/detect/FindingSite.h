#pragma once

#include <cstdint>
#include <optional>

namespace quernal {

// What kind of date handling a finding is about; the machine-readable reports name a rule
// after it. A DOS date call is logged just before the remedial format that follows it.
enum class FindingRule { TwoDigitYearFormat, ShortDate, MediumDate, GeneralDate, DosDateCall };

// Where in the file the date text of a finding lies, as plain bytes. The position the log
// keeps (and writes minus 4) is the detection's own and differs by kind: the second letter
// of a single-byte keyword, two bytes before the first letter of a two-byte one, the first
// byte after the year of a format read from its year. The site instead always starts at the
// first byte of the date text: the keyword's first letter, the leftmost day or month letter
// of a format that ends in its year, the year of a format that starts with it, the first byte
// of a DOS call's instruction bytes.
struct FindingSite {
    FindingRule rule = FindingRule::TwoDigitYearFormat;
    bool twoByte = false;                       // found as UTF-16LE text
    std::int64_t byteOffset = 0;                // 0-based
    std::optional<std::int64_t> byteLength;     // where the detection knows where the text ends
    // The same place as text, for the machine-readable reports: 1-based line and columns in
    // characters of the text it was found in (a byte, or two in two-byte text); endColumn is
    // the column after the date text, or after its first character where its end is not
    // known. 0: not counted.
    std::int64_t line = 0;
    std::int64_t column = 0;
    std::int64_t endColumn = 0;
    bool operator==(const FindingSite&) const = default;
};

} // namespace quernal
