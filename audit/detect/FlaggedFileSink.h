#pragma once

#include <string>

namespace quernal {

// The flagged-file list: every file in which the scan found date usage.
class FlaggedFileSink {
public:
    virtual ~FlaggedFileSink() = default;
    // Adds the path unless it is already listed (paths compare without regard to case).
    virtual void AddFlaggedFile(const std::string& path) = 0;
    // Writes the element text into the path's row; a path without a row gets nothing.
    virtual void WriteElement(const std::string& path, const std::string& element) = 0;
};

} // namespace quernal
