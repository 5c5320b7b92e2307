#include "audit/scan/ScanFile.h"

#include "tests/audit/scan/ScanFakes.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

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

} // namespace
