#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quernal {

class StoreConnection;

struct SyncRequest {
    std::string programFolder;
    std::string machineKey;
    // The comp_id of the rows of tables that carry no Comp_ID of their own (FileInfo, PCInfo...).
    std::string computerName;
    // Rows per batch: one store transaction, one short local read and one ledger commit each.
    std::size_t batchRows = 20000;
};

struct TableSync {
    std::string table;
    std::int64_t held = 0;      // rows the local table holds
    std::int64_t sent = 0;      // rows sent that the store lacked
    std::int64_t cleaned = 0;   // rows the store now marks as no longer held by this PC
};

struct SyncSummary {
    std::vector<TableSync> tables;
    // The store has no roles and row security (made by an earlier version): any PC's role
    // could change this PC's rows.
    bool unprotectedStore = false;
    std::int64_t sent() const;
    std::int64_t cleaned() const;
};

// Points inside a batch where a test stops the sync as a kill or a cut line would.
struct SyncFaultPoints {
    std::function<void(const std::string& table)> batchCopied;      // rows copied, not committed
    std::function<void(const std::string& table)> batchCommitted;   // committed, not yet recorded locally
};

// Sends this PC's rows that the store lacks and marks in the store the rows this PC no longer
// holds, table by table, in batches, and records each batch in the local files once the store
// has committed it. Only rows with this PC's machine key are written or read. Runs again from
// wherever an earlier sync was interrupted. Throws FleetError for the store, StoreError for the
// local files; neither leaves a batch half done.
SyncSummary SyncToFleet(StoreConnection& store, const SyncRequest& request, const SyncFaultPoints& faults = {});

} // namespace quernal
