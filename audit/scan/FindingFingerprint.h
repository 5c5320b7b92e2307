#pragma once

#include "audit/scan/ScanRun.h"

#include <string>
#include <vector>

namespace quernal {

// The partial-fingerprint key the logs use; its version changes whenever the recipe does.
inline constexpr const char* kFingerprintKey = "dateTextContext/v1";

// Fingerprints of a file's findings, in the order of report.findings: a hash of the path (made
// plain, see PlainPath), the rule and the bytes from 32 before the date text to 32 after it,
// so that a finding keeps its fingerprint when the file changes elsewhere. Findings whose path, rule and context are all
// equal are told apart by their order (":2", ":3", ...). The bytes are read again from the
// file's real path; a file that cannot be read then gives fingerprints of path and rule alone.
std::vector<std::string> FindingFingerprints(const FileReport& report);

} // namespace quernal
