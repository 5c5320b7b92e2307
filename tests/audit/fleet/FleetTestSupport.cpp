#include "tests/audit/fleet/FleetTestSupport.h"

#include "audit/fleet/FleetSchema.h"

#include <sys/wait.h>
#include <unistd.h>

namespace tqxtest {

using namespace quernal;

PostgresEnvironment& PostgresEnvironment::Instance()
{
    // gtest owns and deletes the environments it is given.
    static PostgresEnvironment* environment =
        static_cast<PostgresEnvironment*>(::testing::AddGlobalTestEnvironment(new PostgresEnvironment));
    return *environment;
}


void FleetStoreTest::SetUp()
{
    PostgresEnvironment& environment = PostgresEnvironment::Instance();
    if (!environment.server())
        GTEST_SKIP() << environment.whyNot();
    url = environment.server()->Url(environment.server()->CreateDatabase());
    StoreConnection store = connect();
    CreateFleetSchema(store);
}

std::int64_t FleetStoreTest::central(const char* table, const std::string& machineKey, bool live) const
{
    StoreConnection store = connect();
    const std::string sql = std::string("SELECT count(*) FROM quernal.") + table + " WHERE machine_key = $1" +
                            (live ? " AND cleaned_at IS NULL" : "");
    return std::stoll(store.execute(sql, {machineKey}).text(0, 0));
}

void FillAuditTrail(const TempProgramFolder& folder, int files)
{
    Database log = folder.open(AuditDb::Log);
    Database audit = folder.open(AuditDb::TqxAudit);
    Database::Transaction logWrites(log);
    Database::Transaction auditWrites(audit);
    for (int i = 0; i < files; ++i) {
        const std::string path = i == 0 ? "/data/caf\xe9.doc" : "/data/file" + std::to_string(i) + ".doc";
        log.statement("INSERT INTO FilesDiag (Fname, Positive, User_ID, Auth_Code, Comp_ID, Date_Time, Network) "
                      "VALUES (?1, ?2, 'ANN', 'f00d', 'PC1', '13/12/2026 10:00:00', 0)")
            .bindAll({FieldValue(path), FieldValue(i % 2)})
            .run();
        for (int finding = 0; finding < 3; ++finding) {
            // The second file's first two findings are equal in every field.
            const int offset = i == 1 && finding == 1 ? 0 : finding;
            log.statement("INSERT INTO FileLog (Fname, Offset, LinkDate, User_ID, Auth_Code, Comp_ID, Date_Time, "
                          "Positive, Rect, Network) VALUES (?1, ?2, ?3, 'ANN', 'f00d', 'PC1', '13/12/2026 10:00:00', "
                          "1, 0, 0)")
                .bindAll({FieldValue(path), FieldValue(std::to_string(offset * 64)),
                          i == 2 ? FieldValue() : FieldValue("dd/MM/yy\ttab")})
                .run();
        }
        audit.statement("INSERT INTO FileInfo (PathName, Size, Attrib, CompName, Product, ProductVer, NoSDates, "
                        "Copyright, Location) VALUES (?1, ?2, 'A', ?3, 'Writer', '1.0', ?4, 1, 2)")
            .bindAll({FieldValue(path), FieldValue(1000 + i), FieldValue(i % 3 == 0 ? "Acme" : "Globex"),
                      FieldValue(i % 4)})
            .run();
        audit.statement("INSERT INTO FileComp (PathName, Hex) VALUES (?1, '00ff')").bindAll({FieldValue(path)}).run();
    }
    logWrites.commit();
    auditWrites.commit();
    Database system = folder.open(AuditDb::SysInfo);
    system.execute("INSERT INTO PCInfo (User, ProductName, RAM) VALUES ('Ann Smith', 'Debian GNU/Linux 12', '16384')");
    system.execute("INSERT INTO DriveInfo (Drive, FSystem) VALUES ('/', 'ext4'), ('/home', 'xfs')");
    Database tqx = folder.open(AuditDb::Tqx);
    tqx.execute("INSERT INTO SDate (ShortDate, Element) VALUES ('dd/MM/yy', 'y')");
}

int ExitCodeInChild(const std::function<void()>& body)
{
    const pid_t child = fork();
    if (child == 0) {
        try {
            body();
        } catch (...) {
            _exit(3);
        }
        _exit(0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

std::int64_t LocalRows(const TempProgramFolder& folder, AuditDb db, const char* table)
{
    Database file = folder.open(db);
    Statement count = file.prepare(std::string("SELECT count(*) FROM ") + QuotedIdentifier(table));
    count.step();
    return count.columnInteger(0);
}

} // namespace tqxtest
