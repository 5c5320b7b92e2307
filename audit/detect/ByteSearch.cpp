#include "audit/detect/ByteSearch.h"

#include "audit/detect/CpuFeatures.h"

#include <cstring>
#include <stdexcept>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quernal {

namespace {

// How common a byte is in what a disk holds: NUL, blanks and 0xFF fill binaries and two-byte
// text, and the frequent letters fill prose. A rarer byte makes a better probe.
int Commonness(unsigned char c)
{
    if (c == 0x00 || c == ' ' || c == 0xFF)
        return 3;
    switch (c) {
    case 'e': case 't': case 'a': case 'o': case 'i': case 'n': case 's': case 'r': case 'h': case 'l':
        return 2;
    default:
        return c >= 'a' && c <= 'z' ? 1 : 0;
    }
}

// The two needle bytes tested for sixteen or thirty-two starts at once: the rarest ones, so
// that few starts go on to a full comparison (y NUL y NUL tests both y, not a y and a NUL
// that every two-byte character has).
struct Probes {
    std::size_t first;
    std::size_t second;
};

Probes ChooseProbes(std::string_view needle)
{
    const auto rarest = [&](std::size_t skip) {
        std::size_t best = skip == 0 ? 1 : 0;
        for (std::size_t k = 0; k < needle.size(); ++k) {
            if (k != skip && Commonness(static_cast<unsigned char>(needle[k]))
                                 < Commonness(static_cast<unsigned char>(needle[best])))
                best = k;
        }
        return best;
    };
    const std::size_t first = rarest(needle.size());
    return {first, rarest(first)};
}

bool HoldsNeedleAt(const char* at, std::string_view needle)
{
    for (std::size_t k = 0; k < needle.size(); ++k) {
        if (at[k] != needle[k])
            return false;
    }
    return true;
}

// The first start in [i, lastStart] where needle occurs, testing starts a vector at a time
// while a whole vector of them fits; i is left at the first start not yet tested.
#if defined(__SSE2__)
std::size_t FindInVectors16(const char* data, std::size_t& i, std::size_t lastStart, std::string_view needle,
                            Probes probes)
{
    const __m128i first = _mm_set1_epi8(needle[probes.first]);
    const __m128i second = _mm_set1_epi8(needle[probes.second]);
    for (; i + 16 <= lastStart + 1; i += 16) {
        const __m128i atFirst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + probes.first));
        const __m128i atSecond = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + probes.second));
        unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(atFirst, first), _mm_cmpeq_epi8(atSecond, second))));
        for (; mask != 0; mask &= mask - 1) {
            const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(mask));
            if (HoldsNeedleAt(data + at, needle))
                return at;
        }
    }
    return std::string_view::npos;
}
#endif

#if defined(__x86_64__)
// Which of the 32 starts from at agree with the needle on both probe bytes, one byte a start.
__attribute__((target("avx2"))) inline __m256i ProbesAgree32(const char* at, Probes probes, __m256i first, __m256i second)
{
    const __m256i atFirst = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + probes.first));
    const __m256i atSecond = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + probes.second));
    return _mm256_and_si256(_mm256_cmpeq_epi8(atFirst, first), _mm256_cmpeq_epi8(atSecond, second));
}

__attribute__((target("avx2"))) inline unsigned Bits(__m256i agree)
{
    return static_cast<unsigned>(_mm256_movemask_epi8(agree));
}

// The first start of the needle among the 32 from at, or npos.
__attribute__((target("avx2"))) inline std::size_t NeedleAmong(const char* data, std::size_t at, std::uint64_t mask,
                                                               std::string_view needle)
{
    for (; mask != 0; mask &= mask - 1) {
        const std::size_t start = at + static_cast<std::size_t>(__builtin_ctzll(mask));
        if (HoldsNeedleAt(data + start, needle))
            return start;
    }
    return std::string_view::npos;
}

__attribute__((target("avx2"))) std::size_t FindInVectors32(const char* data, std::size_t& from, std::size_t lastStart,
                                                            std::string_view needle, Probes probes)
{
    // A copy, so that it is not stored after every step.
    std::size_t i = from;
    const __m256i first = _mm256_set1_epi8(needle[probes.first]);
    const __m256i second = _mm256_set1_epi8(needle[probes.second]);
    std::size_t found = std::string_view::npos;
    // Two vectors a step: one test for 64 starts where nearly all of them miss.
    for (; found == std::string_view::npos && i + 64 <= lastStart + 1; i += 64) {
        const __m256i low = ProbesAgree32(data + i, probes, first, second);
        const __m256i high = ProbesAgree32(data + i + 32, probes, first, second);
        if (!_mm256_testz_si256(_mm256_or_si256(low, high), _mm256_or_si256(low, high)))
            found = NeedleAmong(data, i, Bits(low) | static_cast<std::uint64_t>(Bits(high)) << 32, needle);
    }
    for (; found == std::string_view::npos && i + 32 <= lastStart + 1; i += 32)
        found = NeedleAmong(data, i, Bits(ProbesAgree32(data + i, probes, first, second)), needle);
    from = i;
    return found;
}
#endif

// 0-based index of needle (at least two bytes) in text at or after from, or npos.
std::size_t FindFrom(std::string_view text, std::size_t from, std::string_view needle)
{
    const std::size_t n = text.size();
    const std::size_t m = needle.size();
    if (m > n || from > n - m)
        return std::string_view::npos;
    const char* data = text.data();
    const std::size_t lastStart = n - m;
    const Probes probes = ChooseProbes(needle);
    std::size_t i = from;
    // Most of a block holds no candidate at all: test many starts at once against two of the
    // needle's bytes and compare in full only where both agree.
#if defined(__x86_64__)
    if (HasAvx2()) {
        if (const std::size_t at = FindInVectors32(data, i, lastStart, needle, probes); at != std::string_view::npos)
            return at;
    }
#endif
#if defined(__SSE2__)
    if (const std::size_t at = FindInVectors16(data, i, lastStart, needle, probes); at != std::string_view::npos)
        return at;
#endif
    for (; i <= lastStart; ++i) {
        if (HoldsNeedleAt(data + i, needle))
            return i;
    }
    return std::string_view::npos;
}

// Two letter positions of a stem and the lower-case letters there: a byte holds the letter in
// either case when it reads as that letter with the case bit set.
struct FoldedProbes {
    std::size_t first;
    std::size_t second;
    char firstLetter;
    char secondLetter;
};

// The first start in [i, lastStart] whose probe bytes hold their letters in either case, or
// npos; i is left at the first start not yet tested. Calls nothing, so that its constants
// stay in registers.
#if defined(__SSE2__)
std::size_t FoldedHitIn16(const char* data, std::size_t& i, std::size_t lastStart, const FoldedProbes& probes)
{
    const __m128i caseBit = _mm_set1_epi8(0x20);
    const __m128i first = _mm_set1_epi8(probes.firstLetter);
    const __m128i second = _mm_set1_epi8(probes.secondLetter);
    for (; i + 16 <= lastStart + 1; i += 16) {
        const __m128i atFirst = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + probes.first)), caseBit);
        const __m128i atSecond =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + probes.second)), caseBit);
        const auto mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(atFirst, first), _mm_cmpeq_epi8(atSecond, second))));
        if (mask != 0)
            return i + static_cast<std::size_t>(__builtin_ctz(mask));
    }
    return std::string_view::npos;
}
#endif

#if defined(__x86_64__)
__attribute__((target("avx2"))) inline __m256i FoldedAgree32(const char* at, const FoldedProbes& probes, __m256i first,
                                                             __m256i second)
{
    const __m256i caseBit = _mm256_set1_epi8(0x20);
    const __m256i atFirst =
        _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + probes.first)), caseBit);
    const __m256i atSecond =
        _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + probes.second)), caseBit);
    return _mm256_and_si256(_mm256_cmpeq_epi8(atFirst, first), _mm256_cmpeq_epi8(atSecond, second));
}

__attribute__((target("avx2"))) std::size_t FoldedHitIn32(const char* data, std::size_t& from, std::size_t lastStart,
                                                          const FoldedProbes& foldedProbes)
{
    // Copies, so that neither is read back from memory after every step.
    const FoldedProbes probes = foldedProbes;
    std::size_t i = from;
    const __m256i first = _mm256_set1_epi8(probes.firstLetter);
    const __m256i second = _mm256_set1_epi8(probes.secondLetter);
    std::size_t hit = std::string_view::npos;
    for (; i + 64 <= lastStart + 1; i += 64) {
        const __m256i low = FoldedAgree32(data + i, probes, first, second);
        const __m256i high = FoldedAgree32(data + i + 32, probes, first, second);
        if (!_mm256_testz_si256(_mm256_or_si256(low, high), _mm256_or_si256(low, high))) {
            const std::uint64_t mask = Bits(low) | static_cast<std::uint64_t>(Bits(high)) << 32;
            hit = i + static_cast<std::size_t>(__builtin_ctzll(mask));
            break;
        }
    }
    for (; hit == std::string_view::npos && i + 32 <= lastStart + 1; i += 32) {
        if (const unsigned mask = Bits(FoldedAgree32(data + i, probes, first, second)); mask != 0)
            hit = i + static_cast<std::size_t>(__builtin_ctz(mask));
    }
    from = i;
    return hit;
}
#endif

std::size_t NextFoldedHit(const char* data, std::size_t from, std::size_t lastStart, const FoldedProbes& probes)
{
    std::size_t i = from;
#if defined(__x86_64__)
    if (HasAvx2()) {
        if (const std::size_t at = FoldedHitIn32(data, i, lastStart, probes); at != std::string_view::npos)
            return at;
    }
#endif
#if defined(__SSE2__)
    if (const std::size_t at = FoldedHitIn16(data, i, lastStart, probes); at != std::string_view::npos)
        return at;
#endif
    for (; i <= lastStart; ++i) {
        if ((data[i + probes.first] | 0x20) == probes.firstLetter && (data[i + probes.second] | 0x20) == probes.secondLetter)
            return i;
    }
    return std::string_view::npos;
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

CaseFormStarts FindCaseFormStarts(std::string_view text, std::string_view lower, std::string_view upper)
{
    std::vector<std::size_t> letters;
    for (std::size_t k = 0; k < lower.size() && k < upper.size(); ++k) {
        if (lower[k] != upper[k])
            letters.push_back(k);
    }
    if (lower.size() != upper.size() || letters.size() < 2)
        throw std::invalid_argument("a stem's two case forms differ in the case of two letters at least");
    const FoldedProbes probes{letters[0], letters[1], lower[letters[0]], lower[letters[1]]};
    if ((upper[probes.first] | 0x20) != probes.firstLetter || (upper[probes.second] | 0x20) != probes.secondLetter)
        throw std::invalid_argument("a stem's two case forms differ in the case of two letters at least");

    CaseFormStarts starts;
    const std::size_t n = text.size();
    const std::size_t m = lower.size();
    if (m > n)
        return starts;
    const char* data = text.data();
    for (std::size_t at = 0;; ++at) {
        at = NextFoldedHit(data, at, n - m, probes);
        if (at == std::string_view::npos)
            return starts;
        if (HoldsNeedleAt(data + at, lower))
            starts.lower.push_back(at + 1);
        else if (HoldsNeedleAt(data + at, upper))
            starts.upper.push_back(at + 1);
    }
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
