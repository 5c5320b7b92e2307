#include "audit/store/AuditCleaning.h"

namespace quernal {

bool isFullDB(Database& log)
{
    // Counting stops at the limit: the history may hold many more rows.
    Statement& count = log.statement("SELECT count(*) FROM (SELECT 1 FROM FilesDiag LIMIT ?1)");
    count.bind(1, FieldValue(kFullHistoryRows));
    count.step();
    bool full = count.columnInteger(0) >= kFullHistoryRows;
    count.reset();
    return full;
}

void CleanAuditDB(Database& log, Database& audit)
{
    {
        Database::Transaction transaction(log);
        log.execute("DELETE FROM FileLog");
        log.execute("DELETE FROM FilesDiag");
        // What a run could not read belongs to that run's audit, and goes with it.
        log.execute("DELETE FROM ScanErrors");
        transaction.commit();
    }
    Database::Transaction transaction(audit);
    audit.execute("DELETE FROM FileInfo");
    audit.execute("DELETE FROM FileComp");
    transaction.commit();
}

} // namespace quernal
