#include "audit/auth/UserTable.h"
#include "tests/support/RunCommand.h"
#include "tests/support/TempProgramFolder.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace quernal;

namespace {

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class ScanCommandTest : public ::testing::Test {
protected:
    tqxtest::TempProgramFolder folder;
    std::string data = folder.temp().path() + "data/";
    tqxtest::ScopedEnv code{"TQX_AUTH_CODE", "code42"};

    void SetUp() override
    {
        Database log = folder.open(AuditDb::Log);
        UserTable(log).UpdateUser("ANN", "CODE42", "PC1", UserTable::UpdateMode::Add);
        folder.temp().write("data/a.bas", "Format(x, \"Short Date\")\n");
        folder.temp().write("data/sub/b.txt", "nothing here\n");
        folder.temp().write("data/readme", "no dot\n");
    }

    tqxtest::CommandOutcome scan(std::vector<std::string> arguments)
    {
        return tqxtest::RunCommand(QUERNAL_SCAN, arguments);
    }
};

TEST_F(ScanCommandTest, FolderRunPrintsOneLinePerFileInScanOrderThenTheSummary)
{
    tqxtest::CommandOutcome outcome = scan({"--user", " ann", "--computer", "pc1", data});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    std::vector<std::string> lines = Lines(outcome.out);
    ASSERT_EQ(lines.size(), 3u) << outcome.out;
    EXPECT_EQ(lines[0], "{\"path\": \"" + data + "a.bas\", \"size\": 24, \"findings\": [{\"offset\": \"9\", \"link\": "
                        "\"\"}], \"remedial\": 1, \"safe\": 0, \"candidates\": 1, \"listed_remedial\": true, "
                        "\"listed_safe\": false, \"flagged\": true, \"positive\": true}");
    EXPECT_EQ(lines[1].rfind("{\"path\": \"" + data + "sub/b.txt\", \"size\": 13, \"findings\": []", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("{\"summary\": {\"files\": 2, \"bytes\": 37, \"remedial\": 1, \"safe\": 0, \"elapsed\": \"", 0),
              0u)
        << lines[2];

    // Every row names the user, the computer and the fingerprint of the registration, never the code.
    Database log = folder.open(AuditDb::Log);
    Statement hash = log.prepare("SELECT Auth_Code FROM Log");
    ASSERT_TRUE(hash.step());
    const std::string fingerprint = AuthFingerprint(hash.columnText(0));
    Statement rows = log.prepare("SELECT DISTINCT User_ID || '|' || Auth_Code || '|' || Comp_ID FROM "
                                 "(SELECT User_ID, Auth_Code, Comp_ID FROM FileLog UNION ALL "
                                 "SELECT User_ID, Auth_Code, Comp_ID FROM FilesDiag)");
    ASSERT_TRUE(rows.step());
    EXPECT_EQ(rows.columnText(0), "ANN|" + fingerprint + "|PC1");
    EXPECT_FALSE(rows.step());
}

TEST_F(ScanCommandTest, PatternsNoSubdirsAndASingleFile)
{
    tqxtest::CommandOutcome star = scan({"--pattern", "*", "--no-subdirs", "--user", "ann", "--computer", "pc1", data});
    ASSERT_EQ(star.exitCode, 0) << star.err;
    EXPECT_EQ(Lines(star.out).size(), 3u) << "a.bas and readme, not the sub-folder" << star.out;

    tqxtest::CommandOutcome single = scan({"--user", "ann", "--computer", "pc1", data + "sub/b.txt"});
    ASSERT_EQ(single.exitCode, 0) << single.err;
    EXPECT_EQ(Lines(single.out).size(), 2u);
}

TEST_F(ScanCommandTest, RefusesBadArgumentsAndUnknownIdentitiesWithExitCodeTwo)
{
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    const std::vector<Case> cases = {
        {{data}, "--user"},
        {{"--user", "ann", "--computer", "pc2", data}, "Incorrect authorisation code!"},
        {{"--user", "bob", "--computer", "pc1", data}, "Incorrect authorisation code!"},
        {{"--user", "ann", "--computer", "pc1", "--pattern", "*.txt;[z-a]", data}, "[z-a]"},
        {{"--user", "ann", "--computer", "pc1", data + "nowhere"}, "neither a folder nor a file"},
        {{"--user", "ann", "--bogus", data}, "unknown option"},
    };
    for (const Case& c : cases) {
        tqxtest::CommandOutcome outcome = scan(c.arguments);
        EXPECT_EQ(outcome.exitCode, 2) << c.message;
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
        EXPECT_TRUE(outcome.out.empty()) << "nothing is scanned";
    }
    tqxtest::ScopedEnv noCode("TQX_AUTH_CODE", nullptr);
    EXPECT_EQ(scan({"--user", "ann", "--computer", "pc1", data}).exitCode, 2);
}

TEST_F(ScanCommandTest, ARunThatEndsOnAStoreErrorPrintsOnlyStoredFilesAndSaysWhyInTheSummary)
{
    {
        Database log = folder.open(AuditDb::Log);
        // The second file's diagnosis fails.
        log.execute("CREATE TRIGGER full BEFORE INSERT ON FilesDiag WHEN (SELECT count(*) FROM FilesDiag) > 0 "
                    "BEGIN SELECT RAISE(ABORT, 'the disk is full'); END");
    }
    tqxtest::CommandOutcome outcome = scan({"--user", "ann", "--computer", "pc1", data});
    EXPECT_EQ(outcome.exitCode, 1);
    std::vector<std::string> lines = Lines(outcome.out);
    ASSERT_EQ(lines.size(), 2u) << outcome.out;
    EXPECT_EQ(lines[0].rfind("{\"path\": \"" + data + "a.bas\"", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("{\"summary\": {\"files\": 1, \"bytes\": 24, \"remedial\": 1, \"safe\": 0, ", 0), 0u)
        << lines[1];
    EXPECT_NE(lines[1].find("\"error\": \"Cannot use the audit databases"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("the disk is full"), std::string::npos) << lines[1];
    EXPECT_NE(outcome.err.find("the disk is full"), std::string::npos) << outcome.err;
}

TEST_F(ScanCommandTest, HelpExplainsThatAStarTakesNamesWithoutADot)
{
    tqxtest::CommandOutcome help = scan({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("use \"*\" to take files\n           without one too"), std::string::npos) << help.out;
}

} // namespace
