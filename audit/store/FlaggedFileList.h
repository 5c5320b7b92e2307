#pragma once

#include "audit/detect/FlaggedFileSink.h"
#include "audit/store/Database.h"

#include <string>

namespace quernal {

// The flagged-file list SDate of the reference database. Paths are compared without regard
// to case, as the table's index does, so a file keeps one row over any number of scans.
class FlaggedFileList : public FlaggedFileSink {
public:
    explicit FlaggedFileList(Database& reference) : m_db(reference) {}

    void AddFlaggedFile(const std::string& path) override;
    void WriteElement(const std::string& path, const std::string& element) override;

private:
    Database& m_db;
};

} // namespace quernal
