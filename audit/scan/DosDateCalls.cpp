#include "audit/scan/DosDateCalls.h"

#include "audit/detect/ByteSearch.h"
#include "audit/scan/HexText.h"

#include <algorithm>
#include <array>
#include <string>

namespace quernal {

namespace {

using namespace std::string_view_literals;

constexpr std::string_view kDateRead = "\xB4\x2A\xCD\x21"sv;
constexpr std::string_view kDateSet = "\xB4\x2B\xCD\x21"sv;
constexpr std::string_view kThirdSequence = "\x00\xB4"sv;
constexpr std::string_view kDosCall = "\xCD\x21"sv;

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
    const std::size_t length = block.size();
    std::array<std::string, 3> h;

    // Each sequence holds a B4 or a CD byte, and most blocks (text) hold neither: two byte
    // searches then answer for all four sequences, and otherwise each search starts at the
    // first byte its sequence can start at.
    // A date read or set ends in a DOS call, so it starts no sooner than two bytes before the
    // first call, and a block without a call holds neither.
    const std::size_t firstB4 = InStr(1, block, "\xB4"sv);
    const std::size_t firstCD = InStr(1, block, "\xCD"sv);
    std::size_t d = firstCD > 0 ? InStr(firstCD, block, kDosCall) : 0;
    const std::size_t firstDateCall = std::max<std::size_t>(firstB4, d > 2 ? d - 2 : 1);
    std::size_t a = firstB4 > 0 && d > 0 ? InStr(firstDateCall, block, kDateRead) : 0;
    std::size_t b = firstB4 > 0 && d > 0 ? InStr(firstDateCall, block, kDateSet) : 0;
    std::size_t c = firstB4 > 0 ? InStr(std::max<std::size_t>(firstB4 - 1, 1), block, kThirdSequence) : 0;

    if (a > 0 || b > 0 || c > 0) {
        std::size_t i = 0;
        // Date reads first, then date sets, then 00 B4 pairs; four positions at most.
        const auto collect = [&](std::size_t& p, std::string_view sequence) {
            while (i < 4 && p > 0) {
                state.DosCallOffsets[i] = static_cast<std::int64_t>(p) + base;
                ++i;
                p = p + 6 < length ? InStr(p + 6, block, sequence) : 0;
            }
        };
        collect(a, kDateRead);
        collect(b, kDateSet);
        collect(c, kThirdSequence);
    }

    if (d >= 1) {
        std::size_t j = 0;
        while (d > 0 && j < 3) {
            h[j] = HexText(static_cast<std::uint64_t>(static_cast<std::int64_t>(d) + base));
            ++j;
            d = d + 4 < length ? InStr(d + 4, block, kDosCall) : 0;
        }
        const std::string gap = "   ";
        state.LinkTexts[0] = TrimBlanks(h[1] + gap + h[2] + gap + h[0]);
        state.LinkTexts[1] = TrimBlanks(h[2] + gap + h[1] + gap + h[0]);
        state.LinkTexts[2] = TrimBlanks(h[0] + gap + h[1] + gap + h[2]);
    }
}

} // namespace quernal
