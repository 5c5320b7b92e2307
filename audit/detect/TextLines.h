#pragma once

#include "audit/detect/FindingSite.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace quernal {

// The line and columns of a file's findings, counted from the bytes its passes hold anyway,
// so that nothing is read again: lines end at LF, in two-byte text at the character 0A 00;
// columns count the characters of that text (a byte, or two bytes), from 1. A site says which
// text it is in: single-byte, or two-byte starting at an even or an odd byte; each keeps its
// own count.
//
// Only what the findings need is counted: a file held whole is counted up to its last
// finding, once for both passes. A file read a block at a time must be counted as each block
// goes, as the lines of a later finding start in blocks that are gone by then.
class TextLines {
public:
    // A new reading of the file: counts start again. The single-byte pass finds single-byte
    // text only; the two-byte pass finds both kinds.
    void Begin(bool twoBytePass);
    // The bytes of the file from `start` that the pass holds now, valid until the next call
    // or Release. A file held whole is handed over from 0, and its counts serve both passes.
    void Hold(std::string_view bytes, std::int64_t start);
    // The held bytes before `keptFrom` are let go (the next block starts there): their lines
    // are counted first.
    void Release(std::int64_t keptFrom);
    // Fills the site's line and columns; they stay 0 when the bytes before the site were let
    // go uncounted.
    void Place(FindingSite& site);

private:
    // How far a text is counted: up to `at`, in line `line` that starts at `lineStart`.
    struct Count {
        std::int64_t at = 0;
        std::int64_t line = 1;
        std::int64_t lineStart = 0;
    };
    // A count kept every kMarkSpacing bytes lets a site behind the furthest one start near it.
    static constexpr std::int64_t kMarkSpacing = 1 << 12;
    struct Lane {
        Count ahead;                  // as far as any site or release asked
        std::vector<Count> marks{Count{}};   // the count at each multiple of kMarkSpacing up to ahead
        Count windowStart;            // the count where the held bytes start
        Count behind;                 // the last count made behind ahead
    };
    // The texts: single-byte, two-byte from even bytes, two-byte from odd bytes.
    static constexpr std::size_t kTexts = 3;
    static std::size_t TextOf(const FindingSite& site);

    // The count at `to` in a text, counted on from `from` over the held bytes.
    Count Forward(Count from, std::int64_t to, std::size_t text) const;
    // Moves the lane's furthest count on to `to`, keeping the marks it passes.
    void Advance(std::size_t text, std::int64_t to);
    // The count at `at`, behind the furthest one, from the nearest count before it that lies
    // in the held bytes; none when there is no such count.
    bool CountBehind(std::size_t text, std::int64_t at, Count& count);

    std::size_t m_textsInPass = 1;
    std::array<Lane, kTexts> m_lanes{};
    std::string_view m_bytes;
    std::int64_t m_start = 0;   // the file offset of m_bytes[0]
};

} // namespace quernal
