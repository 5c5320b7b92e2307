/*
 * Runs the setup command as a child process against a temporary home folder and checks its exit
 * codes, its messages and what it leaves on disk. The fixture points TQX_HOME at a "prog/"
 * subfolder of a temporary directory, points XDG_CONFIG_HOME at a sibling "config" folder and
 * removes TQX_AUTH_CODE. Each test therefore starts with no program folder and no code in the
 * environment. RunSetup merges the two output streams so assertions search one text, and users()
 * reads the Log table back to see which registrations the command stored. In these tests exit code
 * 0 is success, 1 is a refused or failed operation, and 2 is a bad invocation or a code that
 * cannot be obtained.
 */
#include "audit/auth/UserTable.h"
#include "audit/store/AuditDatabases.h"
#include "tests/support/RunCommand.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace quernal;

namespace {

// Used wherever the tests care about a message but not about which stream carries it; the test
// that must see stderr alone calls RunCommand directly instead.
tqxtest::CommandOutcome RunSetup(const std::vector<std::string>& arguments)
{
    tqxtest::CommandOutcome outcome = tqxtest::RunCommand(QUERNAL_SETUP, arguments);
    outcome.out += outcome.err;   // the messages of interest go to either stream
    return outcome;
}

class SetupCommandTest : public ::testing::Test {
protected:
    tqxtest::TempFolder temp;
    // The trailing slash lets tests append file names directly, as in folder + "LOG.dat". This
    // member is initialised from temp, so it must stay declared after it.
    std::string folder = temp.path() + "prog/";
    tqxtest::ScopedEnv home{"TQX_HOME", folder.c_str()};
    tqxtest::ScopedEnv config{"XDG_CONFIG_HOME", (temp.path() + "config").c_str()};
    // The variable is absent unless a test sets it, which is why a delete without a code later
    // exits with 2.
    tqxtest::ScopedEnv noCode{"TQX_AUTH_CODE", nullptr};

    std::vector<std::string> users()
    {
        Database log = OpenAuditDatabase(folder, AuditDb::Log);
        // Each row becomes one "USER@COMP hash" string, in insertion order, for example
        // "ANN@SERVER1 $argon2id$...".
        Statement rows = log.prepare("SELECT User_ID || '@' || Comp_ID || ' ' || Auth_Code FROM Log ORDER BY rowid");
        std::vector<std::string> result;
        while (rows.step())
            result.push_back(rows.columnText(0));
        return result;
    }
};

TEST_F(SetupCommandTest, CreatesTheFolderOnceAndNeverRecordsItWhenTheEnvironmentDecides)
{
    tqxtest::CommandOutcome first = RunSetup({});
    ASSERT_EQ(first.exitCode, 0) << first.out;
    EXPECT_NE(first.out.find("created TQX.dat"), std::string::npos) << first.out;
    tqxtest::CommandOutcome second = RunSetup({});
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_NE(second.out.find("nothing changed"), std::string::npos) << second.out;
    // The folder came from TQX_HOME, so the run must not record an install location under the
    // config folder.
    EXPECT_FALSE(std::filesystem::exists(temp.path() + "config/tqx/install.ini"));
}

TEST_F(SetupCommandTest, WarnsOnceAboutAnExistingFolderOthersCanReadAndLeavesItsMode)
{
    // This uses RunCommand rather than RunSetup so stderr can be checked on its own.
    tqxtest::CommandOutcome fresh = tqxtest::RunCommand(QUERNAL_SETUP, {});
    ASSERT_EQ(fresh.exitCode, 0) << fresh.err;
    EXPECT_EQ(fresh.err, "") << "a folder the setup made is private";

    // Opens the existing folder to other users so the next run has something to warn about.
    std::filesystem::permissions(folder, std::filesystem::perms(0755));
    tqxtest::CommandOutcome open = tqxtest::RunCommand(QUERNAL_SETUP, {});
    EXPECT_EQ(open.exitCode, 0) << open.err;
    // rfind with position 0 is a prefix test, so the warning must be the very first text on
    // stderr.
    EXPECT_EQ(open.err.rfind("quernal-setup: Warning: " + folder + " is readable by other users", 0), 0u) << open.err;
    // A single newline means exactly one warning line.
    EXPECT_EQ(std::count(open.err.begin(), open.err.end(), '\n'), 1) << open.err;
    // The command only warns and leaves the mode as it found it.
    EXPECT_EQ(std::filesystem::status(folder).permissions(), std::filesystem::perms(0755));
}

TEST_F(SetupCommandTest, AnEmptyDatabaseIsNamedWithWhatToDoAndNothingIsWrittenIntoIt)
{
    ASSERT_EQ(RunSetup({}).exitCode, 0);
    // Truncates the log database to zero bytes, leaving a file that exists but holds no database.
    std::filesystem::resize_file(folder + "LOG.dat", 0);

    tqxtest::CommandOutcome checked = RunSetup({});
    EXPECT_EQ(checked.exitCode, 1);
    EXPECT_NE(checked.out.find("quernal-setup: Cannot use the database file " + folder + "LOG.dat"), std::string::npos)
        << checked.out;
    EXPECT_NE(checked.out.find("Move it aside and run quernal-setup"), std::string::npos) << checked.out;
    EXPECT_EQ(checked.out.find("nothing changed"), std::string::npos) << checked.out;

    tqxtest::ScopedEnv code("TQX_AUTH_CODE", "x1");
    EXPECT_EQ(RunSetup({"--add-user", "ann"}).exitCode, 1);
    // A refused add must not write anything into the broken file, so its size stays 0.
    EXPECT_EQ(std::filesystem::file_size(folder + "LOG.dat"), 0u);
}

TEST_F(SetupCommandTest, MaintainsUsersWithTheCodeFromTheEnvironmentOnly)
{
    ASSERT_EQ(RunSetup({}).exitCode, 0);
    {
        // The code is lower case with blanks around it, so the check for "SECRET7" below shows
        // that the normalised form is never echoed.
        tqxtest::ScopedEnv code("TQX_AUTH_CODE", " secret7 ");
        tqxtest::CommandOutcome added = RunSetup({"--add-user", " ann ", "--computer", "server1"});
        ASSERT_EQ(added.exitCode, 0) << added.out;
        EXPECT_EQ(added.out.find("SECRET7"), std::string::npos);
        // The same user and computer in different case count as a duplicate because the ids are
        // normalised before the lookup.
        tqxtest::CommandOutcome again = RunSetup({"--add-user", "ann", "--computer", "SERVER1"});
        EXPECT_EQ(again.exitCode, 1);
        EXPECT_NE(again.out.find("User already exists!"), std::string::npos) << again.out;
    }
    std::vector<std::string> rows = users();
    ASSERT_EQ(rows.size(), 1u);
    // User and computer are stored trimmed and in upper case, and the code is stored only as an
    // argon2id hash.
    EXPECT_EQ(rows[0].rfind("ANN@SERVER1 $argon2id$", 0), 0u) << rows[0];
    EXPECT_EQ(rows[0].find("SECRET7"), std::string::npos);

    // The child has no terminal and TQX_AUTH_CODE is unset, so no code can be read. This is a
    // usage failure and the row stays.
    tqxtest::CommandOutcome noCodeGiven = RunSetup({"--delete-user", "ann", "--computer", "server1"});
    EXPECT_EQ(noCodeGiven.exitCode, 2) << "no variable and no terminal: nothing to read the code from";
    EXPECT_EQ(users().size(), 1u);

    tqxtest::ScopedEnv wrong("TQX_AUTH_CODE", "wrong");
    // A wrong code is reported as a missing user, since the deletion matches user, computer and
    // code together.
    tqxtest::CommandOutcome missing = RunSetup({"--delete-user", "ann", "--computer", "server1"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.out.find("User does not exist!"), std::string::npos);
    tqxtest::ScopedEnv right("TQX_AUTH_CODE", "SECRET7");
    EXPECT_EQ(RunSetup({"--delete-user", "ann", "--computer", "server1"}).exitCode, 0);
    EXPECT_TRUE(users().empty());
}

TEST_F(SetupCommandTest, BadArgumentsAndAMissingProgramFolderAreClear)
{
    // --computer without an operation, --add-user without a value, and two operations at once are
    // all usage errors.
    EXPECT_EQ(RunSetup({"--computer", "pc1"}).exitCode, 2);
    EXPECT_EQ(RunSetup({"--add-user"}).exitCode, 2);
    EXPECT_EQ(RunSetup({"--add-user", "a", "--delete-user", "b"}).exitCode, 2);
    tqxtest::ScopedEnv code("TQX_AUTH_CODE", "x1");
    // Setup was never run here, so the program folder does not exist and the command names the
    // missing LOG.dat.
    tqxtest::CommandOutcome noFolder = RunSetup({"--add-user", "ann"});
    EXPECT_EQ(noFolder.exitCode, 1);
    EXPECT_NE(noFolder.out.find("LOG.dat is missing"), std::string::npos) << noFolder.out;
}

} // namespace
