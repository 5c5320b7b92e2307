/*
 * Runs the scan program as a child process against a temporary program folder and checks what it
 * prints, the exit code it returns and the rows it leaves in the audit databases. The fixture
 * registers user ANN on PC1 with code CODE42, exports a code through TQX_AUTH_CODE and writes
 * three files under data/, so every test starts from the same 44 bytes. Output is read either as
 * JSON lines split by Lines or as a SARIF log parsed by ParseJson and flattened by ResultsOf.
 * Tests needing unreadable files stage a copy of the program and run it unprivileged, and the
 * determinism tests compare dumps of every table with times masked.
 */
#include "audit/auth/UserTable.h"
#include "audit/scan/JsonReader.h"
#include "audit/scan/SarifLog.h"
#include "tests/audit/sysinfo/ExecutableImageBuilder.h"
#include "tests/support/RunCommand.h"
#include "tests/support/TempProgramFolder.h"
#include "tests/support/Unprivileged.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace quernal;

namespace {

// Splits on newlines; getline drops each newline, so a final one adds no empty entry and empty
// text gives no lines.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Members are initialised in declaration order: folder must come first because data is built from
// its path.
class ScanCommandTest : public ::testing::Test {
protected:
    tqxtest::TempProgramFolder folder;
    // Ends in a slash, so file names are appended directly when tests build expected paths.
    std::string data = folder.temp().path() + "data/";
    // Set for the fixture's lifetime and inherited by every child run; it differs in case from the
    // registered CODE42, yet runs with it are accepted.
    tqxtest::ScopedEnv code{"TQX_AUTH_CODE", "code42"};
    // Tests that run the program as another user replace this with a staged copy before calling
    // scan.
    std::string program = QUERNAL_SCAN;   // a staged copy for runs as another user

    // File sizes are fixed and used by the summary checks: a.bas is 24 bytes, sub/b.txt 13 and
    // readme 7, 44 in all.
    void SetUp() override
    {
        Database log = folder.open(AuditDb::Log);
        UserTable(log).UpdateUser("ANN", "CODE42", "PC1", UserTable::UpdateMode::Add);
        folder.temp().write("data/a.bas", "Format(x, \"Short Date\")\n");
        folder.temp().write("data/sub/b.txt", "nothing here\n");
        folder.temp().write("data/readme", "no dot\n");
    }

    // Runs whatever program currently names, so a staged copy set by a test is used from then on.
    tqxtest::CommandOutcome scan(std::vector<std::string> arguments)
    {
        return tqxtest::RunCommand(program, arguments);
    }
};

TEST_F(ScanCommandTest, FolderRunPrintsOneLinePerFileInScanOrderThenTheSummary)
{
    // The user is passed with a leading space and in lower case, the computer in lower case; the
    // rows checked below hold ANN and PC1, so both are trimmed and upper-cased before use.
    tqxtest::CommandOutcome outcome = scan({"--user", " ann", "--computer", "pc1", data});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    std::vector<std::string> lines = Lines(outcome.out);
    ASSERT_EQ(lines.size(), 4u) << "a.bas and readme (\"*.*\" takes it) in listing order, then sub/b.txt" << outcome.out;
    // The two files of the scanned folder itself come in directory listing order, which may put
    // readme first, so it is moved to the second line before comparison.
    if (lines[0].find("readme") != std::string::npos)
        std::swap(lines[0], lines[1]);
    EXPECT_EQ(lines[1].rfind("{\"path\": \"" + data + "readme\", \"size\": 7,", 0), 0u) << lines[1];
    // In the file line a.bas has exactly one finding and counts of one remedial and one candidate;
    // the field order of the line is compared as a whole.
    EXPECT_EQ(lines[0], "{\"path\": \"" + data + "a.bas\", \"size\": 24, \"findings\": [{\"offset\": \"9\", \"position\": 11, \"link\": "
                        "\"\"}], \"remedial\": 1, \"safe\": 0, \"candidates\": 1, \"listed_remedial\": true, "
                        "\"listed_safe\": false, \"flagged\": true, \"positive\": true}");
    // Files of the sub-folder come after those of the folder itself, so sub/b.txt is third.
    EXPECT_EQ(lines[2].rfind("{\"path\": \"" + data + "sub/b.txt\", \"size\": 13, \"findings\": []", 0), 0u) << lines[2];
    // The summary counts the three files and 24 + 13 + 7 = 44 bytes; elapsed varies, so only the
    // text before it and the tail after it are compared.
    EXPECT_EQ(lines[3].rfind("{\"summary\": {\"files\": 3, \"bytes\": 44, \"remedial\": 1, \"safe\": 0, \"elapsed\": \"", 0),
              0u)
        << lines[3];
    EXPECT_NE(lines[3].find("\"unreadable_files\": 0, \"unreadable_folders\": 0, \"stopped\": false}}"),
              std::string::npos)
        << lines[3];

    // Every row names the user, the computer and the fingerprint of the registration, never the code.
    Database log = folder.open(AuditDb::Log);
    // The code stored at registration is read back and fingerprinted; the scan's rows must carry
    // this fingerprint rather than any form of the code.
    Statement hash = log.prepare("SELECT Auth_Code FROM Log");
    ASSERT_TRUE(hash.step());
    const std::string fingerprint = AuthFingerprint(hash.columnText(0));
    // DISTINCT over both tables joined by UNION ALL must yield exactly one identity, so a single
    // row written with another user, fingerprint or computer fails the check.
    Statement rows = log.prepare("SELECT DISTINCT User_ID || '|' || Auth_Code || '|' || Comp_ID FROM "
                                 "(SELECT User_ID, Auth_Code, Comp_ID FROM FileLog UNION ALL "
                                 "SELECT User_ID, Auth_Code, Comp_ID FROM FilesDiag)");
    ASSERT_TRUE(rows.step());
    EXPECT_EQ(rows.columnText(0), "ANN|" + fingerprint + "|PC1");
    EXPECT_FALSE(rows.step());
}

TEST_F(ScanCommandTest, OnlyThePathDecidesBetweenAFileAndAFolderRun)
{
    folder.temp().write("data/report.doc", "Format(x, \"Short Date\")\n");
    folder.temp().write("data/sub/report.doc", "nothing\n");
    folder.temp().write("data/.profile.bak", "Format(x, \"Short Date\")\n");
    folder.temp().write("data/.bashrc", "Format(x, \"Short Date\")\n");
    folder.temp().write("data/caf\xe9.txt", "Format(x, \"Short Date\")\n");
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> paths;   // the file lines, in scan order
    };
    // A literal name as pattern matches in every sub-folder; a pattern matching nothing still
    // prints a summary of zero files and exits with 0; dotted and hidden names given as paths are
    // scanned as files; a name byte outside UTF-8 is printed as the escaped code point of the same
    // value.
    const std::vector<Case> cases = {
        {{"--pattern", "report.doc", data}, {data + "report.doc", data + "sub/report.doc"}},
        {{"--pattern", "x?.doc", data}, {}},
        {{data + ".profile.bak"}, {data + ".profile.bak"}},
        {{data + ".bashrc"}, {data + ".bashrc"}},   // typed in the pattern box, this name would be a pattern
        {{data + "caf\xe9.txt"}, {data + "caf\\u00e9.txt"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"--user", "ann", "--computer", "pc1"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        tqxtest::CommandOutcome outcome = scan(arguments);
        EXPECT_EQ(outcome.exitCode, 0) << c.arguments.front() << outcome.err;
        std::vector<std::string> lines = Lines(outcome.out);
        // Each case prints one line per scanned file plus the summary.
        ASSERT_EQ(lines.size(), c.paths.size() + 1) << c.arguments.front() << outcome.out;
        for (std::size_t i = 0; i < c.paths.size(); ++i)
            EXPECT_EQ(lines[i].rfind("{\"path\": \"" + c.paths[i] + "\"", 0), 0u) << lines[i];
        // The summary's file count must equal the number of file lines printed.
        EXPECT_EQ(lines.back().rfind("{\"summary\": {\"files\": " + std::to_string(c.paths.size()) + ",", 0), 0u)
            << lines.back();
    }
}

TEST_F(ScanCommandTest, PatternsNoSubdirsAndASingleFile)
{
    // With --no-subdirs and "*" only a.bas and readme are scanned, so two file lines and the
    // summary.
    tqxtest::CommandOutcome star = scan({"--pattern", "*", "--no-subdirs", "--user", "ann", "--computer", "pc1", data});
    ASSERT_EQ(star.exitCode, 0) << star.err;
    EXPECT_EQ(Lines(star.out).size(), 3u) << "a.bas and readme, not the sub-folder" << star.out;

    // A file path scans just that file: one file line and the summary.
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
    // Cases: no identity at all, a wrong computer, an unknown user, a reversed bracket range
    // inside a pattern list, missing paths with and without an extension, empty and separator-only
    // pattern lists, an unknown option, and paths on /proc or /sys.
    const std::vector<Case> cases = {
        {{data}, "--user"},
        {{"--user", "ann", "--computer", "pc2", data}, "Incorrect authorisation code!"},
        {{"--user", "bob", "--computer", "pc1", data}, "Incorrect authorisation code!"},
        {{"--user", "ann", "--computer", "pc1", "--pattern", "*.txt;[z-a]", data}, "[z-a]"},
        {{"--user", "ann", "--computer", "pc1", data + "nowhere"}, "neither a folder nor a file"},
        {{"--user", "ann", "--computer", "pc1", data + "nowhere.txt"}, "neither a folder nor a file"},
        {{"--user", "ann", "--computer", "pc1", "--pattern", "", data}, "names no pattern"},
        {{"--user", "ann", "--computer", "pc1", "--pattern", ";", data}, "names no pattern"},
        {{"--user", "ann", "--bogus", data}, "unknown option"},
        {{"--user", "ann", "--computer", "pc1", "/proc/self"}, "is on a pseudo file system"},
        {{"--user", "ann", "--computer", "pc1", "/proc/cpuinfo"}, "is on a pseudo file system"},
        {{"--user", "ann", "--computer", "pc1", "/sys/kernel"}, "is on a pseudo file system"},
    };
    for (const Case& c : cases) {
        tqxtest::CommandOutcome outcome = scan(c.arguments);
        EXPECT_EQ(outcome.exitCode, 2) << c.message;
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
        // Every refusal happens before scanning, so standard output stays empty.
        EXPECT_TRUE(outcome.out.empty()) << "nothing is scanned";
    }
    // With the code variable unset the same otherwise valid run is refused.
    tqxtest::ScopedEnv noCode("TQX_AUTH_CODE", nullptr);
    EXPECT_EQ(scan({"--user", "ann", "--computer", "pc1", data}).exitCode, 2);
}

TEST_F(ScanCommandTest, ARunThatEndsOnAStoreErrorPrintsOnlyStoredFilesAndSaysWhyInTheSummary)
{
    {
        // The database is closed at the end of the block, so the trigger is in place before the
        // program opens it.
        Database log = folder.open(AuditDb::Log);
        // The second file's diagnosis fails.
        log.execute("CREATE TRIGGER full BEFORE INSERT ON FilesDiag WHEN (SELECT count(*) FROM FilesDiag) > 0 "
                    "BEGIN SELECT RAISE(ABORT, 'the disk is full'); END");
    }
    // The patterns pick a.bas and sub/b.txt but not readme; a.bas is diagnosed first because files
    // of the folder come before those of its sub-folders, so the trigger fails on sub/b.txt.
    tqxtest::CommandOutcome outcome = scan({"--user", "ann", "--computer", "pc1", "--pattern", "*.bas;*.txt", data});
    EXPECT_EQ(outcome.exitCode, 1);
    std::vector<std::string> lines = Lines(outcome.out);
    // Only a.bas was stored, so the output is its line and the summary, with 1 file and 24 bytes.
    ASSERT_EQ(lines.size(), 2u) << outcome.out;
    EXPECT_EQ(lines[0].rfind("{\"path\": \"" + data + "a.bas\"", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("{\"summary\": {\"files\": 1, \"bytes\": 24, \"remedial\": 1, \"safe\": 0, ", 0), 0u)
        << lines[1];
    // The summary carries the store error with the trigger's message, and the same message goes to
    // standard error.
    EXPECT_NE(lines[1].find("\"error\": \"Cannot use the audit databases"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("the disk is full"), std::string::npos) << lines[1];
    EXPECT_NE(outcome.err.find("the disk is full"), std::string::npos) << outcome.err;
}

TEST_F(ScanCommandTest, DatabasesThatCannotBeOpenedEndTheRunWithASummaryThatSaysWhy)
{
    const std::string empty = folder.temp().path() + "empty/";
    std::filesystem::create_directory(empty);
    // An empty program folder holds no databases, so the run fails before any file is scanned.
    tqxtest::ScopedEnv programFolder("TQX_HOME", empty.c_str());
    tqxtest::CommandOutcome lines = scan({"--user", "ann", "--computer", "pc1", data});
    EXPECT_EQ(lines.exitCode, 1);
    const std::vector<std::string> printed = Lines(lines.out);
    ASSERT_EQ(printed.size(), 1u) << lines.out;
    // Even a run that never started prints a summary, with zero files and bytes and an error
    // naming the missing database under the given folder.
    EXPECT_EQ(printed[0].rfind("{\"summary\": {\"files\": 0, \"bytes\": 0,", 0), 0u) << printed[0];
    EXPECT_NE(printed[0].find("\"error\": \"The database file " + empty), std::string::npos) << printed[0];
    EXPECT_NE(lines.err.find("is missing"), std::string::npos) << lines.err;

    // In SARIF form the same failure sets executionSuccessful to false and adds exactly one error
    // notification naming the database file.
    tqxtest::CommandOutcome sarif = scan({"--format", "sarif", "--user", "ann", "--computer", "pc1", data});
    EXPECT_EQ(sarif.exitCode, 1);
    ASSERT_FALSE(sarif.out.empty()) << sarif.err;
    const JsonValue log = ParseJson(sarif.out);
    const JsonValue& invocation = log.Member("runs")->AsArray()->at(0).Member("invocations")->AsArray()->at(0);
    EXPECT_FALSE(std::get<bool>(invocation.Member("executionSuccessful")->value));
    const JsonValue::Array& notes = *invocation.Member("toolExecutionNotifications")->AsArray();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(*notes[0].Member("level")->AsString(), "error");
    EXPECT_NE(notes[0].Member("message")->Member("text")->AsString()->find("The database file " + empty),
              std::string::npos);
}

TEST_F(ScanCommandTest, ASarifLogOfARunThatEndedOnAnErrorSaysWhy)
{
    {
        Database log = folder.open(AuditDb::Log);
        // Same trigger as above: the first diagnosis is stored and the second insert aborts.
        log.execute("CREATE TRIGGER full BEFORE INSERT ON FilesDiag WHEN (SELECT count(*) FROM FilesDiag) > 0 "
                    "BEGIN SELECT RAISE(ABORT, 'the disk is full'); END");
    }
    tqxtest::CommandOutcome outcome =
        scan({"--format", "sarif", "--user", "ann", "--computer", "pc1", "--pattern", "*.bas;*.txt", data});
    EXPECT_EQ(outcome.exitCode, 1);
    const JsonValue sarif = ParseJson(outcome.out);
    const JsonValue& invocation = sarif.Member("runs")->AsArray()->at(0).Member("invocations")->AsArray()->at(0);
    EXPECT_FALSE(std::get<bool>(invocation.Member("executionSuccessful")->value));
    const JsonValue::Array& notes = *invocation.Member("toolExecutionNotifications")->AsArray();
    ASSERT_EQ(notes.size(), 1u) << outcome.out;
    // The notification's text carries the store's own message.
    EXPECT_NE(notes[0].Member("message")->Member("text")->AsString()->find("the disk is full"), std::string::npos);
}

TEST_F(ScanCommandTest, TheSyncItStartsGetsTheStoresSettingsButNotTheAuthorisationCode)
{
    // A copy of the program beside a sync that only writes down the environment it was given.
    const std::string bin = folder.temp().path() + "bin/";
    std::filesystem::create_directory(bin);
    // The copy sits beside the fake sync in bin/, which is where the run finds and starts it.
    std::filesystem::copy_file(QUERNAL_SCAN, bin + "quernal-scan");
    const std::string seen = folder.temp().path() + "sync-env.txt";
    // The fake sync appends its whole environment and a "---" line to the file, one block per
    // start.
    folder.temp().write("bin/quernal-sync", "#!/bin/sh\nenv >> '" + seen + "'\necho --- >> '" + seen + "'\n");
    ASSERT_EQ(chmod((bin + "quernal-sync").c_str(), 0755), 0);
    tqxtest::ScopedEnv machineKey("TQX_MACHINE_KEY", "key-1");
    tqxtest::ScopedEnv password("PGPASSWORD", "store-password");
    tqxtest::ScopedEnv other("TQX_UNRELATED", "other");

    // --store makes the run start the sync; the copy in bin/ is run, not the fixture's program.
    const tqxtest::CommandOutcome outcome =
        tqxtest::RunCommand(bin + "quernal-scan", {"--user", "ann", "--computer", "pc1", "--store", "host=db", data});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    const std::string environment = tqxtest::ReadFile(seen);
    std::size_t runs = 0;
    // Counts the "---" markers, one per start of the sync.
    for (std::size_t at = environment.find("---"); at != std::string::npos; at = environment.find("---", at + 1))
        ++runs;
    EXPECT_EQ(runs, 2u) << "the check before the run, the sync after it";
    // Neither the code's value nor its variable name may reach the sync, and unrelated variables
    // are dropped too.
    EXPECT_EQ(environment.find("code42"), std::string::npos) << environment;
    EXPECT_EQ(environment.find("TQX_AUTH_CODE"), std::string::npos) << environment;
    EXPECT_EQ(environment.find("TQX_UNRELATED"), std::string::npos) << environment;
    // The machine key and the store password are passed on with their values unchanged.
    EXPECT_NE(environment.find("TQX_MACHINE_KEY=key-1\n"), std::string::npos) << environment;
    EXPECT_NE(environment.find("PGPASSWORD=store-password\n"), std::string::npos) << environment;
}

TEST_F(ScanCommandTest, HelpExplainsTheStarDotStarRuleAndTheExitCodes)
{
    // --help prints to standard output and exits with 0.
    tqxtest::CommandOutcome help = scan({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("\"*.*\" takes every file, names without a dot and hidden ones included"), std::string::npos)
        << help.out;
    // The exit codes listed here are the ones the other tests check: 1 store or database error, 2
    // refusal, 3 unreadable entries, 4 a new result with --fail-on new, 130 stopped.
    EXPECT_NE(help.out.find("Exit codes: 0 done, 1 the run ended on an error, 2 bad arguments or refused identity,\n"
                            "3 done but some files or folders could not be read, 4 (--fail-on new) done with a new\n"
                            "result, 130 stopped."),
              std::string::npos)
        << help.out;
}

TEST_F(ScanCommandTest, UnreadableFilesAndFoldersArePrintedRecordedAndEndWithExitCodeThree)
{
    const std::string locked = folder.temp().write("data/locked.bas", "Format(x, \"Short Date\")\n");
    folder.temp().write("data/closed/c.bas", "Format(x, \"Short Date\")\n");
    // Mode 0 on the file and on the folder makes both unreadable to anyone but root.
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    ASSERT_EQ(chmod((data + "closed").c_str(), 0), 0);
    // Root reads everything: the command runs as an unprivileged user from a child process.
    program = tqxtest::StageProgram(QUERNAL_SCAN, folder.temp().path());
    // The checks run inside the child, so each failed check returns its own code from 11 to 16 and
    // childExit names the one that failed.
    const int childExit = tqxtest::RunUnprivileged(folder.temp().path(), [&] {
        const tqxtest::CommandOutcome outcome = scan({"--user", "ann", "--computer", "pc1", data});
        if (outcome.exitCode != 3)
            return 11;
        const std::vector<std::string> lines = Lines(outcome.out);
        auto has = [&](const std::string& text) {
            return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line == text; });
        };
        if (!has("{\"unreadable\": \"" + locked + "\", \"reason\": \"cannot open the file: Permission denied\"}"))
            return 12;
        if (!has("{\"unreadable\": \"" + data + "closed/\", \"reason\": \"cannot list the folder: Permission denied\"}"))
            return 13;
        // lines.empty() is tested first so back() is never called on an empty vector.
        if (lines.empty() || lines.back().find("\"unreadable_files\": 1, \"unreadable_folders\": 1, \"stopped\": false") ==
                                 std::string::npos)
            return 14;
        // A file is stored or unreadable, never both, and the summary counts the files stored.
        if (std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
                return line.find("\"path\": \"" + locked + "\"") != std::string::npos;
            }))
            return 15;
        // Of the fixture's files a.bas (24 bytes), readme (7) and sub/b.txt (13) were stored.
        if (lines.back().find("{\"summary\": {\"files\": 3, \"bytes\": 44, ") != 0)
            return 16;
        return 0;
    });
    EXPECT_EQ(childExit, 0);
    // Restores the listing permission of closed/ before the database checks; locked.bas keeps mode
    // 0.
    chmod((data + "closed").c_str(), 0755);
    Database log = folder.open(AuditDb::Log);
    // Each unreadable entry has one ScanErrors row under its printed name, the folder with its
    // trailing slash, so exactly 2 rows.
    Statement errors = log.prepare("SELECT count(*) FROM ScanErrors WHERE Fname IN (?1, ?2)");
    errors.bindAll({locked, data + "closed/"});
    ASSERT_TRUE(errors.step());
    EXPECT_EQ(errors.columnInteger(0), 2);
}

TEST_F(ScanCommandTest, SigtermStopsAfterTheFileInProgressPrintsTheSummaryAndExitsWith130)
{
    // A large file below the folder's own files: breadth first, it comes last and takes long.
    const std::string big = folder.temp().path() + "data/sub/big.bin";
    {
        // ftruncate to 16 << 30 bytes, 16 GiB, makes a sparse file that costs no disk space but
        // takes seconds to read.
        const int fd = open(big.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, off_t{16} << 30), 0);
        close(fd);
    }
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // In the child, standard output goes to the pipe and standard input and error to /dev/null;
    // _exit(127) runs only if execl fails.
    if (child == 0) {
        dup2(out[1], 1);
        close(out[0]);
        const int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, 0);
        dup2(devNull, 2);
        // The patterns pick a.bas and big.bin only, so the output can hold at most these two file
        // lines.
        execl(QUERNAL_SCAN, QUERNAL_SCAN, "--user", "ann", "--computer", "pc1", "--pattern", "*.bas;*.bin", data.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent must close its write end, or the read loop below would never see end of file.
    close(out[1]);
    // The small files take milliseconds; the large one (read as zeros) seconds. Its line and
    // a.bas's would come together once the batch holding both is committed.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    // Sent while big.bin is being read; the program must finish or abandon that file and then
    // print the summary.
    kill(child, SIGTERM);
    std::string output;
    char buffer[4096];
    while (true) {
        const ssize_t got = read(out[0], buffer, sizeof buffer);
        // Zero means the child closed the pipe by exiting; a negative result also ends the loop.
        if (got <= 0)
            break;
        output.append(buffer, static_cast<std::size_t>(got));
    }
    close(out[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A normal exit with status 130 shows the program handled the signal itself rather than being
    // killed by it.
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 130) << output;
    const std::vector<std::string> lines = Lines(output);
    // Only a.bas is printed, and the summary counts one file and says the run was stopped.
    ASSERT_EQ(lines.size(), 2u) << output;
    EXPECT_EQ(lines[0].rfind("{\"path\": \"" + data + "a.bas\"", 0), 0u) << lines[0];
    EXPECT_NE(lines[1].find("\"files\": 1,"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("\"stopped\": true"), std::string::npos) << lines[1];
    Database log = folder.open(AuditDb::Log);
    Statement diagnosed = log.prepare("SELECT count(*) FROM FilesDiag");
    ASSERT_TRUE(diagnosed.step());
    // FilesDiag holds only a.bas's row; nothing of the abandoned big.bin is kept.
    EXPECT_EQ(diagnosed.columnInteger(0), 1) << "the large file left in the middle has no rows";
}

// Every row of every table of the three files a scan writes, in rowid order, one text per row;
// times of day differ from run to run and are masked.
std::vector<std::string> TableDumps(const std::string& programFolder)
{
    // Matches stamps of the form DD?DD?DDDD DD?DD?DD with any non-digit separators, so only such
    // date-time texts are replaced by <time>.
    const std::regex time(R"(\d{2}\D\d{2}\D\d{4} \d{2}\D\d{2}\D\d{2})");
    std::vector<std::string> rows;
    for (AuditDb db : {AuditDb::Log, AuditDb::TqxAudit, AuditDb::Tqx}) {
        Database database = Database::Open(programFolder + DatabaseFileName(db));
        std::vector<std::string> tables;
        // Tables are taken in name order, so the dump does not depend on the order they were
        // created in.
        Statement names = database.prepare("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
        while (names.step())
            tables.push_back(names.columnText(0));
        for (const std::string& table : tables) {
            // Rows in rowid order give the insertion order, which is what the determinism tests
            // compare.
            Statement all = database.prepare("SELECT * FROM \"" + table + "\" ORDER BY rowid");
            while (all.step()) {
                // Each row starts with its database file and table name, which lets rowsOf find
                // rows by " Table:".
                std::string row = std::string(DatabaseFileName(db)) + " " + table + ":";
                for (int column = 0; column < all.columnCount(); ++column)
                    row += " | " + std::regex_replace(all.columnText(column), time, "<time>");
                rows.push_back(row);
            }
        }
    }
    return rows;
}

// The lines of a run without the summary's elapsed time.
std::vector<std::string> LinesWithoutElapsed(const std::string& output)
{
    std::vector<std::string> lines = Lines(output);
    for (std::string& line : lines)
        line = std::regex_replace(line, std::regex(R"("elapsed": "[^"]*", )"), "");
    return lines;
}

TEST_F(ScanCommandTest, AnyNumberOfJobsGivesTheSameLinesAndRowsForOneSeed)
{
    // Text with findings in several folders, a file with a great many findings whose link
    // dates come from DOS calls, a file large enough for its two-byte pass to run on a worker of
    // its own, a program with a version resource, and a file nobody may read.
    for (int i = 0; i < 12; ++i) {
        // Twelve files spread over f0, f1 and f2, each led by i * 700 filler bytes so their sizes
        // differ; odd-numbered ones add a second finding.
        folder.temp().write("data/f" + std::to_string(i % 3) + "/t" + std::to_string(i) + ".bas",
                            std::string(static_cast<std::size_t>(i) * 700, 'x') + "d = Format(x, \"Short Date\")\n" +
                                (i % 2 ? "y = \"dd/mm/yyyy\"\n" : "nothing\n"));
    }
    std::string many;
    // Repeated until at least 600000 bytes, alternating a Short Date line with a two-digit year
    // line, so the file has a great many findings.
    for (int i = 0; many.size() < 600000; ++i)
        many += std::string("\xCD\x21 mov \xCD\x21 int \xCD\x21 ") + (i % 2 ? "Format(x, \"Short Date\")\n" : "yy/mm/dd\n");
    folder.temp().write("data/many.bas", many);
    const std::string narrow = "\xB4\x2A\xCD\x21 y = \"yy/mm/dd\"\n";
    std::string wide;   // as UTF-16
    for (const char c : std::string("d = Format(x, \"Short Date\")\nz = \"dd/mm/yyyy\"\n"))
        wide += std::string{c, '\0'};
    std::string large;
    // At least 5 << 20 bytes, 5 MiB; the narrow text is added in two of every three chunks, the
    // wide text in each.
    for (int i = 0; large.size() < (5 << 20); ++i)
        large += std::string(4000, 'q') + (i % 3 ? narrow : "") + wide;
    folder.temp().write("data/f2/large.txt", large);
    tqxtest::VersionInfoLayout layout;
    layout.tables = {{"040904B0", {{"CompanyName", "Makers Ltd"}, {"ProductName", "Ledger"}, {"ProductVersion", "2.1"}}}};
    layout.translations = std::vector<std::uint32_t>{0x040904B0};
    const tqxtest::Bytes version = tqxtest::BuildVersionBlock(layout, true);
    tqxtest::Bytes image = tqxtest::BuildExecutable(tqxtest::ImageKind::Pe32, {{16, 1, "", 0x0409, version}});
    const std::string dosCall = "\xB4\x2A\xCD\x21 Format(d, \"Short Date\")";
    // The extra bytes go after the built image, so the program has findings as well as a version
    // resource.
    image.insert(image.end(), dosCall.begin(), dosCall.end());
    folder.temp().write("data/f1/ledger.exe", std::string(image.begin(), image.end()));
    const std::string locked = folder.temp().write("data/f2/locked.bas", "Format(x, \"Short Date\")\n");
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);

    // Each run gets a copy of the program folder as it is now, with the user registered.
    std::vector<std::string> homes;
    // Copies of the databases are made after SetUp, so each home already has ANN registered and
    // all three runs start from the same rows.
    for (const char* name : {"jobs1/", "jobs4/", "seed8/"}) {
        homes.push_back(folder.temp().path() + name);
        std::filesystem::create_directory(homes.back());
        for (AuditDb db : kAllAuditDbs)
            std::filesystem::copy_file(folder.file(db), homes.back() + DatabaseFileName(db));
    }
    struct Run {
        std::string jobs;
        std::string seed;
    };
    // Jobs 1 and 4 share seed 7 and must agree; jobs 4 with seed 8 must differ.
    const Run runs[] = {{"1", "7"}, {"4", "7"}, {"4", "8"}};
    program = tqxtest::StageProgram(QUERNAL_SCAN, folder.temp().path());
    const int childExit = tqxtest::RunUnprivileged(folder.temp().path(), [&] {
        for (std::size_t i = 0; i < homes.size(); ++i) {
            // All three runs happen in one unprivileged child, so the home is switched per run
            // with setenv.
            setenv("TQX_HOME", homes[i].c_str(), 1);
            const tqxtest::CommandOutcome outcome =
                scan({"--jobs", runs[i].jobs, "--seed", runs[i].seed, "--user", "ann", "--computer", "pc1", data});
            // locked.bas is unreadable, so every run exits with 3.
            if (outcome.exitCode != 3)
                return 11;
            // Output is saved in the home because the child can only return an exit code.
            std::ofstream(homes[i] + "out.jsonl") << outcome.out;
        }
        return 0;
    });
    ASSERT_EQ(childExit, 0);

    std::vector<std::vector<std::string>> lines;
    for (const std::string& home : homes)
        lines.push_back(LinesWithoutElapsed(tqxtest::ReadFile(home + "out.jsonl")));
    // 18 files are the fixture's 3, the 12 numbered ones, many.bas, large.txt and ledger.exe;
    // locked.bas adds its unreadable line.
    ASSERT_EQ(lines[0].size(), 20u) << "18 files, the unreadable one, the summary";
    EXPECT_EQ(lines[0], lines[1]);
    EXPECT_NE(lines[0].back().find("\"seed\": 7,"), std::string::npos) << lines[0].back();
    EXPECT_NE(lines[0], lines[2]) << "another seed draws other link dates";

    const std::vector<std::string> oneJob = TableDumps(homes[0]);
    // Table dumps of jobs 1 and jobs 4 must match row for row, not just the printed lines.
    EXPECT_EQ(oneJob, TableDumps(homes[1]));
    auto rowsOf = [&](const std::string& table, const std::string& text) {
        return std::count_if(oneJob.begin(), oneJob.end(), [&](const std::string& row) {
            return row.find(" " + table + ":") != std::string::npos && row.find(text) != std::string::npos;
        });
    };
    // These counts show the heavy files are among the compared rows, so the equality above covers
    // them.
    EXPECT_GT(rowsOf("FileLog", "many.bas"), 10000) << "the file of many findings is in the compared rows";
    EXPECT_GT(rowsOf("FileLog", "large.txt"), 1000) << "so is the large file";
    EXPECT_EQ(rowsOf("FileInfo", "Makers Ltd"), 1) << "so is the ownership record of the program";
    EXPECT_EQ(rowsOf("ScanErrors", "locked.bas"), 1) << "and the unreadable file";
}

TEST_F(ScanCommandTest, OtherNamesOfAFileInItsFolderGiveTheLinesAndRowsOfCopiesUnderThoseNames)
{
    // A program dense with findings over several blocks, whose link dates come from the DOS
    // calls of each block, so that every name draws its own.
    tqxtest::VersionInfoLayout layout;
    layout.tables = {{"040904B0", {{"CompanyName", "Makers Ltd"}, {"ProductName", "Ledger"}}}};
    layout.translations = std::vector<std::uint32_t>{0x040904B0};
    const tqxtest::Bytes image =
        tqxtest::BuildExecutable(tqxtest::ImageKind::Pe32, {{16, 1, "", 0x0409, tqxtest::BuildVersionBlock(layout, true)}});
    std::string dense(image.begin(), image.end());
    // The image bytes are followed by lines until at least 300000 bytes, dense with findings.
    for (int i = 0; dense.size() < 300000; ++i)
        dense += std::string("\xB4\x2A\xCD\x21 mov \xCD\x21 ") + (i % 2 ? "Format(x, \"Short Date\")\n" : "yy/mm/dd\n");

    // Both trees are built at one path, their entries made in one order: once with links, once
    // with a copy under each link's name.
    const std::string tree = folder.temp().path() + "names/";
    auto build = [&](bool copies) {
        // Each build starts from an empty tree at the same path, so paths in the lines and rows
        // are identical across builds.
        std::filesystem::remove_all(tree);
        folder.temp().write("names/sub/target.bas", "y = \"dd/mm/yy\"\n");
        folder.temp().write("names/before.bas", "d = Format(x, \"Short Date\")\n");
        folder.temp().write("names/ledger.exe", dense);
        // In copy mode each name gets a copy of its target; copy_file follows symlinks, so
        // linked-link.exe copies ledger.exe's content in both modes.
        auto name = [&](const std::string& entry, const std::string& target, bool hard) {
            if (copies)
                std::filesystem::copy_file(tree + target, tree + entry);
            else if (hard)
                std::filesystem::create_hard_link(tree + target, tree + entry);
            else
                std::filesystem::create_symlink(target, tree + entry);
        };
        name("link.exe", "ledger.exe", false);
        folder.temp().write("names/between.bas", "y = \"dd/mm/yyyy\"\n");
        name("hard.exe", "ledger.exe", true);
        name("linked-link.exe", "link.exe", false);
        name("other.bas", "sub/target.bas", false);
        // The dangling link is made in both modes and is neither scanned nor counted as
        // unreadable, since every run exits with 0.
        std::filesystem::create_symlink("missing.bas", tree + "dangling.bas");
        folder.temp().write("names/after.bas", "d = Format(x, \"Short Date\")\n");
        // The listing is returned to check that both trees enumerate their entries in the same
        // order.
        std::vector<std::string> listing;
        for (const auto& entry : std::filesystem::directory_iterator(tree))
            listing.push_back(entry.path().filename());
        return listing;
    };

    struct Run {
        bool copies;
        std::string jobs;
    };
    const Run runs[] = {{false, "1"}, {false, "4"}, {true, "1"}, {true, "4"}};
    std::vector<std::vector<std::string>> listings, lines, rows;
    for (const Run& run : runs) {
        // Only the jobs-1 run builds its tree; the jobs-4 run that follows scans that same tree.
        if (run.jobs == "1")
            listings.push_back(build(run.copies));
        // Each run gets its own copy of the registered databases, named links1, links4, copies1 or
        // copies4.
        const std::string home = folder.temp().path() + (run.copies ? "copies" : "links") + run.jobs + "/";
        std::filesystem::create_directory(home);
        for (AuditDb db : kAllAuditDbs)
            std::filesystem::copy_file(folder.file(db), home + DatabaseFileName(db));
        tqxtest::ScopedEnv programFolder("TQX_HOME", home.c_str());
        const tqxtest::CommandOutcome outcome =
            scan({"--jobs", run.jobs, "--seed", "11", "--user", "ann", "--computer", "pc1", tree});
        ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
        lines.push_back(LinesWithoutElapsed(outcome.out));
        rows.push_back(TableDumps(home));
    }
    // listings holds only the links tree and the copies tree, built by the two jobs-1 runs.
    ASSERT_EQ(listings[0], listings[1]) << "both trees list their entries in one order";

    // Nine files are sub/target.bas, before.bas, ledger.exe, link.exe, between.bas, hard.exe,
    // linked-link.exe, other.bas and after.bas.
    ASSERT_EQ(lines[0].size(), 10u) << "9 files (the dangling link is none), the summary";
    // Returns the line's text after its path prefix, or an empty string when no line has that
    // path.
    auto lineOf = [&](const std::string& name) {
        const std::string start = "{\"path\": \"" + tree + name + "\"";
        const auto found = std::find_if(lines[0].begin(), lines[0].end(),
                                        [&](const std::string& line) { return line.rfind(start, 0) == 0; });
        return found == lines[0].end() ? std::string() : found->substr(start.size());
    };
    EXPECT_TRUE(std::regex_search(lineOf("ledger.exe"), std::regex(R"("link": "[^"])"))) << "its findings have link dates";
    for (const char* name : {"link.exe", "hard.exe", "linked-link.exe"})
        EXPECT_NE(lineOf(name), lineOf("ledger.exe")) << name << " draws link dates of its own";
    auto rowsOf = [&](const std::string& table, const std::string& text) {
        return std::count_if(rows[0].begin(), rows[0].end(), [&](const std::string& row) {
            return row.find(" " + table + ":") != std::string::npos && row.find(text) != std::string::npos;
        });
    };
    // The hard link is scanned in full under its own name, with well over 1000 rows.
    EXPECT_GT(rowsOf("FileLog", "hard.exe"), 1000);
    // ledger.exe, link.exe, hard.exe and linked-link.exe each give one FileInfo row.
    EXPECT_EQ(rowsOf("FileInfo", "Makers Ltd"), 4) << "each name of the program has its ownership record";

    // Every run must equal the links run with one job: links and copies give the same output, and
    // so do 1 and 4 jobs.
    for (std::size_t i = 1; i < std::size(runs); ++i) {
        EXPECT_EQ(lines[i], lines[0]) << (runs[i].copies ? "copies" : "links") << " with " << runs[i].jobs << " jobs";
        EXPECT_EQ(rows[i], rows[0]) << (runs[i].copies ? "copies" : "links") << " with " << runs[i].jobs << " jobs";
    }
}

} // namespace

namespace {

// One SARIF result flattened to the texts the tests compare, all kept as strings.
struct SarifResult {
    std::string uri;
    std::string ruleId;
    std::string byteOffset;
    std::string byteLength;   // empty: none given
    std::string baselineState;
    std::string place;        // "line:column-endColumn"
};

// Returns the number's text as written in the log, or empty when the member is absent.
std::string NumberText(const JsonValue* value)
{
    return value ? std::get<JsonValue::Number>(value->value).text : "";
}

// Reads every result of the first run from its first location; baselineState is empty when absent.
std::vector<SarifResult> ResultsOf(const JsonValue& sarif)
{
    std::vector<SarifResult> results;
    for (const JsonValue& result : *sarif.Member("runs")->AsArray()->at(0).Member("results")->AsArray()) {
        const JsonValue& location = *result.Member("locations")->AsArray()->at(0).Member("physicalLocation");
        const JsonValue* state = result.Member("baselineState");
        const JsonValue& region = *location.Member("region");
        results.push_back({*location.Member("artifactLocation")->Member("uri")->AsString(),
                           *result.Member("ruleId")->AsString(), NumberText(region.Member("byteOffset")),
                           NumberText(region.Member("byteLength")), state ? *state->AsString() : "",
                           NumberText(region.Member("startLine")) + ":" + NumberText(region.Member("startColumn")) +
                               "-" + NumberText(region.Member("endColumn"))});
    }
    // Sorting by uri and offset text joined gives an order that does not depend on the order
    // results were written.
    std::sort(results.begin(), results.end(),
              [](const SarifResult& a, const SarifResult& b) { return a.uri + a.byteOffset < b.uri + b.byteOffset; });
    return results;
}

} // namespace

TEST_F(ScanCommandTest, SarifLogOfAFolderRunLocatesEachFindingAndNamesTheRunsIdentity)
{
    std::string wide;
    for (const char c : std::string("\n0123456789 dd/mm/yy 0123456789"))
        wide += std::string{c, '\0'};
    folder.temp().write("data/sub/wide.txt", wide);
    // The 0xFF byte in the name must be percent-encoded as %FF in the result's URI.
    folder.temp().write("data/odd\xFF.bas", "0123456789 yy/mm/dd 0123456789\n");
    tqxtest::CommandOutcome outcome = scan({"--format", "sarif", "--user", "ann", "--computer", "pc1", data});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.out.find("code42"), std::string::npos);
    EXPECT_EQ(outcome.out.find("CODE42"), std::string::npos) << "the authorisation code is never written";
    const JsonValue sarif = ParseJson(outcome.out);

    // a.bas's "Short Date" starts at byte 11 and spans 10 bytes, columns 12 to 22; the odd file's
    // result gives an offset but no length.
    const std::vector<SarifResult> expected = {
        {"file://" + data + "a.bas", RuleId(FindingRule::ShortDate), "11", "10", "", "1:12-22"},
        {"file://" + data + "odd%FF.bas", RuleId(FindingRule::TwoDigitYearFormat), "11", "", "", "1:12-13"},
        {"file://" + data + "sub/wide.txt", RuleId(FindingRule::TwoDigitYearFormat), "24", "16", "", "2:12-20"},
    };
    const std::vector<SarifResult> results = ResultsOf(sarif);
    ASSERT_EQ(results.size(), expected.size()) << outcome.out;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(results[i].uri, expected[i].uri);
        EXPECT_EQ(results[i].ruleId, expected[i].ruleId) << results[i].uri;
        EXPECT_EQ(results[i].byteOffset, expected[i].byteOffset) << results[i].uri;
        EXPECT_EQ(results[i].byteLength, expected[i].byteLength) << results[i].uri;
        EXPECT_EQ(results[i].place, expected[i].place) << results[i].uri;
    }

    const JsonValue& run = sarif.Member("runs")->AsArray()->at(0);
    EXPECT_EQ(run.Member("tool")->Member("driver")->Member("informationUri")->AsString()->rfind("file:///", 0), 0u);
    // Five artifacts: the fixture's three files plus wide.txt and the odd-named file, including
    // files without results.
    EXPECT_EQ(run.Member("artifacts")->AsArray()->size(), 5u) << "every scanned file";
    const JsonValue& invocation = run.Member("invocations")->AsArray()->at(0);
    EXPECT_TRUE(std::get<bool>(invocation.Member("executionSuccessful")->value));
    EXPECT_EQ(invocation.Member("startTimeUtc")->AsString()->size(), 24u) << *invocation.Member("startTimeUtc")->AsString();
    const JsonValue& properties = *run.Member("properties");
    EXPECT_EQ(*properties.Member("userId")->AsString(), "ANN");
    EXPECT_EQ(*properties.Member("computerId")->AsString(), "PC1");
    Database log = folder.open(AuditDb::Log);
    Statement rows = log.prepare("SELECT DISTINCT Auth_Code FROM FileLog");
    ASSERT_TRUE(rows.step());
    // auditFingerprint equals the Auth_Code stored in FileLog, which links the log to the database
    // rows.
    EXPECT_EQ(*properties.Member("auditFingerprint")->AsString(), rows.columnText(0))
        << "the log points back to the database rows";
}

TEST_F(ScanCommandTest, ANewResultBesideAnUnreadableFileExitsWithFour)
{
    const std::string locked = folder.temp().write("data/locked.bas", "Format(x, \"Short Date\")\n");
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    program = tqxtest::StageProgram(QUERNAL_SCAN, folder.temp().path());
    // Without a baseline every result is new, and the expected exit code 4 also shows a new result
    // takes precedence over 3 for the unreadable file.
    const int childExit = tqxtest::RunUnprivileged(folder.temp().path(), [&] {
        const tqxtest::CommandOutcome outcome =
            scan({"--format", "sarif", "--fail-on", "new", "--user", "ann", "--computer", "pc1", data});
        return outcome.exitCode;
    });
    EXPECT_EQ(childExit, 4);
}

TEST_F(ScanCommandTest, ABaselineMarksWhatIsNewAndFailOnNewExitsWithFour)
{
    const std::string rule(60, '-');
    // Two comment lines of 60 dashes surround the Short Date line.
    const std::string app = "' " + rule + "\nx = Format(d, \"Short Date\")\n' " + rule + "\n";
    folder.temp().write("data/app.bas", app);
    const std::vector<std::string> sarifRun = {"--format", "sarif", "--user", "ann", "--computer", "pc1"};
    const auto run = [&](std::vector<std::string> extra) {
        std::vector<std::string> arguments = sarifRun;
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        arguments.push_back(data);
        return scan(arguments);
    };
    tqxtest::CommandOutcome first = run({});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    // The first run's SARIF output becomes the baseline for the later runs.
    const std::string baseline = folder.temp().write("baseline.sarif", first.out);
    EXPECT_EQ(run({"--fail-on", "new"}).exitCode, 4) << "without a baseline every result is new";

    // Another spelling of the scanned folder names the same files.
    const std::string respelt = folder.temp().path() + ".//data/";
    // Through .//data/ the run finds the same files as in the baseline, so none is new and it
    // exits with 0.
    tqxtest::CommandOutcome again = scan({"--format", "sarif", "--user", "ann", "--computer", "pc1", "--baseline",
                                          baseline, "--fail-on", "new", respelt});
    EXPECT_EQ(again.exitCode, 0) << again.out;

    // An edit far from the findings moves them but leaves them as they were.
    folder.temp().write("data/app.bas", "Option Explicit\n" + app);
    tqxtest::CommandOutcome unchanged = run({"--baseline", baseline, "--fail-on", "new"});
    EXPECT_EQ(unchanged.exitCode, 0) << unchanged.err;
    std::vector<SarifResult> results = ResultsOf(ParseJson(unchanged.out));
    // Two results, one in a.bas and one in app.bas, both matched to the baseline though the
    // app.bas finding moved down a line.
    ASSERT_EQ(results.size(), 2u);
    for (const SarifResult& result : results)
        EXPECT_EQ(result.baselineState, "unchanged") << result.uri;

    folder.temp().write("data/app.bas", "Option Explicit\n" + app + "y = Format(d, \"Medium Date\")\n");
    tqxtest::CommandOutcome added = run({"--baseline", baseline, "--fail-on", "new"});
    EXPECT_EQ(added.exitCode, 4) << added.err;
    results = ResultsOf(ParseJson(added.out));
    // A third finding is added; only it is marked new, so --fail-on new exits with 4.
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(std::count_if(results.begin(), results.end(), [](const SarifResult& r) { return r.baselineState == "new"; }),
              1);
    EXPECT_EQ(run({"--baseline", baseline}).exitCode, 0) << "without --fail-on a new result is only marked";

    struct Refused {
        std::vector<std::string> arguments;
        const char* message;
    };
    // Refused: a baseline without SARIF, an unknown format, a --fail-on other than new, a baseline
    // that is not JSON, and a baseline that is a folder.
    const Refused refused[] = {
        {{"--baseline", baseline, "--user", "ann", "--computer", "pc1", data}, "need --format sarif"},
        {{"--format", "xml", "--user", "ann", "--computer", "pc1", data}, "jsonl or sarif"},
        {{"--format", "sarif", "--fail-on", "all", "--user", "ann", "--computer", "pc1", data}, "only new"},
        {{"--format", "sarif", "--baseline", data + "a.bas", "--user", "ann", "--computer", "pc1", data},
         "not valid JSON"},
        {{"--format", "sarif", "--baseline", data, "--user", "ann", "--computer", "pc1", data},
         "is a folder, not a SARIF log"},
    };
    for (const Refused& c : refused) {
        tqxtest::CommandOutcome outcome = scan(c.arguments);
        EXPECT_EQ(outcome.exitCode, 2) << c.message;
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
    }
}
