#pragma once

#include "audit/detect/LinkIndexSource.h"
#include "audit/detect/TextLines.h"

#include <array>
#include <cstdint>
#include <string>

namespace quernal {

// Block geometry shared by the scan and the detection.
inline constexpr std::int64_t kBlockSize = 65529;
inline constexpr int kNarrowOverlap = 19;
inline constexpr int kWideOverlap = 38;

// The run arrays of the date-part analysis: window indexes of the first characters of each
// run, element 0 never written, 0 meaning nothing recorded.
struct RunArrays {
    std::array<int, 4> Array_Sep1{};
    std::array<int, 4> Array_Sep2{};
    std::array<int, 6> Array_M{};
    std::array<int, 6> Array_D{};
};

// Character windows of the analyses; kEmptyChar marks an element that holds no character.
inline constexpr int kEmptyChar = -1;

// The values that the scan and the detection share while a worker scans files. One object
// per worker: tests build a fresh one, nothing of it is global.
struct ScanState {
    // The file being scanned: folder as listed (ending in "/") and lower-cased name.
    std::string CurrentFolder;
    std::string CurrentFileName;
    std::string CurrentPath() const { return CurrentFolder + CurrentFileName; }

    // The pass and its block geometry.
    bool WidePass = false;
    int BlockOverlap = kNarrowOverlap;
    std::int64_t BlockIndex = 0;
    std::int64_t ScanFileLength = 0;
    std::int64_t LastAnalysedPos = 0;
    // False only when the block is known to hold no NUL byte, so that no two-byte stem can
    // be in it; true when nobody looked.
    bool BlockMayHoldNul = true;
    // Where the block being examined starts in the file (0-based).
    std::int64_t BlockStart() const { return BlockIndex * (kBlockSize - BlockOverlap); }
    // The lines of the pass, as far as its findings need them.
    TextLines Lines;

    // Per file (reset by the per-file sequence).
    std::int64_t CandidateCount = 0;
    bool ListedRemedial = true;
    bool ListedSafe = true;

    // Since the program started: runs add to them, nothing resets them.
    std::int64_t RemedialCount = 0;
    // RemedialCount when the last ownership record was written, so that each record counts
    // only its own file's findings, across runs as RemedialCount does.
    std::int64_t RemedialCountAtLastRecord = 0;
    std::int64_t SafeCount = 0;
    bool DuplicateFinding = false;

    // Per block: DOS date calls and the link texts built from the DOS calls of the block.
    std::array<std::int64_t, 5> DosCallOffsets{};
    std::array<std::string, 4> LinkTexts{};

    // Per candidate of the two-digit-year scan.
    bool YearBefore = false;
    bool YearAfter = false;
    bool FourDigitYear = false;
    bool NeedsRemedial = false;
    int RunStartBack = 0;
    RunArrays runs;
    std::array<int, 13> CharWindow{};
    std::array<int, 24> WideCharWindow{};

    LinkIndexSource linkIndex;
};

} // namespace quernal
