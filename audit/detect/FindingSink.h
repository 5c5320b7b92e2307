#pragma once

#include "audit/detect/FindingSite.h"

#include <cstdint>
#include <string>

namespace quernal {

// Where the detection sends each finding: the finding log of the store, or a recorder in
// tests. position is the 1-based file position the detection computed (the log writes it
// minus 4); linkText may be empty; site says what the finding is
// about and where its date text starts, for the machine-readable reports only.
class FindingSink {
public:
    virtual ~FindingSink() = default;
    // Returns true when an earlier finding of the same file at the same offset was replaced.
    virtual bool LogFinding(std::int64_t position, const std::string& linkText, const std::string& path,
                            const FindingSite& site) = 0;
};

} // namespace quernal
