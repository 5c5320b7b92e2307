/*
 * Checks the SARIF output. FileUri percent-encodes path bytes such as spaces, %, #, ?, backslash,
 * quotes and non-ASCII bytes, and leaves relative paths relative. PlainPath folds doubled slashes
 * and ./ segments. SarifLog gathers FileReports through Add and writes one run with rules,
 * results, artifacts, an invocation and run properties through Text. FindingFingerprints derives
 * fingerprints from the path and the text around each finding, and ReadBaselineFingerprints reads
 * an earlier log's fingerprints so a later log can mark its results unchanged or new. Output is
 * checked by parsing it back with ParseJson and reading it member by member.
 */
#include "audit/scan/FindingFingerprint.h"
#include "audit/scan/JsonReader.h"
#include "audit/scan/SarifBaseline.h"
#include "audit/scan/SarifLog.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

using namespace quernal;

namespace {

TEST(SarifLog, FileUrisKeepEveryByteOfThePath)
{
    struct Case {
        std::string path;
        const char* uri;
    };
    const Case cases[] = {
        {"/data/a.bas", "file:///data/a.bas"},
        {"/my data/50% #1?.txt", "file:///my%20data/50%25%20%231%3F.txt"},
        {"/d/caf\xC3\xA9", "file:///d/caf%C3%A9"},            // UTF-8 as its bytes
        {"/d/bad\xFF\xFE.txt", "file:///d/bad%FF%FE.txt"},   // not UTF-8: the same bytes
        {"/d/a\\b\"c", "file:///d/a%5Cb%22c"},
        {"src/a b.bas", "src/a%20b.bas"},                     // relative: resolved against the scan's folder
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileUri(c.path), c.uri);
}

TEST(SarifLog, EverySpellingOfAFolderGivesItsFilesOnePath)
{
    struct Case {
        const char* path;
        const char* plain;
    };
    // Only . segments and doubled slashes go: .. is kept, a leading // becomes /, a lone . or ./
    // stays as given, and a folder's trailing slash survives.
    const Case cases[] = {
        {"src/a.bas", "src/a.bas"},
        {"./src/a.bas", "src/a.bas"},
        {"src//a.bas", "src/a.bas"},
        {".//src/./a.bas", "src/a.bas"},
        {"src//x/a.bas", "src/x/a.bas"},
        {"//data/./a.bas", "/data/a.bas"},
        {"src/locked//", "src/locked/"},    // a folder keeps its final slash
        {"./a.bas", "a.bas"},
        {"../src/a.bas", "../src/a.bas"},
        {"./", "./"},
        {".", "."},
        {"/", "/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlainPath(c.path), c.plain) << c.path;
    // FileUri folds the path with the same rules before encoding it, so the ./ and // vanish and
    // only the space is encoded.
    EXPECT_EQ(FileUri("./src//a b.bas"), "src/a%20b.bas");
}

// Builds a FileReport with path, size and findings set; every other field keeps its default.
FileReport ReportOf(const std::string& path, std::int64_t size, std::vector<LoggedFinding> findings)
{
    FileReport report;
    report.path = path;
    report.size = size;
    report.findings = std::move(findings);
    return report;
}

// The first run of a log; at throws if runs is empty, so a missing run fails the test instead of
// reading past the end.
const JsonValue& Only(const JsonValue& runs)
{
    return runs.AsArray()->at(0);
}

TEST(SarifLog, HoldsRulesResultsArtifactsNotificationsAndTheRunsIdentity)
{
    tqxtest::TempFolder temp;
    const std::string file = temp.write("a.bas", "x = Format(d, \"Short Date\") ' yy/mm/dd");
    SarifLog log("1.0", nullptr, "https://example.org/quernal");
    EXPECT_EQ(log.NewResults(), 0);
    log.Add(ReportOf(file, 40,
                     {{"9", "", {FindingRule::ShortDate, false, 15, 10, 1, 16, 26}},
                      {"1F", "1004C", {FindingRule::TwoDigitYearFormat, true, 31, std::nullopt}}}));
    // An unlisted folder yields no result and no artifact; its error is expected to appear as a
    // tool execution notification.
    FileReport unreadable = ReportOf(temp.path() + "locked/", 0, {});
    unreadable.examined = false;
    unreadable.folder = true;
    unreadable.error = "cannot list the folder: Permission denied";
    log.Add(unreadable);
    EXPECT_EQ(log.NewResults(), 2) << "without a baseline every result is new";

    SarifInvocation invocation{{"quernal-scan", "--format", "sarif", "/data"}, "2026-01-02T03:04:05.006Z",
                               "2026-01-02T03:04:07.000Z", "/work/", true, "ANN", "PC1", "ab12cd"};
    const JsonValue sarif = ParseJson(log.Text(invocation));
    // The SARIF version is fixed at 2.1.0, whatever version the tool was given.
    EXPECT_EQ(*sarif.Member("version")->AsString(), "2.1.0");
    const JsonValue& run = Only(*sarif.Member("runs"));

    const JsonValue& driver = *run.Member("tool")->Member("driver");
    EXPECT_EQ(*driver.Member("name")->AsString(), "quernal-scan");
    EXPECT_EQ(*driver.Member("version")->AsString(), "1.0");
    EXPECT_EQ(*driver.Member("informationUri")->AsString(), "https://example.org/quernal");
    const JsonValue::Array& rules = *driver.Member("rules")->AsArray();
    // Five rules are listed even though only two are used, each with non-empty descriptions and
    // help.
    ASSERT_EQ(rules.size(), 5u);
    for (std::size_t i = 0; i < rules.size(); ++i) {
        for (const char* text : {"shortDescription", "fullDescription", "help"})
            EXPECT_FALSE(rules[i].Member(text)->Member("text")->AsString()->empty()) << i << text;
    }

    const JsonValue::Array& results = *run.Member("results")->AsArray();
    ASSERT_EQ(results.size(), 2u);
    struct Expected {
        const char* ruleId;
        const char* byteOffset;
        const char* byteLength;   // null: none given
        const char* text;
        std::vector<const char*> place;   // startLine, startColumn, endColumn; empty: not counted
    };
    const Expected expected[] = {{RuleId(FindingRule::ShortDate), "15", "10", "single-byte", {"1", "16", "26"}},
                                 {RuleId(FindingRule::TwoDigitYearFormat), "31", nullptr, "two-byte", {}}};
    for (std::size_t i = 0; i < 2; ++i) {
        const JsonValue& result = results[i];
        EXPECT_EQ(*result.Member("ruleId")->AsString(), expected[i].ruleId);
        // ruleIndex is read from the number's text and must point at the rule with the same id.
        const std::size_t ruleIndex = std::stoul(std::get<JsonValue::Number>(result.Member("ruleIndex")->value).text);
        EXPECT_EQ(*rules.at(ruleIndex).Member("id")->AsString(), expected[i].ruleId) << "the index names the rule";
        EXPECT_EQ(*result.Member("level")->AsString(), "warning");
        EXPECT_EQ(result.Member("baselineState"), nullptr) << "no baseline, no state";
        const JsonValue& location = *result.Member("locations")->AsArray()->at(0).Member("physicalLocation");
        EXPECT_EQ(*location.Member("artifactLocation")->Member("uri")->AsString(), FileUri(file));
        const JsonValue& region = *location.Member("region");
        EXPECT_EQ(std::get<JsonValue::Number>(region.Member("byteOffset")->value).text, expected[i].byteOffset);
        // A finding without a length gets no byteLength member at all, not a zero.
        if (expected[i].byteLength)
            EXPECT_EQ(std::get<JsonValue::Number>(region.Member("byteLength")->value).text, expected[i].byteLength);
        else
            EXPECT_EQ(region.Member("byteLength"), nullptr);
        const char* const placeNames[] = {"startLine", "startColumn", "endColumn"};
        // The place members are all present or all absent, following whether the finding counted a
        // place.
        for (std::size_t k = 0; k < 3; ++k) {
            if (expected[i].place.empty())
                EXPECT_EQ(region.Member(placeNames[k]), nullptr) << placeNames[k];
            else
                EXPECT_EQ(std::get<JsonValue::Number>(region.Member(placeNames[k])->value).text, expected[i].place[k]);
        }
        // The finding's boolean flag shows as text: false gives single-byte, true gives two-byte.
        EXPECT_EQ(*result.Member("properties")->Member("text")->AsString(), expected[i].text);
        EXPECT_FALSE(result.Member("partialFingerprints")->Member(kFingerprintKey)->AsString()->empty());
    }
    EXPECT_NE(results[1].Member("message")->Member("text")->AsString()->find("1004C"), std::string::npos)
        << "the message holds the link text";

    const JsonValue::Array& artifacts = *run.Member("artifacts")->AsArray();
    // Only the readable file is an artifact, and its length is the report's size of 40, not a
    // count of the file's bytes.
    ASSERT_EQ(artifacts.size(), 1u) << "an unlisted folder is no artifact";
    EXPECT_EQ(std::get<JsonValue::Number>(artifacts[0].Member("length")->value).text, "40");
    EXPECT_EQ(artifacts[0].Member("location")->Member("uriBaseId"), nullptr) << "an absolute path needs no base";
    // The working folder from the invocation becomes the scan root's base URI.
    EXPECT_EQ(*run.Member("originalUriBaseIds")->Member(kScanRootId)->Member("uri")->AsString(), "file:///work/");

    const JsonValue& call = run.Member("invocations")->AsArray()->at(0);
    // The command line is the arguments joined with single spaces.
    EXPECT_EQ(*call.Member("commandLine")->AsString(), "quernal-scan --format sarif /data");
    EXPECT_EQ(*call.Member("startTimeUtc")->AsString(), "2026-01-02T03:04:05.006Z");
    EXPECT_EQ(std::get<bool>(call.Member("executionSuccessful")->value), true);
    const JsonValue::Array& notes = *call.Member("toolExecutionNotifications")->AsArray();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].Member("message")->Member("text")->AsString()->find("Permission denied"), std::string::npos);

    const JsonValue& properties = *run.Member("properties");
    EXPECT_EQ(*properties.Member("userId")->AsString(), "ANN");
    EXPECT_EQ(*properties.Member("computerId")->AsString(), "PC1");
    EXPECT_EQ(*properties.Member("auditFingerprint")->AsString(), "ab12cd");
}

TEST(SarifLog, RelativePathsResolveAgainstTheFolderTheScanRanIn)
{
    SarifLog log("1.0");
    log.Add(ReportOf("src/a.bas", 3, {}));
    // An empty invocation is enough to write the log.
    const JsonValue sarif = ParseJson(log.Text({}));
    const JsonValue& location =
        *Only(*sarif.Member("runs")).Member("artifacts")->AsArray()->at(0).Member("location");
    EXPECT_EQ(*location.Member("uri")->AsString(), "src/a.bas");
    // A relative artifact keeps its relative URI and names the scan root as its base.
    EXPECT_EQ(*location.Member("uriBaseId")->AsString(), kScanRootId);
}

// A finding keeps its fingerprint when the file changes away from it and loses it when the
// text around it changes; two equal findings of one file stay apart.
TEST(FindingFingerprint, FollowsTheTextAroundTheFindingOnly)
{
    tqxtest::TempFolder temp;
    const std::string line = "x = Format(d, \"Short Date\")\n";
    // The 200-byte fillers keep the added first and last lines away from the finding, while the
    // edit on its own line stays near it.
    const std::string filler(200, '.');
    // Rewrites f.bas each call and fingerprints one ShortDate finding at the given offset, so
    // every fingerprint comes from the bytes just written.
    const auto fingerprintAt = [&](const std::string& bytes, std::int64_t at) {
        const std::string path = temp.write("f.bas", bytes);
        return FindingFingerprints(ReportOf(path, 0, {{"", "", {FindingRule::ShortDate, false, at, 10}}}))[0];
    };
    const std::string before = filler + line + filler;
    const std::string original = fingerprintAt(before, static_cast<std::int64_t>(before.find("Short")));
    const std::string movedDown = "new line\n" + before + "more\n";
    EXPECT_EQ(fingerprintAt(movedDown, static_cast<std::int64_t>(movedDown.find("Short"))), original);
    const std::string editedNear = filler + "y = Format(d, \"Short Date\")\n" + filler;
    EXPECT_NE(fingerprintAt(editedNear, static_cast<std::int64_t>(editedNear.find("Short"))), original);

    const std::string twice = filler + line + filler + line + filler;
    const std::string path = temp.write("g.bas", twice);
    const auto first = static_cast<std::int64_t>(twice.find("Short"));
    const auto second = static_cast<std::int64_t>(twice.rfind("Short"));
    const std::vector<std::string> both = FindingFingerprints(ReportOf(
        path, 0, {{"", "", {FindingRule::ShortDate, false, first, 10}}, {"", "", {FindingRule::ShortDate, false, second, 10}}}));
    // Two findings with identical surroundings differ only by a :2 suffix on the second.
    EXPECT_EQ(both[1], both[0] + ":2");
    const std::vector<std::string> otherFile = FindingFingerprints(
        ReportOf(temp.write("h.bas", twice), 0, {{"", "", {FindingRule::ShortDate, false, first, 10}}}));
    EXPECT_NE(otherFile[0], both[0]) << "the path is part of the fingerprint";

    // Other spellings of the same path read the same bytes and give the same fingerprints.
    const std::string folderName = temp.path().substr(0, temp.path().size() - 1);
    std::vector<std::string> spelt;
    for (const std::string& name : {path, folderName + "//g.bas", folderName + "/./g.bas"})
        spelt.push_back(FindingFingerprints(ReportOf(name, 0, {{"", "", {FindingRule::ShortDate, false, first, 10}}}))[0]);
    EXPECT_EQ(spelt[0], both[0]);
    EXPECT_EQ(spelt[1], spelt[0]);
    EXPECT_EQ(spelt[2], spelt[0]);
}

TEST(SarifBaseline, MarksTheResultsOfAnEarlierLogUnchangedAndTheRestNew)
{
    tqxtest::TempFolder temp;
    const std::string filler(100, '.');
    std::string bytes = filler + "Short Date" + filler;
    const std::string path = temp.write("f.bas", bytes);
    SarifLog earlier("1.0");
    // Offset 100 is where Short Date starts, right after the 100 dots.
    earlier.Add(ReportOf(path, 0, {{"", "", {FindingRule::ShortDate, false, 100, 10}}}));
    const std::string baselinePath = temp.write("baseline.sarif", earlier.Text({}));
    const std::set<std::string> baseline = ReadBaselineFingerprints(baselinePath);
    ASSERT_EQ(baseline.size(), 1u);

    // A second finding appears far from the first one.
    bytes += "General Date" + filler;
    temp.write("f.bas", bytes);
    SarifLog later("1.0", &baseline);
    // General Date starts at 210: 100 dots, then the 10 bytes of Short Date, then 100 dots; its
    // length is 12.
    later.Add(ReportOf(path, 0,
                       {{"", "", {FindingRule::ShortDate, false, 100, 10}},
                        {"", "", {FindingRule::GeneralDate, false, 210, 12}}}));
    // The earlier finding keeps its fingerprint because the text near it is unchanged, so only
    // General Date counts as new.
    EXPECT_EQ(later.NewResults(), 1);
    const JsonValue sarif = ParseJson(later.Text({}));
    const JsonValue::Array& results = *Only(*sarif.Member("runs")).Member("results")->AsArray();
    EXPECT_EQ(*results[0].Member("baselineState")->AsString(), "unchanged");
    EXPECT_EQ(*results[1].Member("baselineState")->AsString(), "new");
}

TEST(SarifBaseline, RefusesWhatIsNoSarifLog)
{
    tqxtest::TempFolder temp;
    // A missing file, truncated JSON and a version other than 2.1.0 all throw BaselineError, while
    // a 2.1.0 log with an empty run gives no fingerprints.
    EXPECT_THROW(ReadBaselineFingerprints(temp.path() + "missing.sarif"), BaselineError);
    EXPECT_THROW(ReadBaselineFingerprints(temp.write("a.sarif", "{\"runs\": [")), BaselineError);
    EXPECT_THROW(ReadBaselineFingerprints(temp.write("b.sarif", "{\"version\": \"2.0.0\", \"runs\": []}")),
                 BaselineError);
    EXPECT_TRUE(ReadBaselineFingerprints(temp.write("c.sarif", "{\"version\": \"2.1.0\", \"runs\": [{}]}")).empty());
}

} // namespace
