/*
 * Rewrites a scanned file's rows in the audit database: each call deletes the path's matching
 * rows, the path compared byte for byte, then inserts the new one. The FileInfo row's finding
 * count is the running remedial count less what the caller's OwnershipCounter held at the previous
 * call.
 */
#include "audit/store/OwnershipRecord.h"

namespace quernal {

void BlankToSpace(std::string& text)
{
    // An empty or all-blank text becomes " "; any other text is left as it is.
    if (text.find_first_not_of(' ') == std::string::npos)
        text.assign(1, ' ');
}

void RecordFileOwnership(Database& auditDb, const std::string& path, std::int64_t remedialCount,
                         OwnershipCounter& counter, const FileOwnership& ownership)
{
    // A count of 57 after 50 at the previous call records 7.
    const std::int64_t findings = remedialCount - counter.remedialCountAtLastRecord;
    counter.remedialCountAtLastRecord = remedialCount;

    auditDb.statement("DELETE FROM FileInfo WHERE PathName = ?1 COLLATE BINARY").bindAll({path}).run();
    auditDb
        .statement("INSERT INTO FileInfo (PathName, Size, Attrib, CompName, Product, ProductVer, NoSDates, "
                   "Copyright, Location) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)")
        .bindAll({path, ownership.size, ownership.attributes, ownership.company, ownership.product,
                  ownership.productVersion, findings, ownership.claimsOwnership, ownership.inSystemFolder ? 1 : 0})
        .run();
}

void ClearFindingOffsets(Database& auditDb, const std::string& path)
{
    auditDb.statement("DELETE FROM FileComp WHERE PathName = ?1 COLLATE BINARY").bindAll({path}).run();
}

void RecordFindingOffset(Database& auditDb, const std::string& path, std::string& offset)
{
    // Made blank-safe before the replacement, so that a blank offset replaces its earlier row too.
    BlankToSpace(offset);
    // Here ?1 is the offset and ?2 the path, in the order bindAll gives them.
    auditDb.statement("DELETE FROM FileComp WHERE PathName = ?2 COLLATE BINARY AND Hex = ?1")
        .bindAll({offset, path})
        .run();
    auditDb.statement("INSERT INTO FileComp (PathName, Hex) VALUES (?1, ?2)").bindAll({path, offset}).run();
}

} // namespace quernal
