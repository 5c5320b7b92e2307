/*
 * Maps a report's data-file name to one of the known audit databases and opens it read-only under
 * its own spelling.
 */
#include "audit/report/ReportDataFile.h"

#include "audit/report/ReportError.h"

#include <strings.h>

namespace quernal {

std::optional<AuditDb> AuditDbNamed(std::string_view name)
{
    for (AuditDb db : kAllAuditDbs) {
        const std::string_view fileName = DatabaseFileName(db);
        // Equal lengths first, so that strncasecmp compares whole names: "log.dat" matches
        // LOG.dat, but a longer name that begins with it does not.
        if (name.size() == fileName.size() &&
            strncasecmp(name.data(), fileName.data(), fileName.size()) == 0)
            return db;
    }
    return std::nullopt;
}

Database OpenReportDataFile(const std::string& programFolder, std::string_view name)
{
    const std::optional<AuditDb> db = AuditDbNamed(name);
    if (!db)
        throw ReportError("The data file \"" + std::string(name) +
                          "\" is not one of the program folder's databases TQX.dat, LOG.dat, TQXAUDIT.dat, SysInfo.dat.");
    return Database::OpenReadOnly(programFolder + DatabaseFileName(*db));
}

} // namespace quernal
