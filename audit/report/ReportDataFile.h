#pragma once

#include "audit/store/AuditDatabases.h"
#include "audit/store/Database.h"

#include <optional>
#include <string>
#include <string_view>

namespace quernal {

// The database a report names ("tqxaudit.dat", "log.dat", "SysInfo.dat"), matched to the
// program folder's four files without regard to case; nothing for any other name.
std::optional<AuditDb> AuditDbNamed(std::string_view name);

// Opens that database of the program folder for reading only, under its one exact spelling.
// Throws ReportError for a name that is none of the four, StoreError when the file is missing
// or not a database.
Database OpenReportDataFile(const std::string& programFolder, std::string_view name);

} // namespace quernal
