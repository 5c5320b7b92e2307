/*
 * Exercises ReportThread, which takes batches of CommittedReport through Add and passes each
 * FileReport to a callback on a worker thread. Finish returns only after the queued reports have
 * been handed over, and it throws what the callback threw. The tests check order across batches,
 * an empty batch, findings sorted by position with ties kept in written order, and that reports
 * after a failing one are not delivered.
 */
#include "audit/scan/ReportThread.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace quernal;

namespace {

// Builds one CommittedReport per path with only the report's path set, for tests that check order
// rather than content.
std::vector<CommittedReport> Reports(std::initializer_list<const char*> paths)
{
    std::vector<CommittedReport> reports;
    for (const char* path : paths) {
        CommittedReport committed;
        committed.report.path = path;
        reports.push_back(std::move(committed));
    }
    return reports;
}

TEST(ReportThreadTest, ReportsEveryBatchInOrderOnItsOwnThreadBeforeFinishReturns)
{
    std::vector<std::string> reported;
    std::vector<std::thread::id> threads;
    // The callback records each path and its thread; both vectors are read only after Finish, so
    // the test relies on Finish having waited for the worker.
    ReportThread reports([&](const FileReport& report) {
        reported.push_back(report.path);
        threads.push_back(std::this_thread::get_id());
    });
    reports.Add(Reports({"/a", "/b"}));
    // An empty batch must neither end nor stall the thread: /c still arrives after it.
    reports.Add({});
    reports.Add(Reports({"/c"}));
    reports.Finish();

    EXPECT_EQ(reported, (std::vector<std::string>{"/a", "/b", "/c"}));
    // Every callback ran on a thread other than the test's own.
    for (const std::thread::id thread : threads)
        EXPECT_NE(thread, std::this_thread::get_id());
}

// Rows are written in the order the detectors found them; a report lists them by position, and
// findings at one position in the order they were written.
TEST(ReportThreadTest, FindingsAreReportedByPositionKeepingTheWrittenOrderWithinOnePosition)
{
    struct Case {
        std::vector<std::pair<std::int64_t, const char*>> written;   // position, link text
        std::vector<const char*> reported;                           // link texts
    };
    const Case cases[] = {
        {{}, {}},
        {{{5, "a"}, {9, "b"}, {12, "c"}}, {"a", "b", "c"}},
        {{{12, "c"}, {5, "a"}, {9, "b"}}, {"a", "b", "c"}},
        {{{9, "first"}, {3, "x"}, {9, "second"}, {9, "third"}, {1, "y"}}, {"y", "x", "first", "second", "third"}},
    };
    for (const Case& test : cases) {
        std::vector<std::string> reported;
        ReportThread reports([&](const FileReport& report) {
            for (const LoggedFinding& finding : report.findings)
                reported.push_back(finding.linkDate);
        });
        CommittedReport committed;
        for (const auto& [position, link] : test.written)
            committed.findings.push_back({position, FindingOffsetText(position), link, 0, {}});
        std::vector<CommittedReport> batch;
        batch.push_back(std::move(committed));
        reports.Add(std::move(batch));
        // A fresh ReportThread per case, finished before the check so that every callback has run.
        reports.Finish();
        EXPECT_EQ(reported, std::vector<std::string>(test.reported.begin(), test.reported.end()));
    }
}

TEST(ReportThreadTest, AFailedReportIsThrownByFinishAndTheReportsAfterItAreDropped)
{
    std::vector<std::string> reported;
    ReportThread reports([&](const FileReport& report) {
        if (report.path == "/bad")
            throw std::runtime_error("the output is closed");
        reported.push_back(report.path);
    });
    reports.Add(Reports({"/a", "/bad", "/c"}));
    EXPECT_THROW(
        {
            try {
                // The inner catch checks the message, then rethrows so EXPECT_THROW still sees the
                // exception type.
                reports.Finish();
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "the output is closed");
                throw;
            }
        },
        std::runtime_error);
    // /c comes after the failing /bad in the same batch and is never delivered.
    EXPECT_EQ(reported, (std::vector<std::string>{"/a"}));
}

} // namespace
