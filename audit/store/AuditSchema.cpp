#include "audit/store/AuditSchema.h"

#include "audit/store/StoreError.h"

#include <algorithm>
#include <sqlite3.h>
#include <strings.h>

namespace quernal {

namespace {

constexpr FieldKind T = FieldKind::Text;
constexpr FieldKind P = FieldKind::Path;
constexpr FieldKind L = FieldKind::Long;
constexpr FieldKind I = FieldKind::Integer;
constexpr FieldKind B = FieldKind::YesNo;

// What quernal-sync has sent from this file's tables to a fleet store: per batch the store
// committed, the store and machine it went to, the table, and the batch's row keys packed in
// one BLOB (kept in a TEXT column, which stores a BLOB as it is). Kept in the file whose rows
// it names, so a copied folder carries it along.
const TableDef kFleetSent{"FleetSentKeys", {{"Target", FieldKind::Path}, {"TableName", FieldKind::Text},
                                            {"Keys", FieldKind::Path}},
                          true};
const IndexDef kFleetSentTarget{"FleetSentKeys_Target", "FleetSentKeys", "Target, TableName"};

const DatabaseSchema kTqx{
    {
        {"SDate", {{"ShortDate", P}, {"Element", T}}},
        {"NoSep", {{"Separator", T}}},
        kFleetSent,
    },
    {
        {"ShortDate", "SDate", "ShortDate"},
        {"Separator", "NoSep", "Separator"},
        kFleetSentTarget,
    },
    {},
};

// The correction tables share one layout; PartRect adds the two flags of a partial fix.
std::vector<FieldDef> CorrectionFields(bool partial)
{
    std::vector<FieldDef> fields{{"Fname", P}, {"Offset", T}, {"LinkDate", T}};
    if (partial) {
        fields.push_back({"Positive", B});
        fields.push_back({"Rect", B});
    }
    fields.insert(fields.end(), {{"User_ID", T}, {"Auth_Code", T}, {"Date_Time", T}, {"Comp_ID", T},
                                 {"Manual", B}, {"Network", B}});
    return fields;
}

const DatabaseSchema kLog{
    {
        {"Log", {{"User_ID", T}, {"Auth_Code", T}, {"Comp_ID", T}}},
        {"FilesDiag",
         {{"Fname", P}, {"Positive", B}, {"User_ID", T}, {"Auth_Code", T}, {"Comp_ID", T}, {"Date_Time", T},
          {"Network", B}}},
        {"FileLog",
         {{"Fname", P}, {"Offset", T}, {"LinkDate", T}, {"User_ID", T}, {"Auth_Code", T}, {"Comp_ID", T},
          {"Date_Time", T}, {"Positive", B}, {"Rect", B}, {"Network", B}}},
        {"Rect", CorrectionFields(false)},
        {"NotRect", CorrectionFields(false)},
        {"PartRect", CorrectionFields(true)},
        // Files that could not be read and folders that could not be listed: never recorded
        // as clean, so the audit shows what it did not cover.
        {"ScanErrors",
         {{"Fname", P}, {"Reason", T}, {"User_ID", T}, {"Auth_Code", T}, {"Comp_ID", T}, {"Date_Time", T}},
         true},
        kFleetSent,
    },
    {
        {"Fname", "FileLog", "Fname"},
        // Not named by the design: they keep the lookup of a file's diagnoses and the login
        // lookup index seeks as the log grows.
        {"FilesDiag_Fname", "FilesDiag", "Fname"},
        // The short-date graph counts the history by verdict.
        {"FilesDiag_Positive", "FilesDiag", "Positive"},
        {"Log_User_Comp", "Log", "User_ID, Comp_ID"},
        kFleetSentTarget,
    },
    {},
};

const DatabaseSchema kTqxAudit{
    {
        {"FileInfo",
         {{"PathName", P}, {"Size", L}, {"Attrib", T}, {"CompName", T}, {"Product", T}, {"ProductVer", T},
          {"NoSDates", L}, {"Copyright", B}, {"Location", I}}},
        {"FileComp", {{"PathName", P}, {"Hex", T}}},
        kFleetSent,
    },
    {
        {"PathName", "FileInfo", "PathName"},
        {"FileComp_PathName_Hex", "FileComp", "PathName, Hex"},
        // The result pages group and pick file records by these without sorting the table:
        // the application lists, the company list and lookups, the ownership counts.
        {"FileInfo_Product_CompName", "FileInfo", "Product, CompName, NoSDates"},
        {"FileInfo_CompName", "FileInfo", "CompName, NoSDates"},
        {"FileInfo_Copyright_NoSDates", "FileInfo", "Copyright, NoSDates"},
        kFleetSentTarget,
    },
    {
        // Per company, its files that carry short dates; files without a company count as
        // "Unknown" even if a blank or empty name slipped into the record.
        {"QCompList_SDates",
         "SELECT CompName, Count(*) AS NumberOfDups FROM ("
         "SELECT CASE WHEN FileInfo.CompName IS NULL OR trim(FileInfo.CompName) = '' THEN 'Unknown' "
         "ELSE FileInfo.CompName END AS CompName FROM FileInfo WHERE FileInfo.NoSDates > 0) "
         "GROUP BY CompName COLLATE NOCASE"},
        {"QSysDir", "SELECT Count(*) AS NumberOfDups FROM FileInfo WHERE FileInfo.Location = 1"},
    },
};

std::vector<FieldDef> TextFields(std::initializer_list<const char*> names)
{
    std::vector<FieldDef> fields;
    for (const char* name : names)
        fields.push_back({name, T});
    return fields;
}

const DatabaseSchema kSysInfo{
    {
        {"PCInfo", TextFields({"User", "Organisation", "ProductID", "ProductName", "Version", "VersionPlus",
                               "Processor0", "Processor1", "Processor2", "RAM", "WinDir", "SysDir", "ShortDate",
                               "LongDate"})},
        {"DriveInfo", TextFields({"Drive", "VolName", "SerNum", "FSystem", "DrvType", "FSysFlag", "MCL", "FreeDrv"})},
        {"GraphsInfo", TextFields({"G1SDate", "G1NoSDate", "G2App", "G2User", "G3firstV", "G3secondV", "G3thirdV",
                                   "G3fourthV", "G3fifthV", "G3sixthV", "G3first", "G3second", "G3third", "G3fourth",
                                   "G3fifth", "G3sixth", "G4Sys", "G4App", "G4User"})},
        kFleetSent,
    },
    {kFleetSentTarget},
    {},
};

const char* SqlType(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Text:
        return "TEXT COLLATE NOCASE";
    case FieldKind::Path:
        return "TEXT";
    default:
        return "INTEGER";
    }
}

std::string CreateTableSql(const TableDef& table)
{
    std::string sql = "CREATE TABLE " + QuotedIdentifier(table.name) + " (";
    for (std::size_t i = 0; i < table.fields.size(); ++i) {
        if (i > 0)
            sql += ", ";
        sql += QuotedIdentifier(table.fields[i].name) + " " + SqlType(table.fields[i].kind);
    }
    return sql + ")";
}

std::string CreateIndexSql(const IndexDef& index)
{
    return std::string("CREATE INDEX ") + QuotedIdentifier(index.name) + " ON " + QuotedIdentifier(index.table) +
           " (" + index.columns + ")";
}

// Whether a path field of a file made by an earlier setup still compares without case.
bool ComparesWithoutCase(Database& database, const char* table, const char* column)
{
    const char* collation = nullptr;
    if (sqlite3_table_column_metadata(database.handle(), "main", table, column, nullptr, &collation, nullptr,
                                      nullptr, nullptr) != SQLITE_OK)
        return false;
    return collation && strcasecmp(collation, "NOCASE") == 0;
}

bool HasIndex(Database& database, const std::string& name)
{
    Statement query = database.prepare("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?1");
    query.bind(1, FieldValue(name));
    return query.step();
}

} // namespace

const DatabaseSchema& SchemaOf(AuditDb db)
{
    switch (db) {
    case AuditDb::Tqx:
        return kTqx;
    case AuditDb::Log:
        return kLog;
    case AuditDb::TqxAudit:
        return kTqxAudit;
    case AuditDb::SysInfo:
        return kSysInfo;
    }
    throw StoreError("unknown database");
}

FieldKind KindOfField(const std::string& table, const std::string& field)
{
    for (AuditDb db : kAllAuditDbs) {
        for (const TableDef& def : SchemaOf(db).tables) {
            if (strcasecmp(def.name, table.c_str()) != 0)
                continue;
            for (const FieldDef& f : def.fields) {
                if (strcasecmp(f.name, field.c_str()) == 0)
                    return f.kind;
            }
        }
    }
    return FieldKind::Text;
}

std::vector<std::string> ShippedNonSeparators()
{
    std::vector<std::string> characters;
    for (int byte = 1; byte <= 255; ++byte) {
        if (byte == '/' || byte == '-' || byte == '.' || byte == ',' || byte == ' ')
            continue;
        std::string utf8;
        if (byte < 0x80) {
            utf8 += static_cast<char>(byte);
        } else {
            utf8 += static_cast<char>(0xC0 | (byte >> 6));
            utf8 += static_cast<char>(0x80 | (byte & 0x3F));
        }
        characters.push_back(utf8);
    }
    return characters;
}

void CreateSchema(Database& database, AuditDb db)
{
    const DatabaseSchema& schema = SchemaOf(db);
    Database::Transaction transaction(database);
    for (const TableDef& table : schema.tables)
        database.execute(CreateTableSql(table).c_str());
    for (const IndexDef& index : schema.indexes)
        database.execute(CreateIndexSql(index).c_str());
    for (const ViewDef& view : schema.views) {
        std::string sql = std::string("CREATE VIEW ") + QuotedIdentifier(view.name) + " AS " + view.select;
        database.execute(sql.c_str());
    }
    if (db == AuditDb::Tqx) {
        Statement& insert = database.statement("INSERT INTO NoSep (Separator) VALUES (?1)");
        for (const std::string& character : ShippedNonSeparators())
            insert.bindAll({FieldValue(character)}).run();
    }
    transaction.commit();
}

bool UpgradeSchema(Database& database, AuditDb db)
{
    const DatabaseSchema& schema = SchemaOf(db);
    std::vector<std::string> changes;
    std::vector<std::string> addedTables;
    for (const TableDef& table : schema.tables) {
        if (!database.hasTable(table.name)) {
            if (table.addedLater) {
                changes.push_back(CreateTableSql(table));
                addedTables.push_back(table.name);
            }
            continue;
        }
        for (const FieldDef& field : table.fields) {
            if (field.kind != FieldKind::Path || !ComparesWithoutCase(database, table.name, field.name))
                continue;
            const std::string index = std::string(table.name) + "_" + field.name + "_Exact";
            if (!HasIndex(database, index))
                changes.push_back("CREATE INDEX " + QuotedIdentifier(index) + " ON " +
                              QuotedIdentifier(table.name) + " (" + QuotedIdentifier(field.name) + " COLLATE BINARY)");
        }
    }
    // Indexes added since keep the result pages' lookups seeks on a long history too; adding
    // one changes no row.
    for (const IndexDef& index : schema.indexes) {
        const bool added = std::find(addedTables.begin(), addedTables.end(), index.table) != addedTables.end();
        if ((added || database.hasTable(index.table)) && !HasIndex(database, index.name))
            changes.push_back(CreateIndexSql(index));
    }
    if (changes.empty())
        return false;
    Database::Transaction transaction(database);
    for (const std::string& sql : changes)
        database.execute(sql.c_str());
    transaction.commit();
    return true;
}

} // namespace quernal
