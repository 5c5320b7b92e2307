/*
 * Checks ScanRunEngine's stop request. A stop asked during a run ends that run without keeping the
 * file in progress. A stop asked before a run makes the run stop at once, and it stays set until
 * ResetStop. The engine takes a factory for its RunEnvironment, and each test scans three safe
 * files under Data.
 */
#include "audit/platform/fake/FakeFileAttributes.h"
#include "audit/scan/ScanRunEngine.h"
#include "tests/support/TempProgramFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quernal;

namespace {

// Stops the engine as soon as the first file's pass begins.
struct StoppingObserver : RunObserver {
    RunEngine* engine = nullptr;
    std::vector<std::string> searched;

    void ShowSearching(const std::string& path) override
    {
        searched.push_back(path);
        // Only the first test sets the engine; otherwise the observer just records.
        if (engine)
            engine->requestStop();
    }
    void ShowError(const std::string&) override {}
    bool AskRetryMissingMedia(const std::string&) override { return false; }
};

class ScanRunEngineTest : public ::testing::Test {
protected:
    tqxtest::TempProgramFolder folder;
    std::string data = folder.temp().path() + "Data";
    FakeFileAttributes attributes;
    ScanState state;
    StoppingObserver observer;
    // The engine gets its environment through this factory, built from the fixture's program
    // folder and fake attributes.
    ScanRunEngine engine{[this] {
        return RunEnvironment{folder.path(), Identity{"ANN", "FP", "PC1"}, attributes, "/usr/lib"};
    }};

    void SetUp() override
    {
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            folder.temp().write(std::string("Data/") + name, "x = \"dd/mm/yyyy\"\n");
    }
    RunSummary RunAll() { return engine.Run(RunSelection{data, "*.*", "*.*", true}, state, observer); }
};

TEST_F(ScanRunEngineTest, StopEndsTheRunAfterTheFileInProgress)
{
    observer.engine = &engine;
    engine.ResetStop();
    const RunSummary summary = RunAll();
    EXPECT_TRUE(summary.stopped);
    // The file in progress is neither kept nor counted.
    EXPECT_EQ(summary.FilesChecked, 0);
    // Only the first file was begun.
    EXPECT_EQ(observer.searched.size(), 1u);
    Database log = folder.open(AuditDb::Log);
    Statement diagnoses = log.prepare("SELECT count(*) FROM FilesDiag");
    ASSERT_TRUE(diagnoses.step());
    EXPECT_EQ(diagnoses.columnInteger(0), 0);
}

TEST_F(ScanRunEngineTest, StopAskedBeforeTheRunBeginsHoldsUntilTheNextReset)
{
    engine.requestStop();
    RunSummary summary = RunAll();
    EXPECT_TRUE(summary.stopped);
    EXPECT_EQ(summary.FilesChecked, 0);
    // Nothing was searched, because the stop was already set when the run began.
    EXPECT_TRUE(observer.searched.empty());

    engine.ResetStop();
    summary = RunAll();
    EXPECT_FALSE(summary.stopped);
    // After the reset, all three files are checked.
    EXPECT_EQ(summary.FilesChecked, 3);
}

} // namespace
