/*
 * Checks the JSON text of the scan report. It covers string escaping for arbitrary bytes and the
 * exact key order of the per-file line, the unreadable-file line and the run summary. Each is
 * compared as a whole string, so any change of spacing or order fails.
 */
#include "audit/scan/ScanReportJson.h"

#include <gtest/gtest.h>

using namespace quernal;

namespace {

TEST(ScanReportJson, StringsAreValidJsonWhateverTheBytes)
{
    struct Case {
        std::string bytes;
        const char* json;
    };
    const Case cases[] = {
        {"/data/a.txt", "\"/data/a.txt\""},
        {"say \"hi\" \\ now", "\"say \\\"hi\\\" \\\\ now\""},
        {"line\nbreak\ttab\r", "\"line\\nbreak\\ttab\\r\""},
        {std::string("nul\0x\x1f", 6), "\"nul\\u0000x\\u001f\""},
        {"caf\xC3\xA9 \xE2\x82\xAC", "\"caf\xC3\xA9 \xE2\x82\xAC\""},   // valid UTF-8 passes
        {"bad\xFF", "\"bad\\u00ff\""},                                 // a stray byte
        {"cut\xC3", "\"cut\\u00c3\""},                                 // a truncated sequence
        {"\xC0\xAF", "\"\\u00c0\\u00af\""},                            // an overlong form is not UTF-8
        {"\xED\xA0\x80", "\"\\u00ed\\u00a0\\u0080\""},                 // nor a surrogate
    };
    for (const Case& c : cases)
        EXPECT_EQ(JsonString(c.bytes), c.json);
}

TEST(ScanReportJson, FileLineHasExactlyTheDocumentedKeys)
{
    FileReport report;
    report.path = "/d/a.bas";
    report.size = 77;
    // The second finding has a default site, so its position prints as 0; listed_safe is never set
    // and prints false.
    report.findings = {{"C", "", {FindingRule::ShortDate, false, 14, 10}}, {"1F", "Date$", {}}};
    report.remedial = 2;
    report.safe = 1;
    report.candidates = 3;
    report.listedRemedial = true;
    report.flagged = true;
    report.positive = true;
    EXPECT_EQ(FileReportJson(report),
              "{\"path\": \"/d/a.bas\", \"size\": 77, \"findings\": [{\"offset\": \"C\", \"position\": 14, \"link\": \"\"}, "
              "{\"offset\": \"1F\", \"position\": 0, \"link\": \"Date$\"}], \"remedial\": 2, \"safe\": 1, \"candidates\": 3, "
              "\"listed_remedial\": true, \"listed_safe\": false, \"flagged\": true, \"positive\": true}");
    report.error = "cannot open the file: Permission denied";
    EXPECT_EQ(UnreadableJson(report), "{\"unreadable\": \"/d/a.bas\", \"reason\": \"cannot open the file: Permission denied\"}");
    // StoredTotals are files, bytes, remedial, safe, unreadable files and unreadable folders, in
    // that order. 3725 seconds is 1 h 2 min 5 s, and the largest unsigned 64-bit seed prints in
    // full.
    EXPECT_EQ(SummaryJson(StoredTotals{3, 151445, 2, 0, 1, 2}, ElapsedText(3725), 18446744073709551615u),
              "{\"summary\": {\"files\": 3, \"bytes\": 151445, \"remedial\": 2, \"safe\": 0, \"elapsed\": \"01:02:05\", "
              "\"seed\": 18446744073709551615, \"unreadable_files\": 1, \"unreadable_folders\": 2, \"stopped\": false}}");
    // An error text adds a final error key, escaped like any string; without one the key is left
    // out.
    EXPECT_EQ(SummaryJson(StoredTotals{1, 10, 0, 1}, "00:00:00", 7, "Cannot write \"x\""),
              "{\"summary\": {\"files\": 1, \"bytes\": 10, \"remedial\": 0, \"safe\": 1, \"elapsed\": "
              "\"00:00:00\", \"seed\": 7, \"unreadable_files\": 0, \"unreadable_folders\": 0, \"stopped\": false, "
              "\"error\": \"Cannot write \\\"x\\\"\"}}");
    // The fifth argument sets stopped.
    EXPECT_NE(SummaryJson(StoredTotals{}, "00:00:01", 0, "", true).find("\"stopped\": true}}"), std::string::npos);
    EXPECT_EQ(ElapsedText(90061), "25:01:01") << "hours run past a day";
}

} // namespace
