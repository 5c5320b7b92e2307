#pragma once

#include "audit/store/Database.h"

#include <cstdint>
#include <string>

namespace quernal {

// A blank text becomes one blank, as the FileInfo and FileComp columns keep it.
void BlankToSpace(std::string& text);

// RemedialCount as it was when the last FileInfo row was written; kept by the program for as
// long as it runs, so that each row counts only its own file's findings.
struct OwnershipCounter {
    std::int64_t remedialCountAtLastRecord = 0;
};

// What a file's FileInfo row says of the file itself, as read from it: read where the file is
// scanned, so that the writing of the rows never waits for the disk.
struct FileOwnership {
    std::int64_t size = 0;
    std::string attributes;       // the attribute summary
    std::string company;          // cleaned; a blank text is one blank
    std::string product;
    std::string productVersion;
    bool claimsOwnership = false;
    bool inSystemFolder = false;
    bool operator==(const FileOwnership&) const = default;
};

// Replaces the file's FileInfo row in the audit database with what was read of the file.
void RecordFileOwnership(Database& auditDb, const std::string& path, std::int64_t remedialCount,
                         OwnershipCounter& counter, const FileOwnership& ownership);

// Removes every FileComp row of the path (compared exactly) before the findings of its new scan
// are written, so that its offset rows are those of the findings its FileLog rows hold.
void ClearFindingOffsets(Database& auditDb, const std::string& path);

// Adds the finding's FileComp row, replacing one with the same offset text (compared without
// regard to case) and exactly the same path. A blank `offset` becomes a single blank.
void RecordFindingOffset(Database& auditDb, const std::string& path, std::string& offset);

} // namespace quernal
