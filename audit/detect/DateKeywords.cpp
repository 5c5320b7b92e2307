#include "audit/detect/DateKeywords.h"

#include "audit/detect/ByteSearch.h"
#include "audit/detect/CpuFeatures.h"
#include "audit/detect/FindingReport.h"
#include "audit/detect/Pattern.h"

#include <algorithm>
#include <array>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quernal {

namespace {

using namespace std::string_view_literals;

struct KeywordText {
    DateKeyword keyword;
    std::string_view narrowPattern;
    std::vector<std::string_view> twoBytePieces;   // joined with NUL
    std::string_view before;   // the text before "date", letters in lower case
    std::string_view after;    // the text after "date"
};

const std::array<KeywordText, 5>& Keywords()
{
    static const std::array<KeywordText, 5> keywords{{
        {DateKeyword::ShortDate, "*[sS][hH][oO][rR][tT] [dD][aA][tT][eE]*",
         {"*[sS][", "][hH][", "][oO][", "][rR][", "][tT][", "][ ][", "][dD][", "][aA][", "][tT][", "][eE][", "]*"},
         "short ", ""},
        {DateKeyword::MediumDate, "*[mM][eE][dD][iI][uU][mM] [dD][aA][tT][eE]*",
         {"*[mM][", "][eE][", "][dD][", "][iI][", "][uU][", "][mM][", "][ ][", "][dD][", "][aA][", "][tT][", "][eE][", "]*"},
         "medium ", ""},
        {DateKeyword::GeneralDate, "*[gG][eE][nN][eE][rR][aA][lL] [dD][aA][tT][eE]*",
         {"*[gG][", "][eE][", "][nN][", "][eE][", "][rR][", "][aA][", "][lL][", "][ ][", "][dD][", "][aA][", "][tT][", "][eE][", "]*"},
         "general ", ""},
        {DateKeyword::LongDate, "*[lL][oO][nN][gG] [dD][aA][tT][eE]*",
         {"*[lL][", "][oO][", "][nN][", "][gG][", "][ ][", "][dD][", "][aA][", "][tT][", "][eE][", "]*"},
         "long ", ""},
        {DateKeyword::DateCall, "*[dD][aA][tT][eE][(][)]*",
         {"*[dD][", "][aA][", "][tT][", "][eE][", "][(][", "][)][", "]*"},
         "", "()"},
    }};
    return keywords;
}

const KeywordText& TextOf(DateKeyword keyword)
{
    return Keywords()[static_cast<std::size_t>(keyword)];
}

std::string JoinWithNul(const std::vector<std::string_view>& pieces)
{
    std::string joined;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            joined += '\0';
        joined += pieces[i];
    }
    return joined;
}

bool IsLowerLetter(char c) { return c >= 'a' && c <= 'z'; }

// Does text hold word at byte index at? Letters of word match in either case, every other
// character exactly; in two-byte form each character is followed by NUL.
bool HoldsAt(std::string_view text, std::ptrdiff_t at, std::string_view word, bool twoByte)
{
    const std::size_t width = twoByte ? 2 : 1;
    if (at < 0 || static_cast<std::size_t>(at) + word.size() * width > text.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char c = text[static_cast<std::size_t>(at) + i * width];
        const char w = word[i];
        if (IsLowerLetter(w) ? (c | 0x20) != w : c != w)
            return false;
        if (twoByte && text[static_cast<std::size_t>(at) + i * width + 1] != '\0')
            return false;
    }
    return true;
}

bool KeywordAround(std::string_view text, std::size_t dateAt, const KeywordText& keyword, bool twoByte)
{
    const std::ptrdiff_t width = twoByte ? 2 : 1;
    const auto at = static_cast<std::ptrdiff_t>(dateAt);
    return HoldsAt(text, at - static_cast<std::ptrdiff_t>(keyword.before.size()) * width, keyword.before, twoByte)
           && HoldsAt(text, at + 4 * width, keyword.after, twoByte);
}

// Which form of "date" a sweep looks for: a d (either case) with an e (either case) three
// bytes on opens the single-byte form, six bytes on the two-byte form.
enum class DateForm { SingleByte, TwoByte, Either };

constexpr bool kNearE(DateForm form) { return form != DateForm::TwoByte; }
constexpr bool kFarE(DateForm form) { return form != DateForm::SingleByte; }
constexpr std::size_t kLastOffset(DateForm form) { return kFarE(form) ? 6 : 3; }
constexpr std::size_t kFirstOffset(DateForm form) { return kNearE(form) ? 3 : 6; }

#if defined(__x86_64__)
// The 32-byte form of the loop below, for CPUs with AVX2: tests the starts from i while a
// whole vector of them fits and leaves i at the first start not yet tested.
__attribute__((target("avx2"))) inline __m256i Folded32(const char* at)
{
    return _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), _mm256_set1_epi8(0x20));
}

// Which of the 32 starts from at hold a d whose e stands where kForm asks, one byte a start.
template <DateForm kForm>
__attribute__((target("avx2"))) inline __m256i DateCandidates32(const char* at)
{
    const __m256i e = _mm256_set1_epi8('e');
    __m256i lastAgrees = _mm256_cmpeq_epi8(Folded32(at + kFirstOffset(kForm)), e);
    if constexpr (kForm == DateForm::Either)
        lastAgrees = _mm256_or_si256(lastAgrees, _mm256_cmpeq_epi8(Folded32(at + 6), e));
    return _mm256_and_si256(_mm256_cmpeq_epi8(Folded32(at), _mm256_set1_epi8('d')), lastAgrees);
}

template <typename Found>
bool AnyFoundAmong(std::size_t at, std::uint64_t mask, Found& found)
{
    for (; mask != 0; mask &= mask - 1) {
        if (found(at + static_cast<std::size_t>(__builtin_ctzll(mask))))
            return true;
    }
    return false;
}

template <DateForm kForm, typename Found>
__attribute__((target("avx2"))) bool AnyDateCandidateIn32(const char* data, std::size_t& from, std::size_t lastStart,
                                                         Found& found)
{
    // A copy, so that it is not stored after every step.
    std::size_t i = from;
    bool any = false;
    // Two vectors a step: one test for 64 starts where nearly all of them miss.
    for (; !any && i + 64 <= lastStart + 1; i += 64) {
        const __m256i low = DateCandidates32<kForm>(data + i);
        const __m256i high = DateCandidates32<kForm>(data + i + 32);
        if (!_mm256_testz_si256(_mm256_or_si256(low, high), _mm256_or_si256(low, high))) {
            const auto lowBits = static_cast<unsigned>(_mm256_movemask_epi8(low));
            const auto highBits = static_cast<unsigned>(_mm256_movemask_epi8(high));
            any = AnyFoundAmong(i, lowBits | static_cast<std::uint64_t>(highBits) << 32, found);
        }
    }
    for (; !any && i + 32 <= lastStart + 1; i += 32)
        any = AnyFoundAmong(i, static_cast<unsigned>(_mm256_movemask_epi8(DateCandidates32<kForm>(data + i))), found);
    from = i;
    return any;
}
#endif

// Calls found(i) for every byte index i whose byte is d or D and whose byte three or six
// further on, as kForm asks, is e or E, until found returns true. Most blocks hold no such
// pair; found checks the bounds of what it reads.
template <DateForm kForm, typename Found>
bool AnyDateCandidate(std::string_view text, Found found)
{
    const char* data = text.data();
    const std::size_t n = text.size();
    if (n <= kFirstOffset(kForm))
        return false;
    std::size_t i = 0;
    if (n > kLastOffset(kForm)) {
        const std::size_t lastStart = n - 1 - kLastOffset(kForm);
#if defined(__x86_64__)
        if (HasAvx2() && AnyDateCandidateIn32<kForm>(data, i, lastStart, found))
            return true;
#endif
#if defined(__SSE2__)
        const __m128i caseBit = _mm_set1_epi8(0x20);
        const __m128i d = _mm_set1_epi8('d');
        const __m128i e = _mm_set1_epi8('e');
        const auto folded = [&](std::size_t at) {
            return _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at)), caseBit);
        };
        while (i + 16 <= lastStart + 1) {
            __m128i lastAgrees = _mm_cmpeq_epi8(folded(i + kFirstOffset(kForm)), e);
            if constexpr (kForm == DateForm::Either)
                lastAgrees = _mm_or_si128(lastAgrees, _mm_cmpeq_epi8(folded(i + 6), e));
            unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(folded(i), d), lastAgrees)));
            while (mask != 0) {
                if (found(i + static_cast<std::size_t>(__builtin_ctz(mask))))
                    return true;
                mask &= mask - 1;
            }
            i += 16;
        }
#endif
    }
    const auto isE = [&](std::size_t at) { return at < n && (data[at] | 0x20) == 'e'; };
    for (; i + kFirstOffset(kForm) < n; ++i) {
        if ((data[i] | 0x20) == 'd' && ((kNearE(kForm) && isE(i + 3)) || (kFarE(kForm) && isE(i + 6))) && found(i))
            return true;
    }
    return false;
}

// A located keyword: the stem searched case-sensitively, the piece cut around it and the
// pattern that piece must match, where it is logged and how far the search moves on.
struct KeywordLoop {
    FindingRule rule;
    bool twoByte;
    std::string_view stem;
    std::int64_t back;
    std::int64_t length;
    Pattern pattern;
    std::int64_t shift;
    std::int64_t stepOnMatch;
    std::int64_t stepWithout;
};

std::string LoopPattern(DateKeyword keyword, bool twoByte)
{
    const KeywordText& text = TextOf(keyword);
    if (!twoByte)
        return std::string(text.narrowPattern.substr(1, text.narrowPattern.size() - 2));
    std::vector<std::string_view> pieces = text.twoBytePieces;
    pieces.front() = pieces.front().substr(1);   // "[sS][" for "*[sS]["
    pieces.back() = "]";
    return JoinWithNul(pieces);
}

const std::vector<KeywordLoop>& KeywordLoops()
{
    static const std::vector<KeywordLoop> loops{
        {FindingRule::ShortDate, false, "hort "sv, 1, 10, Pattern(LoopPattern(DateKeyword::ShortDate, false)), 0, 9, 5},
        {FindingRule::MediumDate, false, "edium "sv, 1, 11, Pattern(LoopPattern(DateKeyword::MediumDate, false)), 0, 10, 6},
        {FindingRule::GeneralDate, false, "eneral "sv, 1, 12, Pattern(LoopPattern(DateKeyword::GeneralDate, false)), 0, 11, 7},
        {FindingRule::ShortDate, true, "h\0o\0r\0t\0 \0"sv, 2, 20, Pattern(LoopPattern(DateKeyword::ShortDate, true)), 4, 18, 10},
        {FindingRule::MediumDate, true, "e\0d\0i\0u\0m\0 \0"sv, 2, 22, Pattern(LoopPattern(DateKeyword::MediumDate, true)), 4, 20, 12},
        {FindingRule::GeneralDate, true, "e\0n\0e\0r\0a\0l\0 \0"sv, 2, 24, Pattern(LoopPattern(DateKeyword::GeneralDate, true)), 4, 22, 14},
    };
    return loops;
}

constexpr std::size_t kTailShown = 3000;

} // namespace

std::string WholeTextPattern(DateKeyword keyword, bool twoByte)
{
    const KeywordText& text = TextOf(keyword);
    return twoByte ? JoinWithNul(text.twoBytePieces) : std::string(text.narrowPattern);
}

namespace {

bool KeywordAt(std::string_view text, std::size_t at, std::span<const DateKeyword> keywords, bool twoByte)
{
    if (!HoldsAt(text, static_cast<std::ptrdiff_t>(at), "date", twoByte))
        return false;
    return std::any_of(keywords.begin(), keywords.end(),
                       [&](DateKeyword k) { return KeywordAround(text, at, TextOf(k), twoByte); });
}

} // namespace

bool ContainsDateKeyword(std::string_view text, std::span<const DateKeyword> keywords, bool twoByte)
{
    const auto found = [&](std::size_t at) { return KeywordAt(text, at, keywords, twoByte); };
    return twoByte ? AnyDateCandidate<DateForm::TwoByte>(text, found) : AnyDateCandidate<DateForm::SingleByte>(text, found);
}

bool HasDateKeywordInEitherForm(std::string_view text)
{
    return AnyDateCandidate<DateForm::Either>(text, [&](std::size_t at) {
        return KeywordAt(text, at, kAllDateKeywords, false) || KeywordAt(text, at, kAllDateKeywords, true);
    });
}

bool HasDateKeyword(std::string_view text)
{
    return ContainsDateKeyword(text, kAllDateKeywords, false);
}

bool HasWideDateKeyword(std::string_view text)
{
    return ContainsDateKeyword(text, kAllDateKeywords, true);
}

void LocateDateKeywords(std::string_view text, ScanContext& context)
{
    ScanState& state = context.state;
    context.observer.ShowBlockTail(text.substr(text.size() - std::min(text.size(), kTailShown)));

    const std::vector<KeywordLoop>& loops = KeywordLoops();
    const bool holdsNul = state.BlockMayHoldNul;
    std::array<std::int64_t, 6> first{};
    for (std::size_t i = 0; i < loops.size(); ++i) {
        if (holdsNul || loops[i].stem.find('\0') == std::string_view::npos)
            first[i] = static_cast<std::int64_t>(InStr(1, text, loops[i].stem));
    }
    // A stem at position 1 belongs to a keyword that began in the previous block; the block is
    // done with only when no stem lies anywhere after it, a later one of the same stem included.
    bool anyAfterOne = false;
    for (std::size_t i = 0; i < loops.size() && !anyAfterOne; ++i)
        anyAfterOne = first[i] >= 2 || (first[i] == 1 && InStr(2, text, loops[i].stem) != 0);
    if (!anyAfterOne)
        return;

    const auto L = static_cast<std::int64_t>(text.size());
    const std::int64_t base = state.BlockStart();
    bool found = false;
    for (std::size_t i = 0; i < loops.size(); ++i) {
        const KeywordLoop& loop = loops[i];
        std::int64_t p = first[i];
        while (p >= 1) {
            std::int64_t step = loop.stepWithout;
            if (p > 1) {
                ++state.CandidateCount;
                // A two-byte stem at position 2 would need a piece from position 0; the piece
                // from position 1 cannot match, which is the same answer.
                const std::int64_t pieceStart = std::max<std::int64_t>(p - loop.back, 1);
                if (loop.pattern.Matches(Mid(text, pieceStart, loop.length))) {
                    // The matched piece is the keyword itself, from its first letter on.
                    const FindingSite site{loop.rule, loop.twoByte, p - loop.back - 1 + base, loop.length};
                    LogWithLinkText(p - loop.shift + base, site, context);
                    ++state.RemedialCount;
                    found = true;
                    step = loop.stepOnMatch;
                }
            }
            p = p + step < L ? static_cast<std::int64_t>(InStr(static_cast<std::size_t>(p + step), text, loop.stem)) : 0;
        }
    }
    if (!found)
        return;

    ListRemedial(context);
    context.flaggedFiles.AddFlaggedFile(state.CurrentPath());
    // Safe usage counts once per block, however many safe keywords it holds.
    if (ContainsDateKeyword(text, kSafeDateKeywords, false) || ContainsDateKeyword(text, kSafeDateKeywords, true))
        CountSafeUsage(context);
}

} // namespace quernal
