#include "audit/scan/DosDateCalls.h"

#include "audit/detect/CpuFeatures.h"
#include "audit/text/AsciiText.h"
#include "audit/text/HexText.h"

#include <array>
#include <string>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quernal {

namespace {

// The first positions of each sequence in a block, each found at or after the one before it
// plus a step, as a search from there would find it; 0 ends a list.
struct DosSequenceStarts {
    std::array<std::size_t, 4> dateReads{};
    std::array<std::size_t, 4> dateSets{};
    std::array<std::size_t, 4> nulB4Pairs{};
    std::array<std::size_t, 3> serviceCalls{};
};

bool IsSequencePair(unsigned char first, unsigned char second)
{
    return (first == 0xCD && second == 0x21) || (first == 0xB4 && (second | 1) == 0x2B) || (first == 0x00 && second == 0xB4);
}

// Every sequence (B4 2A CD 21, B4 2B CD 21, 00 B4, CD 21) opens with one of four byte pairs, so
// one sweep finds the starts of all of them. Each list keeps what a search for its sequence
// alone would find, moving on 6 bytes from a found sequence (4 from a service call).
class DosSequenceCollector {
public:
    explicit DosSequenceCollector(std::string_view block) : m_block(block) {}

    // Takes the sequence starting at byte index i when the two bytes there are one of the pairs.
    void TakeIfPair(std::size_t i)
    {
        const std::size_t p = i + 1;
        const auto at = [&](std::size_t k) { return static_cast<unsigned char>(m_block[k]); };
        if (!IsSequencePair(at(i), at(i + 1)))
            return;
        switch (at(i)) {
        case 0xCD:
            Keep(m_starts.serviceCalls, m_calls, p, 4);
            break;
        case 0x00:
            Keep(m_starts.nulB4Pairs, m_pairs, p, 6);
            break;
        default:   // B4 2A or B4 2B
            if (i + 3 < m_block.size() && at(i + 2) == 0xCD && at(i + 3) == 0x21) {
                if (at(i + 1) == 0x2A)
                    Keep(m_starts.dateReads, m_reads, p, 6);
                else
                    Keep(m_starts.dateSets, m_sets, p, 6);
            }
            break;
        }
    }

    const DosSequenceStarts& Starts() const { return m_starts; }

private:
    struct Progress {
        std::size_t count = 0;
        std::size_t next = 1;   // the first position the next search may find
    };

    template <std::size_t N>
    static void Keep(std::array<std::size_t, N>& starts, Progress& progress, std::size_t p, std::size_t step)
    {
        if (progress.count < N && p >= progress.next) {
            starts[progress.count++] = p;
            progress.next = p + step;
        }
    }

    std::string_view m_block;
    DosSequenceStarts m_starts;
    Progress m_reads, m_sets, m_pairs, m_calls;
};

#if defined(__x86_64__)
// Which of the 32 byte indexes from at may start one of the pairs, one bit an index: the byte
// there is a first byte of some pair and the next a second byte of some pair, each told by a
// look-up of its low half. Most bytes of any file are neither, so few bits are false.
__attribute__((target("avx2"))) inline __m256i MayStartPair32(const char* at)
{
    const __m256i firstBytes = _mm256_setr_epi8(
        0x00, -1, -1, -1, static_cast<char>(0xB4), -1, -1, -1, -1, -1, -1, -1, -1, static_cast<char>(0xCD), -1, 0x00,
        0x00, -1, -1, -1, static_cast<char>(0xB4), -1, -1, -1, -1, -1, -1, -1, -1, static_cast<char>(0xCD), -1, 0x00);
    const __m256i secondBytes = _mm256_setr_epi8(
        -1, 0x21, -1, -1, static_cast<char>(0xB4), -1, -1, -1, -1, -1, 0x2A, 0x2B, -1, -1, -1, 0x00,
        -1, 0x21, -1, -1, static_cast<char>(0xB4), -1, -1, -1, -1, -1, 0x2A, 0x2B, -1, -1, -1, 0x00);
    const __m256i lowHalf = _mm256_set1_epi8(0x0F);
    const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
    const __m256i isFirst = _mm256_cmpeq_epi8(_mm256_shuffle_epi8(firstBytes, _mm256_and_si256(first, lowHalf)), first);
    const __m256i isSecond = _mm256_cmpeq_epi8(_mm256_shuffle_epi8(secondBytes, _mm256_and_si256(second, lowHalf)), second);
    return _mm256_and_si256(isFirst, isSecond);
}

// Whether some byte of the block is 0x80 or above: every pair holds one, and text blocks often
// hold none, which this tells at a fraction of the sweep's cost.
__attribute__((target("avx2"))) bool HoldsHighByte(std::string_view block)
{
    const char* data = block.data();
    std::size_t i = 0;
    for (; i + 64 <= block.size(); i += 64) {
        const __m256i either = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i)),
                                               _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i + 32)));
        if (_mm256_movemask_epi8(either) != 0)
            return true;
    }
    for (; i < block.size(); ++i) {
        if (static_cast<unsigned char>(data[i]) >= 0x80)
            return true;
    }
    return false;
}

// Sweeps the block from index 0 while 64 indexes and the byte after them fit, and returns the
// first index not swept (the block's end when it cannot hold a pair).
__attribute__((target("avx2"))) std::size_t SweepPairs32(std::string_view block, DosSequenceCollector& collector)
{
    const char* data = block.data();
    const std::size_t size = block.size();
    if (!HoldsHighByte(block))
        return size;
    std::size_t i = 0;
    // Two vectors a step: one branch for 64 indexes where nearly all of them miss.
    for (; i + 65 <= size; i += 64) {
        const __m256i low = MayStartPair32(data + i);
        const __m256i high = MayStartPair32(data + i + 32);
        const __m256i either = _mm256_or_si256(low, high);
        if (_mm256_testz_si256(either, either))
            continue;
        std::uint64_t mask = static_cast<unsigned>(_mm256_movemask_epi8(low))
                             | static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(high))) << 32;
        for (; mask != 0; mask &= mask - 1)
            collector.TakeIfPair(i + static_cast<std::size_t>(__builtin_ctzll(mask)));
    }
    return i;
}
#endif

#if defined(__SSE2__)
// The byte indexes among the 16 from at that start one of the pairs, for CPUs without AVX2.
// Every pair holds a byte of 0x80 or above, which text mostly lacks.
unsigned SequencePairs16(const char* at)
{
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
    if (_mm_movemask_epi8(_mm_or_si128(first, second)) == 0)
        return 0;
    const __m128i b4 = _mm_set1_epi8(static_cast<char>(0xB4));
    const __m128i call = _mm_and_si128(_mm_cmpeq_epi8(first, _mm_set1_epi8(static_cast<char>(0xCD))),
                                       _mm_cmpeq_epi8(second, _mm_set1_epi8(0x21)));
    const __m128i function =
        _mm_and_si128(_mm_cmpeq_epi8(first, b4), _mm_cmpeq_epi8(_mm_or_si128(second, _mm_set1_epi8(1)), _mm_set1_epi8(0x2B)));
    const __m128i pair = _mm_and_si128(_mm_cmpeq_epi8(first, _mm_setzero_si128()), _mm_cmpeq_epi8(second, b4));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(call, function), pair)));
}
#endif

DosSequenceStarts FindDosSequences(std::string_view block)
{
    DosSequenceCollector collector(block);
    std::size_t i = 0;
#if defined(__x86_64__)
    if (HasAvx2())
        i = SweepPairs32(block, collector);
#endif
#if defined(__SSE2__)
    for (; i + 17 <= block.size(); i += 16) {
        for (unsigned mask = SequencePairs16(block.data() + i); mask != 0; mask &= mask - 1)
            collector.TakeIfPair(i + static_cast<std::size_t>(__builtin_ctz(mask)));
    }
#endif
    for (; i + 1 < block.size(); ++i)
        collector.TakeIfPair(i);
    return collector.Starts();
}

} // namespace

void ClearDosCallMarks(ScanState& state)
{
    state.DosCallOffsets.fill(0);
    for (std::string& text : state.LinkTexts)
        text.clear();
}

void FindDosDateCalls(std::string_view block, ScanState& state)
{
    const std::int64_t base = state.BlockStart();
    const DosSequenceStarts starts = FindDosSequences(block);

    // Date reads first, then date sets, then 00 B4 pairs; four positions at most.
    std::size_t i = 0;
    for (const auto* list : {&starts.dateReads, &starts.dateSets, &starts.nulB4Pairs}) {
        for (std::size_t k = 0; i < 4 && k < list->size() && (*list)[k] > 0; ++k)
            state.DosCallOffsets[i++] = static_cast<std::int64_t>((*list)[k]) + base;
    }

    if (starts.serviceCalls[0] > 0) {
        std::array<std::string, 3> h;
        for (std::size_t j = 0; j < 3 && starts.serviceCalls[j] > 0; ++j)
            h[j] = HexText(static_cast<std::uint64_t>(static_cast<std::int64_t>(starts.serviceCalls[j]) + base));
        const std::string gap = "   ";
        state.LinkTexts[0] = TrimBlanks(h[1] + gap + h[2] + gap + h[0]);
        state.LinkTexts[1] = TrimBlanks(h[2] + gap + h[1] + gap + h[0]);
        state.LinkTexts[2] = TrimBlanks(h[0] + gap + h[1] + gap + h[2]);
    }
}

} // namespace quernal
