/*
 * Writes rows in PostgreSQL's COPY text format into a shared batch string, and fixes up text so
 * the server will accept it. A CopyRow appends fields through text, null or bytes. Each of these
 * calls separate first, so a tab goes before every field but the first, and end closes the row
 * with a newline. IsValidUtf8 and ValidUtf8 both rely on SequenceLength, which treats NUL as
 * invalid.
 */
#include "audit/fleet/CopyText.h"

#include "audit/text/Utf8.h"

namespace quernal {

namespace {

// The length of the valid UTF-8 sequence at text[at], or 0 when it is not one; the server
// refuses NUL as well.
std::size_t SequenceLength(std::string_view text, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead == 0)
        return 0;
    return lead < 0x80 ? 1 : Utf8SequenceLength(text, at);
}

} // namespace

void CopyRow::separate()
{
    // Only the first field of a row goes in without a leading tab.
    if (!m_first)
        m_batch += '\t';
    m_first = false;
}

void CopyRow::text(std::string_view text)
{
    separate();
    // Runs of characters that need no escape go in whole.
    std::size_t plainFrom = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char* escape = nullptr;
        switch (text[at]) {
        case '\\':
            escape = "\\\\";
            break;
        case '\t':
            escape = "\\t";
            break;
        case '\n':
            escape = "\\n";
            break;
        case '\r':
            escape = "\\r";
            break;
        default:
            continue;
        }
        // The plain run before the escaped character goes in whole, then its escape; plainFrom
        // moves past that character.
        m_batch.append(text.substr(plainFrom, at - plainFrom));
        m_batch += escape;
        plainFrom = at + 1;
    }
    m_batch.append(text.substr(plainFrom));
}

void CopyRow::null()
{
    separate();
    m_batch += "\\N";
}

void CopyRow::bytes(std::string_view bytes)
{
    static constexpr char kHex[] = "0123456789abcdef";
    separate();
    std::string& line = m_batch;
    // COPY's own unescaping turns the doubled backslash into the single one that bytea hex input
    // starts with; each byte then gives two lowercase digits, e.g. 0x3A as 3a.
    line += "\\\\x";
    for (char c : bytes) {
        line += kHex[static_cast<unsigned char>(c) >> 4];
        line += kHex[static_cast<unsigned char>(c) & 0x0F];
    }
}

bool IsValidUtf8(std::string_view text)
{
    for (std::size_t at = 0; at < text.size();) {
        // Nearly every path and field is plain ASCII.
        if (const auto byte = static_cast<unsigned char>(text[at]); byte != 0 && byte < 0x80) {
            ++at;
            continue;
        }
        const std::size_t length = SequenceLength(text, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

std::string ValidUtf8(std::string_view text)
{
    std::string valid;
    valid.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = SequenceLength(text, at);
        // Each invalid byte becomes its own U+FFFD and the scan resumes at the next byte, so
        // "a\0b" yields a, U+FFFD, b.
        if (length == 0) {
            valid += "\xEF\xBF\xBD";
            ++at;
        } else {
            valid.append(text.substr(at, length));
            at += length;
        }
    }
    return valid;
}

} // namespace quernal
