#include "audit/auth/UserTable.h"
#include "tests/audit/fleet/FleetTestSupport.h"
#include "tests/support/RunCommand.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace quernal;

namespace {

const auto& kServer = tqxtest::PostgresEnvironment::Instance();

class FleetCommandTest : public tqxtest::FleetStoreTest {
protected:
    tqxtest::TempProgramFolder folder;
    tqxtest::ScopedEnv noKey{"TQX_MACHINE_KEY", nullptr};

    std::string deadUrl() const { return "host=" + dead.path() + " user=tqx dbname=fleet"; }
    // A database of the server without the fleet schema.
    std::string bareUrl() const
    {
        tqxtest::PostgresServer& server = *tqxtest::PostgresEnvironment::Instance().server();
        return server.Url(server.CreateDatabase());
    }
    std::int64_t ledgerRows() const { return tqxtest::LocalRows(folder, AuditDb::Log, "FleetSentKeys"); }

    tqxtest::TempFolder dead;   // a socket folder where no server listens
};

bool Mentions(const tqxtest::CommandOutcome& outcome, const std::string& text)
{
    return outcome.out.find(text) != std::string::npos || outcome.err.find(text) != std::string::npos;
}

TEST_F(FleetCommandTest, SyncReportsEachTableAndASecondRunSendsNothing)
{
    tqxtest::FillAuditTrail(folder, 3);
    tqxtest::CommandOutcome first = tqxtest::RunCommand(QUERNAL_SYNC, {"--store", url, "--machine-key", "pc-a"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_NE(first.out.find("FileLog: 9 held, 9 sent, 0 marked cleaned\n"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("Synced as machine pc-a: 22 rows sent, 0 marked cleaned\n"), std::string::npos)
        << first.out;
    EXPECT_EQ(central("filelog", "pc-a"), 9);

    {
        // The same rows from a folder named on the command line, under the key from the environment.
        tqxtest::ScopedEnv key("TQX_MACHINE_KEY", "pc-b");
        tqxtest::ScopedEnv elsewhere("TQX_HOME", dead.path().c_str());
        tqxtest::CommandOutcome named =
            tqxtest::RunCommand(QUERNAL_SYNC, {"--store", url, "--program-folder", folder.path()});
        ASSERT_EQ(named.exitCode, 0) << named.err;
        EXPECT_EQ(central("filelog", "pc-b"), 9);
        tqxtest::CommandOutcome noFolder = tqxtest::RunCommand(QUERNAL_SYNC, {"--store", url});
        EXPECT_EQ(noFolder.exitCode, 3) << "a program folder without databases";
        EXPECT_NE(noFolder.err.find("is missing"), std::string::npos) << noFolder.err;
    }

    tqxtest::CommandOutcome again = tqxtest::RunCommand(QUERNAL_SYNC, {"--store", url, "--machine-key", "pc-a"});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_NE(again.out.find("Synced as machine pc-a: 0 rows sent, 0 marked cleaned\n"), std::string::npos)
        << again.out;
}

// Every refusal says what is wrong, leaves the local files as they were and never shows the
// password, whether it came in the URL or from the environment.
TEST_F(FleetCommandTest, RefusalsAreClearAndNeverShowThePassword)
{
    tqxtest::FillAuditTrail(folder, 2);
    tqxtest::ScopedEnv password("PGPASSWORD", "S3cretPw");
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string says;
    };
    const Case cases[] = {
        {{"--store", deadUrl(), "--machine-key", "pc-a"}, 1, "Cannot connect to the fleet store"},
        {{"--store", deadUrl() + "x", "--machine-key", "pc-a"}, 1, "local audit files are unchanged"},
        {{"--store", url + "_missing", "--machine-key", "pc-a"}, 1, "does not exist"},
        {{"--store", bareUrl(), "--machine-key", "pc-a"}, 1, "quernal-setup --store URL --create-schema"},
        {{"--store", "postgresql://tqx:S3cretPw@localhost/fleet", "--machine-key", "pc-a"}, 2, "contains a password"},
        {{"--store", "host=localhost password=S3cretPw", "--machine-key", "pc-a"}, 2, "~/.pgpass"},
        {{"--store", url, "--machine-key", "two words"}, 2, "machine key"},
        {{"--machine-key", "pc-a"}, 2, "--store URL is needed"},
        {{"--store"}, 2, "--store needs a value"},
        {{"--store", url, "--verify-every", "-1"}, 2, "--verify-every needs a whole number"},
    };
    for (const Case& c : cases) {
        tqxtest::CommandOutcome outcome = tqxtest::RunCommand(QUERNAL_SYNC, c.arguments);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.says << "\n" << outcome.err;
        EXPECT_TRUE(Mentions(outcome, c.says)) << c.says << "\n" << outcome.err;
        EXPECT_FALSE(Mentions(outcome, "S3cretPw")) << outcome.err;
    }
    EXPECT_EQ(ledgerRows(), 0);
    EXPECT_EQ(central("filelog", "pc-a", false), 0);
}

TEST_F(FleetCommandTest, SetupCreatesTheSchemaOnceAndChangesNothingAfter)
{
    const std::string bare = bareUrl();
    tqxtest::CommandOutcome first = tqxtest::RunCommand(QUERNAL_SETUP, {"--store", bare, "--create-schema"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.out.rfind("Fleet store ready: schemas quernal and quernal_live, store id ", 0), 0u) << first.out;
    tqxtest::CommandOutcome second = tqxtest::RunCommand(QUERNAL_SETUP, {"--store", bare, "--create-schema"});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(second.out, first.out) << "the same store keeps its identity";

    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string says;
    };
    const Case cases[] = {
        {{"--store", deadUrl(), "--create-schema"}, 1, "Cannot connect to the fleet store"},
        {{"--store", "postgresql://tqx:S3cretPw@localhost/fleet", "--create-schema"}, 2, "contains a password"},
        {{"--store", bare}, 2, "go together"},
        {{"--create-schema"}, 2, "go together"},
        {{"--store", bare, "--create-schema", "--add-user", "ann"}, 2, "go together"},
        {{"--store", bare, "--add-pc", "pc_a"}, 2, "go together"},
        {{"--store", bare, "--create-schema", "--add-pc", "pc_a", "--machine-key", "k"}, 2, "go together"},
        {{"--add-pc", "pc_a", "--machine-key", "k"}, 2, "go together"},
    };
    for (const Case& c : cases) {
        tqxtest::CommandOutcome outcome = tqxtest::RunCommand(QUERNAL_SETUP, c.arguments);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.says << "\n" << outcome.err;
        EXPECT_TRUE(Mentions(outcome, c.says)) << c.says << "\n" << outcome.err;
        EXPECT_FALSE(Mentions(outcome, "S3cretPw")) << outcome.err;
    }
}

// The owner registers a PC's role for its key; the PC then syncs under that key and no other.
TEST_F(FleetCommandTest, APcSyncsOnlyUnderTheKeyItsRoleIsRegisteredFor)
{
    tqxtest::FillAuditTrail(folder, 2);
    tqxtest::CommandOutcome added =
        tqxtest::RunCommand(QUERNAL_SETUP, {"--store", url, "--add-pc", "pc_cmd", "--machine-key", "key-cmd"});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    EXPECT_NE(added.out.find("Role pc_cmd may write the rows of machine key key-cmd, and only its own."),
              std::string::npos)
        << added.out;

    tqxtest::CommandOutcome forged = tqxtest::RunCommand(
        QUERNAL_SYNC, {"--store", urlAs("pc_cmd"), "--program-folder", folder.path(), "--machine-key", "key-other"});
    EXPECT_EQ(forged.exitCode, 1);
    EXPECT_NE(forged.err.find("does not let role pc_cmd write rows of machine key key-other"), std::string::npos)
        << forged.err;
    EXPECT_EQ(central("filelog", "key-other", false), 0);
    EXPECT_EQ(ledgerRows(), 0);

    tqxtest::CommandOutcome own = tqxtest::RunCommand(
        QUERNAL_SYNC, {"--store", urlAs("pc_cmd"), "--program-folder", folder.path(), "--machine-key", "key-cmd"});
    ASSERT_EQ(own.exitCode, 0) << own.err;
    EXPECT_EQ(own.err, "");
    EXPECT_EQ(central("filelog", "key-cmd"), 6);

    connect().execute("DELETE FROM quernal.filelog WHERE machine_key = 'key-cmd' AND fname = '/data/file1.doc'");
    tqxtest::CommandOutcome verified =
        tqxtest::RunCommand(QUERNAL_SYNC, {"--store", urlAs("pc_cmd"), "--program-folder", folder.path(),
                                           "--machine-key", "key-cmd", "--verify"});
    ASSERT_EQ(verified.exitCode, 0) << verified.err;
    EXPECT_NE(verified.out.find("FileLog: verify sent again 3 rows the store had lost\n"), std::string::npos)
        << verified.out;
    EXPECT_NE(verified.out.find("Verified the store's rows of machine key-cmd: 3 rows repaired\n"), std::string::npos)
        << verified.out;
    EXPECT_EQ(central("filelog", "key-cmd"), 6);
}

class ScanWithStoreTest : public FleetCommandTest {
protected:
    tqxtest::ScopedEnv code{"TQX_AUTH_CODE", "code42"};
    tqxtest::ScopedEnv key{"TQX_MACHINE_KEY", "pc-scan"};
    std::string data = folder.temp().path() + "data/";

    void SetUp() override
    {
        FleetCommandTest::SetUp();
        Database log = folder.open(AuditDb::Log);
        UserTable(log).UpdateUser("ANN", "CODE42", "PC1", UserTable::UpdateMode::Add);
        folder.temp().write("data/a.bas", "Format(x, \"Short Date\")\nFormat(y, \"dd/mm/yy\")\n");
        folder.temp().write("data/b.txt", "nothing here\n");
    }

    tqxtest::CommandOutcome scan(const std::string& store)
    {
        return tqxtest::RunCommand(QUERNAL_SCAN, {"--user", "ann", "--computer", "pc1", "--store", store, data});
    }
};

bool AllJsonLines(const std::string& out)
{
    std::istringstream lines(out);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        if (line.empty() || line.front() != '{')
            return false;
    }
    return count > 0;
}

TEST_F(ScanWithStoreTest, TheRunsRecordsReachTheStoreAndTheOutputStaysJson)
{
    tqxtest::CommandOutcome outcome = scan(url);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_TRUE(AllJsonLines(outcome.out)) << outcome.out;
    EXPECT_NE(outcome.err.find("Synced as machine pc-scan: "), std::string::npos) << outcome.err;
    const std::int64_t findings = tqxtest::LocalRows(folder, AuditDb::Log, "FileLog");
    EXPECT_GT(findings, 0);
    EXPECT_EQ(central("filelog", "pc-scan"), findings);
    EXPECT_EQ(central("filesdiag", "pc-scan"), 2);
    EXPECT_EQ(central("fileinfo", "pc-scan"), tqxtest::LocalRows(folder, AuditDb::TqxAudit, "FileInfo"));
}

TEST_F(ScanWithStoreTest, AFailedSyncKeepsTheRunsRecordsAndExitsWithFive)
{
    tqxtest::CommandOutcome outcome = scan(deadUrl());
    EXPECT_EQ(outcome.exitCode, 5) << outcome.err;
    EXPECT_TRUE(AllJsonLines(outcome.out)) << outcome.out;
    EXPECT_NE(outcome.out.find("{\"summary\": {\"files\": 2,"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.err.find("quernal-sync: Cannot connect to the fleet store"), std::string::npos) << outcome.err;
    EXPECT_GT(tqxtest::LocalRows(folder, AuditDb::Log, "FileLog"), 0);

    tqxtest::CommandOutcome refused = scan("postgresql://tqx:S3cretPw@localhost/fleet");
    EXPECT_EQ(refused.exitCode, 2) << "refused before the run";
    EXPECT_EQ(refused.out, "");
    EXPECT_FALSE(Mentions(refused, "S3cretPw"));
}

} // namespace
