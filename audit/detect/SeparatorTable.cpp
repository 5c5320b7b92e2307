/*
 * Builds the 256 flags of a SeparatorTable by replaying, for each byte code, the lookup a
 * case-blind index would make over the NoSep rows, and answers span questions from the flags
 * alone. FromCharacters only turns bytes into one-character rows for FromRows. NUL keeps its
 * default flag because the build starts at code 1.
 */
#include "audit/detect/SeparatorTable.h"

#include <algorithm>

namespace quernal {

namespace {

// The store compares index text without regard to case in ASCII letters only.
char32_t Folded(char32_t c)
{
    return (c >= U'A' && c <= U'Z') ? c + (U'a' - U'A') : c;
}

bool FoldedLess(const std::u32string& a, const std::u32string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char32_t x, char32_t y) { return Folded(x) < Folded(y); });
}

bool FoldedEqual(const std::u32string& a, const std::u32string& b)
{
    return !FoldedLess(a, b) && !FoldedLess(b, a);
}

bool IsDateLetter(unsigned char c)
{
    switch (c) {
    case 'd': case 'D': case 'm': case 'M': case 'y': case 'Y':
        return true;
    default:
        return false;
    }
}

} // namespace

SeparatorTable SeparatorTable::FromRows(const std::vector<std::u32string>& rows)
{
    // A stable sort by ASCII-folded text gives the index order and keeps table order among rows
    // that fold equal.
    std::vector<std::u32string> indexOrder = rows;
    std::stable_sort(indexOrder.begin(), indexOrder.end(), FoldedLess);

    SeparatorTable table;
    for (unsigned code = 1; code < 256; ++code) {
        const std::u32string key(1, static_cast<char32_t>(code));
        // This is the seek: the first row that folds equal to the single-character key. When there
        // is no such row, the code stays unlisted.
        auto row = std::find_if(indexOrder.begin(), indexOrder.end(),
                                [&](const std::u32string& r) { return FoldedEqual(r, key); });
        bool listed = false;
        // Reading on is not limited to rows equal to the key. With rows "A" and "ab", the seek for
        // "a" lands on "A", and the next row starts with "a", so "a" is listed.
        for (; row != indexOrder.end() && !listed; ++row)
            listed = !row->empty() && row->front() == key.front();
        table.m_nonSeparator[code] = listed;
        // Listed date letters still count as non-separators but never end a span.
        table.m_endsSpan[code] = listed && !IsDateLetter(static_cast<unsigned char>(code));
    }
    return table;
}

SeparatorTable SeparatorTable::FromCharacters(std::string_view characters)
{
    std::vector<std::u32string> rows;
    // Going through unsigned char keeps bytes from 128 up at their own code instead of a negative
    // one.
    for (const char c : characters)
        rows.emplace_back(1, static_cast<char32_t>(static_cast<unsigned char>(c)));
    return FromRows(rows);
}

bool SeparatorTable::SpanHasNonSeparator(std::string_view span, bool widePass) const
{
    // In the two-byte pass every second byte is read, starting at the span's first byte.
    const std::size_t step = widePass ? 2 : 1;
    for (std::size_t i = 0; i < span.size(); i += step) {
        if (m_endsSpan[static_cast<unsigned char>(span[i])])
            return true;
    }
    return false;
}

} // namespace quernal
