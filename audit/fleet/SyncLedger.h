#pragma once

#include "audit/fleet/RowKey.h"
#include "audit/store/Database.h"

#include <string>
#include <vector>

namespace quernal {

inline constexpr int kVerifyUnderWay = -1;

// The record in a local file (its FleetSentKeys table) of which of the file's rows one fleet
// store holds for one machine key: one row per batch the store committed, with the batch's
// keys packed together, so recording a batch is one small write. It is written only after the
// store has committed the rows, so after any interruption it names no row the store lacks;
// rows sent but not yet recorded are sent again and the store keeps one of each.
class SyncLedger {
public:
    // target: the store's identity and the machine key, so another store or key starts afresh.
    SyncLedger(Database& file, std::string target) : m_file(file), m_target(std::move(target)) {}

    // Earlier versions kept one row per sent row (table FleetSent); their record, of every
    // store and key, moves into the packed form in one transaction, so a PC that synced
    // before sends none of those rows again.
    static void TakeOverEarlierRecord(Database& file);

    RowKeySet Load(const char* table);
    void Record(const char* table, const std::vector<RowKey>& keys);
    // The table's record becomes exactly these keys: what is left once rows the PC no longer
    // holds have been marked cleaned in the store.
    void Replace(const char* table, const RowKeySet& keys);

    // Syncs to this target since a verify last ran to its end, or kVerifyUnderWay from the
    // start of a verify to its end, so that one stopped runs again at the next sync. Kept
    // under the table name "", which no audit table has.
    int SyncsSinceVerify();
    void SetSyncsSinceVerify(int syncs);

private:
    Database& m_file;
    std::string m_target;
};

} // namespace quernal
