#include "audit/fleet/FleetError.h"
#include "audit/fleet/FleetSchema.h"
#include "audit/fleet/FleetSync.h"
#include "audit/store/AuditCleaning.h"
#include "tests/audit/fleet/FleetTestSupport.h"

#include <gtest/gtest.h>

#include <thread>
#include <unistd.h>

using namespace quernal;

namespace {

const auto& kServer = tqxtest::PostgresEnvironment::Instance();

struct LocalTable {
    AuditDb db;
    const char* local;
    const char* central;
};

const LocalTable kTables[] = {
    {AuditDb::Log, "FilesDiag", "filesdiag"}, {AuditDb::Log, "FileLog", "filelog"},
    {AuditDb::Log, "ScanErrors", "scanerrors"}, {AuditDb::TqxAudit, "FileInfo", "fileinfo"},
    {AuditDb::TqxAudit, "FileComp", "filecomp"}, {AuditDb::Tqx, "SDate", "sdate"},
    {AuditDb::SysInfo, "PCInfo", "pcinfo"},     {AuditDb::SysInfo, "DriveInfo", "driveinfo"},
};

class FleetSyncTest : public tqxtest::FleetStoreTest {
protected:
    tqxtest::TempProgramFolder folder;

    SyncRequest request(const std::string& machineKey, std::size_t batchRows = 5000) const
    {
        return {folder.path(), machineKey, "PC1", batchRows};
    }

    SyncSummary sync(const SyncRequest& request, const SyncFaultPoints& faults = {}) const
    {
        StoreConnection store = connect();
        return SyncToFleet(store, request, faults);
    }

    // Every local row is in the store once, live, under the key; none is there twice.
    void expectStoreMatchesLocal(const tqxtest::TempProgramFolder& pc, const std::string& machineKey) const
    {
        for (const LocalTable& table : kTables) {
            const std::int64_t local = tqxtest::LocalRows(pc, table.db, table.local);
            EXPECT_EQ(central(table.central, machineKey), local) << table.local;
            EXPECT_EQ(central(table.central, machineKey, false), local) << table.local << " (cleaned included)";
        }
    }
};

TEST_F(FleetSyncTest, FirstSyncSendsEveryRowAndASecondSendsNothing)
{
    tqxtest::FillAuditTrail(folder, 40);
    const SyncSummary first = sync(request("pc-a", 16));
    EXPECT_EQ(first.sent(), 40 * 6 + 4);
    EXPECT_EQ(first.cleaned(), 0);
    expectStoreMatchesLocal(folder, "pc-a");

    const SyncSummary second = sync(request("pc-a", 16));
    EXPECT_EQ(second.sent(), 0);
    EXPECT_EQ(second.cleaned(), 0);
    expectStoreMatchesLocal(folder, "pc-a");
}

TEST_F(FleetSyncTest, RowsArriveExactlyWithTheirPcAndIdentity)
{
    tqxtest::FillAuditTrail(folder, 3);
    sync(request("pc-a"));
    StoreConnection store = connect();

    // A path that is not UTF-8 keeps its bytes; the text shows U+FFFD in their place.
    StoreResult path = store.execute("SELECT fname, encode(fname_bytes, 'hex'), comp_id FROM quernal.filesdiag "
                                     "WHERE fname_bytes IS NOT NULL");
    ASSERT_EQ(path.rows(), 1);
    EXPECT_EQ(path.text(0, 0), "/data/caf\xEF\xBF\xBD.doc");
    EXPECT_EQ(path.text(0, 1), "2f646174612f636166e92e646f63");
    EXPECT_EQ(path.text(0, 2), "PC1");

    // Equal rows are both kept, as occurrences 0 and 1; a NULL stays NULL; a tab stays a tab.
    StoreResult equal = store.execute("SELECT occurrence FROM quernal.filelog WHERE fname = '/data/file1.doc' AND "
                                      "\"offset\" = '0' ORDER BY occurrence");
    ASSERT_EQ(equal.rows(), 2);
    EXPECT_EQ(equal.text(0, 0), "0");
    EXPECT_EQ(equal.text(1, 0), "1");
    EXPECT_EQ(store.execute("SELECT count(*) FROM quernal.filelog WHERE linkdate IS NULL").text(0, 0), "3");
    EXPECT_EQ(store.execute("SELECT count(*) FROM quernal.filelog WHERE linkdate = E'dd/MM/yy\\ttab'").text(0, 0),
              "6");

    // Tables without a Comp_ID of their own carry the PC's.
    StoreResult pc = store.execute("SELECT comp_id, \"user\", ram FROM quernal.pcinfo");
    ASSERT_EQ(pc.rows(), 1);
    EXPECT_EQ(pc.text(0, 0), "PC1");
    EXPECT_EQ(pc.text(0, 1), "Ann Smith");
    EXPECT_EQ(pc.text(0, 2), "16384");
    EXPECT_EQ(store.execute("SELECT sum(size) FROM quernal.fileinfo").text(0, 0), "3003");
}

// The sync is stopped (the process killed) at each point of a batch where a stop can fall, in
// the first and a later batch, then run again: the store ends with every row exactly once.
TEST_F(FleetSyncTest, ASyncKilledAnywhereInABatchResumesWithoutLossOrRepeat)
{
    tqxtest::FillAuditTrail(folder, 12);
    enum class Point { Copied, Committed };
    struct Case {
        Point point;
        int batch;   // the batch, counted over all tables (FileLog: 4-12, FileInfo: 13-15, PCInfo: 20)
    };
    const Case cases[] = {{Point::Copied, 1}, {Point::Committed, 1}, {Point::Copied, 6}, {Point::Committed, 6},
                          {Point::Copied, 14}, {Point::Committed, 20}};
    int round = 0;
    for (const Case& c : cases) {
        const std::string key = "pc-kill-" + std::to_string(++round);
        const int exitCode = tqxtest::ExitCodeInChild([&] {
            int batches = 0;
            auto die = [&](const std::string&) {
                if (++batches == c.batch)
                    _exit(9);
            };
            SyncFaultPoints faults;
            (c.point == Point::Copied ? faults.batchCopied : faults.batchCommitted) = die;
            StoreConnection store = connect();
            SyncToFleet(store, request(key, 4), faults);
        });
        ASSERT_EQ(exitCode, 9) << "round " << round << " did not reach its stop";

        const SyncSummary resumed = sync(request(key, 4));
        EXPECT_GT(resumed.sent(), 0) << "round " << round;
        expectStoreMatchesLocal(folder, key);
        EXPECT_EQ(sync(request(key, 4)).sent(), 0) << "round " << round;
    }
}

TEST_F(FleetSyncTest, TwoPcsSyncingAtOnceEachGetAllTheirRowsAndNoneOfTheOther)
{
    tqxtest::FillAuditTrail(folder, 40);
    tqxtest::TempProgramFolder other;
    tqxtest::FillAuditTrail(other, 25);
    const SyncRequest first = request("pc-a", 8);
    const SyncRequest second{other.path(), "pc-b", "PC2", 8};
    std::string failure;
    std::thread otherPc([&] {
        try {
            StoreConnection store = connect();
            SyncToFleet(store, second);
        } catch (const std::exception& error) {
            failure = error.what();
        }
    });
    sync(first);
    otherPc.join();
    ASSERT_EQ(failure, "");
    expectStoreMatchesLocal(folder, "pc-a");
    expectStoreMatchesLocal(other, "pc-b");

    // One PC's cleaning is marked on its own rows only.
    {
        Database log = other.open(AuditDb::Log);
        Database audit = other.open(AuditDb::TqxAudit);
        CleanAuditDB(log, audit);
    }
    sync(second);
    EXPECT_EQ(central("filelog", "pc-b"), 0);
    expectStoreMatchesLocal(folder, "pc-a");
}

TEST_F(FleetSyncTest, CleaningAndRescansMarkRowsCleanedInsteadOfLosingThem)
{
    tqxtest::FillAuditTrail(folder, 10);
    sync(request("pc-a", 4));

    // A rescan of one file replaces its three findings with two new ones.
    {
        Database log = folder.open(AuditDb::Log);
        log.execute("DELETE FROM FileLog WHERE Fname = '/data/file5.doc'");
        log.execute("INSERT INTO FileLog (Fname, Offset, Date_Time) VALUES ('/data/file5.doc', '10', '14/12/2026'), "
                    "('/data/file5.doc', '20', '14/12/2026')");
    }
    SyncSummary rescan = sync(request("pc-a", 4));
    EXPECT_EQ(rescan.sent(), 2);
    EXPECT_EQ(rescan.cleaned(), 3);
    EXPECT_EQ(central("filelog", "pc-a"), 29);
    EXPECT_EQ(central("filelog", "pc-a", false), 32);

    {
        Database log = folder.open(AuditDb::Log);
        Database audit = folder.open(AuditDb::TqxAudit);
        CleanAuditDB(log, audit);
    }
    SyncSummary cleaned = sync(request("pc-a", 4));
    EXPECT_EQ(cleaned.sent(), 0);
    EXPECT_EQ(cleaned.cleaned(), 29 + 10 + 10 + 10);
    for (const char* table : {"filelog", "filesdiag", "fileinfo", "filecomp"})
        EXPECT_EQ(central(table, "pc-a"), 0) << table;
    EXPECT_EQ(central("filelog", "pc-a", false), 32) << "cleaned rows stay, marked";
    EXPECT_EQ(central("pcinfo", "pc-a"), 1) << "cleaning keeps the system information";

    // An equal row that comes back is held again, not a second row.
    tqxtest::FillAuditTrail(folder, 1);
    sync(request("pc-a", 4));
    EXPECT_EQ(central("filesdiag", "pc-a"), 1);
    EXPECT_EQ(central("filesdiag", "pc-a", false), 10);
    EXPECT_EQ(sync(request("pc-a", 4)).sent(), 0);
}

// Earlier versions recorded what was sent one row per key in table FleetSent. A PC that synced
// with one resumes from that record: nothing goes out twice, a damaged entry only sends its row
// again, and the record still tells which rows cleaning removed.
TEST_F(FleetSyncTest, ThePerRowRecordOfAnEarlierVersionIsTakenOver)
{
    tqxtest::FillAuditTrail(folder, 10);
    sync(request("pc-a"));
    StoreConnection store = connect();
    const std::string target = FleetStoreId(store) + "/pc-a";
    for (AuditDb db : {AuditDb::Log, AuditDb::TqxAudit, AuditDb::Tqx, AuditDb::SysInfo}) {
        Database file = folder.open(db);
        file.execute("DELETE FROM FleetSentKeys");
        file.execute("CREATE TABLE FleetSent (Target TEXT, TableName TEXT COLLATE NOCASE, Digest TEXT, "
                     "Occurrence INTEGER)");
        for (const LocalTable& table : kTables) {
            if (table.db != db)
                continue;
            StoreResult keys = store.execute(std::string("SELECT encode(row_digest, 'hex'), occurrence FROM quernal.") +
                                             table.central + " WHERE machine_key = 'pc-a' ORDER BY rowid");
            for (int row = 0; row < keys.rows(); ++row) {
                const bool damaged = std::string(table.local) == "FileInfo" && row == 0;
                file.statement("INSERT INTO FleetSent VALUES (?1, ?2, ?3, ?4)")
                    .bindAll({FieldValue(target), FieldValue(table.local),
                              FieldValue(damaged ? "not a digest" : keys.text(row, 0)),
                              FieldValue(static_cast<std::int64_t>(std::stoll(keys.text(row, 1))))})
                    .run();
            }
        }
    }

    const SyncSummary resumed = sync(request("pc-a"));
    EXPECT_EQ(resumed.sent(), 1) << "only the row of the damaged entry goes out again";
    EXPECT_EQ(resumed.cleaned(), 0);
    expectStoreMatchesLocal(folder, "pc-a");
    for (AuditDb db : {AuditDb::Log, AuditDb::TqxAudit, AuditDb::Tqx, AuditDb::SysInfo})
        EXPECT_FALSE(folder.open(db).hasTable("FleetSent"));
    EXPECT_EQ(sync(request("pc-a")).sent(), 0);

    folder.open(AuditDb::Log).execute("DELETE FROM FileLog WHERE Fname = '/data/file3.doc'");
    const SyncSummary cleaned = sync(request("pc-a"));
    EXPECT_EQ(cleaned.sent(), 0);
    EXPECT_EQ(cleaned.cleaned(), 3);
    EXPECT_EQ(central("filelog", "pc-a"), tqxtest::LocalRows(folder, AuditDb::Log, "FileLog"));
}

// The PC records a batch as sent once the commit returns; on a store set to commit without
// waiting for its disk, the sync's own commits still wait.
TEST_F(FleetSyncTest, CommitsWaitForTheDiskEvenWhereTheStoreSaysNotTo)
{
    tqxtest::FillAuditTrail(folder, 2);
    {
        StoreConnection store = connect();
        store.execute("DO $$BEGIN EXECUTE format('ALTER DATABASE %I SET synchronous_commit = off', "
                      "current_database()); END$$");
        store.execute("CREATE TABLE public.commit_setting (value text)");
        store.execute("CREATE FUNCTION public.note_commit_setting() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN "
                      "INSERT INTO public.commit_setting VALUES (current_setting('synchronous_commit')); "
                      "RETURN NULL; END$$");
        store.execute("CREATE TRIGGER note AFTER INSERT ON quernal.filelog FOR EACH STATEMENT EXECUTE FUNCTION "
                      "public.note_commit_setting()");
    }
    StoreConnection store = connect();
    ASSERT_EQ(store.execute("SHOW synchronous_commit").text(0, 0), "off");
    SyncToFleet(store, request("pc-a"));
    StoreResult noted = store.execute("SELECT DISTINCT value FROM public.commit_setting");
    ASSERT_EQ(noted.rows(), 1);
    EXPECT_EQ(noted.text(0, 0), "local");
}

TEST_F(FleetSyncTest, ASecondSyncOfTheSamePcWaitsForNothingAndSaysSo)
{
    tqxtest::FillAuditTrail(folder, 2);
    StoreConnection running = connect();
    running.execute("SELECT pg_advisory_lock(hashtextextended($1, 0))", {std::string("quernal sync pc-a")});
    try {
        sync(request("pc-a"));
        FAIL() << "the second sync ran";
    } catch (const FleetError& error) {
        EXPECT_NE(std::string(error.what()).find("Another sync of this PC's rows (machine key pc-a) is running"),
                  std::string::npos)
            << error.what();
    }
    EXPECT_EQ(central("filelog", "pc-a", false), 0);
    EXPECT_EQ(sync(request("pc-b")).sent(), 2 * 6 + 4) << "another PC is not held up";
}

TEST_F(FleetSyncTest, ALostConnectionSaysWhatWasLostAndTheNextSyncSendsIt)
{
    tqxtest::FillAuditTrail(folder, 3);
    SyncFaultPoints faults;
    faults.batchCopied = [&](const std::string&) {
        connect().execute("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = "
                          "'quernal-sync' AND pid <> pg_backend_pid()");
    };
    try {
        sync(request("pc-a"), faults);
        FAIL() << "synced over a connection the server ended";
    } catch (const FleetError& error) {
        const std::string message = error.what();
        EXPECT_EQ(message.rfind("The connection to the fleet store was lost: ", 0), 0u) << message;
        EXPECT_NE(message.find("The rows of the batch in progress were not stored"), std::string::npos) << message;
    }
    EXPECT_EQ(sync(request("pc-a")).sent(), 3 * 6 + 4);
    expectStoreMatchesLocal(folder, "pc-a");
}

TEST_F(FleetSyncTest, AStoreLackingATableNamesItBeforeSendingAnything)
{
    tqxtest::FillAuditTrail(folder, 2);
    StoreConnection store = connect();
    store.execute("DROP TABLE quernal.scanerrors CASCADE");
    store.execute("ALTER TABLE quernal.fileinfo DROP COLUMN compname CASCADE");
    try {
        sync(request("pc-a"));
        FAIL() << "synced into a store without the table";
    } catch (const FleetError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("lacks table quernal.scanerrors and 1 more"), std::string::npos) << message;
        EXPECT_NE(message.find("quernal-setup --store URL --create-schema"), std::string::npos) << message;
    }
    EXPECT_EQ(central("filelog", "pc-a", false), 0) << "a table before the missing one got rows";
}

TEST_F(FleetSyncTest, AStoreWithoutTheSchemaNamesTheRemedy)
{
    StoreConnection store = connect();
    store.execute("DROP SCHEMA quernal_live CASCADE");
    store.execute("DROP SCHEMA quernal CASCADE");
    try {
        sync(request("pc-a"));
        FAIL() << "synced into a store without tables";
    } catch (const FleetError& error) {
        EXPECT_NE(std::string(error.what()).find("quernal-setup --store URL --create-schema"), std::string::npos)
            << error.what();
    }
}

} // namespace
