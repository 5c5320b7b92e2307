#pragma once

#include "audit/store/Database.h"

#include <string>
#include <string_view>
#include <vector>

namespace quernal {

// The four database files of the program folder. Each name has exactly one spelling,
// because the file system tells case apart.
enum class AuditDb { Tqx, Log, TqxAudit, SysInfo };

inline constexpr AuditDb kAllAuditDbs[] = {AuditDb::Tqx, AuditDb::Log, AuditDb::TqxAudit, AuditDb::SysInfo};

const char* DatabaseFileName(AuditDb db);   // "TQX.dat", "LOG.dat", "TQXAUDIT.dat", "SysInfo.dat"

// Checks, reading only, that one of the four files in the program folder is a database made by
// quernal-setup: every table and stored query it must hold is there, but for the tables added
// since an earlier setup. Throws StoreError with a text for people: it names the file (and the
// table) and says what to do, for a missing file, a missing table and a file that is not a
// database, an empty one included.
void CheckAuditDatabase(const std::string& programFolder, AuditDb db);

// Opens one of the four files once CheckAuditDatabase has found it to be ours, and throws as
// that does. A file made by an earlier setup gets the tables added since (ScanErrors) and
// exact indexes for its path fields; its rows stay as they are.
Database OpenAuditDatabase(const std::string& programFolder, AuditDb db);

// The connection a scan writes through: LOG.dat, with TQXAUDIT.dat and TQX.dat attached, so
// that one commit holds a batch of files' rows in all three files or in none. Each file is
// checked as OpenAuditDatabase checks it. Throws StoreError when a file cannot be used, or is
// held by a program that keeps it in write-ahead mode, which cannot commit across files.
Database OpenScanDatabases(const std::string& programFolder);

// Readies a connection OpenScanDatabases made for writing batches of files: a batch touches
// index pages all over the files, and a cache that holds them all keeps SQLite from writing a
// page out and in again within one batch; the statements that insert many rows at once keep
// their undo pages in memory.
void PrepareScanDatabasesForBatches(Database& scan);

} // namespace quernal
