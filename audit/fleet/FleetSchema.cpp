/*
 * Builds and checks the server's fleet schema, one table for each local audit table that
 * FleetTables lists. TableStatements turns each table into repeatable CREATE and ALTER statements,
 * partial indexes over live rows, and a live view that hides cleaned rows. CreateFleetSchema and
 * CreateFleetTables run all of this in one transaction behind an advisory lock, and only
 * CreateFleetSchema also secures the store. CheckFleetTables and FleetStoreId read the catalogue
 * and refuse a store that is missing or out of date. FleetColumns names the columns
 * TableStatements adds, in the same order, leaving out synced_at, cleaned_at and rowid.
 */
#include "audit/fleet/FleetSchema.h"

#include "audit/fleet/FleetAccess.h"
#include "audit/fleet/FleetError.h"
#include "audit/fleet/StoreConnection.h"
#include "audit/store/Database.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace quernal {

namespace {

const TableDef& LocalTable(AuditDb db, const char* name)
{
    for (const TableDef& table : SchemaOf(db).tables) {
        if (std::string(table.name) == name)
            return table;
    }
    // FleetTables builds its list on first use, so a name missing from SchemaOf(db) is thrown on
    // that first call.
    throw FleetError(std::string("no local table ") + name);
}

FleetTable Entry(AuditDb db, const char* name)
{
    const TableDef& table = LocalTable(db, name);
    // The match is case-sensitive on "Comp_ID". A table without that field gets an extra comp_id
    // column, so every fleet table can name its PC.
    const bool hasCompId = std::any_of(table.fields.begin(), table.fields.end(),
                                       [](const FieldDef& field) { return std::string(field.name) == "Comp_ID"; });
    return {db, &table, hasCompId};
}

std::string Qualified(const char* schema, const char* localTable)
{
    // The result is the schema, a dot, and the lowercased local name as a quoted identifier.
    return std::string(schema) + "." + QuotedIdentifier(FleetName(localTable));
}

// Texts compare without case, as in the local files; the collation has the name the
// catalogue's SQL uses (COLLATE NOCASE folds to nocase).
std::string ColumnType(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Text:
        return std::string("text COLLATE ") + kFleetSchema + ".nocase";
    // Paths compare byte by byte under "C", so two paths that differ only in case stay distinct
    // rows. Every other kind is stored as bigint.
    case FieldKind::Path:
        return "text COLLATE \"C\"";
    default:
        return "bigint";
    }
}

std::vector<std::string> TableStatements(const FleetTable& entry)
{
    const std::string table = Qualified(kFleetSchema, entry.local->name);
    // The key lets one PC hold identical rows, as long as each has its own occurrence number.
    // Inserting the same triple a second time is refused with kUniqueViolation.
    std::vector<std::string> sql{"CREATE TABLE IF NOT EXISTS " + table +
                                 " (machine_key text COLLATE \"C\" NOT NULL, row_digest bytea NOT NULL,"
                                 " occurrence integer NOT NULL,"
                                 " PRIMARY KEY (machine_key, row_digest, occurrence))"};
    // Each column is added with IF NOT EXISTS, so a rerun on an older store adds only what is
    // missing and keeps its rows. A column that already exists keeps its old type.
    auto addColumn = [&](const std::string& name, const std::string& type) {
        sql.push_back("ALTER TABLE " + table + " ADD COLUMN IF NOT EXISTS " + QuotedIdentifier(name) + " " + type);
    };
    if (!entry.hasCompId)
        addColumn("comp_id", ColumnType(FieldKind::Text));
    for (const FieldDef& field : entry.local->fields)
        addColumn(FleetName(field.name), ColumnType(field.kind));
    // Path fields also get a raw bytea copy, placed after all the field columns, in the same order
    // FleetColumns lists them.
    for (const FieldDef& field : entry.local->fields) {
        if (field.kind == FieldKind::Path)
            addColumn(FleetName(field.name) + "_bytes", "bytea");
    }
    addColumn("synced_at", "timestamptz NOT NULL DEFAULT now()");
    // A row is live while cleaned_at is NULL; the live view and every index see only those rows.
    addColumn("cleaned_at", "timestamptz");
    // Arrival order: the catalogue's SQL picks a group's first stored row by min(rowid).
    addColumn("rowid", "bigint GENERATED ALWAYS AS IDENTITY (CACHE 1000)");

    // Few indexes, over the rows the PCs hold now: each one slows every PC's sync. A file is
    // looked up by its path across the PCs, and the vendor reports group FileInfo by company;
    // the rest of a report reads whole tables.
    std::vector<std::string> indexed;
    for (const FieldDef& field : entry.local->fields) {
        if (field.kind == FieldKind::Path)
            indexed.push_back(FleetName(field.name));
    }
    // The literal has to equal FleetName of FileInfo's company field, or the index names a column
    // that does not exist.
    if (std::string(entry.local->name) == "FileInfo")
        indexed.push_back("compname");
    for (const std::string& column : indexed)
        sql.push_back("CREATE INDEX IF NOT EXISTS " + QuotedIdentifier(FleetName(entry.local->name) + "_" + column) +
                      " ON " + table + " (" + QuotedIdentifier(column) + ") WHERE cleaned_at IS NULL");
    // The view is replaced after the ALTERs, so its * picks up the newly added columns, which come
    // at the end.
    sql.push_back("CREATE OR REPLACE VIEW " + Qualified(kFleetLiveSchema, entry.local->name) + " AS SELECT * FROM " +
                  table + " WHERE cleaned_at IS NULL");
    return sql;
}

} // namespace

const std::vector<FleetTable>& FleetTables()
{
    // This is a function-local static, built once on its first call. Creation and checking both
    // follow this order.
    static const std::vector<FleetTable> tables{
        Entry(AuditDb::Log, "FilesDiag"),    Entry(AuditDb::Log, "FileLog"),   Entry(AuditDb::Log, "ScanErrors"),
        Entry(AuditDb::TqxAudit, "FileInfo"), Entry(AuditDb::TqxAudit, "FileComp"), Entry(AuditDb::Tqx, "SDate"),
        Entry(AuditDb::SysInfo, "PCInfo"),   Entry(AuditDb::SysInfo, "DriveInfo"),
    };
    return tables;
}

std::string FleetTableName(const FleetTable& entry)
{
    return Qualified(kFleetSchema, entry.local->name);
}

std::vector<std::string> FleetColumns(const FleetTable& entry)
{
    std::vector<std::string> columns{"machine_key", "row_digest", "occurrence"};
    if (!entry.hasCompId)
        columns.push_back("comp_id");
    for (const FieldDef& field : entry.local->fields)
        columns.push_back(FleetName(field.name));
    for (const FieldDef& field : entry.local->fields) {
        if (field.kind == FieldKind::Path)
            columns.push_back(FleetName(field.name) + "_bytes");
    }
    return columns;
}

std::string FleetName(const char* localName)
{
    std::string name = localName;
    // Casting to unsigned char keeps tolower defined for bytes above 127.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name;
}

namespace {

void CreateTablesIn(StoreConnection& store)
{
    // Two owners' runs at the same moment would race on the same catalogue rows; one at a time.
    store.execute("SELECT pg_advisory_xact_lock(hashtext('quernal fleet schema'))");
    store.execute(std::string("CREATE SCHEMA IF NOT EXISTS ") + kFleetSchema);
    store.execute(std::string("CREATE SCHEMA IF NOT EXISTS ") + kFleetLiveSchema);
    // A non-deterministic collation lets texts that differ only in case compare as equal.
    store.execute(std::string("CREATE COLLATION IF NOT EXISTS ") + kFleetSchema +
                  ".nocase (provider = icu, locale = 'und-u-ks-level2', deterministic = false)");
    // CHECK (one_row) with a boolean key allows exactly one row. ON CONFLICT DO NOTHING then keeps
    // the first generated store_id across reruns.
    store.execute(std::string("CREATE TABLE IF NOT EXISTS ") + kFleetSchema +
                  ".store_info (one_row boolean PRIMARY KEY DEFAULT true CHECK (one_row),"
                  " store_id uuid NOT NULL DEFAULT gen_random_uuid())");
    store.execute(std::string("INSERT INTO ") + kFleetSchema + ".store_info DEFAULT VALUES ON CONFLICT DO NOTHING");
    // First(x) of the catalogue's SQL: the group's first value that is not NULL.
    store.execute(std::string("CREATE OR REPLACE FUNCTION ") + kFleetSchema +
                  ".first_of(anyelement, anyelement) RETURNS anyelement LANGUAGE sql IMMUTABLE STRICT AS 'SELECT $1'");
    store.execute(std::string("CREATE OR REPLACE AGGREGATE ") + kFleetSchema + ".first(anyelement) (SFUNC = " +
                  kFleetSchema + ".first_of, STYPE = anyelement)");
    for (const FleetTable& entry : FleetTables()) {
        for (const std::string& sql : TableStatements(entry))
            store.execute(sql);
    }
    // The stored queries of TQXAUDIT.dat over the live rows, per PC.
    const std::string live = kFleetLiveSchema;
    // A NULL or blank company name is counted as 'Unknown', with one row per PC and name.
    store.execute("CREATE OR REPLACE VIEW " + live +
                  ".qcomplist_sdates AS SELECT machine_key, CompName, Count(*) AS NumberOfDups FROM ("
                  "SELECT machine_key, CASE WHEN FileInfo.CompName IS NULL OR trim(FileInfo.CompName) = '' "
                  "THEN 'Unknown' ELSE FileInfo.CompName END AS CompName FROM " +
                  live + ".fileinfo AS FileInfo WHERE FileInfo.NoSDates > 0) AS Named GROUP BY machine_key, CompName");
    // Counts, for each PC, the live FileInfo rows whose Location is 1.
    store.execute("CREATE OR REPLACE VIEW " + live + ".qsysdir AS SELECT machine_key, Count(*) AS NumberOfDups FROM " +
                  live + ".fileinfo AS FileInfo WHERE FileInfo.Location = 1 GROUP BY machine_key");
}

} // namespace

// Tables and security are committed together, or neither is.
void CreateFleetSchema(StoreConnection& store)
{
    StoreConnection::Transaction transaction(store);
    CreateTablesIn(store);
    SecureFleetStore(store);
    transaction.commit();
}

void CreateFleetTables(StoreConnection& store)
{
    StoreConnection::Transaction transaction(store);
    CreateTablesIn(store);
    transaction.commit();
}

// Lists every "table.column" of the plain tables in the schema and compares them with FleetColumns
// plus synced_at and cleaned_at; rowid is not checked.
void CheckFleetTables(StoreConnection& store)
{
    StoreResult present = store.execute("SELECT c.relname || '.' || a.attname FROM pg_catalog.pg_attribute a"
                                        " JOIN pg_catalog.pg_class c ON c.oid = a.attrelid"
                                        " JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
                                        " WHERE n.nspname = $1 AND c.relkind = 'r' AND a.attnum > 0"
                                        " AND NOT a.attisdropped",
                                        {std::string(kFleetSchema)});
    std::set<std::string> columns;
    for (int row = 0; row < present.rows(); ++row)
        columns.insert(present.text(row, 0));
    std::vector<std::string> missing;
    for (const FleetTable& entry : FleetTables()) {
        const std::string table = FleetName(entry.local->name);
        // A table without machine_key is reported as missing as a whole, and its columns are not
        // listed one by one.
        if (!columns.count(table + ".machine_key")) {
            missing.push_back("table " + std::string(kFleetSchema) + "." + table);
            continue;
        }
        std::vector<std::string> wanted = FleetColumns(entry);
        wanted.insert(wanted.end(), {"synced_at", "cleaned_at"});
        for (const std::string& column : wanted) {
            if (!columns.count(table + "." + column))
                missing.push_back("column " + std::string(kFleetSchema) + "." + table + "." + column);
        }
    }
    if (missing.empty())
        return;
    // For three gaps the message reads, for example, "column S.fileinfo.size and 2 more", where S
    // is the schema name.
    std::string named = missing.front();
    if (missing.size() > 1)
        named += " and " + std::to_string(missing.size() - 1) + " more";
    throw FleetError("The fleet store lacks " + named +
                     ": it was made by an earlier version. Its owner brings it up to date with "
                     "quernal-setup --store URL --create-schema. Nothing was sent.");
}

std::string FleetStoreId(StoreConnection& store)
{
    // to_regclass returns NULL instead of failing for a missing table, so an empty store gets the
    // setup hint rather than a server error.
    StoreResult exists = store.execute("SELECT to_regclass($1) IS NOT NULL",
                                       {std::string(kFleetSchema) + ".store_info"});
    if (exists.text(0, 0) != "t")
        throw FleetError("The fleet store has no audit tables yet. Create them once with "
                         "quernal-setup --store URL --create-schema.");
    StoreResult id = store.execute(std::string("SELECT store_id::text FROM ") + kFleetSchema + ".store_info");
    // Zero rows means the single identity row was removed.
    if (id.rows() != 1)
        throw FleetError("The fleet store's identity is missing. Run quernal-setup --store URL --create-schema.");
    return id.text(0, 0);
}

} // namespace quernal
