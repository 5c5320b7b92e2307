/*
 * Builds tree keys from a prefix and numbers, tells process keys and item keys apart, and reads a
 * process number back from a key. The test for each kind only looks at one character of the key,
 * so prefixes must be chosen to keep the kinds apart.
 */
#include "viewer/core/NodeKeys.h"

#include "viewer/core/ValueText.h"

#include <cctype>

namespace tasklens {

std::string KeyWithNumber(std::string_view prefix, std::size_t number)
{
    // NumberText adds the leading blank, so "P" and 3 make "P 3".
    return std::string(prefix) + NumberText(static_cast<std::int64_t>(number));
}

bool IsProcessKey(std::string_view key)
{
    return key.starts_with('P');
}

bool IsItemKey(std::string_view key)
{
    // Any lower-case i anywhere counts, so "Mi 7 3" and "Ti 4 2" are items.
    return key.find('i') != std::string_view::npos;
}

std::size_t ProcessNumberOfKey(std::string_view key)
{
    // A key of one character or less has no number, which gives 0.
    if (key.size() < 2)
        return 0;
    key.remove_prefix(1);
    while (!key.empty() && key.front() == ' ')
        key.remove_prefix(1);
    std::size_t n = 0;
    // Reading stops at the first character that is not a digit, so "P 12" gives 12.
    for (const char c : key) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            break;
        n = n * 10 + static_cast<std::size_t>(c - '0');
    }
    return n;
}

} // namespace tasklens
