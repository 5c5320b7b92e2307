/*
 * Reads and changes the Log table of LOG.dat through cached statements of the Database. Each
 * statement is reset after use, so that it holds no half-read result.
 */
#include "audit/store/UserRegistrations.h"

namespace quernal {

bool UserRegistrationsEmpty(Database& log)
{
    Statement& any = log.statement("SELECT 1 FROM Log LIMIT 1");
    bool empty = !any.step();
    any.reset();
    return empty;
}

void VisitUserRegistrations(Database& log, const std::string& userId, const std::string& compId,
                            const std::function<bool(const UserRegistration&)>& visit)
{
    Statement& rows = log.statement("SELECT rowid, User_ID, Comp_ID, Auth_Code FROM Log "
                                    "WHERE User_ID = ?1 AND Comp_ID = ?2 ORDER BY rowid");
    rows.bindAll({userId, compId});
    bool more = true;
    // The loop stops at the first false from visit. The reset after it readies the cached
    // statement for the next call in either case.
    while (more && rows.step())
        more = visit({rows.columnInteger(0), rows.columnText(1), rows.columnText(2), rows.columnText(3)});
    rows.reset();
}

void ReplaceUserRegistrationHash(Database& log, std::int64_t rowid, const std::string& newHash,
                                 const std::string& oldHash)
{
    // Matching the old hash as well makes the update do nothing when the hash has changed since it
    // was read.
    log.statement("UPDATE Log SET Auth_Code = ?1 WHERE rowid = ?2 AND Auth_Code = ?3")
        .bindAll({FieldValue(newHash), FieldValue(rowid), FieldValue(oldHash)})
        .run();
}

void DeleteUserRegistration(Database& log, std::int64_t rowid)
{
    log.statement("DELETE FROM Log WHERE rowid = ?1").bind(1, FieldValue(rowid)).run();
}

void AddUserRegistration(Database& log, const std::string& userId, const std::string& authHash,
                         const std::string& compId)
{
    log.statement("INSERT INTO Log (User_ID, Auth_Code, Comp_ID) VALUES (?1, ?2, ?3)")
        .bindAll({userId, authHash, compId})
        .run();
}

} // namespace quernal
