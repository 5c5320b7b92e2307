#pragma once

#include "audit/detect/ScanContext.h"

#include <span>
#include <string>
#include <string_view>

namespace quernal {

// The named date formats. Short, Medium and General Date follow the PC's short-date setting
// and need remedial action; Long Date and Date() do not.
enum class DateKeyword { ShortDate, MediumDate, GeneralDate, LongDate, DateCall };

inline constexpr DateKeyword kAllDateKeywords[] = {DateKeyword::ShortDate, DateKeyword::MediumDate,
                                                   DateKeyword::GeneralDate, DateKeyword::LongDate,
                                                   DateKeyword::DateCall};
inline constexpr DateKeyword kSafeDateKeywords[] = {DateKeyword::LongDate, DateKeyword::DateCall};

// The whole-text pattern that decides whether a block holds the keyword, in single-byte form
// or in two-byte form (every character followed by NUL).
std::string WholeTextPattern(DateKeyword keyword, bool twoByte);

// What Pattern(WholeTextPattern(k, twoByte)).Matches(text) answers for any of the given
// keywords, found in one sweep over the text instead of one pattern walk per keyword.
bool ContainsDateKeyword(std::string_view text, std::span<const DateKeyword> keywords, bool twoByte);

// True when the block holds any of the five keywords in single-byte form.
bool HasDateKeyword(std::string_view text);
// The same for the two-byte form.
bool HasWideDateKeyword(std::string_view text);
// True when the block holds any of them in either form: one sweep answers what the two above
// would.
bool HasDateKeywordInEitherForm(std::string_view text);

// Locates Short Date, Medium Date and General Date in the block by their lower-case stems,
// logs each with its file position, counts them and lists the file; a block that also
// holds Long Date or Date() counts once as safe usage.
void LocateDateKeywords(std::string_view text, ScanContext& context);

} // namespace quernal
