#include "audit/store/AuditDatabases.h"

#include "audit/store/AuditSchema.h"
#include "audit/store/StoreError.h"
#include "audit/store/StoreFailure.h"

#include <sys/stat.h>

namespace quernal {

const char* DatabaseFileName(AuditDb db)
{
    switch (db) {
    case AuditDb::Tqx:
        return "TQX.dat";
    case AuditDb::Log:
        return "LOG.dat";
    case AuditDb::TqxAudit:
        return "TQXAUDIT.dat";
    case AuditDb::SysInfo:
        return "SysInfo.dat";
    }
    return "";
}

void CheckAuditDatabase(const std::string& programFolder, AuditDb db)
{
    const std::string path = programFolder + DatabaseFileName(db);
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        throw StoreError("The database file " + path +
                         " is missing. Run quernal-setup to create the program folder and its databases.");

    // Read only, so that nothing is written into a file before it is known to be ours. But a
    // journal beside it means a writer was interrupted (or is at work): only a connection that
    // may write can roll the file back to its last commit, and SQLite lets no reader in before.
    const Database database = stat((path + "-journal").c_str(), &info) == 0 ? Database::Open(path)
                                                                           : Database::OpenReadOnly(path);
    const DatabaseSchema& schema = SchemaOf(db);
    auto require = [&](const char* name, const char* kind) {
        if (!database.hasTable(name))
            throw StoreError("The database file " + path + " has no " + kind + " \"" + name +
                             "\": it was not made by quernal-setup. Move it aside and run quernal-setup to "
                             "create a new one.");
    };
    // A table added later is missing from a file an earlier setup made; opening adds it.
    for (const TableDef& table : schema.tables) {
        if (!table.addedLater)
            require(table.name, "table");
    }
    for (const ViewDef& view : schema.views)
        require(view.name, "stored query");
}

Database OpenAuditDatabase(const std::string& programFolder, AuditDb db)
{
    CheckAuditDatabase(programFolder, db);
    Database database = Database::Open(programFolder + DatabaseFileName(db));
    UpgradeSchema(database, db);
    return database;
}

Database OpenScanDatabases(const std::string& programFolder)
{
    OpenAuditDatabase(programFolder, AuditDb::TqxAudit);
    OpenAuditDatabase(programFolder, AuditDb::Tqx);
    Database database = OpenAuditDatabase(programFolder, AuditDb::Log);
    database.Attach(programFolder + DatabaseFileName(AuditDb::TqxAudit), "audit");
    database.Attach(programFolder + DatabaseFileName(AuditDb::Tqx), "tqx");
    const StoreSubject subject{"the audit databases LOG.dat, TQXAUDIT.dat and TQX.dat in " + programFolder,
                               programFolder};
    database.setSubject(subject);
    for (const std::string schema : {"main", "audit", "tqx"}) {
        database.execute(("PRAGMA " + schema + ".synchronous=FULL").c_str());
        Statement mode = database.prepare("PRAGMA " + schema + ".journal_mode");
        if (mode.step() && mode.columnText(0) == "wal")
            throw StoreError(StoreFaultText(StoreFault::Locked, subject, "a program keeps them in write-ahead mode"));
    }
    return database;
}

void PrepareScanDatabasesForBatches(Database& scan)
{
    scan.execute("PRAGMA cache_size = -32768");
    scan.execute("PRAGMA audit.cache_size = -32768");
    scan.execute("PRAGMA tqx.cache_size = -32768");
    scan.execute("PRAGMA temp_store = MEMORY");
}

} // namespace quernal
