#include "audit/scan/ReportThread.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace quernal;

namespace {

std::vector<FileReport> Reports(std::initializer_list<const char*> paths)
{
    std::vector<FileReport> reports;
    for (const char* path : paths) {
        FileReport report;
        report.path = path;
        reports.push_back(std::move(report));
    }
    return reports;
}

TEST(ReportThreadTest, ReportsEveryBatchInOrderOnItsOwnThreadBeforeFinishReturns)
{
    std::vector<std::string> reported;
    std::vector<std::thread::id> threads;
    ReportThread reports([&](const FileReport& report) {
        reported.push_back(report.path);
        threads.push_back(std::this_thread::get_id());
    });
    reports.Add(Reports({"/a", "/b"}));
    reports.Add({});
    reports.Add(Reports({"/c"}));
    reports.Finish();

    EXPECT_EQ(reported, (std::vector<std::string>{"/a", "/b", "/c"}));
    for (const std::thread::id thread : threads)
        EXPECT_NE(thread, std::this_thread::get_id());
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
                reports.Finish();
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "the output is closed");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_EQ(reported, (std::vector<std::string>{"/a"}));
}

} // namespace
