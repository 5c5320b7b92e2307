/*
 * Byte-wise ASCII helpers. Both trims share TrimAny and differ only in the set of characters they
 * strip.
 */
#include "audit/text/AsciiText.h"

namespace quernal {

namespace {

std::string TrimAny(std::string_view text, const char* blanks)
{
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    // A non-blank character exists here, so find_last_not_of finds one: for "  ab " first is 2 and
    // last is 3, giving length 2.
    return std::string(text.substr(first, text.find_last_not_of(blanks) - first + 1));
}

} // namespace

std::string LowerCaseAscii(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

std::string TrimBlanks(std::string_view text)
{
    return TrimAny(text, " ");
}

std::string TrimWhitespace(std::string_view text)
{
    return TrimAny(text, " \t\r\n");
}

} // namespace quernal
