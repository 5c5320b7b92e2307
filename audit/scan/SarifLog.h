#pragma once

#include "audit/scan/ScanRun.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace quernal {

// The rule id a machine-readable report gives a kind of finding.
const char* RuleId(FindingRule rule);

// The path as the logs name it: empty and "." segments are dropped, so that "src", "./src",
// "src/" and "src//" give one name to each file below them; a folder keeps its final "/".
// ".." stays, as a link may lead elsewhere from where it lies.
std::string PlainPath(const std::string& path);

// The URI of a path (made plain first): every byte outside the characters a path segment may hold as they are
// is percent-encoded, so a name that is not UTF-8 keeps its exact bytes. An absolute path
// gives a file:// URI; a relative one (the scan was given a relative PATH) stays relative,
// and the log resolves it against the base id kScanRootId, the folder the scan ran in.
std::string FileUri(const std::string& path);
inline constexpr const char* kScanRootId = "SRCROOT";

// What the log says about the run as a whole.
struct SarifInvocation {
    std::vector<std::string> arguments;   // argv; the authorisation code is never among them
    std::string startTimeUtc;             // "yyyy-mm-ddThh:mm:ss.sssZ"
    std::string endTimeUtc;
    std::string workingFolder;            // absolute, ending in "/": what relative paths start from
    bool executionSuccessful = true;
    std::string userId;
    std::string computerId;
    std::string auditFingerprint;         // the registration's fingerprint the database rows carry
};

// Collects the reports of a run and writes them as one SARIF 2.1.0 log: one result per
// finding (all need remedial action, so all are warnings) placed by byte offset and, where
// counted, by line and column, one artifact per examined file,
// one notification per file or folder that could not be read.
class SarifLog {
public:
    // With a baseline, each result is marked "unchanged" when its fingerprint is in it and
    // "new" otherwise; without one no result carries a baseline state, and every result
    // counts as new.
    // informationUri, when given, is where the tool's documentation is.
    explicit SarifLog(std::string toolVersion, const std::set<std::string>* baselineFingerprints = nullptr,
                      std::string informationUri = {});

    void Add(const FileReport& report);
    // Why the run ended early: a notification of its own, beside those of the files.
    void AddRunError(const std::string& reason);
    std::int64_t NewResults() const { return m_newResults; }
    std::string Text(const SarifInvocation& invocation) const;

private:
    std::string m_toolVersion;
    std::string m_informationUri;
    const std::set<std::string>* m_baseline;
    std::string m_results;         // the results array's members, joined
    std::string m_artifacts;
    std::string m_notifications;
    std::int64_t m_newResults = 0;
};

} // namespace quernal
