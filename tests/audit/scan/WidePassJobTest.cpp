/*
 * Checks that a large file's two-byte pass can be handed to another worker and still give exactly
 * what one detector running both passes alone gives. Each test builds an owner FileDetector whose
 * last constructor argument receives a shared WidePassJob. The test either leaves the job alone,
 * or calls Start on it and runs it on a second detector's RunWidePass in a thread. Findings, the
 * other results, the recorded events and the last shown tail are then compared with a lone run of
 * the same file. An exception in the helper is passed back through the job's Fail, and the owner's
 * Detect is expected to throw it.
 */
#include "audit/platform/fake/FakeFileAttributes.h"
#include "audit/scan/FileDetection.h"
#include "audit/scan/WidePassJob.h"

#include "tests/audit/scan/ScanFakes.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

using namespace quernal;

namespace {

constexpr std::uint64_t kSeed = 5;

// What the page is told, in order.
class Events : public DetectionEvents {
public:
    // Each event becomes a tuple, so two runs' sequences compare with one ==, and appending keeps
    // their order.
    void Record(DetectionEvent event) override { events.emplace_back(event.kind, event.bytesDone, event.message); }
    // Each call overwrites the last, so only the final tail is compared between runs.
    void ShowTail(std::string_view tail) override { lastTail.assign(tail); }

    std::vector<std::tuple<DetectionEvent::Kind, std::optional<std::int64_t>, std::string>> events;
    std::string lastTail;
};

// Chooses which text each group carries, so either pass alone, or both, has something to find.
enum class Findings { BothPasses, TwoBytePassOnly, SingleBytePassOnly };

// A file of size bytes with a group of findings every few kilobytes: DOS date calls and their
// link dates, two-digit and four-digit year formats, in single-byte text, two-byte text or both.
std::string LargeFile(std::size_t size, Findings findings)
{
    // narrow holds the single-byte findings; wide holds the same source text through
    // tqxtest::Wide, for the two-byte pass.
    const std::string narrow = std::string("\xB4\x2A\xCD\x21 mov \xCD\x21 ") +
                               "d = Format(x, \"Short Date\")\ny = \"yy/mm/dd\"\nz = \"dd/mm/yyyy\"\n";
    const std::string wide = tqxtest::Wide("d = Format(x, \"Short Date\")\ny = \"yy/mm/dd\"\nz = \"dd/mm/yyyy\"\n");
    std::string bytes;
    // The loop can pass size by up to one filler run plus both groups before the resize below cuts
    // it back.
    bytes.reserve(size + 8192);
    for (int i = 0; bytes.size() < size; ++i) {
        // The filler length cycles through seven values, 3000 plus i%7 times 131, so groups do not
        // sit at a fixed stride; for example i=2 gives 3262 bytes of 'q'.
        bytes.append(3000 + static_cast<std::size_t>(i % 7) * 131, 'q');
        if (findings != Findings::TwoBytePassOnly)
            bytes += narrow;
        if (findings != Findings::SingleBytePassOnly)
            bytes += wide;
    }
    // The file is exactly size bytes, so its last group may be cut off partway.
    bytes.resize(size);
    return bytes;
}

// Finding times are the clock's: they are left out of the comparison.
PendingFindings WithoutTimes(PendingFindings findings)
{
    // The copy is taken by value, so the caller's findings keep their times.
    for (PendingFinding& finding : findings)
        finding.foundAt = 0;
    return findings;
}

class WidePassJobTest : public ::testing::Test {
protected:
    tqxtest::TempFolder temp;
    FakeFileAttributes attributes;
    OwnershipContext ownership{attributes, "/nowhere/"};
    SeparatorTable separators = SeparatorTable::FromCharacters(tqxtest::EngineFixture::DefaultNonSeparators());

    FileToDetect Write(const std::string& name, const std::string& bytes)
    {
        temp.write(name, bytes);
        // The size comes from the bytes written, so the detector and the hand-out threshold see
        // the file's real length; the location is the full path, resolved from the current
        // directory.
        return FileToDetect{temp.path(), name, static_cast<std::int64_t>(bytes.size()),
                            FileLocation{AT_FDCWD, temp.path() + name}, 3};
    }
};

TEST_F(WidePassJobTest, ATwoBytePassRunElsewhereGivesTheResultsOfBothPassesOnOneWorker)
{
    struct Case {
        const char* what;
        std::size_t size;
        Findings findings;
        bool taken;   // a free worker starts the pass before the single-byte pass is over
    };
    // 5 << 20 is 5,242,880 bytes and 17 << 20 is 17,825,792.
    const Case cases[] = {
        {"held file, both passes find", 5 << 20, Findings::BothPasses, true},
        {"held file, only the two-byte pass finds", 5 << 20, Findings::TwoBytePassOnly, true},
        {"held file, only the single-byte pass finds", 5 << 20, Findings::SingleBytePassOnly, true},
        {"file read a block at a time", 17 << 20, Findings::BothPasses, true},
        {"pass nobody took", 5 << 20, Findings::BothPasses, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FileToDetect file = Write("large.bin", LargeFile(c.size, c.findings));

        // With no hand-out callback, this detector runs both passes itself and gives the reference
        // result.
        FileDetector alone(separators, kSeed, ownership, [] {});
        Events aloneEvents;
        const DetectedFile expected = alone.Detect(file, aloneEvents);

        FileDetector helper(separators, kSeed, ownership, [] {});
        std::thread helping;
        int handedOut = 0;
        // Every offer is counted. In taken cases the job is started and run on helper in a thread;
        // the ASSERT inside the lambda only leaves the lambda.
        FileDetector owner(separators, kSeed, ownership, [] {}, [&](std::shared_ptr<WidePassJob> job) {
            ++handedOut;
            if (!c.taken)
                return;
            ASSERT_TRUE(job->Start());
            // job is captured by shared_ptr, so it stays alive in the thread for as long as
            // RunWidePass needs it.
            helping = std::thread([&helper, job] { helper.RunWidePass(*job); });
        });
        Events ownerEvents;
        // In the untaken case nothing calls Start, and Detect must still end with both passes'
        // results.
        const DetectedFile detected = owner.Detect(file, ownerEvents);
        // helping is only joinable when a thread was started; it is joined before the results are
        // read.
        if (helping.joinable())
            helping.join();

        // Taken or not, the large file is offered exactly once.
        EXPECT_EQ(handedOut, 1);
        // More than 100 findings, so the comparisons below are not met by two empty results.
        ASSERT_GT(expected.findings.size(), 100u);
        EXPECT_EQ(WithoutTimes(detected.findings), WithoutTimes(expected.findings));
        EXPECT_EQ(detected.remedial, expected.remedial);
        EXPECT_EQ(detected.safe, expected.safe);
        EXPECT_EQ(detected.candidates, expected.candidates);
        EXPECT_EQ(detected.flagged, expected.flagged);
        EXPECT_EQ(detected.element, expected.element);
        EXPECT_EQ(detected.listedRemedial, expected.listedRemedial);
        EXPECT_EQ(detected.listedSafe, expected.listedSafe);
        EXPECT_EQ(detected.error, expected.error);
        EXPECT_EQ(detected.ownership, expected.ownership);
        // The owner's progress events must match the lone run's too, in kind, bytes done, message
        // and order.
        EXPECT_EQ(ownerEvents.events, aloneEvents.events);
        EXPECT_EQ(ownerEvents.lastTail, aloneEvents.lastTail);
    }
}

TEST_F(WidePassJobTest, OnlyLargeFilesHandTheirTwoBytePassOut)
{
    int handedOut = 0;
    FileDetector owner(separators, kSeed, ownership, [] {}, [&](std::shared_ptr<WidePassJob>) { ++handedOut; });
    Events events;
    // A file one byte under kHandOutFrom is not offered and one of exactly kHandOutFrom is, so the
    // threshold counts as large.
    owner.Detect(Write("small.bin", LargeFile(WidePassTaker::kHandOutFrom - 1, Findings::BothPasses)), events);
    EXPECT_EQ(handedOut, 0);
    owner.Detect(Write("large.bin", LargeFile(WidePassTaker::kHandOutFrom, Findings::BothPasses)), events);
    EXPECT_EQ(handedOut, 1);
}

TEST_F(WidePassJobTest, WhatEndsAPassRunElsewhereEndsTheFilesDetection)
{
    struct Stopped {};
    const FileToDetect file = Write("large.bin", LargeFile(5 << 20, Findings::BothPasses));
    // The helper's own callback throws, so its RunWidePass is ended by Stopped.
    FileDetector helper(separators, kSeed, ownership, [] { throw Stopped{}; });
    std::thread helping;
    FileDetector owner(separators, kSeed, ownership, [] {}, [&](std::shared_ptr<WidePassJob> job) {
        ASSERT_TRUE(job->Start());
        helping = std::thread([&helper, job] {
            try {
                helper.RunWidePass(*job);
            } catch (...) {
                // The exception is handed to the job, and the EXPECT_THROW below shows the owner's
                // Detect throws it on its own thread.
                job->Fail(std::current_exception());
            }
        });
    });
    Events events;
    EXPECT_THROW(owner.Detect(file, events), Stopped);
    // Joined after Detect throws, since destroying a joinable std::thread calls std::terminate.
    helping.join();
}

} // namespace
