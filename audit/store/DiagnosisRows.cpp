/*
 * Writes per-file rows to the log database: clearing a path's FileLog rows, recording scan errors
 * and appending a FilesDiag row, each stamped with the scanner's identity. LogDiagnosis then
 * passes ownership recording to the audit database. Each statement is fetched from the Database's
 * cache by its SQL text, so repeated calls reuse one prepared statement.
 */
#include "audit/store/DiagnosisRows.h"

namespace quernal {

void ClearFileLog(Database& log, const std::string& path)
{
    log.statement("DELETE FROM FileLog WHERE Fname = ?1 COLLATE BINARY").bind(1, FieldValue(path)).run();
}

void LogScanError(Database& log, const std::string& path, const std::string& reason, const Identity& identity,
                  const std::string& timeText)
{
    // The bindAll list fills ?1 to ?6 in order, so its values must follow the column list.
    log.statement("INSERT INTO ScanErrors (Fname, Reason, User_ID, Auth_Code, Comp_ID, Date_Time) "
                  "VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
        .bindAll({path, reason, identity.CurrentUserID, identity.CurrentAuthCode, identity.CurrentCompID, timeText})
        .run();
}

void LogDiagnosis(Database& log, Database& audit, const Diagnosis& diagnosis, const Identity& identity,
                  std::int64_t remedialCount, OwnershipCounter& counter, const FileOwnership& ownership)
{
    log.statement("INSERT INTO FilesDiag (Fname, Positive, User_ID, Auth_Code, Comp_ID, Date_Time) "
                  "VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
        .bindAll({diagnosis.path, diagnosis.positive, identity.CurrentUserID, identity.CurrentAuthCode,
                  identity.CurrentCompID, diagnosis.timeText})
        .run();
    // The log row is written before the audit record; the two go to different databases.
    RecordFileOwnership(audit, diagnosis.path, remedialCount, counter, ownership);
}

} // namespace quernal
