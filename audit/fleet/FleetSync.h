#pragma once

#include <cstdint>
#include <functional>
#include <optional>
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
    // Compare the store's rows under this key with the local ones after sending, and repair
    // them (see FleetVerify.h): when asked, and on every verifyEvery-th sync (0: only when asked).
    bool verify = false;
    int verifyEvery = 7;
};

// What a verify found in the store's rows of one table under this PC's key, and repaired.
struct TableRepair {
    std::int64_t resent = 0;     // rows missing from the store, sent again
    std::int64_t unmarked = 0;   // cleaned_at marks this PC never set, taken back
    std::int64_t changed = 0;    // rows the store holds with content other than this PC's
    bool rewritten = false;      // ... rewritten; else this PC's role may not, and they are only reported
    std::int64_t foreign = 0;    // live rows under this key that this PC never had
    std::int64_t repaired() const { return resent + unmarked + (rewritten ? changed : 0); }
};

struct TableSync {
    std::string table;
    std::int64_t held = 0;      // rows the local table holds
    std::int64_t sent = 0;      // rows sent that the store lacked
    std::int64_t cleaned = 0;   // rows the store now marks as no longer held by this PC
    std::optional<TableRepair> repair;   // when this sync verified the table
};

struct SyncSummary {
    std::vector<TableSync> tables;
    // The store has no roles and row security (made by an earlier version): any PC's role
    // could change this PC's rows.
    bool unprotectedStore = false;
    std::int64_t sent() const;
    std::int64_t cleaned() const;
    bool verified() const { return !tables.empty() && tables.front().repair.has_value(); }
    std::int64_t repaired() const;
};

// Points inside a batch where a test stops the sync as a kill or a cut line would.
struct SyncFaultPoints {
    std::function<void(const std::string& table)> batchCopied;      // rows copied, not committed
    std::function<void(const std::string& table)> batchCommitted;   // committed, not yet recorded locally
};

// Sends this PC's rows that the store lacks and marks in the store the rows this PC no longer
// holds, table by table, in batches, and records each batch in the local files once the store
// has committed it; then verifies the table when due. Only rows with this PC's machine key are written or read. Runs again from
// wherever an earlier sync was interrupted. Throws FleetError for the store, StoreError for the
// local files; neither leaves a batch half done.
SyncSummary SyncToFleet(StoreConnection& store, const SyncRequest& request, const SyncFaultPoints& faults = {});

} // namespace quernal
