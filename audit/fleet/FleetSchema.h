#pragma once

#include "audit/store/AuditDatabases.h"
#include "audit/store/AuditSchema.h"

#include <string>
#include <vector>

namespace quernal {

class StoreConnection;

// The schema of the fleet store. Schema "quernal" holds one table per audit table, every row
// ever sent by every PC: the local fields under their names in lower case (so the catalogue's
// unquoted SQL finds them), and
//   machine_key  the PC's stable key; comp_id its computer id where the local table has none
//   row_digest, occurrence  the local row's identity: a digest of its fields, and which of
//                equal rows it is (rowids do not survive cleaning and rescans; content does)
//   <path>_bytes the exact bytes of a path field that is not UTF-8 (the text column then
//                shows U+FFFD in their place)
//   synced_at    when it arrived; cleaned_at when the PC's local files stopped holding it
//                (database cleaning, or a rescan that replaced the file's rows)
//   rowid        arrival order, so that min(rowid) picks a group's first stored row
// Texts compare without case through the collation quernal.nocase, which the catalogue's
// "COLLATE NOCASE" names; quernal.first(x) stands for its First(). Schema "quernal_live" has a
// view of the same name per table with the rows the PCs hold now, and the stored queries
// qcomplist_sdates and qsysdir per PC: with search_path "quernal_live, quernal" the
// catalogue's queries read the fleet with machine_key as one more column.
inline constexpr const char* kFleetSchema = "quernal";
inline constexpr const char* kFleetLiveSchema = "quernal_live";

struct FleetTable {
    AuditDb db;
    const TableDef* local;
    bool hasCompId;   // the local table carries Comp_ID itself
};

// The audit tables that the fleet store receives.
const std::vector<FleetTable>& FleetTables();

// The name in the fleet store of a local table or field: lower case, so unquoted SQL finds it.
std::string FleetName(const char* localName);

// A fleet table's name with its schema, quoted for SQL.
std::string FleetTableName(const FleetTable& entry);

// The columns a PC writes into a fleet table, in the order a batch carries them: the row's
// identity, comp_id where the local table has none, the fields, and the bytes of path fields.
std::vector<std::string> FleetColumns(const FleetTable& entry);

// Creates what is missing of the fleet store's schema, and adds to tables made by an earlier
// version the columns and indexes added since, then its roles, grants and row security (see
// FleetAccess.h); rows stay as they are. Run by the store's owner; safe to run again.
void CreateFleetSchema(StoreConnection& store);

// The tables and columns alone, as stores were made before they had roles and row security.
void CreateFleetTables(StoreConnection& store);

// Throws FleetError naming what the store lacks of the tables and columns a sync writes, and
// the remedy, before a sync sends anything to a store made by an earlier version.
void CheckFleetTables(StoreConnection& store);

// The store's own random identity, made when its schema was created, so that this PC's
// record of what it sent belongs to one store. Throws FleetError naming the remedy when the
// schema is missing.
std::string FleetStoreId(StoreConnection& store);

} // namespace quernal
