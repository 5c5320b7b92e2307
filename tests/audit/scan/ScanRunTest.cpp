/*
 * End-to-end tests of ScanRun over real folders and the audit databases of a temporary program
 * folder. Each test writes files under Data/ and runs a scan with a fresh ScanRun that shares the
 * fixture's ScanState and recording observer. It then checks the observer's calls, the RunSummary,
 * the FileReport callbacks and row counts in the Log, TqxAudit and Tqx databases. Cases cover
 * route choice, rescans replacing a file's findings, names differing only in case, pre-counting
 * and progress, long and non-UTF-8 paths, unreadable entries, identity checks, stops, and store
 * failures rolled back per file.
 */
#include "audit/detect/Pattern.h"
#include "audit/platform/fake/FakeFileAttributes.h"
#include "audit/scan/DiagnosisLog.h"
#include "audit/scan/ScanRun.h"
#include "tests/support/TempProgramFolder.h"
#include "tests/support/Unprivileged.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quernal;

namespace {

// A date format that needs remedial action, and one that does not.
const char* const kRemedialText = "Format(x, \"Short Date\")\n";
const char* const kSafeText = "x = \"dd/mm/yyyy\"\n";

// Records every callback; the three hooks let a test act, usually by requesting a stop, at a tick,
// at a counting step or after a file.
struct RecordingRunObserver : RunObserver {
    std::vector<std::pair<std::string, std::string>> remedial, safe;
    std::vector<std::string> errors, searched;
    std::vector<std::tuple<std::int64_t, std::int64_t, bool>> counts;
    std::vector<std::pair<std::int64_t, std::int64_t>> progress;
    std::vector<std::pair<std::int64_t, std::int64_t>> countingProgress;
    std::vector<std::tuple<std::string, std::string, bool>> unreadable;
    std::int64_t ticks = 0;
    std::function<void()> onTick;
    std::function<void()> onCountingProgress;
    std::function<void()> onFilesScanned;

    void ShowSearching(const std::string& path) override { searched.push_back(path); }
    void AddRemedialResult(const std::string& d, const std::string& r) override { remedial.emplace_back(d, r); }
    void AddSafeResult(const std::string& d, const std::string& r) override { safe.emplace_back(d, r); }
    void TickClock() override
    {
        ++ticks;
        if (onTick)
            onTick();
    }
    void ShowCounts(std::int64_t files, std::int64_t bytes, bool tree) override { counts.emplace_back(files, bytes, tree); }
    void ShowProgress(std::int64_t done, std::int64_t total) override { progress.emplace_back(done, total); }
    void ShowCountingProgress(std::int64_t files, std::int64_t bytes) override
    {
        countingProgress.emplace_back(files, bytes);
        if (onCountingProgress)
            onCountingProgress();
    }
    void ShowFilesScanned(std::int64_t) override
    {
        if (onFilesScanned)
            onFilesScanned();
    }
    void ShowUnreadable(const std::string& path, const std::string& reason, bool folder) override
    {
        unreadable.emplace_back(path, reason, folder);
    }
    void ShowError(const std::string& text) override { errors.push_back(text); }
    // Always answers no.
    bool AskRetryMissingMedia(const std::string&) override { return false; }
};

// Keeps the reports of files read; counts the unexamined ones, each folder as 1 and each file as
// 100, so one number tells both.
std::function<void(const FileReport&)> ReportRecorder(std::vector<FileReport>& reports, std::int64_t& unexamined)
{
    // Captures both by reference, so they must outlive the returned function.
    return [&reports, &unexamined](const FileReport& report) {
        if (report.examined)
            reports.push_back(report);
        else
            unexamined += report.folder ? 1 : 100;
    };
}

class ScanRunTest : public ::testing::Test {
protected:
    tqxtest::TempProgramFolder folder;
    // data ends in a slash, so full paths are built by appending names.
    std::string data = folder.temp().path() + "Data/";
    FakeFileAttributes attributes;
    ScanState state;
    RecordingRunObserver observer;

    RunEnvironment environment()
    {
        return RunEnvironment{folder.path(), Identity{"ANN", "0123456789", "PC1"}, attributes, "/usr/lib"};
    }

    RunSummary run(const std::string& typed, bool subDirs = true, const std::string& patterns = "*.*")
    {
        // A fresh ScanRun per call, but state and observer carry over between calls, so their
        // records pile up unless a test clears them.
        ScanRun scan(environment(), state, observer);
        return scan.Run(RunSelection{data, typed, patterns, subDirs});
    }

    std::int64_t count(AuditDb db, const std::string& sql)
    {
        Database database = folder.open(db);
        Statement query = database.prepare(sql);
        // Reads the first column of the first row; every query passed here yields a single value.
        query.step();
        return query.columnInteger(0);
    }
};

TEST(ChooseRouteTest, TypedTextDecidesTheRoute)
{
    struct Case {
        const char* typed;
        RunRoute route;
    };
    // A name without * is a single file even with ?, in any letter case. A *, a name without a
    // dot, .html and empty text go through the folder walk. pagefile.sys and .TMP names are
    // excluded.
    const Case cases[] = {
        {"report.doc", RunRoute::SingleFile}, {"ab?.txt", RunRoute::SingleFile}, {"REPORT.DOC", RunRoute::SingleFile},
        {"*.doc", RunRoute::Folder},          {"a*.txt", RunRoute::Folder},     {"*.*", RunRoute::Folder},
        {"readme", RunRoute::Folder},         {"page.html", RunRoute::Folder},  {"", RunRoute::Folder},
        {"pagefile.sys", RunRoute::Excluded}, {"Backup.TMP", RunRoute::Excluded},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseRoute(c.typed), c.route) << c.typed;
}

TEST_F(ScanRunTest, RescanningAFileLeavesItsNewFindingsTwoDiagnosesAndOneRecord)
{
    folder.temp().write("Data/code.bas", std::string(kRemedialText) + kRemedialText);
    RunSummary first = run("*.*");
    EXPECT_EQ(first.FilesChecked, 1);
    EXPECT_EQ(count(AuditDb::Log, "SELECT count(*) FROM FileLog"), 2);

    // Now one finding: the rescan removes the file's two earlier FileLog rows.
    folder.temp().write("Data/code.bas", std::string("padding ") + kRemedialText);
    run("*.*");
    EXPECT_EQ(count(AuditDb::Log, "SELECT count(*) FROM FileLog"), 1) << "only the second scan's findings remain";
    // Each scan adds a diagnosis, while FileInfo and SDate keep one record per file.
    EXPECT_EQ(count(AuditDb::Log, "SELECT count(*) FROM FilesDiag WHERE Positive = 1"), 2);
    EXPECT_EQ(count(AuditDb::TqxAudit, "SELECT count(*) FROM FileInfo"), 1);
    EXPECT_EQ(count(AuditDb::Tqx, "SELECT count(*) FROM SDate"), 1);
    // Rows carry the environment's identity and a time in the shape of two, two and four
    // characters, then three pairs.
    EXPECT_EQ(count(AuditDb::Log, "SELECT count(*) FROM FileLog WHERE User_ID = 'ANN' AND Auth_Code = '0123456789' "
                                  "AND Comp_ID = 'PC1' AND Date_Time LIKE '__/__/____ __:__:__'"),
              1);
}

TEST_F(ScanRunTest, EachOwnershipRecordCountsOnlyItsOwnFileAcrossRuns)
{
    folder.temp().write("Data/a.bas", std::string(kRemedialText) + kRemedialText);
    run("*.*");
    folder.temp().write("Data/b.bas", kRemedialText);
    // The second run takes only b.bas, so the count of 2 that a.bas got in the first run must
    // survive.
    run("b.bas");
    EXPECT_EQ(count(AuditDb::TqxAudit, "SELECT NoSDates FROM FileInfo WHERE PathName LIKE '%/a.bas'"), 2);
    EXPECT_EQ(count(AuditDb::TqxAudit, "SELECT NoSDates FROM FileInfo WHERE PathName LIKE '%/b.bas'"), 1);
}

TEST_F(ScanRunTest, ResultEntriesAndRecordsCarryTheExactPath)
{
    folder.temp().write("Data/Sub/CODE.Bas", kRemedialText);
    folder.temp().write("Data/Safe.TXT", kSafeText);
    run("*.*");
    ASSERT_EQ(observer.remedial.size(), 1u);
    // Both strings are the full path in its original case.
    EXPECT_EQ(observer.remedial[0], std::make_pair(data + "Sub/CODE.Bas", data + "Sub/CODE.Bas"));
    ASSERT_EQ(observer.safe.size(), 1u);
    EXPECT_EQ(observer.safe[0].second, data + "Safe.TXT");
    EXPECT_EQ(count(AuditDb::Log, "SELECT count(*) FROM FilesDiag WHERE Positive = 0 AND Fname = '" + data +
                                      "Safe.TXT'"),
              1);
    EXPECT_EQ(count(AuditDb::TqxAudit, "SELECT count(*) FROM FileInfo WHERE PathName = '" + data + "Sub/CODE.Bas'"), 1);
}

TEST_F(ScanRunTest, CaseTwinsInOneFolderKeepTheirOwnRowsAndFindingsAcrossRescans)
{
    folder.temp().write("Data/FAQ.html", std::string(kRemedialText) + kRemedialText);
    folder.temp().write("Data/faq.html", kRemedialText);
    // Over two runs, FAQ.html and faq.html each keep their own finding rows and one FileInfo and
    // SDate record, and each gains one diagnosis per run.
    for (int pass = 0; pass < 2; ++pass) {
        run("*.*");
        for (const auto& [name, findings] : {std::pair<std::string, std::int64_t>{"FAQ.html", 2}, {"faq.html", 1}}) {
            const std::string path = "'" + data + name + "'";
            EXPECT_EQ(count(AuditDb::Log, "SELECT count(*) FROM FileLog WHERE Fname = " + path), findings) << name;
            EXPECT_EQ(count(AuditDb::TqxAudit, "SELECT count(*) FROM FileComp WHERE PathName = " + path), findings);
            EXPECT_EQ(count(AuditDb::TqxAudit, "SELECT NoSDates FROM FileInfo WHERE PathName = " + path), findings);
            EXPECT_EQ(count(AuditDb::Log, "SELECT count(*) FROM FilesDiag WHERE Fname = " + path), pass + 1);
            EXPECT_EQ(count(AuditDb::Tqx, "SELECT count(*) FROM SDate WHERE ShortDate = " + path), 1);
        }
    }
    // RemedialCount lives in the shared state, so it adds up over both runs: (2 + 1) * 2 = 6,
    // while FileLog holds only the latest 3 rows.
    EXPECT_EQ(state.RemedialCount, 6);
    EXPECT_EQ(count(AuditDb::Log, "SELECT count(*) FROM FileLog"), 3) << "the summary's count and the rows agree";
}

TEST_F(ScanRunTest, PreCountTakesEveryFileTheWalkScansHiddenAndWithoutADot)
{
    folder.temp().write("Data/a.txt", "12345");
    folder.temp().write("Data/README", "no dot");   // "*.*" takes it
    folder.temp().write("Data/.hidden", "12");
    // log.dat is left out of both the count and the scan.
    folder.temp().write("Data/log.dat", "excluded");
    folder.temp().write("Data/Sub/b.txt", "123");
    folder.temp().write("Data/.cache/c", "1234");

    RunSummary tree = run("*.*", true);
    ASSERT_EQ(observer.counts.size(), 1u);
    // The tree holds a.txt (5 bytes), README (6), .hidden (2), Sub/b.txt (3) and .cache/c (4):
    // five files, 20 bytes.
    EXPECT_EQ(observer.counts[0], std::make_tuple(std::int64_t{5}, std::int64_t{5 + 6 + 2 + 3 + 4}, true));
    EXPECT_EQ(tree.FilesChecked, 5);
    // Progress is in bytes, and its last report is the full total.
    EXPECT_EQ(observer.progress.back(), std::make_pair(std::int64_t{20}, std::int64_t{20})) << "ends at 100%";
    ASSERT_FALSE(observer.countingProgress.empty());
    // The last counting report is the final tally.
    EXPECT_EQ(observer.countingProgress.back(), std::make_pair(std::int64_t{5}, std::int64_t{20}));

    observer.counts.clear();
    // Without subfolders only the three top-level files count, 13 bytes in all.
    RunSummary flat = run("*.*", false);
    ASSERT_EQ(observer.counts.size(), 1u);
    EXPECT_EQ(observer.counts[0], std::make_tuple(std::int64_t{3}, std::int64_t{5 + 6 + 2}, false));
    EXPECT_EQ(flat.FilesChecked, 3);
    EXPECT_EQ(observer.progress.back(), std::make_pair(std::int64_t{13}, std::int64_t{13}));
}

TEST_F(ScanRunTest, ProgressMovesWithEachBlockAndReachesTheTotalOnlyAtTheEnd)
{
    folder.temp().write("Data/a.txt", std::string(300000, 'x'));
    folder.temp().write("Data/b.txt", std::string(1000, 'y'));
    run("*.*", false);
    std::vector<std::int64_t> done;
    for (const auto& [bytes, total] : observer.progress) {
        // The total is 300000 + 1000 bytes and stays the same in every report.
        EXPECT_EQ(total, 301000);
        done.push_back(bytes);
    }
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end())) << "never goes back";
    // More than four reports fall strictly inside the large file, so progress moves within a file,
    // not only between files.
    EXPECT_GT(std::count_if(done.begin(), done.end(), [](std::int64_t d) { return d > 0 && d < 300000; }), 4)
        << "the large file moves the progress block by block";
    ASSERT_FALSE(done.empty());
    EXPECT_EQ(done.back(), 301000);
    EXPECT_EQ(std::count(done.begin(), done.end(), 301000), 1) << "100% only after the last file";
}

TEST_F(ScanRunTest, SingleFileRunFindsTheFileInAnyCaseAndReportsAMissingOne)
{
    folder.temp().write("Data/Report.DOC", kRemedialText);
    // The lookup matches Report.DOC although the typed name is lower-case.
    RunSummary found = run("report.doc");
    EXPECT_EQ(found.FilesChecked, 1);
    ASSERT_EQ(observer.counts.size(), 1u);
    EXPECT_EQ(observer.counts[0], std::make_tuple(std::int64_t{1}, static_cast<std::int64_t>(std::strlen(kRemedialText)), false));
    // A single-file run ends its progress at 1 of 1, not at a byte count.
    EXPECT_EQ(observer.progress.back(), std::make_pair(std::int64_t{1}, std::int64_t{1})) << "ends at 100%";
    ASSERT_EQ(observer.remedial.size(), 1u);
    EXPECT_EQ(observer.remedial[0].second, data + "Report.DOC");

    RunSummary missing = run("absent.doc");
    EXPECT_EQ(missing.FilesChecked, 0);
    ASSERT_EQ(observer.errors.size(), 1u);
    // The message uses the typed name under the folder, and no file is checked.
    EXPECT_EQ(observer.errors[0], "File not found\r\n" + data + "absent.doc");
}

TEST_F(ScanRunTest, SingleFileRunFindsHiddenNamesAndNamesThatAreNotUtf8)
{
    // One name starts with a dot and the other holds a lone byte that is not UTF-8; both must
    // still be scanned by name.
    for (const std::string name : {".profile.bak", "caf\xe9.txt"}) {
        folder.temp().write("Data/" + name, kRemedialText);
        observer.remedial.clear();
        const RunSummary summary = run(name);
        EXPECT_EQ(summary.FilesChecked, 1) << name;
        ASSERT_EQ(observer.remedial.size(), 1u) << name;
        EXPECT_EQ(observer.remedial[0].second, data + name);
    }
    EXPECT_TRUE(observer.errors.empty());
    // One diagnosis per name and no error.
    EXPECT_EQ(count(AuditDb::Log, "SELECT count(*) FROM FilesDiag"), 2);
}

TEST_F(ScanRunTest, APathLongerThanTheSystemLimitIsScannedAndRecordedUnderItsFullPath)
{
    // 25 folders of 200 characters: a path of over 5,000 bytes, made one folder at a time.
    std::filesystem::create_directories(data);
    std::string path = data;
    const std::string name(200, 'd');
    // Each level is created and opened relative to the previous level's descriptor, so no call
    // needs the full path; chain[0] is Data itself.
    std::vector<int> chain{open(data.c_str(), O_RDONLY | O_DIRECTORY)};
    for (int i = 0; i < 25; ++i) {
        ASSERT_EQ(mkdirat(chain.back(), name.c_str(), 0755), 0);
        chain.push_back(openat(chain.back(), name.c_str(), O_RDONLY | O_DIRECTORY));
        ASSERT_GE(chain.back(), 0);
        path += name + "/";
    }
    const int file = openat(chain.back(), "deep.bas", O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(file, 0);
    ASSERT_EQ(write(file, kRemedialText, std::strlen(kRemedialText)), static_cast<ssize_t>(std::strlen(kRemedialText)));
    close(file);
    path += "deep.bas";
    // 25 levels of 200 characters plus a slash each add 5025 bytes after Data/.
    ASSERT_GT(path.size(), 5000u);

    // The deep file is reached through the ordinary folder walk.
    const RunSummary summary = run("*.*");
    EXPECT_EQ(summary.FilesChecked, 1);
    EXPECT_EQ(summary.unreadableFiles + summary.unreadableFolders, 0);
    ASSERT_EQ(observer.remedial.size(), 1u);
    // The observer gets the whole path, not a shortened one.
    EXPECT_EQ(observer.remedial[0].second, path);
    EXPECT_EQ(count(AuditDb::Log, "SELECT count(*) FROM FilesDiag WHERE Fname = '" + path + "' AND Positive <> 0"), 1);

    // The temporary folder's removal goes by path: the deep tree is taken down here.
    ASSERT_EQ(unlinkat(chain.back(), "deep.bas", 0), 0);
    // Walks back up: each level's descriptor is closed before its entry is removed through its
    // parent's descriptor.
    for (std::size_t i = chain.size() - 1; i > 0; --i) {
        close(chain[i]);
        ASSERT_EQ(unlinkat(chain[i - 1], name.c_str(), AT_REMOVEDIR), 0);
    }
    close(chain[0]);
}

TEST_F(ScanRunTest, AnExcludedNameOrAnInvalidPatternScansNothing)
{
    folder.temp().write("Data/pagefile.sys", kRemedialText);
    EXPECT_FALSE(run("PAGEFILE.SYS").ran);
    // A pattern list containing [abc makes Run throw InvalidPattern; neither case writes a
    // diagnosis.
    EXPECT_THROW(run("*.*", true, "*.txt;[abc"), InvalidPattern);
    EXPECT_EQ(count(AuditDb::Log, "SELECT count(*) FROM FilesDiag"), 0);
}

TEST_F(ScanRunTest, AFolderThatCannotBeReachedEndsTheRunWithTheAccessDeniedText)
{
    data = folder.temp().path() + "missing/";
    RunSummary summary = run("*.*");
    EXPECT_TRUE(summary.endedByError);
    // errorText must start with this text; the rest is not checked.
    EXPECT_EQ(summary.errorText.rfind("2, Access denied for drive /", 0), 0u) << summary.errorText;
    EXPECT_EQ(observer.errors.size(), 1u);
}

TEST_F(ScanRunTest, AnUnreadableFileOrFolderIsRecordedAsSuchOnlyAndKeepsItsEarlierRows)
{
    const std::string read = folder.temp().write("Data/a.bas", kRemedialText);
    const std::string locked = folder.temp().write("Data/b.bas", kRemedialText);
    folder.temp().write("Data/Closed/c.bas", kRemedialText);
    // A first run reads everything; the second one can read only a.bas.
    run("*.*");
    // b.bas and Closed get mode 0 only after the first run, so rows from that run exist for them.
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    ASSERT_EQ(chmod((data + "Closed").c_str(), 0), 0);
    // Root reads any file: the run is made by an unprivileged user in a child process.
    const int childExit = tqxtest::RunUnprivileged(folder.temp().path(), [&] {
        std::vector<FileReport> reports;
        ScanRun scan(environment(), state, observer);
        std::int64_t unexamined = 0;
        scan.setFileReporter(ReportRecorder(reports, unexamined));
        const RunSummary summary = scan.Run(RunSelection{data, "*.*", "*.*", true});
        const auto bytesRead = static_cast<std::int64_t>(std::strlen(kRemedialText));
        // Each failed check returns its own exit code, so a nonzero childExit shows which check
        // failed.
        if (summary.FilesChecked != 1 || summary.BytesScanned != bytesRead || summary.endedByError)
            return 11;   // the summary counts the file stored only
        if (reports.size() != 1 || reports[0].path != read || !reports[0].positive || !reports[0].error.empty())
            return 12;   // a.bas was read and logged
        // 101 is one file (100) plus one folder (1), by ReportRecorder's weights.
        if (unexamined != 101)
            return 13;   // b.bas and Closed/ are reported as unreadable only
        if (summary.unreadableFiles != 1 || summary.unreadableFolders != 1)
            return 14;
        // The two unreadable entries may arrive in either order.
        if (observer.unreadable != decltype(observer.unreadable){{locked, "cannot open the file: Permission denied", false},
                                                                 {data + "Closed/", "cannot list the folder: Permission denied", true}} &&
            observer.unreadable != decltype(observer.unreadable){{data + "Closed/", "cannot list the folder: Permission denied", true},
                                                                 {locked, "cannot open the file: Permission denied", false}})
            return 15;
        return 0;
    });
    EXPECT_EQ(childExit, 0);
    // Gives the folder back its mode once the child is done.
    chmod((data + "Closed").c_str(), 0755);
    // a.bas was read in both runs, so it has two diagnoses.
    EXPECT_EQ(count(AuditDb::Log, "SELECT count(*) FROM FilesDiag WHERE Fname = '" + read + "'"), 2);
    // What could not be read keeps the rows of its last reading, whole.
    for (const std::string& kept : {locked, data + "Closed/c.bas"}) {
        EXPECT_EQ(count(AuditDb::Log, "SELECT count(*) FROM FilesDiag WHERE Fname = '" + kept + "'"), 1) << kept;
        EXPECT_EQ(count(AuditDb::Log, "SELECT count(*) FROM FileLog WHERE Fname = '" + kept + "'"), 1) << kept;
        EXPECT_EQ(count(AuditDb::TqxAudit, "SELECT count(*) FROM FileComp WHERE PathName = '" + kept + "'"), 1) << kept;
        EXPECT_EQ(count(AuditDb::TqxAudit, "SELECT NoSDates FROM FileInfo WHERE PathName = '" + kept + "'"), 1) << kept;
    }
    // One ScanErrors row per unreadable entry, carrying the run's identity and a time.
    EXPECT_EQ(count(AuditDb::Log, "SELECT count(*) FROM ScanErrors"), 2);
    EXPECT_EQ(count(AuditDb::Log, "SELECT count(*) FROM ScanErrors WHERE Fname = '" + locked +
                                      "' AND Reason LIKE '%Permission denied%' AND User_ID = 'ANN' AND "
                                      "Auth_Code = '0123456789' AND Comp_ID = 'PC1' AND Date_Time <> ''"),
              1);
    EXPECT_EQ(count(AuditDb::Log, "SELECT count(*) FROM ScanErrors WHERE Fname = '" + data +
                                      "Closed/' AND Reason LIKE 'cannot list the folder%'"),
              1);
}

TEST_F(ScanRunTest, ARescanOfAChangedFileLeavesTheOffsetRowsOfItsNewFindingsOnly)
{
    const std::string path = folder.temp().write("Data/code.bas", std::string(kRemedialText) + kRemedialText);
    run("*.*");
    folder.temp().write("Data/code.bas", std::string(40, ' ') + kRemedialText);
    run("*.*");
    // Runs the query with path bound to ?1 and gathers the first column of every row.
    auto offsets = [&](AuditDb db, const std::string& sql) {
        Database database = folder.open(db);
        Statement query = database.prepare(sql);
        query.bindAll({path});
        std::vector<std::string> texts;
        while (query.step())
            texts.push_back(query.columnText(0));
        return texts;
    };
    const std::vector<std::string> logged =
        offsets(AuditDb::Log, "SELECT Offset FROM FileLog WHERE Fname = ?1 ORDER BY 1");
    ASSERT_EQ(logged.size(), 1u);
    // FileComp's Hex values equal FileLog's Offset values, both for the new finding only.
    EXPECT_EQ(offsets(AuditDb::TqxAudit, "SELECT Hex FROM FileComp WHERE PathName = ?1 ORDER BY 1"), logged);
    EXPECT_EQ(count(AuditDb::TqxAudit, "SELECT NoSDates FROM FileInfo WHERE PathName = '" + path + "'"), 1);
}

TEST_F(ScanRunTest, WithoutALoggedInIdentityTheEngineRefusesTheRun)
{
    folder.temp().write("Data/a.bas", kRemedialText);
    // Each identity has at least one empty field; every one is refused and writes nothing.
    for (const Identity& partial : {Identity{}, Identity{"ANN", "", "PC1"}, Identity{"", "0123456789", "PC1"},
                                    Identity{"ANN", "0123456789", ""}}) {
        RunEnvironment anonymous = environment();
        anonymous.identity = partial;
        ScanRun scan(anonymous, state, observer);
        const RunSummary summary = scan.Run(RunSelection{data, "*.*", "*.*", true});
        EXPECT_TRUE(summary.refused);
        EXPECT_EQ(summary.FilesChecked, 0);
    }
    EXPECT_EQ(count(AuditDb::Log, "SELECT count(*) FROM FilesDiag"), 0);
    EXPECT_EQ(count(AuditDb::TqxAudit, "SELECT count(*) FROM FileInfo"), 0);
}

TEST_F(ScanRunTest, AStopDuringTheCountAFileOrBetweenFilesKeepsOnlyTheWholeFilesBefore)
{
    folder.temp().write("Data/a.bas", kRemedialText);
    folder.temp().write("Data/b.bas", kRemedialText);
    folder.temp().write("Data/Sub/c.bas", kRemedialText);
    struct Case {
        const char* when;
        std::function<void(RecordingRunObserver&, ScanRun&)> arm;
        std::int64_t filesKept;
    };
    const Case cases[] = {
        {"during the count",
         [](RecordingRunObserver& o, ScanRun& scan) { o.onCountingProgress = [&scan] { scan.requestStop(); }; }, 0},
        {"during the second file",
         [](RecordingRunObserver& o, ScanRun& scan) {
             // With two passes per file, the third search entry is the second file's first pass.
             o.onTick = [&o, &scan] {
                 if (o.searched.size() == 3)   // the second file's first pass has begun
                     scan.requestStop();
             };
         },
         1},
        {"between the first and the second file",
         [](RecordingRunObserver& o, ScanRun& scan) { o.onFilesScanned = [&scan] { scan.requestStop(); }; }, 1},
    };
    for (const Case& c : cases) {
        {
            Database log = folder.open(AuditDb::Log);
            log.execute("DELETE FROM FilesDiag");
            log.execute("DELETE FROM FileLog");
            Database audit = folder.open(AuditDb::TqxAudit);
            audit.execute("DELETE FROM FileInfo");
        }
        RecordingRunObserver stopping;
        ScanRun scan(environment(), state, stopping);
        c.arm(stopping, scan);
        const RunSummary summary = scan.Run(RunSelection{data, "*.*", "*.*", true});
        EXPECT_TRUE(summary.stopped) << c.when;
        EXPECT_FALSE(summary.endedByError) << c.when;
        // The stop's texts count the files stored and the bytes read of them.
        EXPECT_EQ(summary.FilesChecked, c.filesKept) << c.when;
        EXPECT_EQ(summary.BytesScanned, c.filesKept * static_cast<std::int64_t>(std::strlen(kRemedialText))) << c.when;
        // A stop during the count ends the run before any counts are shown.
        EXPECT_EQ(stopping.counts.empty(), c.filesKept == 0) << c.when << ": a stopped count shows no counts";
        EXPECT_EQ(count(AuditDb::Log, "SELECT count(*) FROM FilesDiag"), c.filesKept) << c.when;
        EXPECT_EQ(count(AuditDb::Log, "SELECT count(*) FROM FileLog"), c.filesKept) << c.when;
        EXPECT_EQ(count(AuditDb::TqxAudit, "SELECT count(*) FROM FileInfo"), c.filesKept) << c.when;
    }
}

TEST_F(ScanRunTest, AStoreErrorEndsTheRunKeepsTheFilesWrittenBeforeAndTakesBackTheFileItHit)
{
    folder.temp().write("Data/a.bas", kRemedialText);
    folder.temp().write("Data/b.bas", kRemedialText);
    folder.temp().write("Data/c.bas", kRemedialText);
    {
        Database log = folder.open(AuditDb::Log);
        // The second file's diagnosis fails, after its findings were written.
        log.execute("CREATE TRIGGER full BEFORE INSERT ON FilesDiag WHEN (SELECT count(*) FROM FilesDiag) > 0 "
                    "BEGIN SELECT RAISE(ABORT, 'the disk is full'); END");
    }
    ScanRun scan(environment(), state, observer);
    std::vector<std::string> reported;
    scan.setFileReporter([&](const FileReport& report) { reported.push_back(report.path); });
    // Without subfolders, three files in one folder; which one comes first is taken from the
    // observer, not assumed.
    const RunSummary summary = scan.Run(RunSelection{data, "*.*", "*.*", false});

    EXPECT_TRUE(summary.endedByError);
    EXPECT_FALSE(summary.stopped);
    EXPECT_NE(summary.errorText.find("the disk is full"), std::string::npos) << summary.errorText;
    EXPECT_NE(summary.errorText.find(folder.path()), std::string::npos) << "names the files";
    // A store error is not reported as the folder access error.
    EXPECT_EQ(summary.errorText.find("Access denied for drive"), std::string::npos) << summary.errorText;
    EXPECT_EQ(observer.errors, std::vector<std::string>{summary.errorText});
    ASSERT_FALSE(observer.searched.empty());
    const std::string first = observer.searched.front();
    EXPECT_EQ(reported, std::vector<std::string>{first});
    // Every table holds only the first file's rows: the failing file's FileLog, FileComp, FileInfo
    // and SDate rows were undone with its diagnosis.
    EXPECT_EQ(count(AuditDb::Log, "SELECT count(*) FROM FilesDiag"), 1);
    EXPECT_EQ(count(AuditDb::Log, "SELECT count(*) FROM FileLog"), 1)
        << "the findings of the file the error hit are taken back with it";
    EXPECT_EQ(count(AuditDb::Log, "SELECT count(*) FROM FileLog WHERE Fname = '" + first + "'"), 1);
    EXPECT_EQ(count(AuditDb::TqxAudit, "SELECT count(*) FROM FileComp"), 1);
    EXPECT_EQ(count(AuditDb::TqxAudit, "SELECT count(*) FROM FileInfo"), 1);
    EXPECT_EQ(count(AuditDb::Tqx, "SELECT count(*) FROM SDate"), 1);
}

TEST_F(ScanRunTest, AnIdentityCheckGivesTheRowsTheirIdentityAndARefusalWritesNothing)
{
    folder.temp().write("Data/a.bas", kRemedialText);
    struct Case {
        std::optional<Identity> checked;
        std::int64_t rowsOfTheCheckedIdentity;
    };
    // First the check gives no identity, then another user's. The databases are shared by both
    // cases, so the first must write nothing for the second to find one row.
    for (const Case& c : {Case{std::nullopt, 0}, Case{Identity{"BOB", "FEDCBA9876", "PC2"}, 1}}) {
        ScanRun scan(environment(), state, observer);
        int checks = 0;
        scan.setIdentityCheck([&] {
            ++checks;
            return c.checked;
        });
        std::vector<FileReport> reports;
        std::int64_t unexamined = 0;
        scan.setFileReporter(ReportRecorder(reports, unexamined));
        const RunSummary summary = scan.Run(RunSelection{data, "*.*", "*.*", true});

        // The check runs once per run.
        EXPECT_EQ(checks, 1);
        EXPECT_EQ(summary.refused, !c.checked);
        EXPECT_FALSE(summary.endedByError);
        EXPECT_EQ(reports.size(), c.checked ? 1u : 0u);
        EXPECT_EQ(count(AuditDb::Log, "SELECT count(*) FROM FilesDiag WHERE User_ID = 'BOB' AND "
                                      "Auth_Code = 'FEDCBA9876' AND Comp_ID = 'PC2'"),
                  c.rowsOfTheCheckedIdentity);
        EXPECT_EQ(count(AuditDb::Log, "SELECT count(*) FROM FileLog WHERE User_ID = 'BOB'"), c.rowsOfTheCheckedIdentity);
        // Once a check supplies an identity, no row carries any other, including the environment's
        // ANN.
        EXPECT_EQ(count(AuditDb::Log, "SELECT count(*) FROM FilesDiag WHERE User_ID <> 'BOB'"), 0);
    }
}

TEST_F(ScanRunTest, TheReportListsTheFindingsOfAFileAsItsRowsStandInTheOrderOfTheirPositions)
{
    // The two-byte pass logs the finding near the start after the single-byte pass logged the later one.
    std::string wide;
    // kRemedialText as two-byte text: each of its 24 characters followed by NUL, 48 bytes.
    for (const char c : std::string(kRemedialText))
        wide += std::string{c, '\0'};
    // The wide copy fills bytes 0 to 47 and the blanks 48 to 97, and the plain text starts at 98.
    // Its S is therefore at 109, while the wide S is at 22.
    folder.temp().write("Data/mixed.bas", wide + std::string(50, ' ') + kRemedialText);
    ScanRun scan(environment(), state, observer);
    std::vector<FileReport> reports;
    scan.setFileReporter([&](const FileReport& report) { reports.push_back(report); });
    scan.Run(RunSelection{data, "*.*", "*.*", true});

    ASSERT_EQ(reports.size(), 1u);
    // Each site starts at the keyword's first letter, though the two passes log different letters.
    // The two-byte text's line end is an LF of the single-byte text too (then followed by a NUL).
    EXPECT_EQ(reports[0].findings,
              (std::vector<LoggedFinding>{{"11", "", {FindingRule::ShortDate, true, 22, 20, 1, 12, 22}},
                                          {"6B", "", {FindingRule::ShortDate, false, 109, 10, 2, 63, 73}}}));
    Database log = folder.open(AuditDb::Log);
    Statement rows = log.prepare("SELECT Offset FROM FileLog ORDER BY rowid");
    std::vector<std::string> logged;
    while (rows.step())
        logged.push_back(rows.columnText(0));
    EXPECT_EQ(logged, (std::vector<std::string>{"6B", "11"}));
}

} // namespace
