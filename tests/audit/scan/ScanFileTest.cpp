/*
 * Drives ScanFile, FileScanner and the DOS date-call finder against real temporary files and the
 * recording fakes. The geometry tests check how a file is cut into blocks: 65529 bytes each,
 * overlapping by 19 bytes in the single-byte pass and by 38 in the two-byte pass. They compare the
 * block tails shown to the observer with slices of known content. Other tests place dates,
 * keywords and DOS byte sequences at chosen 1-based positions, including inside the overlap, and
 * check what reaches the finding sink. They also cover a store failure, a missing path and a
 * folder.
 */
#include "audit/scan/DosDateCalls.h"
#include "audit/scan/ScanFile.h"

#include "tests/audit/scan/ScanFakes.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quernal;

namespace {

// Bytes that differ from block to block, so that a wrong block start shows; none of them
// is a y, a keyword letter or a DOS sequence byte.
std::string Content(std::size_t size)
{
    std::string bytes(size, 'q');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>('0' + (i * 7 + i / 251) % 10);
    return bytes;
}

struct GeometryCase {
    std::size_t fileSize;
    bool wide;
    std::vector<std::size_t> blockStarts;   // 0-based
};

class BlockGeometry : public testing::TestWithParam<GeometryCase> {};

TEST_P(BlockGeometry, HandsEveryByteToTheDetectorsInOverlappingBlocks)
{
    const GeometryCase& c = GetParam();
    tqxtest::TempFolder temp;
    const std::string bytes = Content(c.fileSize);
    const std::string path = temp.write("f.bin", bytes);
    tqxtest::EngineFixture engine;
    engine.state.WidePass = c.wide;
    ScanContext context = engine.context();

    EXPECT_EQ(ScanFile(path, context).status, ScanOutcome::Status::Completed);
    ASSERT_EQ(engine.observer.tails.size(), c.blockStarts.size());
    for (std::size_t k = 0; k < c.blockStarts.size(); ++k) {
        const std::size_t start = c.blockStarts[k];
        // Each block is up to 65529 bytes and the observer sees at most its last 3000. For 200000
        // bytes in the wide pass, the last block starts at 196473, holds 3527 bytes and shows its
        // final 3000.
        const std::size_t length = std::min<std::size_t>(65529, c.fileSize - start);
        const std::size_t shown = std::min<std::size_t>(3000, length);
        EXPECT_EQ(engine.observer.tails[k], bytes.substr(start + length - shown, shown)) << "block " << k;
    }
    // BlockIndex ends at the number of blocks, and even an empty file makes one empty block.
    EXPECT_EQ(engine.state.BlockIndex, static_cast<std::int64_t>(c.blockStarts.size()));
    EXPECT_EQ(engine.state.ScanFileLength, static_cast<std::int64_t>(c.fileSize));
    EXPECT_EQ(engine.state.BlockOverlap, c.wide ? 38 : 19);
    EXPECT_EQ(engine.observer.searching, std::vector<std::string>{"/data/f.bin"});
}

// Each start is the previous one plus 65529 minus the overlap: 65510 in the single-byte pass,
// 65491 in the wide pass. 131039 bytes still fit in two single-byte blocks, because 65510 + 65529
// ends exactly there; one more byte starts a third block at 131020.
INSTANTIATE_TEST_SUITE_P(Sizes, BlockGeometry,
                         testing::Values(GeometryCase{0, false, {0}}, GeometryCase{0, true, {0}},
                                         GeometryCase{65529, false, {0}}, GeometryCase{65529, true, {0}},
                                         GeometryCase{65530, false, {0, 65510}}, GeometryCase{65530, true, {0, 65491}},
                                         GeometryCase{131039, false, {0, 65510}},
                                         GeometryCase{131040, false, {0, 65510, 131020}},
                                         GeometryCase{200000, true, {0, 65491, 130982, 196473}}));

// The blocks a pass hands on: 0-based starts of blocks of 65529 bytes overlapping by overlap.
std::vector<std::size_t> BlockStarts(std::size_t fileSize, std::size_t overlap)
{
    std::vector<std::size_t> starts{0};
    // A new block starts only while the current one ends before the file does, so an empty file
    // still gives the single start 0.
    while (starts.back() + 65529 < fileSize)
        starts.push_back(starts.back() + 65529 - overlap);
    return starts;
}

TEST(FileScanner, BothPassesOfAHeldFileSeeTheSameBlocksAsTwoReadsWould)
{
    tqxtest::TempFolder temp;
    tqxtest::EngineFixture engine;
    ScanContext context = engine.context();
    FileScanner scanner;
    // Longer files first, so that a shorter one is held in the buffer a longer one left; a file
    // too long to hold reads its blocks into that buffer too, between held ones.
    const auto tooLongToHold = static_cast<std::size_t>(FileScanner::kHeldFileLimit + 1);
    for (const std::size_t size : {std::size_t{200000}, tooLongToHold, std::size_t{65530}, std::size_t{0}, std::size_t{1}}) {
        const std::string bytes = Content(size);
        const std::string path = temp.write("f" + std::to_string(size) + ".bin", bytes);
        engine.observer.tails.clear();
        // An empty result means both passes completed; one scanner is reused for every size.
        EXPECT_EQ(scanner.ScanBothPasses(path, context), "") << size;

        std::vector<std::string> expected;
        // The single-byte pass's blocks come first, then the two-byte pass's, and WidePass is back
        // to false afterwards.
        for (const std::size_t overlap : {19, 38}) {
            for (const std::size_t start : BlockStarts(size, overlap)) {
                const std::size_t length = std::min<std::size_t>(65529, size - start);
                const std::size_t shown = std::min<std::size_t>(3000, length);
                expected.push_back(bytes.substr(start + length - shown, shown));
            }
        }
        EXPECT_EQ(engine.observer.tails, expected) << size;
        EXPECT_FALSE(engine.state.WidePass);
    }
}

std::string WithText(std::string bytes, std::size_t position1, const std::string& text)
{
    // position1 is 1-based, like the finding positions.
    bytes.replace(position1 - 1, text.size(), text);
    return bytes;
}

TEST(ScanFile, ADateInTheOverlapIsLoggedOnce)
{
    tqxtest::TempFolder temp;
    // The blank lands at 65519 and the first d at 65520. The second block starts at 1-based 65511,
    // so the whole text lies in both blocks, yet only one call is logged.
    const std::string path = temp.write("f.bin", WithText(std::string(70000, 'q'), 65519, " dd/mm/yy "));
    tqxtest::EngineFixture engine;
    ScanContext context = engine.context();
    ScanFile(path, context);
    EXPECT_EQ(engine.findings.positions(), std::vector<std::int64_t>{65520});
    EXPECT_EQ(engine.state.RemedialCount, 1);
}

TEST(ScanFile, AKeywordInTheOverlapIsLocatedInBothBlocksAndKeepsOneRow)
{
    tqxtest::TempFolder temp;
    // In the wide pass the second block starts at 1-based 65492, so the S at 65500 lies in both
    // blocks. Each block logs it at 65501, and the two calls share one (path, position) row.
    // RemedialCount counts both calls, while the observer lists the file once.
    const std::string path = temp.write("f.bin", WithText(std::string(70000, 'q'), 65500, "Short Date"));
    tqxtest::EngineFixture engine;
    engine.state.WidePass = true;
    ScanContext context = engine.context();
    ScanFile(path, context);
    EXPECT_EQ(engine.findings.positions(), (std::vector<std::int64_t>{65501, 65501}));
    EXPECT_EQ(engine.findings.rows.size(), 1u);
    EXPECT_EQ(engine.state.RemedialCount, 2);
    EXPECT_EQ(engine.observer.remedialList.size(), 1u);
}

TEST(ScanFile, DosDateCallsAreLoggedBeforeARemedialFormatInTheSingleBytePassOnly)
{
    tqxtest::TempFolder temp;
    // B4 2A CD 21 fills 100 to 103, the plain date's first d is at 200, and the two-byte text
    // starts at 300.
    std::string bytes = WithText(std::string(400, 'q'), 100, "\xB4\x2A\xCD\x21");
    bytes = WithText(bytes, 199, " dd/mm/yy ");
    bytes = WithText(bytes, 300, tqxtest::Wide("qq dd/mm/yy qqqqqqqqqqqq"));
    const std::string path = temp.write("f.bin", bytes);

    tqxtest::EngineFixture engine;
    ScanContext context = engine.context();
    ScanFile(path, context);
    // The link texts all name the one DOS call, CD 21 at 102 (hexadecimal 66).
    EXPECT_EQ(engine.findings.calls, (std::vector<tqxtest::LoggedFinding>{{100, "66", "/data/f.bin"},
                                                                           {200, "66", "/data/f.bin"}}));
    // The count covers the date call and the plain date.
    EXPECT_EQ(engine.state.RemedialCount, 2);

    tqxtest::EngineFixture wide;
    wide.state.WidePass = true;
    ScanContext wideContext = wide.context();
    ScanFile(path, wideContext);
    // The two-byte pass logs only the two-byte date, at 305, with no link. The single-byte pass
    // logged the date call at its B4 byte ahead of the date at 200, and did not report the
    // two-byte text.
    EXPECT_EQ(wide.findings.calls, (std::vector<tqxtest::LoggedFinding>{{305, "", "/data/f.bin"}}));
}

TEST(ScanFile, AMissingFileIsReportedWithItsPath)
{
    tqxtest::TempFolder temp;
    tqxtest::EngineFixture engine;
    ScanContext context = engine.context();
    const std::string path = temp.path() + "gone.bin";
    const ScanOutcome outcome = ScanFile(path, context);
    EXPECT_EQ(outcome.status, ScanOutcome::Status::FileMissing);
    // The message is "File not found", a CR LF, then the path; the file length stays 0.
    EXPECT_EQ(engine.observer.missing, std::vector<std::string>{"File not found\r\n" + path});
    EXPECT_EQ(engine.state.ScanFileLength, 0);
}

TEST(ScanFile, AStoreErrorEndsThePassSilentlyAndKeepsEarlierFindings)
{
    tqxtest::TempFolder temp;
    std::string bytes = WithText(std::string(200000, 'q'), 1000, " dd/mm/yy ");
    bytes = WithText(bytes, 100000, " dd/mm/yy ");
    bytes = WithText(bytes, 190000, " dd/mm/yy ");
    const std::string path = temp.write("f.bin", bytes);
    tqxtest::EngineFixture engine;
    // The finding at 1001 is stored. The next one, at 100001 in the second block, throws, so the
    // date at 190001 is never reached.
    engine.findings.failAfter = 1;
    ScanContext context = engine.context();
    const ScanOutcome outcome = ScanFile(path, context);
    // The thrown error comes back as a Failed outcome carrying its text, not as an exception.
    EXPECT_EQ(outcome.status, ScanOutcome::Status::Failed);
    EXPECT_NE(outcome.message.find("locked"), std::string::npos);
    EXPECT_EQ(engine.findings.positions(), std::vector<std::int64_t>{1001});
    EXPECT_TRUE(engine.observer.missing.empty());
    EXPECT_EQ(engine.state.BlockIndex, 1) << "the pass ended in the block that failed";
}

TEST(ScanFile, AFolderIsNotReadAsAFile)
{
    tqxtest::TempFolder temp;
    tqxtest::EngineFixture engine;
    ScanContext context = engine.context();
    // A folder gives Failed rather than FileMissing, so nothing is reported as missing.
    EXPECT_EQ(ScanFile(temp.path(), context).status, ScanOutcome::Status::Failed);
    EXPECT_TRUE(engine.observer.missing.empty());
}

struct DosCase {
    const char* name;
    std::string block;
    std::int64_t blockIndex;
    std::array<std::int64_t, 5> offsets;
    std::array<std::string, 3> links;
};

class DosCalls : public testing::TestWithParam<DosCase> {};

TEST_P(DosCalls, KeepsUpToFourDateCallsAndLinksThreeServiceCalls)
{
    const DosCase& c = GetParam();
    ScanState state;
    state.BlockIndex = c.blockIndex;
    state.BlockOverlap = 19;
    // The marks are cleared first, so the state holds only this block's sequences.
    ClearDosCallMarks(state);
    FindDosDateCalls(c.block, state);
    EXPECT_EQ(state.DosCallOffsets, c.offsets);
    // Three link texts are compared, and the fourth must stay empty.
    EXPECT_EQ(state.LinkTexts[0], c.links[0]);
    EXPECT_EQ(state.LinkTexts[1], c.links[1]);
    EXPECT_EQ(state.LinkTexts[2], c.links[2]);
    EXPECT_EQ(state.LinkTexts[3], "");
}

// Like WithText, but for several 1-based placements in a fresh block of q bytes.
std::string Filled(std::size_t size, const std::vector<std::pair<std::size_t, std::string>>& placed)
{
    std::string block(size, 'q');
    for (const auto& [position, text] : placed)
        block.replace(position - 1, text.size(), text);
    return block;
}

// Offsets are file positions: in block 1 with overlap 19, the read at block position 100 is at
// 65510 + 100 = 65610. Link texts give CD 21 positions in hex: 1004C is 65612, the CD two bytes
// after that read. Of five reads only four are kept, and the set and pair after them are dropped.
// Reads, then sets, then pairs fill the offsets whatever their order in the block. A lone service
// call is still linked, as A (10) is.
INSTANTIATE_TEST_SUITE_P(
    Cases, DosCalls,
    testing::Values(
        DosCase{"DateReadInBlockOne", Filled(500, {{100, "\xB4\x2A\xCD\x21"}}), 1, {65610, 0, 0, 0, 0},
                {"1004C", "1004C", "1004C"}},
        DosCase{"FiveDateReadsKeepFour",
                Filled(500, {{10, "\xB4\x2A\xCD\x21"}, {20, "\xB4\x2A\xCD\x21"}, {30, "\xB4\x2A\xCD\x21"},
                             {40, "\xB4\x2A\xCD\x21"}, {50, "\xB4\x2A\xCD\x21"}, {60, "\xB4\x2B\xCD\x21"},
                             {70, std::string("\0\xB4", 2)}}),
                0, {10, 20, 30, 40, 0}, {"16   20   C", "20   16   C", "C   16   20"}},
        DosCase{"ReadsThenSetsThenPairs",
                Filled(500, {{300, "\xB4\x2A\xCD\x21"}, {200, "\xB4\x2B\xCD\x21"}, {100, std::string("\0\xB4", 2)}}),
                0, {300, 200, 100, 0, 0}, {"12E      CA", "12E   CA", "CA   12E"}},
        // The next 00 B4 pair is looked for six bytes on, like the other two sequences.
        DosCase{"PairsSearchedSixBytesOn", Filled(500, {{1, std::string("\0\xB4\0\xB4\0\xB4\0\xB4\0\xB4", 10)},
                                                        {11, std::string("\0\xB4\0\xB4\0\xB4\0\xB4\0\xB4", 10)}}),
                0, {1, 7, 13, 19, 0}, {"", "", ""}},
        DosCase{"DateSetAfterAServiceCall", Filled(500, {{10, "\xCD\x21"}, {100, "\xB4\x2B\xCD\x21"}}), 0,
                {100, 0, 0, 0, 0}, {"66      A", "66   A", "A   66"}},
        DosCase{"TwoServiceCalls", Filled(0x4000, {{0x1A2B, "\xCD\x21"}, {0x3C4D, "\xCD\x21"}}), 0, {0, 0, 0, 0, 0},
                {"3C4D      1A2B", "3C4D   1A2B", "1A2B   3C4D"}}),
    [](const testing::TestParamInfo<DosCase>& info) { return std::string(info.param.name); });

} // namespace
