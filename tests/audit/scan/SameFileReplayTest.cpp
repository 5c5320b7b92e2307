/*
 * Tests SameFileDetection, through which two hard-linked names of one file share one detection.
 * The first name runs DetectKeeping, which keeps the page events and finding calls its reading
 * makes. A later name calls Replay to repeat those calls, drawing link texts from its own seed and
 * index and reading its own ownership record. Replay returns nothing when the first results cannot
 * stand for the later name. A later name that arrives before any results exist waits, calling its
 * go-on callback, until results appear or that callback throws.
 */
#include "audit/platform/fake/FakeFileAttributes.h"
#include "audit/scan/SameFileReplay.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

using namespace quernal;

namespace {

// The seed shared by the replay and the expected reading, so both draw the same indexes.
constexpr std::uint64_t kSeed = 42;

// How a detection differs from a whole, plain reading.
struct Detection {
    std::string error;
    bool missing = false;
    // Extra findings are logged at positions 100 and up; kMaxCalls of them on top of the three
    // usual calls overflow the call log.
    std::size_t extraFindings = 0;
};

// Two names of one file in a folder, and what a detection of it reports: findings in two
// blocks of different link texts, the page's events and the name-free results.
class SameFileReplayTest : public ::testing::Test {
protected:
    tqxtest::TempFolder temp;
    std::string folder = temp.path();
    FakeFileAttributes attributes;
    OwnershipContext ownership{attributes, "/nowhere/"};
    // The shared detection: first carries it as keptFor, later in the following slot, from which
    // it replays.
    std::shared_ptr<SameFileDetection> kept = std::make_shared<SameFileDetection>();
    FileToDetect first{folder, "a.bin", 6, FileLocation{AT_FDCWD, folder + "a.bin"}, 3, kept, nullptr};
    // Size 6 matches the six bytes written in SetUp; index 7, together with kSeed, seeds the later
    // name's link draws.
    FileToDetect later{folder, "b.bin", 6, FileLocation{AT_FDCWD, folder + "b.bin"}, 7, nullptr, kept};
    // A fixed clock, so findings logged here and in the expected log compare equal.
    FileFindings findings{[] { return std::time_t{1797195600}; }};
    // Each recorded call holds a whole block, and the replay picks one entry of it by a drawn
    // index, so the later name's texts come from its own draws.
    const std::array<std::string, 4> block1{"1   2   3", "2   1   3", "3   1   2", ""};
    const std::array<std::string, 4> block2{"A", "B", "C", ""};
    const FindingSite site{FindingRule::ShortDate, false, 4, 10};

    void SetUp() override
    {
        temp.write("a.bin", "abcdef");
        // b.bin is a hard link to a.bin, so both names share one file's bytes, while the fake
        // gives them different attributes so the test can tell whose record Replay read.
        std::filesystem::create_hard_link(folder + "a.bin", folder + "b.bin");
        attributes.attributes = {{folder + "a.bin", 0x20}, {folder + "b.bin", 0x21}};
    }

    // A detection as the file's reading gives it, with these changes.
    SameFileDetection::Read Reading(Detection detection = {})
    {
        // Position 5 is logged twice, once with each block, so a replay must let the later log
        // replace the earlier one.
        return [this, detection](DetectionEvents& events, FindingCallLog& kept) {
            events.Record({DetectionEvent::Kind::Searching, {}, {}});
            if (detection.missing)
                events.Record({DetectionEvent::Kind::MissingFile, {}, "File not found " + folder + "a.bin"});
            kept.Record(5, site, block1);
            kept.Record(9, site, block1);
            // Of the two tails shown, the later name's page is expected to get only the last.
            events.ShowTail("first tail");
            events.Record({DetectionEvent::Kind::Tick, 3, {}});
            kept.Record(5, site, block2);
            for (std::size_t i = 0; i < detection.extraFindings; ++i)
                kept.Record(100 + static_cast<std::int64_t>(i), site, block2);
            events.Record({DetectionEvent::Kind::RemedialResult, {}, {}});
            events.ShowTail("last tail");
            DetectedFile detected;
            detected.flagged = true;
            detected.element = "1F";
            detected.remedial = 3;
            detected.candidates = 2;
            detected.listedRemedial = true;
            // A non-empty error marks a pass that ended early, which makes Replay refuse.
            detected.error = detection.error;
            return detected;
        };
    }
};

// Keeps what the page is told.
class Events : public DetectionEvents {
public:
    // Only the event kinds and the tails are kept; event details are ignored.
    void Record(DetectionEvent event) override { kinds.push_back(event.kind); }
    void ShowTail(std::string_view tail) override { tails.emplace_back(tail); }
    std::vector<DetectionEvent::Kind> kinds;
    std::vector<std::string> tails;
};

// A go-on callback that never stops a waiting Replay.
const auto kGoOn = [] {};

TEST_F(SameFileReplayTest, ALaterNameLogsTheFindingsWithItsOwnDrawsAndReadsItsOwnRecord)
{
    Events firstEvents;
    kept->DetectKeeping(first, firstEvents, Reading());
    Events laterEvents;
    std::optional<DetectedFile> replayed = kept->Replay(later, kSeed, findings, ownership, laterEvents, kGoOn);
    ASSERT_TRUE(replayed);

    // What reading the file under its own name gives: the same calls, drawn from its generator.
    FileFindings expected{[] { return std::time_t{1797195600}; }};
    expected.Begin(folder + "b.bin");
    // Draws happen in recorded order, each Next choosing the entry of that call's block, exactly
    // as the replay must do.
    LinkIndexSource draws(kSeed, 7);
    for (const auto& [position, texts] : {std::pair{5, &block1}, std::pair{9, &block1}, std::pair{5, &block2}})
        expected.LogFinding(position, (*texts)[static_cast<std::size_t>(draws.Next())], folder + "b.bin", site);
    EXPECT_EQ(replayed->findings, expected.Take());
    EXPECT_EQ(replayed->findings.size(), 2u) << "the finding at 5 logged again replaces the first";

    // The later page sees the same event kinds as the first, but only the last tail.
    EXPECT_EQ(laterEvents.kinds, firstEvents.kinds);
    EXPECT_EQ(laterEvents.tails, std::vector<std::string>{"last tail"});
    EXPECT_TRUE(replayed->flagged);
    EXPECT_EQ(replayed->element, "1F");
    EXPECT_EQ(replayed->remedial, 3);
    EXPECT_EQ(replayed->candidates, 2);
    EXPECT_TRUE(replayed->listedRemedial);
    // The size is the shared file's, while the attributes must come from b.bin's own record and
    // differ from a.bin's.
    EXPECT_EQ(replayed->ownership.size, 6);
    EXPECT_EQ(replayed->ownership.attributes,
              ReadFileOwnership(folder + "b.bin", ownership).attributes) << "its own name's record";
    EXPECT_NE(replayed->ownership.attributes, ReadFileOwnership(folder + "a.bin", ownership).attributes);
}

TEST_F(SameFileReplayTest, ALaterNameIsReadWhenTheFirstOnesResultsCannotStandForIt)
{
    struct Case {
        const char* what;
        Detection detection;
        bool changeAfter = false;   // the file is written between the two names
        bool failing = false;       // the first name's detection ends with an exception
    };
    // One case per reason the first results cannot stand: an error, a missing file, an overflowing
    // call log, a file changed after detection, or a detection that threw.
    const Case cases[] = {
        {"a pass ended early", {"read error", false, 0}},
        {"the file went missing", {"", true, 0}},
        {"too many findings to hold", {"", false, FindingCallLog::kMaxCalls}},
        {"the file changed since", {}, true},
        {"the detection was stopped", {}, false, true},
    };
    for (const Case& c : cases) {
        // A fresh detection per case, so one case's kept results never reach the next.
        auto own = std::make_shared<SameFileDetection>();
        first.keptFor = own;
        Events events;
        if (c.failing) {
            EXPECT_THROW(own->DetectKeeping(first, events,
                                            [](DetectionEvents&, FindingCallLog&) -> DetectedFile {
                                                throw std::runtime_error("stopped");
                                            }),
                         std::runtime_error);
        } else {
            own->DetectKeeping(first, events, Reading(c.detection));
        }
        if (c.changeAfter)
            std::ofstream(folder + "b.bin", std::ios::app) << "g";
        EXPECT_FALSE(own->Replay(later, kSeed, findings, ownership, events, kGoOn)) << c.what;
    }
}

TEST_F(SameFileReplayTest, AWaitingLaterNameEndsWithTheRunOrTakesTheResultsOnceThereAreAny)
{
    struct Stop {};
    Events events;
    // With no results yet, Replay waits and calls the go-on callback; a throw from it ends the
    // wait and passes through.
    EXPECT_THROW(kept->Replay(later, kSeed, findings, ownership, events, [] { throw Stop{}; }), Stop);

    // The first name's detection starts 150 ms later on another thread, so this Replay must wait
    // for results rather than refuse.
    std::thread firstWorker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        Events firstEvents;
        kept->DetectKeeping(first, firstEvents, Reading());
    });
    const std::optional<DetectedFile> replayed = kept->Replay(later, kSeed, findings, ownership, events, kGoOn);
    firstWorker.join();
    ASSERT_TRUE(replayed);
    EXPECT_EQ(replayed->findings.size(), 2u);
}

} // namespace
