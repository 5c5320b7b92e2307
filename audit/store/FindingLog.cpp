#include "audit/store/FindingLog.h"

#include "audit/scan/HexText.h"
#include "audit/store/OwnershipRecord.h"

namespace quernal {

std::string FindingOffsetText(std::int64_t position)
{
    const std::int64_t offset = position - 4;
    if (offset < 0)
        return HexText(static_cast<std::uint32_t>(offset));
    return HexText(static_cast<std::uint64_t>(offset));
}

FindingLog::FindingLog(Database& log, Database& audit, Identity identity, std::function<std::string()> now)
    : m_log(log), m_audit(audit), m_identity(std::move(identity)), m_now(std::move(now))
{
}

bool FindingLog::LogFinding(std::int64_t position, const std::string& linkText, const std::string& path)
{
    const std::string offset = FindingOffsetText(position);

    bool replaced = false;
    const bool fresh = path == m_clearedPath && m_offsetsSinceCleared.insert(offset).second;
    if (!fresh) {
        // The case-blind comparison finds the rows through the index; only the exact path counts.
        Statement& remove = m_log.statement("DELETE FROM FileLog WHERE Fname = ?1 AND Offset = ?2 "
                                           "AND Fname = ?1 COLLATE BINARY RETURNING rowid");
        remove.bindAll({FieldValue(path), FieldValue(offset)});
        while (remove.step())
            replaced = true;
        remove.reset();
    }

    m_log.statement("INSERT INTO FileLog (Fname, Offset, LinkDate, User_ID, Auth_Code, Comp_ID, Date_Time) "
                   "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
        .bindAll({FieldValue(path), FieldValue(offset), linkText.empty() ? FieldValue() : FieldValue(linkText),
                  FieldValue(m_identity.CurrentUserID), FieldValue(m_identity.CurrentAuthCode),
                  FieldValue(m_identity.CurrentCompID), FieldValue(m_now())})
        .run();

    // The offset record lower-cases its own copy of the path; FileLog keeps it as given.
    std::string recordPath = path;
    std::string recordOffset = offset;
    if (fresh && !m_clearedPathHadOffsetRows)
        AppendFindingOffset(m_audit, recordPath, recordOffset);
    else
        RecordFindingOffset(m_audit, recordPath, recordOffset);
    return replaced;
}

void FindingLog::FileLogCleared(const std::string& path)
{
    m_clearedPath = path;
    m_offsetsSinceCleared.clear();
    Statement& any = m_audit.statement("SELECT EXISTS (SELECT 1 FROM FileComp WHERE PathName = ?1)");
    any.bind(1, FieldValue(path));
    m_clearedPathHadOffsetRows = !any.step() || any.columnInteger(0) != 0;
    any.reset();
}

} // namespace quernal
