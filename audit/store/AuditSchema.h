#pragma once

#include "audit/store/AuditDatabases.h"

#include <string>
#include <vector>

namespace quernal {

// Path fields hold file paths, which compare exactly: two names that differ only in case are
// two files. Every other text compares without case.
enum class FieldKind { Text, Path, Long, Integer, YesNo };

struct FieldDef {
    const char* name;
    FieldKind kind;
};

struct TableDef {
    const char* name;
    std::vector<FieldDef> fields;
    bool addedLater = false;   // files made before it came lack it; the audit adds it to them
};

struct IndexDef {
    const char* name;
    const char* table;
    const char* columns;   // comma-separated
};

struct ViewDef {
    const char* name;
    const char* select;
};

struct DatabaseSchema {
    std::vector<TableDef> tables;
    std::vector<IndexDef> indexes;
    std::vector<ViewDef> views;
};

const DatabaseSchema& SchemaOf(AuditDb db);

// The kind of a field as the schema declares it; Text for anything the schema does not list
// (aliases of SQL sources), so only declared Yes/No fields read as booleans.
FieldKind KindOfField(const std::string& table, const std::string& field);

// Creates the tables, indexes and views of the file and its shipped rows, in one transaction.
void CreateSchema(Database& database, AuditDb db);

// Brings a file made by an earlier setup up to the current schema without touching its rows:
// adds the tables and indexes added since, and an exact index for each path field that was made
// to compare without case. A file that lacks any other table is not ours, and is left for the caller to
// refuse. Returns false when nothing needed doing.
bool UpgradeSchema(Database& database, AuditDb db);

// The characters that can never separate the parts of a date: every byte value 1-255 but
// "/", "-", ".", "," and the blank, each as the Latin-1 character of that byte in UTF-8.
std::vector<std::string> ShippedNonSeparators();

} // namespace quernal
