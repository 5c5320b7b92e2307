#include "audit/detect/YearPosition.h"

#include "audit/detect/ByteSearch.h"
#include "audit/detect/FindingReport.h"
#include "audit/detect/Pattern.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace quernal {

namespace {

struct Row {
    Pattern pattern;
    std::int64_t spanLen;
};

using Table = std::vector<Row>;

// The two-byte form of a row: every character list is followed by the list holding only
// NUL, except the closing "[!yY=]" of a row that has the year before it.
std::string TwoByteForm(std::string_view narrow, bool nulAfterLastList)
{
    std::string wide;
    std::size_t lastClose = narrow.rfind(']');
    for (std::size_t i = 0; i < narrow.size(); ++i) {
        wide += narrow[i];
        if (narrow[i] == ']' && (i != lastClose || nulAfterLastList)) {
            wide += '[';
            wide += '\0';
            wide += ']';
        }
    }
    return wide;
}

// Rows 1-4 with a day letter, 5-8 with a month letter; fewer separators first.
Table MakeTable(bool yearBefore, int yearDigits, bool wide)
{
    static constexpr std::string_view kSeparator = "[!ydmYDM]";
    static constexpr std::string_view kLetters[] = {"[dD]", "[mM]"};
    Table table;
    for (std::string_view letter : kLetters) {
        for (int separators = 0; separators <= 3; ++separators) {
            std::string year;
            for (int d = 0; d < yearDigits; ++d)
                year += "[yY]";
            std::string between;
            for (int s = 0; s < separators; ++s)
                between += kSeparator;
            std::string narrow = yearBefore
                                     ? "*" + std::string(letter) + between + year + "[!yY=]"
                                     : "[!yY=]" + year + between + std::string(letter) + "*";
            const std::int64_t spanLen = 1 + separators + yearDigits;
            if (wide)
                table.push_back({Pattern(TwoByteForm(narrow, !yearBefore)), 2 * spanLen});
            else
                table.push_back({Pattern(narrow), spanLen});
        }
    }
    return table;
}

struct Tables {
    Table b2, a2, b4, a4;
};

const Tables& TablesFor(bool wide)
{
    static const Tables narrow{MakeTable(true, 2, false), MakeTable(false, 2, false),
                               MakeTable(true, 4, false), MakeTable(false, 4, false)};
    static const Tables twoByte{MakeTable(true, 2, true), MakeTable(false, 2, true),
                                MakeTable(true, 4, true), MakeTable(false, 4, true)};
    return wide ? twoByte : narrow;
}

const Row* FirstMatch(const Table& table, std::string_view text)
{
    const auto row = std::find_if(table.begin(), table.end(), [&](const Row& r) { return r.pattern.Matches(text); });
    return row == table.end() ? nullptr : &*row;
}

} // namespace

void MatchYearPosition(std::string_view window, std::int64_t s0, ScanContext& context)
{
    ScanState& state = context.state;
    const bool wide = state.WidePass;
    const Tables& tables = TablesFor(wide);
    const auto L = static_cast<std::int64_t>(window.size());
    std::int64_t start = s0;

    const auto head = [&] { return Mid(window, 1, std::min(start, L)); };
    const auto tail = [&] { return Mid(window, start, L); };
    const auto stepBack = [&] {
        if (!wide && s0 >= 2)
            start = s0 - 1;
        else if (wide && s0 >= 3)
            start = s0 - 2;
    };
    // A before-row's span ends just before the working position; an after-row's begins at
    // the tail's first year character.
    const auto beforeSpan = [&](const Row& row) { return Mid(head(), start - row.spanLen, row.spanLen); };
    const auto afterSpan = [&](std::string_view t, const Row& row) { return Mid(t, wide ? 3 : 2, row.spanLen); };
    const auto spanRejected = [&](std::string_view span) {
        return context.separators.SpanHasNonSeparator(span, wide);
    };

    // Two-digit year after a day or month.
    start = s0 < L - 1 ? s0 + 2 : s0;
    if (wide && s0 < L - 3)
        start += 2;
    if (const Row* row = FirstMatch(tables.b2, head()); row && !spanRejected(beforeSpan(*row))) {
        state.YearBefore = true;
        return;
    }
    stepBack();

    // Two-digit year before a day or month.
    {
        const std::string_view t = tail();
        if (const Row* row = FirstMatch(tables.a2, t); row && !spanRejected(afterSpan(t, *row))) {
            state.YearAfter = true;
            return;
        }
    }

    // Four-digit year after a day or month; when the advance is not possible the working
    // position stays where the step back left it.
    if (s0 < L - 3) {
        start = s0 + 4;
        if (wide && s0 < L - 7)
            start += 4;
    }
    if (const Row* row = FirstMatch(tables.b4, head()); row && !spanRejected(beforeSpan(*row))) {
        CountSafeUsage(context);
        return;
    }
    stepBack();

    // Four-digit year before a day or month.
    const std::string_view t = tail();
    if (const Row* row = FirstMatch(tables.a4, t); row && !spanRejected(afterSpan(t, *row))) {
        CountSafeUsage(context);
        state.FourDigitYear = true;
        state.YearAfter = true;
    }
}

} // namespace quernal
