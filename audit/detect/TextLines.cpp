#include "audit/detect/TextLines.h"

#include "audit/detect/CpuFeatures.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>

#include <immintrin.h>

namespace quernal {

namespace {

// The line ends of a run of bytes: how many, and the byte after the last one's LF.
struct LineEnds {
    std::int64_t count = 0;
    std::size_t lastEnd = 0;
};

// Text files hold a line end every few dozen bytes, too often for a search per line end or
// even a branch per block: the line ends are counted 32 bytes at a time where the CPU can,
// else eight at a time, and the last one is looked for once at the end. A line ends at an LF
// byte that starts a character (in two-byte text, every other byte) and, in two-byte text, is
// followed by a held 00. Both move index on as far as they counted.
__attribute__((target("avx2"))) void CountLineEndsAvx2(const unsigned char* bytes, std::size_t& index,
                                                       std::size_t end, std::size_t size, bool twoByte,
                                                       bool evenStarts, LineEnds& ends)
{
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i zero = _mm256_setzero_si256();
    const __m256i starts = !twoByte ? _mm256_set1_epi8(-1)
                                    : _mm256_set1_epi16(evenStarts ? 0x00FF : static_cast<short>(0xFF00));
    // Two-byte text reads the byte after each block too.
    const std::size_t last = std::min(end, twoByte ? (size > 0 ? size - 1 : 0) : end);
    std::int64_t count = 0;
    while (index + 32 <= last) {
        // Each byte of the sum counts up to 255 blocks.
        __m256i sums = zero;
        for (int blocks = 0; blocks < 255 && index + 32 <= last; ++blocks, index += 32) {
            const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + index));
            __m256i hits = _mm256_and_si256(_mm256_cmpeq_epi8(block, lf), starts);
            if (twoByte) {
                const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + index + 1));
                hits = _mm256_and_si256(hits, _mm256_cmpeq_epi8(next, zero));
            }
            sums = _mm256_sub_epi8(sums, hits);
        }
        const __m256i wide = _mm256_sad_epu8(sums, zero);
        count += _mm256_extract_epi64(wide, 0) + _mm256_extract_epi64(wide, 1) + _mm256_extract_epi64(wide, 2) +
                 _mm256_extract_epi64(wide, 3);
    }
    ends.count += count;   // the last one is looked for by the caller
}

void CountLineEnds(const unsigned char* bytes, std::size_t& index, std::size_t end, std::size_t size, bool twoByte,
                   bool evenStarts, LineEnds& ends)
{
    constexpr std::uint64_t kEvery = 0x0101010101010101ULL;
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    // 80 in each byte of the word that is 00, exactly.
    const auto zeroBytes = [](std::uint64_t word) { return ~(((word & kLow7) + kLow7) | word | kLow7); };
    const std::uint64_t starts = !twoByte ? 0x8080808080808080ULL : evenStarts ? 0x0080008000800080ULL
                                                                                : 0x8000800080008000ULL;
    const std::size_t first = index;
    for (; index + 8 <= end; index += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes + index, sizeof word);
        std::uint64_t hits = zeroBytes(word ^ (kEvery * '\n')) & starts;
        if (twoByte && hits) {
            const std::uint64_t nextZero = index + 8 < size && bytes[index + 8] == 0 ? 0x80ULL << 56 : 0;
            hits &= (zeroBytes(word) >> 8) | nextZero;
        }
        if (hits) {
            ends.count += static_cast<std::int64_t>(((hits >> 7) * kEvery) >> 56);
            ends.lastEnd = index + static_cast<std::size_t>(63 - std::countl_zero(hits)) / 8 + 1;
        }
    }
    for (; index < end; ++index) {
        const bool startsCharacter = !twoByte || ((index - first) % 2 == 0) == evenStarts;
        if (bytes[index] == '\n' && startsCharacter && (!twoByte || (index + 1 < size && bytes[index + 1] == 0))) {
            ++ends.count;
            ends.lastEnd = index + 1;
        }
    }
}

} // namespace

void TextLines::Begin(bool twoBytePass)
{
    m_textsInPass = twoBytePass ? kTexts : 1;
    for (Lane& lane : m_lanes) {
        lane.ahead = {};
        lane.windowStart = {};
        lane.behind = {};
        lane.marks.assign(1, Count{});
    }
    m_bytes = {};
    m_start = 0;
}

void TextLines::Hold(std::string_view bytes, std::int64_t start)
{
    m_bytes = bytes;
    m_start = start;
}

void TextLines::Release(std::int64_t keptFrom)
{
    for (std::size_t text = 0; text < m_textsInPass; ++text) {
        Lane& lane = m_lanes[text];
        if (lane.ahead.at <= keptFrom) {
            Advance(text, keptFrom);
            lane.windowStart = lane.ahead;
        } else if (!CountBehind(text, keptFrom, lane.windowStart)) {
            lane.windowStart.at = -1;   // nothing behind the furthest count can be placed
        }
    }
}

std::size_t TextLines::TextOf(const FindingSite& site)
{
    return site.twoByte ? 1 + static_cast<std::size_t>(site.byteOffset & 1) : 0;
}

void TextLines::Place(FindingSite& site)
{
    const std::int64_t at = site.byteOffset;
    const std::size_t text = TextOf(site);
    Lane& lane = m_lanes[text];
    if (at > m_start + static_cast<std::int64_t>(m_bytes.size()))
        return;
    Count count;
    if (at >= lane.ahead.at) {
        // Bytes let go uncounted: nothing after them can be placed.
        if (lane.ahead.at < m_start)
            return;
        Advance(text, at);
        count = lane.ahead;
    } else if (!CountBehind(text, at, count)) {
        return;
    }
    const std::int64_t width = site.twoByte ? 2 : 1;
    site.line = count.line;
    site.column = (at - count.lineStart) / width + 1;
    site.endColumn = site.column + (site.byteLength ? *site.byteLength / width : 1);
}

void TextLines::Advance(std::size_t text, std::int64_t to)
{
    Lane& lane = m_lanes[text];
    while (lane.ahead.at < to) {
        const std::int64_t nextMark = (lane.ahead.at / kMarkSpacing + 1) * kMarkSpacing;
        lane.ahead = Forward(lane.ahead, std::min(to, nextMark), text);
        // Marks serve bytes held from the file's start only: a file read a block at a time
        // keeps none past its first block, however long it is.
        if (lane.ahead.at == nextMark && m_start == 0)
            lane.marks.push_back(lane.ahead);
    }
}

bool TextLines::CountBehind(std::size_t text, std::int64_t at, Count& count)
{
    Lane& lane = m_lanes[text];
    const auto mark = static_cast<std::size_t>(at / kMarkSpacing);
    // The nearest count before `at` that lies in the held bytes: the sites behind the furthest
    // one mostly come in order (the other pass's, or another detector's), so the last one's.
    std::optional<Count> from;
    for (const Count& candidate : {mark < lane.marks.size() ? lane.marks[mark] : Count{-1}, lane.windowStart, lane.behind}) {
        if (candidate.at >= m_start && candidate.at <= at && (!from || candidate.at > from->at))
            from = candidate;
    }
    if (!from)
        return false;
    count = Forward(*from, at, text);
    lane.behind = count;
    return true;
}

TextLines::Count TextLines::Forward(Count from, std::int64_t to, std::size_t text) const
{
    if (to <= from.at)
        return from;
    const auto* const bytes = reinterpret_cast<const unsigned char*>(m_bytes.data());
    const bool twoByte = text > 0;
    const std::int64_t parity = static_cast<std::int64_t>(text) - 1;
    std::size_t index = static_cast<std::size_t>(from.at - m_start);
    // Whether the byte at an even distance from index may start a character of the text.
    const bool evenStarts = !twoByte || ((m_start + static_cast<std::int64_t>(index)) & 1) == parity;
    LineEnds ends;
    const std::size_t first = index;
    const auto end = static_cast<std::size_t>(std::min(to - m_start, static_cast<std::int64_t>(m_bytes.size())));
    if (HasAvx2())
        CountLineEndsAvx2(bytes, index, end, m_bytes.size(), twoByte, evenStarts, ends);
    const std::size_t counted = index;
    CountLineEnds(bytes, index, end, m_bytes.size(), twoByte, evenStarts, ends);
    if (ends.count > 0 && ends.lastEnd == 0) {
        // The last line end lies among the bytes counted 32 at a time.
        for (std::size_t at = counted; at-- > first;) {
            const bool startsCharacter = !twoByte || ((at - first) % 2 == 0) == evenStarts;
            if (bytes[at] == '\n' && startsCharacter && (!twoByte || bytes[at + 1] == 0)) {
                ends.lastEnd = at + 1;
                break;
            }
        }
    }
    if (ends.count > 0) {
        from.line += ends.count;
        from.lineStart = m_start + static_cast<std::int64_t>(ends.lastEnd) + (twoByte ? 1 : 0);
    }
    from.at = to;
    return from;
}

} // namespace quernal
