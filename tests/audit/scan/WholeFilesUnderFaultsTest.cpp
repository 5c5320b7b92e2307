// A scan writes each file's rows to three database files. Whatever stops the writing (a disk
// that fails from some write on, or a kill that leaves the files as they stand) each file's
// rows must be in all three files or in none, the files must stay sound, and the next scan
// must work.

#include "audit/platform/fake/FakeFileAttributes.h"
#include "audit/scan/ScanRun.h"
#include "tests/support/FaultVfs.h"
#include "tests/support/TempProgramFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

using namespace quernal;
namespace fs = std::filesystem;

namespace {

const char* const kRemedialText = "Format(x, \"Short Date\")\n";

// What the store holds of one file.
struct FileRows {
    std::int64_t diagnoses = 0, findings = 0, records = 0, offsets = 0, flagged = 0;
    bool operator==(const FileRows&) const = default;
};

std::ostream& operator<<(std::ostream& out, const FileRows& rows)
{
    return out << "{diag " << rows.diagnoses << ", log " << rows.findings << ", info " << rows.records << ", comp "
               << rows.offsets << ", sdate " << rows.flagged << "}";
}

struct QuietObserver : RunObserver {
    void ShowError(const std::string&) override {}
    bool AskRetryMissingMedia(const std::string&) override { return false; }
};

class WholeFilesUnderFaultsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string twice = std::string(kRemedialText) + kRemedialText;
        folder.temp().write("Data/a.bas", twice);
        folder.temp().write("Data/A.bas", kRemedialText);
        folder.temp().write("Data/notes.txt", "x = \"dd/mm/yyyy\"\n");
        folder.temp().write("Data/plain.txt", "nothing to see");
        folder.temp().write("Data/Sub/b.bas", twice + kRemedialText);
        folder.temp().write("Data/Sub/c.bas", kRemedialText);
        fs::create_directories(pristine);
        for (AuditDb db : kAllAuditDbs)
            fs::copy_file(folder.file(db), pristine + DatabaseFileName(db));
    }

    // The program folder as the setup left it, without any file a failed run left beside it.
    void RestoreProgramFolder()
    {
        for (const fs::directory_entry& entry : fs::directory_iterator(folder.path()))
            fs::remove(entry.path());
        for (AuditDb db : kAllAuditDbs)
            fs::copy_file(pristine + DatabaseFileName(db), folder.file(db));
    }

    // Runs a scan, committing every file on its own, and returns the paths it reported; with
    // killed, only those before the fault struck (a killed process reports nothing more).
    std::set<std::string> Scan(RunSummary* summary = nullptr, bool killed = false)
    {
        ScanState state;
        QuietObserver observer;
        ScanRun run(RunEnvironment{folder.path(), Identity{"ANN", "0123456789", "PC1"}, attributes, "/usr/lib"}, state,
                    observer);
        run.setCommitAge(std::chrono::milliseconds(0));
        std::set<std::string> reported;
        run.setFileReporter([&](const FileReport& report) {
            if (!killed || !vfs.struck())
                reported.insert(report.path);
        });
        const RunSummary result = run.Run(RunSelection{data, "*.*", "*.*", true});
        if (summary)
            *summary = result;
        return reported;
    }

    std::map<std::string, FileRows> RowsByPath()
    {
        std::map<std::string, FileRows> rows;
        auto add = [&](AuditDb db, const char* sql, std::int64_t FileRows::*field) {
            Database database = folder.open(db);
            Statement query = database.prepare(sql);
            while (query.step())
                rows[query.columnText(0)].*field = query.columnInteger(1);
        };
        add(AuditDb::Log, "SELECT Fname, count(*) FROM FilesDiag GROUP BY Fname", &FileRows::diagnoses);
        add(AuditDb::Log, "SELECT Fname, count(*) FROM FileLog GROUP BY Fname", &FileRows::findings);
        add(AuditDb::TqxAudit, "SELECT PathName, count(*) FROM FileInfo GROUP BY PathName", &FileRows::records);
        add(AuditDb::TqxAudit, "SELECT PathName, count(*) FROM FileComp GROUP BY PathName", &FileRows::offsets);
        add(AuditDb::Tqx, "SELECT ShortDate, count(*) FROM SDate GROUP BY ShortDate", &FileRows::flagged);
        return rows;
    }

    void ExpectSoundFiles(const std::string& context)
    {
        for (AuditDb db : kAllAuditDbs) {
            Database database = folder.open(db);
            Statement check = database.prepare("PRAGMA integrity_check");
            ASSERT_TRUE(check.step());
            EXPECT_EQ(check.columnText(0), "ok") << DatabaseFileName(db) << ", " << context;
        }
    }

    // Every file stored is stored whole; every file reported is stored.
    void ExpectWholeFiles(const std::map<std::string, FileRows>& complete, const std::set<std::string>& reported,
                          const std::string& context)
    {
        for (const auto& [path, rows] : RowsByPath()) {
            ASSERT_TRUE(complete.contains(path)) << path << ", " << context;
            EXPECT_EQ(rows, complete.at(path)) << path << ", " << context;
        }
        const std::map<std::string, FileRows> stored = RowsByPath();
        for (const std::string& path : reported)
            EXPECT_TRUE(stored.contains(path)) << "reported but not stored: " << path << ", " << context;
    }

    tqxtest::TempProgramFolder folder;
    std::string data = folder.temp().path() + "Data/";
    std::string pristine = folder.temp().path() + "pristine/";
    FakeFileAttributes attributes;
    tqxtest::FaultVfs vfs;
};

TEST_F(WholeFilesUnderFaultsTest, EveryFaultPointLeavesWholeFilesAndTheNextScanWorks)
{
    Scan();
    const std::map<std::string, FileRows> complete = RowsByPath();
    ASSERT_EQ(complete.size(), 6u);
    ASSERT_EQ(complete.at(data + "Sub/b.bas"), (FileRows{1, 3, 1, 3, 1}));
    const std::int64_t changes = vfs.changes();
    ASSERT_GT(changes, 50) << "six commits across three files";

    for (tqxtest::FaultVfs::Fault fault : {tqxtest::FaultVfs::Fault::Fail, tqxtest::FaultVfs::Fault::Vanish}) {
        for (std::int64_t n = 1; n <= changes; ++n) {
            const std::string context = std::string(fault == tqxtest::FaultVfs::Fault::Fail ? "failing" : "vanishing") +
                                        " from change " + std::to_string(n) + " of " + std::to_string(changes);
            RestoreProgramFolder();
            vfs.Arm(fault, n);
            RunSummary summary;
            const std::set<std::string> reported = Scan(&summary, fault == tqxtest::FaultVfs::Fault::Vanish);
            vfs.Disarm();
            ExpectSoundFiles(context);
            ExpectWholeFiles(complete, reported, context);
            // A failure after the commit point (a journal that cannot be removed) loses nothing;
            // a run that says it ended well has stored and reported every file.
            if (fault == tqxtest::FaultVfs::Fault::Fail && !summary.endedByError) {
                EXPECT_EQ(RowsByPath(), complete) << context;
                EXPECT_EQ(reported.size(), complete.size()) << context;
            }

            Scan(&summary);
            EXPECT_FALSE(summary.endedByError) << context << ": " << summary.errorText;
            std::map<std::string, FileRows> again = RowsByPath();
            ASSERT_EQ(again.size(), complete.size()) << context;
            for (auto& [path, rows] : again) {
                EXPECT_TRUE(rows.diagnoses == 1 || rows.diagnoses == 2) << path << ", " << context;
                rows.diagnoses = complete.at(path).diagnoses;
                EXPECT_EQ(rows, complete.at(path)) << path << ", " << context;
            }
            if (HasFailure())
                return;
        }
    }
}

} // namespace
