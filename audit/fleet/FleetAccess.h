#pragma once

#include "audit/fleet/FleetError.h"

#include <string>

namespace quernal {

class StoreConnection;

// Who may do what in the fleet store. The server enforces it, so that no audited PC, nor
// anyone holding its password, can change the record of another PC:
//   quernal_owner   owns the schemas, tables and views; no PC is ever given it. Whoever runs
//                   quernal-setup --store URL --create-schema becomes a member.
//   quernal_pc      the group of the PCs' roles: inserts rows and sets cleaned_at, nothing
//                   else, and reads, inserts and marks only rows of the machine keys that
//                   quernal.pc_roles binds to its own role (row-level security, forced on
//                   every table, so no key a PC claims gets past it).
//   quernal_report  reads every row and writes none (quernal-report --store).
inline constexpr const char* kOwnerRole = "quernal_owner";
inline constexpr const char* kPcRole = "quernal_pc";
inline constexpr const char* kReportRole = "quernal_report";

// Creates the roles where missing and sets the store's owners, grants and policies, replacing
// those of an earlier version; rows stay. Runs inside CreateFleetSchema's transaction.
void SecureFleetStore(StoreConnection& store);

// Registers a PC: the role (made, without a password, when missing) joins quernal_pc and is
// bound to the machine key. Refuses a key bound to another role and a role that row security
// would not bind (a superuser, a role with BYPASSRLS, a member of quernal_owner). The password
// is the owner's business with the server (\password or a SCRAM verifier); nothing here sees it.
// Returns what changed, for the owner to read.
std::string AddPcRole(StoreConnection& store, const std::string& role, const std::string& machineKey);

// How the store protects PCs from each other, as this session sees it.
struct StoreProtection {
    bool policies = false;   // roles and row security are in place (not a store of an earlier version)
    bool rowSecurity = false;   // row security applies to this session (the server takes no COPY into the tables)
    bool ownKeysOnly = false;   // ... and keeps it to the keys bound to its role (not the owner's group)
    std::string role;        // this session's role
};
StoreProtection ProtectionOf(StoreConnection& store);

// Throws FleetError, before anything is sent, when row security binds this session's role and
// the machine key is not registered for it; the message names both and the remedy.
void CheckKeyRegistered(StoreConnection& store, const StoreProtection& protection, const std::string& machineKey);

// The refusal CheckKeyRegistered throws, also for a role the server refuses outright.
FleetError NotRegistered(const std::string& role, const std::string& machineKey);

} // namespace quernal
