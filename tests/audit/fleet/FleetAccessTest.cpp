#include "audit/fleet/FleetAccess.h"
#include "audit/fleet/FleetError.h"
#include "audit/fleet/FleetSync.h"
#include "tests/audit/fleet/FleetTestSupport.h"

#include <gtest/gtest.h>

using namespace quernal;

namespace {

const auto& kServer = tqxtest::PostgresEnvironment::Instance();

// Two PCs with roles of their own, B's rows in the store; what A's role tries against them.
class FleetAccessTest : public tqxtest::FleetStoreTest {
protected:
    void SetUp() override
    {
        tqxtest::FleetStoreTest::SetUp();
        if (IsSkipped())
            return;
        StoreConnection owner = connect();
        AddPcRole(owner, "pc_a", "key-a");
        AddPcRole(owner, "pc_b", "key-b");
        tqxtest::FillAuditTrail(folderB, 4);
        StoreConnection b = StoreConnection::Connect(urlAs("pc_b"));
        SyncToFleet(b, {folderB.path(), "key-b", "PC2"});
    }

    // Every row of key-b, as the owner sees it, in one text.
    std::string rowsOfB() const
    {
        StoreConnection owner = connect();
        std::string all;
        for (const char* table : {"filelog", "fileinfo", "pcinfo"}) {
            all += owner.execute(std::string("SELECT string_agg(t::text, '|' ORDER BY t::text) FROM quernal.") + table +
                                     " AS t WHERE machine_key = 'key-b'")
                       .text(0, 0);
        }
        return all;
    }

    tqxtest::TempProgramFolder folderB;
};

// What the server answers: refused for want of a right, or done with this many rows.
std::string Outcome(StoreConnection& store, const std::string& sql)
{
    try {
        StoreResult result = store.execute(sql);
        return result.rows() == 1 && result.columns() == 1 ? "rows " + result.text(0, 0) : "done";
    } catch (const FleetError& error) {
        return error.sqlState() == kInsufficientPrivilege ? "refused" : "error " + std::string(error.what());
    }
}

TEST_F(FleetAccessTest, APcsRoleCannotWriteMarkOrReadAnotherPcsRows)
{
    const std::string before = rowsOfB();
    ASSERT_NE(before.find("Globex"), std::string::npos);
    StoreConnection a = StoreConnection::Connect(urlAs("pc_a"));
    struct Case {
        const char* sql;
        const char* outcome;
    };
    const Case cases[] = {
        {"INSERT INTO quernal.filelog (machine_key, row_digest, occurrence) VALUES ('key-b', '\\x00', 0)", "refused"},
        {"INSERT INTO quernal.pc_roles (machine_key, role_name) VALUES ('key-b', 'pc_a')", "refused"},
        {"UPDATE quernal.pc_roles SET machine_key = 'key-b'", "refused"},
        {"UPDATE quernal.fileinfo SET compname = 'Forged'", "refused"},
        {"UPDATE quernal.fileinfo SET synced_at = now()", "refused"},
        {"UPDATE quernal.filelog SET machine_key = 'key-a'", "refused"},
        {"DELETE FROM quernal.filelog WHERE machine_key = 'key-b'", "refused"},
        {"TRUNCATE quernal.filelog", "refused"},
        {"DROP TABLE quernal.filelog", "refused"},
        {"ALTER TABLE quernal.filelog DISABLE ROW LEVEL SECURITY", "refused"},
        // Marking passes the column's right, and row security leaves it no row of B to mark.
        {"WITH marked AS (UPDATE quernal.filelog SET cleaned_at = now() WHERE machine_key = 'key-b' RETURNING 1) "
         "SELECT count(*) FROM marked",
         "rows 0"},
        {"SELECT count(*) FROM quernal.filelog WHERE machine_key = 'key-b'", "rows 0"},
        {"SELECT count(*) FROM quernal_live.fileinfo", "rows 0"},
        {"SELECT count(*) FROM quernal.pc_roles", "rows 1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Outcome(a, c.sql), c.outcome) << c.sql;
    EXPECT_EQ(rowsOfB(), before);
}

TEST_F(FleetAccessTest, ASyncUnderAKeyNotRegisteredForTheRoleIsRefusedBeforeSendingAnything)
{
    tqxtest::TempProgramFolder folderA;
    tqxtest::FillAuditTrail(folderA, 2);
    // A's own role under B's key, and a role the owner never registered under any key.
    for (const auto& [role, key] : {std::pair<std::string, std::string>{"pc_a", "key-b"}, {"pc_b", "key-a"}}) {
        StoreConnection store = StoreConnection::Connect(urlAs(role));
        try {
            SyncToFleet(store, {folderA.path(), key, "PC1"});
            ADD_FAILURE() << role << " synced under " << key;
        } catch (const FleetError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find("role " + role + " write rows of machine key " + key), std::string::npos) << message;
            EXPECT_NE(message.find("--add-pc " + role + " --machine-key " + key), std::string::npos) << message;
        }
    }
    {
        StoreConnection owner = connect();
        owner.execute("CREATE ROLE stranger LOGIN");
    }
    StoreConnection stranger = StoreConnection::Connect(urlAs("stranger"));
    EXPECT_THROW(SyncToFleet(stranger, {folderA.path(), "key-a", "PC1"}), FleetError);
    EXPECT_EQ(central("filelog", "key-a", false), 0);
    EXPECT_EQ(central("filelog", "key-b", false), 12);
    // Registered, A's role syncs its own rows, and only those.
    StoreConnection a = StoreConnection::Connect(urlAs("pc_a"));
    EXPECT_EQ(SyncToFleet(a, {folderA.path(), "key-a", "PC1"}).sent(), 2 * 6 + 4);
    EXPECT_EQ(central("filelog", "key-a"), 6);
}

TEST_F(FleetAccessTest, TheReportRoleReadsEveryPcAndWritesNothing)
{
    StoreConnection owner = connect();
    owner.execute("DROP ROLE IF EXISTS auditor");
    owner.execute("CREATE ROLE auditor LOGIN IN ROLE quernal_report");
    StoreConnection report = StoreConnection::Connect(urlAs("auditor"));
    EXPECT_EQ(Outcome(report, "SELECT count(*) FROM quernal_live.filelog WHERE machine_key = 'key-b'"), "rows 12");
    EXPECT_EQ(Outcome(report, "SELECT count(*) FROM quernal.pc_roles"), "rows 2");
    for (const char* sql : {"INSERT INTO quernal.filelog (machine_key, row_digest, occurrence) VALUES ('x', '\\x00', 0)",
                            "UPDATE quernal.filelog SET cleaned_at = now()", "DELETE FROM quernal.fileinfo",
                            "INSERT INTO quernal.pc_roles VALUES ('x', 'auditor')"})
        EXPECT_EQ(Outcome(report, sql), "refused") << sql;
}

TEST_F(FleetAccessTest, RegisteringRefusesWhatRowSecurityCouldNotBind)
{
    StoreConnection owner = connect();
    struct Case {
        const char* role;
        const char* key;
        const char* says;
    };
    const Case cases[] = {
        {"pc_c", "key-b", "registered for role pc_b already"},
        {"tqx", "key-t", "passes by row security"},
        {"pc_c", "bad key", "must be 1-64 letters"},
        {"", "key-c", "1-63 characters"},
    };
    for (const Case& c : cases) {
        try {
            AddPcRole(owner, c.role, c.key);
            ADD_FAILURE() << c.role << " registered for " << c.key;
        } catch (const FleetError& error) {
            EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
        }
    }
    // Nothing of a refusal stays; registering again changes nothing.
    EXPECT_EQ(owner.execute("SELECT string_agg(machine_key || '=' || role_name, ',' ORDER BY machine_key) "
                            "FROM quernal.pc_roles")
                  .text(0, 0),
              "key-a=pc_a,key-b=pc_b");
    EXPECT_NO_THROW(AddPcRole(owner, "pc_a", "key-a"));
    // A role may hold several keys (a PC whose key changed).
    AddPcRole(owner, "pc_a", "key-a2");
    EXPECT_EQ(owner.execute("SELECT count(*) FROM quernal.pc_roles WHERE role_name = 'pc_a'").text(0, 0), "2");
}

} // namespace
