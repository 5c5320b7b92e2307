#pragma once

#include "audit/platform/FileAttributes.h"
#include "audit/store/Database.h"

#include <cstdint>
#include <string>

namespace quernal {

// The trimmed name when it is longer than 2 characters (not bytes), else "Unknown".
std::string CleanOwnerName(const std::string& name);

// RemedialCount as it was when the last FileInfo row was written; kept by the program for as
// long as it runs, so that each row counts only its own file's findings.
struct OwnershipCounter {
    std::int64_t remedialCountAtLastRecord = 0;
};

// What the ownership record needs beside the file: the host's attribute query and the system
// folder, whose appearance anywhere in a path marks a system file.
struct OwnershipContext {
    const FileAttributes& attributes;
    std::string systemDir;
};

// Replaces the file's FileInfo row in the audit database, with the size, the attributes and
// the version resource read from the file at path.
void RecordFileOwnership(Database& auditDb, const std::string& path, std::int64_t remedialCount,
                         OwnershipCounter& counter, const OwnershipContext& context);

// Adds the finding's FileComp row, replacing one with the same offset text (compared without
// regard to case) and exactly the same path. A blank `offset` becomes a single blank.
void RecordFindingOffset(Database& auditDb, const std::string& path, std::string& offset);

} // namespace quernal
