#pragma once

#include "audit/detect/Identity.h"
#include "audit/store/Database.h"
#include "audit/store/OwnershipRecord.h"

#include <ctime>
#include <string>
#include <vector>

namespace quernal {

// "dd/mm/yyyy hh:nn:ss" in local time, with the locale's date and time separators in place
// of "/" and ":".
std::string DiagnosisTimeText(std::time_t when, const std::string& dateSeparator, const std::string& timeSeparator);

// The time texts of a run's findings and diagnoses: worked out again only when the second
// changes.
class DiagnosisClock {
public:
    DiagnosisClock(std::string dateSeparator, std::string timeSeparator);
    // The text of now.
    std::string operator()();
    // The text of the second when.
    std::string TextOf(std::time_t when);

private:
    std::string m_dateSeparator;
    std::string m_timeSeparator;
    std::time_t m_second = 0;
    std::string m_text;
};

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
