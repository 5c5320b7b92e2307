#pragma once

#include "audit/detect/FindingSink.h"
#include "audit/detect/FindingSite.h"
#include "audit/detect/LinkIndexSource.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quernal {

// The findings one detection logged, each with the three link texts of its block that its
// link text was drawn from. Another name of the same file logs the same findings by drawing
// from its own generator, as reading the file under that name would.
class FindingCallLog {
public:
    // Past this many findings the log lets go of what it holds and stays empty: a copy of a
    // huge file is read again rather than held in memory.
    static constexpr std::size_t kMaxCalls = 1 << 16;

    // One finding, logged with linkTexts[k] for a k drawn from 0 to 2.
    void Record(std::int64_t position, const FindingSite& site, const std::array<std::string, 4>& linkTexts);
    bool overflowed() const { return m_overflowed; }

    // Logs the findings again under path, in the order they came, each with the link text of
    // the next draw of linkIndex.
    void Replay(FindingSink& findings, const std::string& path, LinkIndexSource& linkIndex) const;

private:
    struct Call {
        std::int64_t position = 0;
        FindingSite site;
        std::size_t texts = 0;   // in m_texts
    };
    std::vector<Call> m_calls;
    // The findings of a block share its texts: consecutive calls refer to one entry.
    std::vector<std::array<std::string, 3>> m_texts;
    bool m_overflowed = false;
};

} // namespace quernal
