#include "audit/detect/ByteSearch.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quernal {

namespace {

// 0-based index of needle (at least two bytes) in text at or after from, or npos.
std::size_t FindFrom(std::string_view text, std::size_t from, std::string_view needle)
{
    const std::size_t n = text.size();
    const std::size_t m = needle.size();
    if (m > n || from > n - m)
        return std::string_view::npos;
    const char* data = text.data();
    const char firstByte = needle.front();
    const char lastByte = needle.back();
    std::size_t i = from;
    const std::size_t lastStart = n - m;
#if defined(__SSE2__)
    // Most of a block holds no candidate at all: test sixteen starts at once against the
    // needle's first and last byte and compare in full only where both agree.
    const __m128i first = _mm_set1_epi8(firstByte);
    const __m128i last = _mm_set1_epi8(lastByte);
    while (i + 16 <= lastStart + 1) {
        const __m128i atFirst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i atLast = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + m - 1));
        unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(atFirst, first), _mm_cmpeq_epi8(atLast, last))));
        while (mask != 0) {
            const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(mask));
            if (std::memcmp(data + at + 1, needle.data() + 1, m - 2) == 0)
                return at;
            mask &= mask - 1;
        }
        i += 16;
    }
#endif
    for (; i <= lastStart; ++i) {
        if (data[i] == firstByte && data[i + m - 1] == lastByte
            && std::memcmp(data + i + 1, needle.data() + 1, m - 2) == 0)
            return i;
    }
    return std::string_view::npos;
}

std::string TrimAny(std::string_view text, const char* blanks)
{
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(blanks) - first + 1));
}

} // namespace

std::size_t InStr(std::size_t start, std::string_view text, std::string_view needle)
{
    if (start < 1 || start > text.size())
        return 0;
    std::size_t at;
    if (needle.size() == 1) {
        const void* hit = std::memchr(text.data() + start - 1, needle.front(), text.size() - (start - 1));
        at = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text.data()) : std::string_view::npos;
    } else if (needle.empty()) {
        at = start - 1;
    } else {
        at = FindFrom(text, start - 1, needle);
    }
    return at == std::string_view::npos ? 0 : at + 1;
}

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

std::string_view Mid(std::string_view text, std::int64_t start, std::int64_t length)
{
    const auto size = static_cast<std::int64_t>(text.size());
    std::int64_t end = start + length;   // one past the last position
    if (start < 1)
        start = 1;
    if (end > size + 1)
        end = size + 1;
    if (end <= start)
        return {};
    return text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(end - start));
}

} // namespace quernal
