#include "audit/fleet/SyncLedger.h"

namespace quernal {

RowKeySet SyncLedger::Load(const char* table)
{
    RowKeySet keys;
    Statement query = m_file.prepare("SELECT Digest, Occurrence FROM FleetSent WHERE Target = ?1 AND TableName = ?2");
    query.bindAll({FieldValue(m_target), FieldValue(table)});
    while (query.step()) {
        RowKey key;
        // A damaged entry only makes its row go out again, which the store takes as a repeat.
        if (DigestFromHex(query.columnText(0), key.digest)) {
            key.occurrence = query.columnInteger(1);
            keys.insert(key);
        }
    }
    return keys;
}

void SyncLedger::Record(const char* table, const std::vector<RowKey>& keys)
{
    Change("INSERT INTO FleetSent (Target, TableName, Digest, Occurrence) VALUES (?1, ?2, ?3, ?4)", table, keys);
}

void SyncLedger::Forget(const char* table, const std::vector<RowKey>& keys)
{
    Change("DELETE FROM FleetSent WHERE Target = ?1 AND TableName = ?2 AND Digest = ?3 AND Occurrence = ?4", table,
           keys);
}

void SyncLedger::Change(const char* sql, const char* table, const std::vector<RowKey>& keys)
{
    Database::Transaction transaction(m_file);
    Statement& change = m_file.statement(sql);
    for (const RowKey& key : keys)
        change.bindAll({FieldValue(m_target), FieldValue(table), FieldValue(DigestHex(key.digest)),
                        FieldValue(key.occurrence)})
            .run();
    transaction.commit();
}

} // namespace quernal
