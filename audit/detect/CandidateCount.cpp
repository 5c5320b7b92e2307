/*
 * Adds kElementOffset to a file's nonzero candidate count and writes the result as hex into its
 * flagged-file row.
 */
#include "audit/detect/CandidateCount.h"

#include "audit/text/HexText.h"

namespace quernal {

void WriteCandidateCount(const std::string& path, ScanState& state, FlaggedFileSink& flaggedFiles)
{
    if (state.CandidateCount == 0)
        return;
    // This changes the state itself, so a second call would add the offset again.
    state.CandidateCount += kElementOffset;
    flaggedFiles.WriteElement(path, HexText(static_cast<std::uint64_t>(state.CandidateCount)));
}

} // namespace quernal
