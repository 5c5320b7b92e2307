#include "audit/auth/UserTable.h"
#include "audit/store/AuditDatabases.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <sys/wait.h>

using namespace quernal;

namespace {

struct Outcome {
    int exitCode = -1;
    std::string output;   // standard output and standard error together
};

// Runs quernal-setup with the arguments (our own constant texts) and standard input closed.
Outcome RunSetup(const std::string& arguments)
{
    Outcome outcome;
    std::string command = std::string(QUERNAL_SETUP) + " " + arguments + " </dev/null 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return outcome;
    std::array<char, 512> buffer {};
    while (std::size_t n = fread(buffer.data(), 1, buffer.size(), pipe))
        outcome.output.append(buffer.data(), n);
    int status = pclose(pipe);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

class SetupCommandTest : public ::testing::Test {
protected:
    tqxtest::TempFolder temp;
    std::string folder = temp.path() + "prog/";
    tqxtest::ScopedEnv home{"TQX_HOME", folder.c_str()};
    tqxtest::ScopedEnv config{"XDG_CONFIG_HOME", (temp.path() + "config").c_str()};
    tqxtest::ScopedEnv noCode{"TQX_AUTH_CODE", nullptr};

    std::vector<std::string> users()
    {
        Database log = OpenAuditDatabase(folder, AuditDb::Log);
        Statement rows = log.prepare("SELECT User_ID || '@' || Comp_ID || ' ' || Auth_Code FROM Log ORDER BY rowid");
        std::vector<std::string> result;
        while (rows.step())
            result.push_back(rows.columnText(0));
        return result;
    }
};

TEST_F(SetupCommandTest, CreatesTheFolderOnceAndNeverRecordsItWhenTheEnvironmentDecides)
{
    Outcome first = RunSetup("");
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_NE(first.output.find("created TQX.dat"), std::string::npos) << first.output;
    Outcome second = RunSetup("");
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_NE(second.output.find("nothing changed"), std::string::npos) << second.output;
    EXPECT_FALSE(std::filesystem::exists(temp.path() + "config/tqx/install.ini"));
}

TEST_F(SetupCommandTest, MaintainsUsersWithTheCodeFromTheEnvironmentOnly)
{
    ASSERT_EQ(RunSetup("").exitCode, 0);
    {
        tqxtest::ScopedEnv code("TQX_AUTH_CODE", " secret7 ");
        Outcome added = RunSetup("--add-user ' ann ' --computer server1");
        ASSERT_EQ(added.exitCode, 0) << added.output;
        EXPECT_EQ(added.output.find("SECRET7"), std::string::npos);
        Outcome again = RunSetup("--add-user ann --computer SERVER1");
        EXPECT_EQ(again.exitCode, 1);
        EXPECT_NE(again.output.find("User already exists!"), std::string::npos) << again.output;
    }
    std::vector<std::string> rows = users();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].rfind("ANN@SERVER1 $argon2id$", 0), 0u) << rows[0];
    EXPECT_EQ(rows[0].find("SECRET7"), std::string::npos);

    Outcome noCodeGiven = RunSetup("--delete-user ann --computer server1");
    EXPECT_EQ(noCodeGiven.exitCode, 2) << "no variable and no terminal: nothing to read the code from";
    EXPECT_EQ(users().size(), 1u);

    tqxtest::ScopedEnv wrong("TQX_AUTH_CODE", "wrong");
    Outcome missing = RunSetup("--delete-user ann --computer server1");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.output.find("User does not exist!"), std::string::npos);
    tqxtest::ScopedEnv right("TQX_AUTH_CODE", "SECRET7");
    EXPECT_EQ(RunSetup("--delete-user ann --computer server1").exitCode, 0);
    EXPECT_TRUE(users().empty());
}

TEST_F(SetupCommandTest, BadArgumentsAndAMissingProgramFolderAreClear)
{
    EXPECT_EQ(RunSetup("--computer pc1").exitCode, 2);
    EXPECT_EQ(RunSetup("--add-user").exitCode, 2);
    EXPECT_EQ(RunSetup("--add-user a --delete-user b").exitCode, 2);
    tqxtest::ScopedEnv code("TQX_AUTH_CODE", "x1");
    Outcome noFolder = RunSetup("--add-user ann");
    EXPECT_EQ(noFolder.exitCode, 1);
    EXPECT_NE(noFolder.output.find("LOG.dat is missing"), std::string::npos) << noFolder.output;
}

} // namespace
