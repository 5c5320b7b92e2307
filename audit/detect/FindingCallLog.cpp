/*
 * Keeps each finding with its block's link texts so that Replay can log them again under another
 * path, drawing a new link index for each.
 */
#include "audit/detect/FindingCallLog.h"

#include <algorithm>

namespace quernal {

void FindingCallLog::Record(std::int64_t position, const FindingSite& site, const std::array<std::string, 4>& linkTexts)
{
    if (m_overflowed)
        return;
    // Reaching kMaxCalls drops everything held, so later Records and any Replay do nothing.
    if (m_calls.size() == kMaxCalls) {
        m_overflowed = true;
        m_calls = {};
        m_texts = {};
        return;
    }
    // A new entry is stored only when the first three link texts differ from the last stored.
    if (m_texts.empty() || !std::equal(m_texts.back().begin(), m_texts.back().end(), linkTexts.begin()))
        m_texts.push_back({linkTexts[0], linkTexts[1], linkTexts[2]});
    m_calls.push_back({position, site, m_texts.size() - 1});
}

void FindingCallLog::Replay(FindingSink& findings, const std::string& path, LinkIndexSource& linkIndex) const
{
    for (const Call& call : m_calls) {
        const int k = linkIndex.Next();
        // k indexes a three-entry array, so it must be 0 to 2.
        findings.LogFinding(call.position, m_texts[call.texts][static_cast<std::size_t>(k)], path, call.site);
    }
}

} // namespace quernal
