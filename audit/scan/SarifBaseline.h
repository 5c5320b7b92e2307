#pragma once

#include <set>
#include <stdexcept>
#include <string>

namespace quernal {

class BaselineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The fingerprints of every result of a SARIF log that this program wrote earlier. The
// fingerprint holds the file's path, so a match means the same file and the same finding.
// The log is read a piece at a time and only the fingerprints are kept, so memory follows the
// number of results, not the log's size. Throws BaselineError when the file is a folder,
// cannot be read or is not such a log.
std::set<std::string> ReadBaselineFingerprints(const std::string& path);

} // namespace quernal
