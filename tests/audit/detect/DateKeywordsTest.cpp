/*
 * Checks the date-keyword search against reference patterns and against its own rules for logging
 * and counting. ContainsDateKeyword, HasDateKeyword, HasWideDateKeyword and
 * HasDateKeywordInEitherForm are compared with whole-text Patterns over random near-miss texts,
 * and with padded texts that shift the keywords across the vector strides. LocateDateKeywords runs
 * against a fake engine whose state is set first: WidePass, BlockOverlap and BlockIndex. The test
 * then reads back the logged positions, the remedial, candidate and safe counters, the lists and
 * the link text each finding carries.
 */
#include "audit/detect/DateKeywords.h"
#include "audit/detect/Pattern.h"

#include "tests/audit/scan/ScanFakes.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

using namespace quernal;

namespace {

// Texts dense in near-misses: keyword pieces in mixed case, with and without NULs between
// the characters, cut short, and surrounded by the letters that the keywords share.
std::string NearMissText(std::mt19937& random)
{
    static const std::vector<std::string> pieces{
        "short", "SHORT", "Short", "medium", "MEDIUM", "general", "General", "long", "LONG", "date", "DATE",
        "Date",  "dAtE",  " ",     "()",     "(",      ")",       "d",       "e",    "x",    "\xC4", "ate",
        "Short Date", "medium DATE", "GENERAL date", "long Date", "date()"};
    // A piece is chosen uniformly, and each of the three coin tests below fires on one value in
    // four.
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> count(0, 9);
    std::uniform_int_distribution<int> coin(0, 3);
    std::string text;
    // Zero is a possible count, so the empty text is tested too.
    const int n = count(random);
    for (int i = 0; i < n; ++i) {
        std::string piece = pieces[pick(random)];
        if (coin(random) == 0)
            piece = tqxtest::Wide(piece);
        // Dropping the last byte cuts a keyword short, which makes a near miss; one-byte pieces
        // are kept whole so they never become empty.
        if (coin(random) == 0 && piece.size() > 1)
            piece.pop_back();
        text += piece;
        if (coin(random) == 0)
            text += coin(random) == 0 ? std::string(1, '\0') : std::string(" ");
    }
    return text;
}

TEST(DateKeywordSearch, AnswersExactlyAsTheWholeTextPatterns)
{
    // A fixed seed makes every run draw the same 20000 texts, so a failure can be reproduced.
    std::mt19937 random(20000101);
    // Keeps one narrow and one wide reference Pattern per keyword, in the order of
    // kAllDateKeywords, so index i pairs the same keyword in both vectors.
    std::vector<std::pair<DateKeyword, Pattern>> narrow;
    std::vector<std::pair<DateKeyword, Pattern>> wide;
    for (DateKeyword k : kAllDateKeywords) {
        narrow.emplace_back(k, Pattern(WholeTextPattern(k, false)));
        wide.emplace_back(k, Pattern(WholeTextPattern(k, true)));
    }
    int matched = 0;
    for (int round = 0; round < 20000; ++round) {
        const std::string text = NearMissText(random);
        bool anyNarrow = false;
        bool anyWide = false;
        for (std::size_t i = 0; i < narrow.size(); ++i) {
            const DateKeyword k = narrow[i].first;
            const bool expectNarrow = narrow[i].second.Matches(text);
            const bool expectWide = wide[i].second.Matches(text);
            // Each keyword is searched alone as a one-element span, in the narrow and then the
            // wide form, and must agree with its own reference Pattern.
            ASSERT_EQ(ContainsDateKeyword(text, {&k, 1}, false), expectNarrow) << testing::PrintToString(text);
            ASSERT_EQ(ContainsDateKeyword(text, {&k, 1}, true), expectWide) << testing::PrintToString(text);
            anyNarrow = anyNarrow || expectNarrow;
            anyWide = anyWide || expectWide;
        }
        // The combined searches must equal the OR of the per-keyword answers: narrow only, wide
        // only, and both forms.
        ASSERT_EQ(HasDateKeyword(text), anyNarrow) << testing::PrintToString(text);
        ASSERT_EQ(HasWideDateKeyword(text), anyWide) << testing::PrintToString(text);
        ASSERT_EQ(HasDateKeywordInEitherForm(text), anyNarrow || anyWide) << testing::PrintToString(text);
        matched += anyNarrow || anyWide;
    }
    // The generator must reach both answers often, or the comparison proves little.
    EXPECT_GT(matched, 2000);
    EXPECT_LT(matched, 18000);
}

TEST(DateKeywordSearch, FindsKeywordsAcrossTheVectorSteps)
{
    // Every start position modulo the search's 16-, 32- and 64-byte strides, keywords touching
    // both ends, and a keyword after a d...e that opens none in the same step.
    for (std::size_t pad = 0; pad < 140; ++pad) {
        // The decoys "Dame", "dote" and the wide "dune" begin with d and end with e but are not
        // keywords. Only the trailing "long date" matches, so cutting its last byte must leave no
        // match in either form.
        const std::string decoyed = std::string(pad, 'x') + "Dame dote " + tqxtest::Wide("dune ") + "long date";
        EXPECT_TRUE(HasDateKeyword(decoyed)) << pad;
        EXPECT_TRUE(HasDateKeywordInEitherForm(decoyed)) << pad;
        // Removing one byte breaks the keyword at the very end of the text, which tests the last
        // start the search can reach.
        EXPECT_FALSE(HasDateKeywordInEitherForm(decoyed.substr(0, decoyed.size() - 1))) << pad;
        const std::string narrow = std::string(pad, 'x') + "Medium Date";
        EXPECT_TRUE(HasDateKeyword(narrow)) << pad;
        EXPECT_FALSE(HasDateKeyword(narrow.substr(0, narrow.size() - 1))) << pad;
        const std::string wide = std::string(pad, 'x') + tqxtest::Wide("date()");
        EXPECT_TRUE(HasWideDateKeyword(wide)) << pad;
        EXPECT_FALSE(HasWideDateKeyword(wide.substr(0, wide.size() - 1))) << pad;
        EXPECT_TRUE(HasDateKeywordInEitherForm(narrow)) << pad;
        EXPECT_FALSE(HasDateKeywordInEitherForm(narrow.substr(0, narrow.size() - 1))) << pad;
        EXPECT_TRUE(HasDateKeywordInEitherForm(wide)) << pad;
        EXPECT_FALSE(HasDateKeywordInEitherForm(wide.substr(0, wide.size() - 1))) << pad;
    }
}

// One scenario for LocateDateKeywords. logged holds the expected finding positions, candidates the
// expected CandidateCount, listedRemedial whether the file enters the remedial and flagged lists,
// and safeCount the expected SafeCount.
struct LocateCase {
    const char* name;
    std::string text;
    std::int64_t blockIndex;
    std::vector<std::int64_t> logged;
    std::int64_t candidates;
    bool listedRemedial;
    std::int64_t safeCount;
};

class Locate : public testing::TestWithParam<LocateCase> {};

TEST_P(Locate, LogsCountsAndLists)
{
    const LocateCase& c = GetParam();
    tqxtest::EngineFixture engine;
    // The scan is set to the wide pass with the wide overlap, and BlockIndex moves the logged
    // positions by whole blocks.
    engine.state.WidePass = true;
    engine.state.BlockOverlap = kWideOverlap;
    engine.state.BlockIndex = c.blockIndex;
    ScanContext context = engine.context();
    LocateDateKeywords(c.text, context);

    EXPECT_EQ(engine.findings.positions(), c.logged);
    // Each logged finding adds one to RemedialCount, so the count must equal the number of
    // positions.
    EXPECT_EQ(engine.state.RemedialCount, static_cast<std::int64_t>(c.logged.size()));
    EXPECT_EQ(engine.state.CandidateCount, c.candidates);
    // A file goes into the remedial list and the flagged paths once, however many keywords were
    // located in it.
    EXPECT_EQ(engine.observer.remedialList.size(), c.listedRemedial ? 1u : 0u);
    EXPECT_EQ(engine.flagged.paths.size(), c.listedRemedial ? 1u : 0u);
    EXPECT_EQ(engine.state.SafeCount, c.safeCount);
    EXPECT_EQ(engine.observer.safeList.size(), c.safeCount > 0 ? 1u : 0u);
}

// Positions are 1-based. In "aMedium Date bGeneral Date", the 'e' stems sit at 0-based 2 and 15,
// giving 3 and 16. In the wide "Short Date" after 0x1000 dots, the 'h' sits at 0-based 0x1002, so
// it is 0x1003 in 1-based terms, and minus 4 gives 0xFFF. In StemAtOneSkippedAlone the expected
// list puts 28 before 15, and the comparison checks that order.
INSTANTIATE_TEST_SUITE_P(
    Cases, Locate,
    testing::Values(
        // Single-byte keywords are logged at their stem, the second letter.
        LocateCase{"ShortDate", std::string(0x1000, '.') + "Short Date", 0, {0x1002}, 1, true, 0},
        LocateCase{"MediumAndGeneral", "aMedium Date bGeneral Date", 0, {3, 16}, 2, true, 0},
        LocateCase{"OnlyTheStemMustBeLowerCase", "x short DATE", 0, {4}, 1, true, 0},
        LocateCase{"CapitalsAreNeverLocated", "x SHORT DATE", 0, {}, 0, false, 0},
        LocateCase{"MixedCaseStemIsNotLocated", "x sHoRt DaTe", 0, {}, 0, false, 0},
        LocateCase{"StemWithoutBlank", "x ShortDate", 0, {}, 0, false, 0},
        LocateCase{"StemThatIsNoKeywordIsCounted", "x short data, x short x", 0, {}, 2, false, 0},
        // Two-byte keywords are logged at their stem minus 4.
        LocateCase{"TwoByteShortDate", std::string(0x1000, '.') + tqxtest::Wide("Short Date"), 0, {0xFFF}, 1, true,
                   0},
        LocateCase{"TwoByteGeneralDate", tqxtest::Wide("x General Date"), 0, {3}, 1, true, 0},
        LocateCase{"BlockBase", "xx Short Date", 2, {5 + 2 * (65529 - 38)}, 1, true, 0},
        // Safe keywords count once per block, and only beside a located one.
        LocateCase{"SafeBesideRemedial", "a Short Date, Long Date, Date(), Long Date", 0, {4}, 1, true, 1},
        LocateCase{"TwoByteSafeBesideRemedial", "a Short Date " + tqxtest::Wide("Date()"), 0, {4}, 1, true, 1},
        LocateCase{"SafeAlone", "Long Date and Date()", 0, {}, 0, false, 0},
        // A stem at position 1 began in the previous block: skipped, later ones examined.
        LocateCase{"StemAtOneSkippedAlone", "hort date, x medium date, short date", 0, {28, 15}, 2, true, 0},
        LocateCase{"StemAtOneBeforeALaterOneOfItsOwn", "hort date and a short date", 0, {18}, 1, true, 0},
        LocateCase{"OnlyAStemAtOne", "hort date and more", 0, {}, 0, false, 0},
        // A two-byte stem at position 2 cannot match but is counted.
        LocateCase{"TwoByteStemAtTwo", std::string(1, '\0') + tqxtest::Wide("hort date"), 0, {}, 1, false, 0}),
    [](const testing::TestParamInfo<LocateCase>& info) { return std::string(info.param.name); });

TEST(Locate, PassesARandomLinkTextOfTheBlock)
{
    tqxtest::EngineFixture engine;
    engine.state.WidePass = true;
    engine.state.BlockOverlap = kWideOverlap;
    // The empty fourth link text must never be attached, which the checks below assert.
    engine.state.LinkTexts = {"A", "B", "C", ""};
    ScanContext context = engine.context();
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += " Short Date";
    LocateDateKeywords(text, context);
    // Sixty located keywords give sixty calls, one for each " Short Date".
    ASSERT_EQ(engine.findings.calls.size(), 60u);
    std::map<std::string, int> seen;
    for (const auto& call : engine.findings.calls)
        ++seen[call.linkText];
    // Sixty draws from three values are expected to include every one of A, B and C.
    EXPECT_EQ(seen.size(), 3u) << "0, 1 and 2 are all drawn, 3 never";
    EXPECT_EQ(seen.count(""), 0u);
}

} // namespace
