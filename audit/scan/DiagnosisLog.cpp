#include "audit/scan/DiagnosisLog.h"

#include <iomanip>
#include <sstream>

namespace quernal {

std::string DiagnosisTimeText(std::time_t when, const std::string& dateSeparator, const std::string& timeSeparator)
{
    std::tm local {};
    localtime_r(&when, &local);
    std::ostringstream text;
    text << std::setfill('0') << std::setw(2) << local.tm_mday << dateSeparator << std::setw(2) << local.tm_mon + 1
         << dateSeparator << std::setw(4) << local.tm_year + 1900 << ' ' << std::setw(2) << local.tm_hour
         << timeSeparator << std::setw(2) << local.tm_min << timeSeparator << std::setw(2) << local.tm_sec;
    return text.str();
}

DiagnosisClock::DiagnosisClock(std::string dateSeparator, std::string timeSeparator)
    : m_dateSeparator(std::move(dateSeparator)), m_timeSeparator(std::move(timeSeparator))
{
}

std::string DiagnosisClock::operator()()
{
    return TextOf(std::time(nullptr));
}

std::string DiagnosisClock::TextOf(std::time_t when)
{
    if (when != m_second || m_text.empty()) {
        m_second = when;
        m_text = DiagnosisTimeText(when, m_dateSeparator, m_timeSeparator);
    }
    return m_text;
}

void ClearFileLog(Database& log, const std::string& path)
{
    log.statement("DELETE FROM FileLog WHERE Fname = ?1 COLLATE BINARY").bind(1, FieldValue(path)).run();
}

void LogScanError(Database& log, const std::string& path, const std::string& reason, const Identity& identity,
                  const std::string& timeText)
{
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
    RecordFileOwnership(audit, diagnosis.path, remedialCount, counter, ownership);
}

} // namespace quernal
