#include "audit/scan/ScanFile.h"

#include "tests/audit/scan/ScanFakes.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

using namespace quernal;

namespace {

struct SiteCase {
    const char* name;
    std::string bytes;          // the whole file
    FindingRule rule;
    bool twoByte;
    std::string dateText;       // what the site must cover, from its first byte
    bool lengthKnown;
};

const std::string kPad(40, 'q');

class FindingSites : public testing::TestWithParam<SiteCase> {};

// Whatever position the detection logs, the site starts at the first byte of the date text
// and, where it has a length, covers exactly that text.
TEST_P(FindingSites, StartAtTheFirstByteOfTheDateText)
{
    const SiteCase& c = GetParam();
    tqxtest::TempFolder temp;
    const std::string path = temp.write("f.bin", c.bytes);
    tqxtest::EngineFixture engine;
    for (const bool wide : {false, true}) {
        engine.state.WidePass = wide;
        ScanContext context = engine.context();
        ASSERT_EQ(ScanFile(path, context).status, ScanOutcome::Status::Completed);
    }
    ASSERT_EQ(engine.findings.sites.size(), 1u);
    const FindingSite& site = engine.findings.sites[0];
    EXPECT_EQ(site.rule, c.rule);
    EXPECT_EQ(site.twoByte, c.twoByte);
    const auto at = static_cast<std::size_t>(site.byteOffset);
    ASSERT_LT(at, c.bytes.size());
    EXPECT_EQ(c.bytes.substr(at, c.dateText.size()), c.dateText);
    EXPECT_EQ(site.byteLength.has_value(), c.lengthKnown);
    if (site.byteLength) {
        EXPECT_EQ(*site.byteLength, static_cast<std::int64_t>(c.dateText.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FindingSites,
    testing::Values(
        SiteCase{"ShortDate", kPad + "Short Date" + kPad, FindingRule::ShortDate, false, "Short Date", true},
        SiteCase{"MediumDate", kPad + "medium date" + kPad, FindingRule::MediumDate, false, "medium date", true},
        SiteCase{"GeneralDate", kPad + "General Date" + kPad, FindingRule::GeneralDate, false, "General Date", true},
        SiteCase{"TwoByteShortDate", tqxtest::Wide(kPad + "Short Date" + kPad), FindingRule::ShortDate, true,
                 tqxtest::Wide("Short Date"), true},
        SiteCase{"TwoByteMediumDate", tqxtest::Wide(kPad + "Medium Date" + kPad), FindingRule::MediumDate, true,
                 tqxtest::Wide("Medium Date"), true},
        SiteCase{"TwoByteGeneralDate", tqxtest::Wide(kPad + "General dATE" + kPad), FindingRule::GeneralDate, true,
                 tqxtest::Wide("General dATE"), true},
        SiteCase{"DayMonthYear", kPad + " dd/mm/yy " + kPad, FindingRule::TwoDigitYearFormat, false, "dd/mm/yy",
                 true},
        SiteCase{"TwoByteDayMonthYear", tqxtest::Wide(kPad + " dd/mm/yy " + kPad), FindingRule::TwoDigitYearFormat,
                 true, tqxtest::Wide("dd/mm/yy"), true},
        // A format that opens with its year starts there; how far it runs is not known.
        SiteCase{"YearMonthDay", kPad + " yy/mm/dd " + kPad, FindingRule::TwoDigitYearFormat, false, "yy/", false},
        SiteCase{"TwoByteYearMonthDay", tqxtest::Wide(kPad + " yy/mm/dd " + kPad), FindingRule::TwoDigitYearFormat,
                 true, tqxtest::Wide("yy/"), false}),
    [](const testing::TestParamInfo<SiteCase>& info) { return std::string(info.param.name); });

// A DOS date call before a remedial format is its own finding, at its first instruction byte.
TEST(FindingSites, DosDateCallStartsAtItsFirstByte)
{
    const std::string call = "\xB4\x2A\xCD\x21";
    const std::string bytes = kPad + call + kPad + " dd/mm/yy " + kPad;
    tqxtest::TempFolder temp;
    const std::string path = temp.write("f.bin", bytes);
    tqxtest::EngineFixture engine;
    ScanContext context = engine.context();
    ASSERT_EQ(ScanFile(path, context).status, ScanOutcome::Status::Completed);
    ASSERT_EQ(engine.findings.sites.size(), 2u);
    EXPECT_EQ(engine.findings.sites[0].rule, FindingRule::DosDateCall);
    EXPECT_EQ(engine.findings.sites[0].byteOffset, static_cast<std::int64_t>(kPad.size()));
    EXPECT_EQ(engine.findings.sites[1].rule, FindingRule::TwoDigitYearFormat);
    EXPECT_EQ(engine.findings.sites[1].byteOffset, static_cast<std::int64_t>(bytes.find("dd/mm/yy")));
}

struct PlaceCase {
    const char* name;
    std::string bytes;
    // Of each finding, by byte offset: its line, column and the column after it.
    std::vector<std::array<std::int64_t, 3>> places;
};

// The sites of the file's findings, by byte offset, from both passes: read a block at a time,
// or held whole as the per-file sequence holds a short file.
std::vector<FindingSite> SitesOf(const std::string& path, bool heldWhole)
{
    tqxtest::EngineFixture engine;
    ScanContext context = engine.context();
    if (heldWhole) {
        FileScanner scanner;
        EXPECT_EQ(scanner.ScanBothPasses(path, context), "");
    } else {
        for (const bool wide : {false, true}) {
            engine.state.WidePass = wide;
            EXPECT_EQ(ScanFile(path, context).status, ScanOutcome::Status::Completed);
        }
    }
    std::vector<FindingSite> sites = engine.findings.sites;
    std::sort(sites.begin(), sites.end(),
              [](const FindingSite& a, const FindingSite& b) { return a.byteOffset < b.byteOffset; });
    return sites;
}

class FindingPlaces : public testing::TestWithParam<PlaceCase> {};

TEST_P(FindingPlaces, CountLinesAndColumnsOfTheTextTheyAreIn)
{
    const PlaceCase& c = GetParam();
    tqxtest::TempFolder temp;
    const std::string path = temp.write("f.bin", c.bytes);
    for (const bool heldWhole : {false, true}) {
        const std::vector<FindingSite> sites = SitesOf(path, heldWhole);
        ASSERT_EQ(sites.size(), c.places.size()) << (heldWhole ? "held" : "by blocks");
        for (std::size_t i = 0; i < sites.size(); ++i) {
            EXPECT_EQ((std::array<std::int64_t, 3>{sites[i].line, sites[i].column, sites[i].endColumn}), c.places[i])
                << (heldWhole ? "held, " : "by blocks, ") << "finding " << i << " at " << sites[i].byteOffset;
        }
    }
}

std::string Lines(int count, std::size_t length)
{
    std::string lines;
    for (int i = 0; i < count; ++i)
        lines += std::string(length - 1, 'x') + "\n";
    return lines;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FindingPlaces,
    testing::Values(
        PlaceCase{"SingleByteLines", "one\ntwo\n  Short Date\n", {{3, 3, 13}}},
        // CR is a character of its line; a format whose end is not known marks its first one.
        PlaceCase{"CarriageReturns", "a\r\nb\r\n\tyy/mm/dd \r\n", {{3, 2, 3}}},
        PlaceCase{"TwoByteLines", tqxtest::Wide("one\ntwo\n Short Date\n"), {{3, 2, 12}}},
        PlaceCase{"TwoByteFromAnOddByte", "Z" + tqxtest::Wide("a\n  Short Date \n"), {{2, 3, 13}}},
        // 0A 01 is the character U+010A, no line end.
        PlaceCase{"TwoByteLfNeedsItsZero", tqxtest::Wide("a") + "\x0A\x01" + tqxtest::Wide(" Short Date"), {{1, 4, 14}}},
        // The single-byte LF bytes of two-byte text at the other parity end no line of it.
        PlaceCase{"EachParityCountsItsOwnLines",
                  "\n" + tqxtest::Wide("a\nb Medium Date") + "\n" + tqxtest::Wide("\nShort Date"),
                  {{2, 3, 14}, {2, 1, 11}}},
        // The keyword is found after the format behind it, in the same block.
        PlaceCase{"FoundOutOfOrder", tqxtest::Wide("a\nShort Date\nb\n dd/mm/yy "), {{2, 1, 11}, {4, 2, 10}}},
        // Lines counted across blocks that are let go before the finding is reached.
        PlaceCase{"ManyBlocksOfSingleByteText", Lines(9000, 30) + "yy Short Date", {{9001, 4, 14}}},
        PlaceCase{"ManyBlocksOfTwoByteText", tqxtest::Wide(Lines(5000, 30) + " Short Date \n Medium Date"),
                  {{5001, 2, 12}, {5002, 2, 13}}}),
    [](const testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

} // namespace
