#include "audit/fleet/FleetAccess.h"

#include "audit/fleet/FleetError.h"
#include "audit/fleet/FleetSchema.h"
#include "audit/fleet/MachineKey.h"
#include "audit/fleet/StoreConnection.h"

#include <vector>

namespace quernal {

namespace {

std::string Schema(const char* name)
{
    return std::string(kFleetSchema) + "." + name;
}

// The machine keys the session's role is bound to; row security compares every row's key
// with these, whatever key a statement claims. Gathered once per statement (an array, not a
// subquery per row), so a batch of rows pays for one lookup.
const char* kOwnKeys = "machine_key = ANY (ARRAY(SELECT bound.machine_key FROM quernal.pc_roles AS bound"
                       " WHERE bound.role_name = current_user))";

std::string JoinedQuoted(const std::vector<std::string>& names)
{
    std::string joined;
    for (const std::string& name : names)
        joined += (joined.empty() ? "" : ", ") + QuotedIdentifier(name);
    return joined;
}

// Replaced on every run, so a store of an earlier version gets the policies of this one.
void SetPolicy(StoreConnection& store, const std::string& table, const std::string& name, const std::string& rule)
{
    store.execute("DROP POLICY IF EXISTS " + name + " ON " + table);
    store.execute("CREATE POLICY " + name + " ON " + table + " " + rule);
}

// Every table: owned by quernal_owner, row security forced (it binds the owner's members
// too, who then pass by the owner's policy), the owner and the report role see every row.
void Protect(StoreConnection& store, const std::string& table)
{
    store.execute("ALTER TABLE " + table + " OWNER TO " + kOwnerRole);
    store.execute("REVOKE ALL ON " + table + " FROM PUBLIC");
    store.execute("ALTER TABLE " + table + " ENABLE ROW LEVEL SECURITY");
    store.execute("ALTER TABLE " + table + " FORCE ROW LEVEL SECURITY");
    store.execute("GRANT SELECT ON " + table + " TO " + kReportRole);
    SetPolicy(store, table, "owner_all", std::string("FOR ALL TO ") + kOwnerRole + " USING (true) WITH CHECK (true)");
    SetPolicy(store, table, "report_reads", std::string("FOR SELECT TO ") + kReportRole + " USING (true)");
}

void CreateRoles(StoreConnection& store)
{
    for (const char* role : {kOwnerRole, kPcRole, kReportRole}) {
        StoreResult exists = store.execute("SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = $1", {std::string(role)});
        if (exists.rows() == 0)
            store.execute(std::string("CREATE ROLE ") + role + " NOLOGIN");
    }
    // The owner's runs act through the group, so the tables never belong to a login of a person.
    store.execute(std::string("GRANT ") + kOwnerRole + " TO CURRENT_USER");
}

void ProtectAuditTable(StoreConnection& store, const FleetTable& entry)
{
    const std::string table = FleetTableName(entry);
    Protect(store, table);
    // A PC names the row's columns and nothing else: synced_at is the server's, cleaned_at
    // only the PC's mark, and no UPDATE reaches any other column.
    store.execute("GRANT SELECT, INSERT (" + JoinedQuoted(FleetColumns(entry)) + "), UPDATE (cleaned_at) ON " + table +
                  " TO " + kPcRole);
    SetPolicy(store, table, "pc_reads", std::string("FOR SELECT TO ") + kPcRole + " USING (" + kOwnKeys + ")");
    SetPolicy(store, table, "pc_inserts", std::string("FOR INSERT TO ") + kPcRole + " WITH CHECK (" + kOwnKeys + ")");
    SetPolicy(store, table, "pc_marks",
              std::string("FOR UPDATE TO ") + kPcRole + " USING (" + kOwnKeys + ") WITH CHECK (" + kOwnKeys + ")");
}

} // namespace

void SecureFleetStore(StoreConnection& store)
{
    CreateRoles(store);
    store.execute(std::string("CREATE TABLE IF NOT EXISTS ") + Schema("pc_roles") +
                  " (machine_key text COLLATE \"C\" PRIMARY KEY, role_name name NOT NULL)");
    for (const char* schema : {kFleetSchema, kFleetLiveSchema}) {
        store.execute(std::string("ALTER SCHEMA ") + schema + " OWNER TO " + kOwnerRole);
        store.execute(std::string("REVOKE ALL ON SCHEMA ") + schema + " FROM PUBLIC");
        store.execute(std::string("GRANT USAGE ON SCHEMA ") + schema + " TO " + kPcRole + ", " + kReportRole);
    }
    store.execute(std::string("ALTER COLLATION ") + Schema("nocase") + " OWNER TO " + kOwnerRole);
    store.execute(std::string("ALTER FUNCTION ") + Schema("first_of(anyelement, anyelement)") + " OWNER TO " +
                  kOwnerRole);
    store.execute(std::string("ALTER AGGREGATE ") + Schema("first(anyelement)") + " OWNER TO " + kOwnerRole);

    for (const FleetTable& entry : FleetTables())
        ProtectAuditTable(store, entry);
    const std::string info = Schema("store_info");
    Protect(store, info);
    store.execute("GRANT SELECT ON " + info + " TO " + kPcRole);
    SetPolicy(store, info, "pc_reads", std::string("FOR SELECT TO ") + kPcRole + " USING (true)");
    const std::string bindings = Schema("pc_roles");
    Protect(store, bindings);
    store.execute("GRANT SELECT ON " + bindings + " TO " + kPcRole);
    SetPolicy(store, bindings, "pc_reads", std::string("FOR SELECT TO ") + kPcRole + " USING (role_name = current_user)");

    // The live views read their tables as the one who asks, so row security applies to them
    // as to the tables (a view owned by quernal_owner would otherwise show every row).
    StoreResult views = store.execute("SELECT quote_ident(viewname) FROM pg_catalog.pg_views WHERE schemaname = $1",
                                      {std::string(kFleetLiveSchema)});
    for (int row = 0; row < views.rows(); ++row) {
        const std::string view = std::string(kFleetLiveSchema) + "." + views.text(row, 0);
        store.execute("ALTER VIEW " + view + " OWNER TO " + kOwnerRole);
        store.execute("ALTER VIEW " + view + " SET (security_invoker = true)");
        store.execute("REVOKE ALL ON " + view + " FROM PUBLIC");
        store.execute("GRANT SELECT ON " + view + " TO " + kPcRole + ", " + kReportRole);
    }
}

std::string AddPcRole(StoreConnection& store, const std::string& role, const std::string& machineKey)
{
    const std::string key = ResolveMachineKey(machineKey);
    if (role.empty() || role.size() > 63)
        throw FleetError("A PC's role name is 1-63 characters long.");
    StoreConnection::Transaction transaction(store);
    store.execute("SELECT pg_advisory_xact_lock(hashtext('quernal fleet schema'))");
    if (store.execute("SELECT to_regclass($1) IS NOT NULL", {Schema("pc_roles")}).text(0, 0) != "t")
        throw FleetError("The fleet store has no roles yet (made by an earlier version, or not at all). Its owner "
                         "runs quernal-setup --store URL --create-schema first.");
    StoreResult found = store.execute(
        "SELECT rolsuper OR rolbypassrls, pg_catalog.pg_has_role(oid, $2, 'MEMBER') FROM pg_catalog.pg_roles"
        " WHERE rolname = $1",
        {role, std::string(kOwnerRole)});
    std::string done;
    if (found.rows() == 0) {
        store.execute(store.execute("SELECT format('CREATE ROLE %I LOGIN', $1::text)", {role}).text(0, 0));
        done = "Created role " + role + " (it has no password yet: set one with \\password " + role + " in psql). ";
    } else if (found.text(0, 0) == "t" || found.text(0, 1) == "t") {
        throw FleetError("Role " + role +
                         " passes by row security (a superuser, BYPASSRLS, or a member of " + kOwnerRole +
                         "), so the store could not keep it to its own rows. Give the PC a role of its own.");
    }
    store.execute(store.execute("SELECT format('GRANT %I TO %I', $1::text, $2::text)", {std::string(kPcRole), role})
                      .text(0, 0));
    store.execute("INSERT INTO " + Schema("pc_roles") + " (machine_key, role_name) VALUES ($1, $2)"
                  " ON CONFLICT (machine_key) DO NOTHING",
                  {key, role});
    const std::string holder =
        store.execute("SELECT role_name FROM " + Schema("pc_roles") + " WHERE machine_key = $1", {key}).text(0, 0);
    if (holder != role)
        throw FleetError("Machine key " + key + " is registered for role " + holder +
                         " already; one key belongs to one PC's role.");
    transaction.commit();
    return done + "Role " + role + " may write the rows of machine key " + key + ", and only its own.";
}

StoreProtection ProtectionOf(StoreConnection& store)
{
    StoreResult state = store.execute(
        "SELECT CASE WHEN to_regclass($1) IS NULL THEN false ELSE NOT EXISTS (SELECT 1 FROM pg_catalog.pg_class c"
        " JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = $2 AND c.relkind = 'r'"
        " AND NOT (c.relrowsecurity AND c.relforcerowsecurity)) END,"
        " row_security_active($3), current_user, coalesce((SELECT pg_catalog.pg_has_role(current_user, oid,"
        " 'MEMBER') FROM pg_catalog.pg_roles WHERE rolname = $4), false)",
        {Schema("pc_roles"), std::string(kFleetSchema), Schema("filelog"), std::string(kOwnerRole)});
    StoreProtection protection;
    protection.policies = state.text(0, 0) == "t";
    protection.rowSecurity = state.text(0, 1) == "t";
    protection.role = state.text(0, 2);
    protection.ownKeysOnly = protection.rowSecurity && state.text(0, 3) != "t";
    return protection;
}

void CheckKeyRegistered(StoreConnection& store, const StoreProtection& protection, const std::string& machineKey)
{
    if (!protection.ownKeysOnly)
        return;
    // Row security shows this role only its own bindings, so an empty answer is also what a
    // role outside quernal_pc gets.
    StoreResult bound = store.execute(
        "SELECT 1 FROM " + Schema("pc_roles") + " WHERE machine_key = $1 AND role_name = current_user", {machineKey});
    if (bound.rows() == 0)
        throw NotRegistered(protection.role, machineKey);
}

FleetError NotRegistered(const std::string& role, const std::string& machineKey)
{
    return FleetError("The fleet store does not let role " + role + " write rows of machine key " + machineKey +
                          ": the key is not registered for that role. Nothing was sent. The store's owner "
                          "registers it with quernal-setup --store URL --add-pc " + role + " --machine-key " +
                          machineKey + ".",
                      kInsufficientPrivilege);
}

} // namespace quernal
