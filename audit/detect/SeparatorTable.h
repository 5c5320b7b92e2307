#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace quernal {

// The non-separator table: which characters can never stand between the day, month and year
// parts of a date format. Loaded once from the reference database's NoSep rows into 256
// flags; the detection asks it for every candidate, so nothing here touches the store.
class SeparatorTable {
public:
    // Nothing listed: every character but NUL may separate.
    SeparatorTable() = default;

    // From the NoSep rows in table order, each as Unicode code points (a byte of the scanned
    // text is the character with the same code). A byte counts as listed by the table's own
    // lookup: a seek for it on the case-blind index must land on a row, and reading on in
    // index order must reach a row whose first character has exactly its code. So "A" listed
    // does not list "a".
    static SeparatorTable FromRows(const std::vector<std::u32string>& rows);
    // One row per byte of the text; for tests and fixed tables.
    static SeparatorTable FromCharacters(std::string_view characters);

    // True when ch cannot separate date parts: NUL, or a character the table lists.
    bool IsNonSeparator(unsigned char ch) const { return m_nonSeparator[ch]; }
    // True when the span holds NUL or a listed character other than d, m, y in either case.
    // In the two-byte pass only positions 1, 3, 5, ... are examined (the low bytes).
    bool SpanHasNonSeparator(std::string_view span, bool widePass) const;

private:
    std::array<bool, 256> m_nonSeparator{true};   // NUL is never a separator
    std::array<bool, 256> m_endsSpan{true};
};

} // namespace quernal
