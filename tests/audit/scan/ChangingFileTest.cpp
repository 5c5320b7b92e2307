// A file that another program changes while it is being scanned: whatever the change, what the
// detection gives (findings, counts, ownership record) must be one reading of the file, as it was
// before the change or as it is after it, never a mixture; or the file is unreadable.

#include "audit/platform/fake/FakeFileAttributes.h"
#include "audit/scan/FileDetection.h"

#include "tests/audit/scan/ScanFakes.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <string>
#include <tuple>
#include <unistd.h>

using namespace quernal;

namespace {

// Date formats that need remedial action: a two-digit year, which the single-byte pass finds, and
// a named format, which the two-byte pass finds.
const std::string kDates = "y = \"yy/mm/dd\"\nFormat(x, \"Short Date\")\n";

// A file of size bytes, mostly zeros, with the formats near its start and every megabyte.
std::string Content(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t at = 100; at + kDates.size() < size; at += 1 << 20)
        bytes.replace(at, kDates.size(), kDates);
    return bytes;
}

// What the rows of a file are made from, the clock's times of its findings aside.
auto Reading(const DetectedFile& detected)
{
    PendingFindings findings = detected.findings;
    for (PendingFinding& finding : findings)
        finding.foundAt = 0;
    return std::tuple(findings, detected.remedial, detected.safe, detected.candidates, detected.flagged,
                      detected.element, detected.listedRemedial, detected.listedSafe, detected.error,
                      detected.ownership);
}

struct Change {
    const char* what;
    std::size_t size;   // of the file before the change
    std::function<void(const std::string& path)> make;
};

void Append(const std::string& path, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

void Overwrite(const std::string& path, std::size_t at, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at)), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

TEST(ChangingFile, AFileChangedWhileItIsReadGivesOneReadingOfIt)
{
    // Files above the held limit are read a block at a time in each pass; shorter ones are read
    // whole once. The change comes during the single-byte pass.
    constexpr std::size_t kStreamed = (16 << 20) + 5000;
    constexpr std::size_t kHeld = 3 << 20;
    const Change changes[] = {
        {"truncated, read a block at a time", kStreamed,
         [](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), 200000), 0); }},
        {"truncated, read whole", kHeld,
         [](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), 200000), 0); }},
        {"grown, read a block at a time", kStreamed,
         [](const std::string& path) { Append(path, std::string(70000, ' ') + kDates); }},
        {"grown, read whole", kHeld, [](const std::string& path) { Append(path, std::string(70000, ' ') + kDates); }},
        {"rewritten in place, read a block at a time", kStreamed,
         [](const std::string& path) { Overwrite(path, 100, std::string(kDates.size(), ' ')); }},
        {"rewritten in place, read whole", kHeld,
         [](const std::string& path) { Overwrite(path, 100, std::string(kDates.size(), ' ')); }},
    };
    tqxtest::TempFolder temp;
    FakeFileAttributes attributes;
    const OwnershipContext ownership{attributes, "/nowhere/"};
    const SeparatorTable separators = SeparatorTable::FromCharacters(tqxtest::EngineFixture::DefaultNonSeparators());
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        const std::string path = temp.write("changing.bas", Content(change.size));
        const FileToDetect file{temp.path(), "changing.bas", static_cast<std::int64_t>(change.size),
                                FileLocation{AT_FDCWD, path}, 7};
        class Events : public DetectionEvents {
        public:
            void Record(DetectionEvent event) override { listed += event.kind == DetectionEvent::Kind::RemedialResult; }
            void ShowTail(std::string_view) override {}
            int listed = 0;
        } events;

        FileDetector steady(separators, 1, ownership, [] {});
        const auto before = Reading(steady.Detect(file, events));
        int calls = 0;
        FileDetector changed(separators, 1, ownership, [&] {
            if (++calls == 20)
                change.make(path);
        });
        events.listed = 0;
        const DetectedFile detected = changed.Detect(file, events);
        ASSERT_GE(calls, 20) << "the change came after the detection";
        EXPECT_EQ(events.listed, 1) << "the result list takes the file once";
        const auto after = Reading(steady.Detect(file, events));

        EXPECT_EQ(detected.error, "");
        EXPECT_TRUE(Reading(detected) == before || Reading(detected) == after)
            << detected.findings.size() << " findings and " << detected.ownership.size << " bytes; before the change "
            << std::get<0>(before).size() << " and " << std::get<9>(before).size << ", after it "
            << std::get<0>(after).size() << " and " << std::get<9>(after).size;
    }
}

TEST(ChangingFile, AFileThatKeepsChangingIsUnreadable)
{
    tqxtest::TempFolder temp;
    FakeFileAttributes attributes;
    const OwnershipContext ownership{attributes, "/nowhere/"};
    const SeparatorTable separators = SeparatorTable::FromCharacters(tqxtest::EngineFixture::DefaultNonSeparators());
    const std::string path = temp.write("busy.bas", Content(1 << 20));
    const FileToDetect file{temp.path(), "busy.bas", 1 << 20, FileLocation{AT_FDCWD, path}, 7};
    class Events : public DetectionEvents {
    public:
        void Record(DetectionEvent) override {}
        void ShowTail(std::string_view) override {}
    } events;
    char written = 'a';
    FileDetector changed(separators, 1, ownership, [&] { Overwrite(path, 5000, std::string(1, written++)); });
    const DetectedFile detected = changed.Detect(file, events);
    EXPECT_EQ(detected.error, "the file kept changing while it was scanned");
}

} // namespace
