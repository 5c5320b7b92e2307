#include "audit/store/FindingLog.h"

#include "audit/detect/ByteSearch.h"
#include "audit/scan/HexText.h"
#include "audit/store/OwnershipRecord.h"

#include <stdexcept>

namespace quernal {

std::string FindingOffsetText(std::int64_t position)
{
    const std::int64_t offset = position - 4;
    if (offset < 0)
        return HexText(static_cast<std::uint32_t>(offset));
    return HexText(static_cast<std::uint64_t>(offset));
}

FileFindings::FileFindings(std::function<std::string()> now) : m_now(std::move(now)) {}

void FileFindings::Begin(std::string path)
{
    m_path = std::move(path);
    m_findings.clear();
    m_byOffset.clear();
    m_replaced = 0;
}

bool FileFindings::LogFinding(std::int64_t position, const std::string& linkText, const std::string& path,
                              const FindingSite& site)
{
    if (path != m_path)
        throw std::logic_error("a finding for " + path + " while " + m_path + " is scanned");
    PendingFinding finding{position, FindingOffsetText(position), linkText, m_now(), site};
    const auto [at, added] = m_byOffset.try_emplace(finding.offset, m_findings.size());
    if (!added) {
        m_findings[at->second].offset.clear();
        at->second = m_findings.size();
        ++m_replaced;
    }
    m_findings.push_back(std::move(finding));
    return !added;
}

std::vector<PendingFinding> FileFindings::Take()
{
    if (m_replaced != 0)
        std::erase_if(m_findings, [](const PendingFinding& finding) { return finding.offset.empty(); });
    std::vector<PendingFinding> findings = std::move(m_findings);
    Begin(m_path);
    return findings;
}

void WriteFileFindings(Database& log, Database& audit, const std::string& path,
                       const std::vector<PendingFinding>& findings, const Identity& identity)
{
    if (findings.empty())
        return;
    // Offset rows of an earlier scan stay until a finding at their offset replaces them; a
    // path without any needs no search for them.
    Statement& any = audit.statement("SELECT EXISTS (SELECT 1 FROM FileComp WHERE PathName = ?1 COLLATE BINARY)");
    any.bind(1, FieldValue(path));
    const bool hadOffsetRows = !any.step() || any.columnInteger(0) != 0;
    any.reset();

    Statement& insert = log.statement("INSERT INTO FileLog (Fname, Offset, LinkDate, User_ID, Auth_Code, Comp_ID, "
                                      "Date_Time) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    insert.bindText(1, path);
    insert.bindText(4, identity.CurrentUserID);
    insert.bindText(5, identity.CurrentAuthCode);
    insert.bindText(6, identity.CurrentCompID);
    // The findings outlive the loop's binds, which the reset after it lets go of.
    for (const PendingFinding& finding : findings) {
        insert.bindTextInPlace(2, finding.offset);
        if (finding.linkText.empty())
            insert.bind(3, FieldValue());
        else
            insert.bindTextInPlace(3, finding.linkText);
        insert.bindTextInPlace(7, finding.timeText);
        insert.run();
    }
    insert.reset();

    if (hadOffsetRows) {
        for (const PendingFinding& finding : findings) {
            std::string recordOffset = finding.offset;
            RecordFindingOffset(audit, path, recordOffset);
        }
        return;
    }
    // Each offset of the scan comes once, so none replaces another.
    Statement& append = audit.statement("INSERT INTO FileComp (PathName, Hex) VALUES (?1, ?2)");
    append.bindText(1, path);
    for (const PendingFinding& finding : findings) {
        append.bindTextInPlace(2, finding.offset);
        append.run();
    }
    append.reset();
}

} // namespace quernal
