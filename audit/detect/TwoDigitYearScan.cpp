#include "audit/detect/TwoDigitYearScan.h"

#include "audit/detect/ByteSearch.h"
#include "audit/detect/FindingReport.h"
#include "audit/detect/RunAnalysis.h"
#include "audit/detect/YearPosition.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace quernal {

namespace {

using namespace std::string_view_literals;

// The constants in which the single-byte and the two-byte scan differ.
struct YearScanShape {
    bool wide;
    std::string_view lowerStem;
    std::string_view upperStem;
    std::int64_t nearStartLimit;     // window from the block start when cur is below it
    std::int64_t endRoom;            // atEnd when L - cur is below it
    std::int64_t endLength;          // wl = cur + endLength at the end
    std::int64_t continuationStart;  // ws = LastAnalysedPos + this
    std::int64_t continuationLength; // wl = cur - LastAnalysedPos + this
    std::int64_t startLength;        // wl = cur + startLength
    std::int64_t normalBack;         // ws = cur - normalBack
    std::int64_t normalLength;
    std::int64_t yearAtStart;        // cur <= yearAtStart: the year opens the block
    std::int64_t tailRoom;
    std::int64_t normalTail;
    std::int64_t extraCut;
    std::int64_t endPieceBack;
    std::int64_t endPieceExtra;
    std::int64_t endS0;
    std::int64_t beforeCut;
    std::int64_t afterStart;
    std::int64_t nearEndTail;        // tail = L - cur - nearEndTail
    std::int64_t fourDigitShift;
    std::int64_t overlapGap;
    std::int64_t overlapLength;      // wl = cur - LastAnalysedPos - overlapLength
    std::int64_t beforeOffsetBack;
    std::int64_t beforeMark;
    std::int64_t pairDistance;       // also the step to the next occurrence
    void (*analyseBefore)(std::string_view, ScanState&, const SeparatorTable&);
    void (*analyseAfter)(std::string_view, ScanState&, const SeparatorTable&);
};

constexpr YearScanShape kNarrow{false, "yy"sv, "YY"sv, 12, 2, 1, 2, 1, 2, 11, 14, 1, 15, 11, 3, 1, 1, 2,
                                3, 2, 1, 2, 2, 1, 0, 1, 3, AnalyseBefore, AnalyseAfter};
constexpr YearScanShape kWide{true, "y\0y\0"sv, "Y\0Y\0"sv, 24, 4, 3, 3, 3, 4, 22, 27, 2, 30, 22, 5, 2, 2, 3,
                              6, 4, 3, 4, 5, 2, 1, 3, 5, AnalyseBeforeWide, AnalyseAfterWide};

// Does the block continue a file, so that text near its edges belongs to a neighbour?
// The two passes ask this differently.
bool IsContinuation(const YearScanShape& shape, const ScanState& state, std::int64_t L)
{
    if (shape.wide)
        return state.BlockIndex * kBlockSize != state.ScanFileLength;
    return state.BlockIndex != 0 && L >= kBlockSize;
}

bool IsDeferral(const YearScanShape& shape, const ScanState& state, std::int64_t L)
{
    if (shape.wide)
        return state.BlockIndex * kBlockSize != state.ScanFileLength && L >= kBlockSize;
    return state.BlockIndex != 0 && L >= kBlockSize;
}

void ReportFinding(std::int64_t offset, const FindingSite& site, ScanContext& context)
{
    ScanState& state = context.state;
    ListRemedial(context);
    ++state.RemedialCount;
    // Every DOS date call of the block that lies before a remedial format is logged once,
    // just before it; a call already logged at that offset is not counted again.
    for (std::size_t i = 0; i < 4; ++i) {
        const std::int64_t call = state.DosCallOffsets[i];
        if (call != 0 && call < offset) {
            state.DuplicateFinding = false;
            LogWithLinkText(call, FindingSite{FindingRule::DosDateCall, false, call - 1, std::nullopt}, context);
            state.DosCallOffsets[i] = 0;
            if (!state.DuplicateFinding)
                ++state.RemedialCount;
        }
    }
    LogWithLinkText(offset, site, context);
    context.flaggedFiles.AddFlaggedFile(state.CurrentPath());
}

void ScanYears(std::string_view text, const YearScanShape& shape, ScanContext& context)
{
    ScanState& state = context.state;
    const auto L = static_cast<std::int64_t>(text.size());
    const std::int64_t base = state.BlockStart();
    std::int64_t& last = state.LastAnalysedPos;

    // The block just left was a full one, so its positions shift by its length less the
    // overlap; the mark lands one past the repeated character it named.
    const std::int64_t shift = kBlockSize - state.BlockOverlap;
    last = last >= shift ? last - shift + 1 : 0;

    // The two-byte stems hold NUL: a block known to hold none is spared their search. Both
    // case forms are found in one sweep; the loop then steps through them as a search from
    // each candidate on would.
    const bool stemsMayOccur = !shape.wide || state.BlockMayHoldNul;
    const CaseFormStarts stems =
        FindCaseFormStarts(stemsMayOccur ? text : std::string_view{}, shape.lowerStem, shape.upperStem);
    const auto next = [](std::int64_t from, const std::vector<std::size_t>& starts) {
        const auto at = std::lower_bound(starts.begin(), starts.end(), static_cast<std::size_t>(from));
        return from < 1 || at == starts.end() ? std::int64_t{0} : static_cast<std::int64_t>(*at);
    };
    std::int64_t pL = next(1, stems.lower);
    std::int64_t pU = next(1, stems.upper);

    while (pL != 0 || pU != 0) {
        state.YearBefore = state.YearAfter = state.FourDigitYear = false;
        state.RunStartBack = 0;
        std::int64_t ws = 0, wl = 0, tail = 0, extra = 0;
        bool atEnd = false, nearEnd = false, deferred = false;

        bool isLower;
        std::int64_t cur;
        if (pL > 0 && pL < pU) {
            cur = pL;
            isLower = true;
        } else if (pU > 0 && pU < pL) {
            cur = pU;
            isLower = false;
        } else if (pU == 0) {
            cur = pL;
            isLower = true;
        } else {
            cur = pU;
            isLower = false;
        }

        // The window around the year.
        if (cur < shape.nearStartLimit) {
            if (L - cur < shape.endRoom) {
                atEnd = true;
                ws = 1;
                wl = cur + shape.endLength;
            } else if (IsContinuation(shape, state, L)) {
                ws = last + shape.continuationStart;
                wl = cur - last + shape.continuationLength;
            } else {
                ws = 1;
                wl = cur + shape.startLength;
            }
        } else {
            ws = cur - shape.normalBack;
            wl = shape.normalLength;
        }

        // The text after the year.
        if (cur <= shape.yearAtStart) {
            if (last > cur) {
                deferred = true;
            } else {
                state.YearAfter = true;
                deferred = false;
            }
        } else if (L - cur < shape.tailRoom) {
            if (IsDeferral(shape, state, L)) {
                deferred = true;
            } else {
                nearEnd = true;
                tail = L - cur + 1;
                deferred = false;
            }
        } else {
            tail = shape.normalTail;
            deferred = false;
        }

        extra = tail - shape.extraCut;
        if (extra < 0)
            extra = 0;
        const std::int64_t ps = ws < last ? last + 1 : ws;

        // Where the year stands. A window that would start before the block or put the year
        // at position 0 or less cannot be cut: the candidate then goes on without this test.
        const auto matchYear = [&](std::int64_t pieceStart, std::int64_t pieceLength, std::int64_t s0) {
            if (s0 >= 1 && pieceStart >= 1)
                MatchYearPosition(Mid(text, pieceStart, pieceLength), s0, context);
        };
        if (cur > shape.yearAtStart && !atEnd) {
            matchYear(ps, wl + extra, cur - ps + 1);
        } else if (cur > shape.yearAtStart) {
            matchYear(cur - shape.endPieceBack, tail + shape.endPieceExtra, shape.endS0);
        } else if (!atEnd) {
            matchYear(ps, wl, cur - ps + 1);
            if (deferred)
                state.YearAfter = false;
        }

        if (state.YearBefore)
            wl -= shape.beforeCut;
        std::int64_t start = cur;
        if (state.YearAfter) {
            start = cur + shape.afterStart;
            if (nearEnd)
                tail = L - cur - shape.nearEndTail;
        }
        if (state.FourDigitYear) {
            tail -= shape.fourDigitShift;
            start += shape.fourDigitShift;
        }

        if (state.YearBefore) {
            bool analyse = true;
            if (ws <= last) {
                if (cur - last <= shape.overlapGap) {
                    analyse = false;
                } else {
                    ws = last + 1;
                    wl = cur - last - shape.overlapLength;
                }
            }
            if (analyse) {
                shape.analyseBefore(Mid(text, ws, wl), state, context.separators);
                const std::int64_t offset = cur - state.RunStartBack - shape.beforeOffsetBack + base;
                if (state.NeedsRemedial) {
                    // The format runs from its leftmost day or month letter to the end of its
                    // year (the logged offset of two-byte text lies one byte before it).
                    const std::int64_t formatStart = cur - state.RunStartBack;
                    const FindingSite site{FindingRule::TwoDigitYearFormat, shape.wide, formatStart - 1 + base,
                                           cur + shape.afterStart - formatStart};
                    ReportFinding(offset, site, context);
                }
                last = cur + shape.beforeMark;
            }
        }

        if (state.YearAfter) {
            last = start;
            shape.analyseAfter(Mid(text, start, tail), state, context.separators);
            if (!state.FourDigitYear) {
                const std::int64_t offset = start + base;
                // The format starts with its year; where its run ends is the analysis's own.
                const FindingSite site{FindingRule::TwoDigitYearFormat, shape.wide, cur - 1 + base, std::nullopt};
                if (state.NeedsRemedial)
                    ReportFinding(offset, site, context);
            }
        }

        // A yy and a YY that share a year (yyYY) are one candidate.
        if (isLower) {
            if (std::llabs(pU - pL) < shape.pairDistance)
                pU = next(pU + shape.pairDistance, stems.upper);
            pL = next(pL + shape.pairDistance, stems.lower);
        } else {
            if (std::llabs(pL - pU) < shape.pairDistance)
                pL = next(pL + shape.pairDistance, stems.lower);
            pU = next(pU + shape.pairDistance, stems.upper);
        }

        ++state.CandidateCount;
        context.observer.TickClock();
    }
}

} // namespace

void ScanTwoDigitYears(std::string_view text, ScanContext& context)
{
    ScanYears(text, kNarrow, context);
}

void ScanTwoDigitYearsWide(std::string_view text, ScanContext& context)
{
    ScanYears(text, kWide, context);
}

} // namespace quernal
