#include "audit/fleet/FleetAccess.h"
#include "audit/fleet/FleetSync.h"
#include "tests/audit/fleet/FleetTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace quernal;

namespace {

const auto& kServer = tqxtest::PostgresEnvironment::Instance();

// A PC with a role of its own has synced; the store's owner (or anyone, in a store of an
// earlier version) then damages its rows.
class FleetVerifyTest : public tqxtest::FleetStoreTest {
protected:
    void SetUp() override
    {
        tqxtest::FleetStoreTest::SetUp();
        if (IsSkipped())
            return;
        StoreConnection owner = connect();
        AddPcRole(owner, "pc_v", "key-v");
        tqxtest::FillAuditTrail(folder, 6);
        ASSERT_FALSE(syncAsPc(request()).verified());
    }

    SyncRequest request(bool verify = false, int verifyEvery = 0) const
    {
        SyncRequest request{folder.path(), "key-v", "PC1", 5000};
        request.verify = verify;
        request.verifyEvery = verifyEvery;
        return request;
    }

    SyncSummary syncAsPc(const SyncRequest& request, const SyncFaultPoints& faults = {}) const
    {
        StoreConnection pc = StoreConnection::Connect(urlAs("pc_v"));
        return SyncToFleet(pc, request, faults);
    }

    void damage(const std::string& sql) const { connect().execute(sql); }

    const TableRepair& repairOf(const SyncSummary& summary, const std::string& table) const
    {
        for (const TableSync& sync : summary.tables) {
            if (sync.table == table && sync.repair)
                return *sync.repair;
        }
        throw std::runtime_error("no verify of " + table);
    }

    tqxtest::TempProgramFolder folder;
};

// Right after a sync the store holds exactly the PC's rows, and both sides' digests must say
// so for every kind of value: a path that is not UTF-8, NULLs, numbers, equal rows, comp_id.
// With enough rows to spread them over several buckets, one lost row is found among them.
TEST_F(FleetVerifyTest, AnUndamagedStoreNeedsNothing)
{
    tqxtest::FillAuditTrail(folder, 400);
    const SyncSummary verified = syncAsPc(request(true));
    ASSERT_TRUE(verified.verified());
    for (const TableSync& table : verified.tables) {
        EXPECT_EQ(table.repair->repaired(), 0) << table.table;
        EXPECT_EQ(table.repair->changed, 0) << table.table;
        EXPECT_EQ(table.repair->foreign, 0) << table.table;
    }
    damage("DELETE FROM quernal.filelog WHERE rowid = (SELECT max(rowid) FROM quernal.filelog)");
    EXPECT_EQ(syncAsPc(request(true)).repaired(), 1);
    EXPECT_EQ(central("filelog", "key-v"), 3 * 406);
}

TEST_F(FleetVerifyTest, LostRowsAndForgedCleanedMarksAreRepairedAndChangesReported)
{
    damage("DELETE FROM quernal.filelog WHERE machine_key = 'key-v' AND \"offset\" = '64'");
    damage("UPDATE quernal.fileinfo SET cleaned_at = now() WHERE machine_key = 'key-v' AND size < 1003");
    damage("UPDATE quernal.fileinfo SET compname = 'Forged' WHERE machine_key = 'key-v' AND size = 1005");
    damage("INSERT INTO quernal.driveinfo (machine_key, row_digest, occurrence, comp_id, drive) "
           "VALUES ('key-v', '\\x0123456789abcdef0123456789abcdef', 0, 'PC1', '/planted')");
    const std::int64_t fileLog = central("filelog", "key-v");
    ASSERT_EQ(fileLog, 18 - 5);
    ASSERT_EQ(syncAsPc(request()).sent(), 0) << "a plain sync trusts its ledger";

    const SyncSummary first = syncAsPc(request(true));
    EXPECT_EQ(repairOf(first, "FileLog").resent, 5);
    EXPECT_EQ(repairOf(first, "FileInfo").unmarked, 3);
    EXPECT_EQ(repairOf(first, "FileInfo").changed, 1);
    EXPECT_FALSE(repairOf(first, "FileInfo").rewritten) << "a PC's role may not rewrite a row";
    EXPECT_EQ(repairOf(first, "DriveInfo").foreign, 1);
    EXPECT_EQ(first.repaired(), 8);
    EXPECT_EQ(central("filelog", "key-v"), 18);
    EXPECT_EQ(central("fileinfo", "key-v"), 6);

    // What was repaired stays so; what the PC may not repair is still reported.
    const SyncSummary second = syncAsPc(request(true));
    EXPECT_EQ(second.repaired(), 0);
    EXPECT_EQ(repairOf(second, "FileInfo").changed, 1);
    // A role that may rewrite rows (the owner's) puts back the PC's content.
    StoreConnection owner = connect();
    const SyncSummary byOwner = SyncToFleet(owner, request(true));
    EXPECT_EQ(repairOf(byOwner, "FileInfo").changed, 1);
    EXPECT_TRUE(repairOf(byOwner, "FileInfo").rewritten);
    EXPECT_EQ(owner.execute("SELECT count(*) FROM quernal.fileinfo WHERE compname = 'Forged'").text(0, 0), "0");
    EXPECT_EQ(repairOf(syncAsPc(request(true)), "FileInfo").changed, 0);
}

TEST_F(FleetVerifyTest, EveryNthSyncVerifiesAndAStoppedVerifyRunsAgainAtTheNextSync)
{
    EXPECT_FALSE(syncAsPc(request(false, 3)).verified());
    EXPECT_TRUE(syncAsPc(request(false, 3)).verified()) << "the third sync, counting the first";
    EXPECT_FALSE(syncAsPc(request(false, 3)).verified());

    // The verify is stopped after FileLog's repair, before DriveInfo's.
    damage("DELETE FROM quernal.filelog WHERE machine_key = 'key-v'");
    damage("DELETE FROM quernal.driveinfo WHERE machine_key = 'key-v'");
    {
        Database system = folder.open(AuditDb::SysInfo);
        system.execute("INSERT INTO PCInfo (User) VALUES ('Bob')");
    }
    const int exitCode = tqxtest::ExitCodeInChild([&] {
        SyncFaultPoints faults;
        faults.batchCommitted = [](const std::string& table) {
            if (table == "PCInfo")
                _exit(9);
        };
        syncAsPc(request(true), faults);
    });
    ASSERT_EQ(exitCode, 9);
    EXPECT_EQ(central("filelog", "key-v"), 18);
    EXPECT_EQ(central("driveinfo", "key-v"), 0);

    const SyncSummary resumed = syncAsPc(request(false, 0));
    ASSERT_TRUE(resumed.verified());
    EXPECT_EQ(repairOf(resumed, "DriveInfo").resent, 2);
    EXPECT_EQ(central("driveinfo", "key-v"), 2);
    // PCInfo's batch was committed but not recorded: sent again, the store keeps one of each.
    EXPECT_EQ(central("pcinfo", "key-v", false), 2);
    EXPECT_FALSE(syncAsPc(request(false, 0)).verified());
}

} // namespace
