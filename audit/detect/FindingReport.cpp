/*
 * Reports the current file's findings and list entries through the context; the ListedRemedial and
 * ListedSafe flags let each list receive the file only while set.
 */
#include "audit/detect/FindingReport.h"

namespace quernal {

void LogWithLinkText(std::int64_t position, const FindingSite& site, ScanContext& context)
{
    ScanState& state = context.state;
    // Each finding takes one draw, matching Replay's one draw per call.
    const int k = state.linkIndex.Next();
    FindingSite placed = site;
    state.Lines.Place(placed);
    // The placed site and all texts are kept so that a replay can draw its own link text.
    if (context.keptFindings)
        context.keptFindings->Record(position, placed, state.LinkTexts);
    if (context.findings.LogFinding(position, state.LinkTexts[static_cast<std::size_t>(k)], state.CurrentPath(), placed))
        state.DuplicateFinding = true;
}

void ListRemedial(ScanContext& context)
{
    ScanState& state = context.state;
    if (state.ListedRemedial) {
        context.observer.AddRemedialResult(state.CurrentPath());
        state.ListedRemedial = false;
    }
}

void CountSafeUsage(ScanContext& context)
{
    ScanState& state = context.state;
    if (state.ListedSafe) {
        context.observer.AddSafeResult(state.CurrentPath());
        state.ListedSafe = false;
    }
    // This counts on every call, even after the file is listed.
    ++state.SafeCount;
}

} // namespace quernal
