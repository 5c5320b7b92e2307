#include "audit/fleet/FleetAccess.h"
#include "audit/fleet/FleetError.h"
#include "audit/fleet/FleetSchema.h"
#include "audit/fleet/FleetSync.h"
#include "audit/store/AuditQueries.h"
#include "audit/store/AuditSchema.h"
#include "tests/audit/fleet/FleetTestSupport.h"

#include <gtest/gtest.h>

using namespace quernal;

namespace {

const auto& kServer = tqxtest::PostgresEnvironment::Instance();

class FleetSchemaTest : public tqxtest::FleetStoreTest {};

TEST_F(FleetSchemaTest, CreatingAgainKeepsRowsAndIdentityAndRestoresWhatAnEarlierVersionLacked)
{
    tqxtest::TempProgramFolder folder;
    tqxtest::FillAuditTrail(folder, 5);
    StoreConnection store = connect();
    const std::string id = FleetStoreId(store);
    SyncToFleet(store, {folder.path(), "pc-a", "PC1"});

    // As a store made before the path bytes and the company index came.
    store.execute("DROP VIEW quernal_live.fileinfo CASCADE");
    store.execute("ALTER TABLE quernal.fileinfo DROP COLUMN pathname_bytes");
    store.execute("DROP INDEX quernal.fileinfo_compname");
    CreateFleetSchema(store);
    CreateFleetSchema(store);

    EXPECT_EQ(FleetStoreId(store), id);
    EXPECT_EQ(central("fileinfo", "pc-a"), 5);
    EXPECT_EQ(store.execute("SELECT count(*) FROM information_schema.columns WHERE table_schema = 'quernal' AND "
                            "table_name = 'fileinfo' AND column_name = 'pathname_bytes'")
                  .text(0, 0),
              "1");
    EXPECT_EQ(store.execute("SELECT to_regclass('quernal.fileinfo_compname') IS NOT NULL").text(0, 0), "t");
    EXPECT_EQ(store.execute("SELECT count(*) FROM quernal_live.fileinfo").text(0, 0), "5");
}

// A store made before roles and row security: syncs warn that it protects no PC from another;
// creating the schema again adds the roles, grants and policies and keeps every row.
TEST_F(FleetSchemaTest, AStoreOfAnEarlierVersionIsSecuredInPlaceAndKeepsItsRows)
{
    tqxtest::PostgresServer& server = *kServer.server();
    const std::string oldUrl = server.Url(server.CreateDatabase());
    StoreConnection store = StoreConnection::Connect(oldUrl);
    CreateFleetTables(store);
    const std::string id = FleetStoreId(store);
    tqxtest::TempProgramFolder folder;
    tqxtest::FillAuditTrail(folder, 5);
    EXPECT_TRUE(SyncToFleet(store, {folder.path(), "pc-a", "PC1"}).unprotectedStore);
    // What anyone could do to such a store, and the upgrade must not undo.
    store.execute("UPDATE quernal.fileinfo SET cleaned_at = now() WHERE size = 1000");

    CreateFleetSchema(store);
    EXPECT_EQ(FleetStoreId(store), id);
    EXPECT_EQ(store.execute("SELECT count(*), count(cleaned_at) FROM quernal.fileinfo").text(0, 1), "1");
    EXPECT_EQ(store.execute("SELECT count(*) FROM quernal.filelog").text(0, 0), "15");
    EXPECT_EQ(store.execute("SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                            "WHERE n.nspname = 'quernal' AND c.relkind = 'r' AND NOT (c.relrowsecurity AND "
                            "c.relforcerowsecurity AND pg_get_userbyid(c.relowner) = 'quernal_owner')")
                  .text(0, 0),
              "0");
    EXPECT_FALSE(SyncToFleet(store, {folder.path(), "pc-a", "PC1"}).unprotectedStore);

    AddPcRole(store, "pc_old", "pc-a");
    StoreConnection pc = StoreConnection::Connect(oldUrl + " user=pc_old");
    EXPECT_EQ(SyncToFleet(pc, {folder.path(), "pc-a", "PC1"}).sent(), 0);
    EXPECT_THROW(pc.execute("DELETE FROM quernal.filelog"), FleetError);
    EXPECT_EQ(pc.execute("SELECT count(*) FROM quernal_live.fileinfo").text(0, 0), "4");
}

// The README's set-up: an administrator's login that may create roles and owns the database,
// but is no superuser, makes the store and registers a PC, which then syncs.
TEST_F(FleetSchemaTest, AnAdministratorWhoIsNoSuperuserSetsUpTheStore)
{
    tqxtest::PostgresServer& server = *kServer.server();
    const std::string database = server.CreateDatabase();
    {
        StoreConnection superuser = StoreConnection::Connect(server.Url(database));
        superuser.execute("DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'fleetadmin') THEN "
                          "CREATE ROLE fleetadmin LOGIN CREATEROLE; END IF; END $$");
        superuser.execute("ALTER DATABASE " + database + " OWNER TO fleetadmin");
    }
    const std::string adminUrl = server.Url(database) + " user=fleetadmin";
    StoreConnection admin = StoreConnection::Connect(adminUrl);
    CreateFleetSchema(admin);
    CreateFleetSchema(admin);
    AddPcRole(admin, "pc_admin_made", "key-m");
    tqxtest::TempProgramFolder folder;
    tqxtest::FillAuditTrail(folder, 2);
    StoreConnection pc = StoreConnection::Connect(server.Url(database) + " user=pc_admin_made");
    EXPECT_EQ(SyncToFleet(pc, {folder.path(), "key-m", "PC1"}).sent(), 2 * 6 + 4);
    EXPECT_EQ(admin.execute("SELECT count(*) FROM quernal_live.filelog").text(0, 0), "6");
    // The owner's group passes the policies, though row security applies to it: it syncs
    // under any key, and a verify of its own rewrites a row changed in the store.
    SyncToFleet(admin, {folder.path(), "key-o", "PC1"});
    admin.execute("UPDATE quernal.fileinfo SET compname = 'Forged' WHERE machine_key = 'key-o'");
    SyncRequest verify{folder.path(), "key-o", "PC1"};
    verify.verify = true;
    const SyncSummary verified = SyncToFleet(admin, verify);
    EXPECT_EQ(verified.repaired(), 2);
    EXPECT_EQ(admin.execute("SELECT count(*) FROM quernal.fileinfo WHERE compname = 'Forged'").text(0, 0), "0");
}

std::vector<std::string> LocalRowsOf(const tqxtest::TempProgramFolder& folder, const char* sql)
{
    Database audit = folder.open(AuditDb::TqxAudit);
    Statement query = audit.prepare(sql);
    std::vector<std::string> rows;
    while (query.step()) {
        std::string row;
        for (int column = 0; column < query.columnCount(); ++column)
            row += (column ? "|" : "") + query.columnText(column);
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::string> StoreRowsOf(StoreConnection& store, const char* sql)
{
    StoreResult result = store.execute(sql);
    std::vector<std::string> rows;
    for (int row = 0; row < result.rows(); ++row) {
        std::string text;
        for (int column = 0; column < 2; ++column) {
            if (column == 1 && std::string(sql) == kOwnerListQuery)
                break;
            text += (column ? "|" : "") + result.text(row, column);
        }
        rows.push_back(text);
    }
    return rows;
}

// The catalogue's SQL, as the result pages run it on the local files, runs as it is on the
// live views (search_path quernal_live, quernal) and gives the same rows for one PC; over
// several PCs it counts them all, and machine_key narrows it to one.
TEST_F(FleetSchemaTest, TheCataloguesQueriesRunOnTheLiveViews)
{
    tqxtest::TempProgramFolder first, second;
    tqxtest::FillAuditTrail(first, 8);
    tqxtest::FillAuditTrail(second, 3);
    {
        Database audit = second.open(AuditDb::TqxAudit);
        audit.execute("UPDATE FileInfo SET CompName = 'ACME'");
    }
    StoreConnection store = connect();
    SyncToFleet(store, {first.path(), "pc-a", "PC1"});
    store.execute("SET search_path = quernal_live, quernal");
    for (const char* sql : {kVendorCountsQuery, kOwnerListQuery})
        EXPECT_EQ(StoreRowsOf(store, sql), LocalRowsOf(first, sql)) << sql;

    SyncToFleet(store, {second.path(), "pc-b", "PC2"});
    // Files with short dates: pc-a's Acme 3, 6 and Globex 1, 2, 5, 7; pc-b's 1, 2 as ACME,
    // which is the same company: names compare without case, as in the local files.
    StoreResult vendors = store.execute(kVendorCountsQuery);
    ASSERT_EQ(vendors.rows(), 2);
    EXPECT_EQ(vendors.text(0, 1), "4");
    EXPECT_EQ(vendors.text(1, 1), "4");
    StoreResult perPc = store.execute("SELECT CompName, count(DISTINCT machine_key) AS PCs, count(*) AS Files "
                                      "FROM FileInfo WHERE NoSDates > 0 GROUP BY CompName ORDER BY 1");
    ASSERT_EQ(perPc.rows(), 2);
    EXPECT_EQ(perPc.text(0, 0).size(), 4u);
    EXPECT_EQ(perPc.text(0, 1), "2");
    EXPECT_EQ(perPc.text(1, 0), "Globex");
    EXPECT_EQ(perPc.text(1, 1), "1");
    StoreResult onePc = store.execute("SELECT sum(NumberOfDups) FROM qcomplist_sdates WHERE machine_key = 'pc-b'");
    EXPECT_EQ(onePc.text(0, 0), "2");
}

} // namespace
