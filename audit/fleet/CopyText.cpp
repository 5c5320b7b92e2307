#include "audit/fleet/CopyText.h"

namespace quernal {

namespace {

// The length of the valid UTF-8 sequence at text[at], or 0 when it is not one (overlong
// forms, surrogates and values past U+10FFFF included, as the server refuses them).
std::size_t SequenceLength(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead == 0)
        return 0;
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned int low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    if (byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 0;
    }
    return length;
}

} // namespace

void CopyRow::separate()
{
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
