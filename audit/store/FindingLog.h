#pragma once

#include "audit/auth/Identity.h"
#include "audit/scan/FindingSink.h"
#include "audit/store/Database.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>

namespace quernal {

// The Offset text of a finding at a 1-based file position: position - 4 in upper-case
// hexadecimal; below zero (positions 1 to 3) the eight-digit two's-complement form.
std::string FindingOffsetText(std::int64_t position);

// Logging a finding: one FileLog row per finding of the latest scan of a file, with who
// scanned and when, and its FileComp offset row in the audit database. A finding at an offset
// already logged for the same path (compared exactly) replaces that row. The caller groups
// the writes of whole files in transactions on both databases.
class FindingLog : public FindingSink {
public:
    // now gives the "dd/mm/yyyy hh:nn:ss" text written with each row.
    FindingLog(Database& log, Database& audit, Identity identity, std::function<std::string()> now);

    bool LogFinding(std::int64_t position, const std::string& linkText, const std::string& path) override;

    // The path's rows have just been cleared: until another path is cleared, a finding of this
    // path can only replace a row this log wrote itself, so offsets not seen yet need no search.
    // The same holds for its offset rows when the path had none before this scan.
    void FileLogCleared(const std::string& path);

private:
    Database& m_log;
    Database& m_audit;
    Identity m_identity;
    std::function<std::string()> m_now;
    std::string m_clearedPath;
    std::unordered_set<std::string> m_offsetsSinceCleared;
    bool m_clearedPathHadOffsetRows = true;
};

} // namespace quernal
