#pragma once

#include "audit/detect/Identity.h"
#include "audit/store/Database.h"
#include "audit/store/OwnershipRecord.h"

#include <cstdint>
#include <string>

namespace quernal {

// Removes every FileLog row of the path (compared exactly: names that differ in case are other
// files) before the file is scanned again.
void ClearFileLog(Database& log, const std::string& path);

// Records a file that could not be read or a folder that could not be listed, with why and who
// scanned, in the ScanErrors table.
void LogScanError(Database& log, const std::string& path, const std::string& reason, const Identity& identity,
                  const std::string& timeText);

// After both passes: appends the file's FilesDiag row and replaces its ownership record with
// what was read of the file.
struct Diagnosis {
    std::string path;
    bool positive = false;
    std::string timeText;
};
void LogDiagnosis(Database& log, Database& audit, const Diagnosis& diagnosis, const Identity& identity,
                  std::int64_t remedialCount, OwnershipCounter& counter, const FileOwnership& ownership);

} // namespace quernal
