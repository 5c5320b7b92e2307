#include "audit/store/SeparatorTableLoader.h"

#include <string>
#include <vector>

namespace quernal {

namespace {

// Code points of UTF-8 text; a byte that does not begin a valid sequence stands for itself,
// so a row written in Latin-1 by another tool still names its byte.
std::u32string CodePoints(const std::string& text)
{
    std::u32string points;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t extra = lead >= 0xF0 && lead < 0xF5 ? 3 : lead >= 0xE0 && lead < 0xF0 ? 2
                                  : lead >= 0xC2 && lead < 0xE0                          ? 1
                                                                                         : 0;
        char32_t value = lead & (0x3F >> extra);
        bool valid = extra > 0 && i + extra < text.size();
        for (std::size_t k = 1; valid && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            value = (value << 6) | (next & 0x3F);
        }
        if (valid) {
            points += value;
            i += extra + 1;
        } else {
            points += static_cast<char32_t>(lead);
            ++i;
        }
    }
    return points;
}

} // namespace

SeparatorTable LoadSeparatorTable(Database& reference)
{
    std::vector<std::u32string> rows;
    Statement& select = reference.statement("SELECT Separator FROM NoSep WHERE Separator IS NOT NULL ORDER BY rowid");
    while (select.step())
        rows.push_back(CodePoints(select.columnText(0)));
    return SeparatorTable::FromRows(rows);
}

} // namespace quernal
