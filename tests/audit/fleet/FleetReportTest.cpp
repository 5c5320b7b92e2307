#include "audit/fleet/FleetSync.h"
#include "tests/audit/fleet/FleetTestSupport.h"
#include "tests/audit/report/PdfText.h"
#include "tests/support/RunCommand.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using namespace quernal;

namespace {

const auto& kServer = tqxtest::PostgresEnvironment::Instance();

const std::string kDist = TQX_DIST_FOLDER;

// The words of each line of a PDF's text, as pdftotext lays the columns out.
std::vector<std::vector<std::string>> PdfLines(const std::string& pdf)
{
    std::vector<std::vector<std::string>> lines;
    for (const std::string& page : tqxtest::PdfPages(pdf)) {
        std::istringstream text(page);
        for (std::string line; std::getline(text, line);) {
            std::istringstream words(line);
            std::vector<std::string> split;
            for (std::string word; words >> word;)
                split.push_back(word);
            if (!split.empty())
                lines.push_back(split);
        }
    }
    return lines;
}

// The first line whose words begin with these; empty when none does.
std::vector<std::string> LineStarting(const std::vector<std::vector<std::string>>& lines,
                                      const std::vector<std::string>& start)
{
    for (const std::vector<std::string>& line : lines) {
        if (line.size() >= start.size() && std::equal(start.begin(), start.end(), line.begin()))
            return line;
    }
    return {};
}

std::string Joined(const std::vector<std::string>& arguments)
{
    std::string line;
    for (const std::string& argument : arguments)
        line += argument + " ";
    return line;
}

// BRAVO's trail: FillAuditTrail's three files, two of them Globex's with short dates, one more
// of "GLOBEX" (the same company, spelt otherwise) and one without a company.
void FillBravo(const tqxtest::TempProgramFolder& folder)
{
    tqxtest::FillAuditTrail(folder, 3);
    Database audit = folder.open(AuditDb::TqxAudit);
    audit.execute("INSERT INTO FileInfo (PathName, CompName, NoSDates, Copyright) VALUES "
                  "('/data/extra.doc', 'GLOBEX', 2, 1), ('/data/nameless.doc', '', 1, 0)");
}

// Two PCs in the store. ALPHA (key pc-a) holds six files: Globex carries short dates in three,
// Acme in one. BRAVO (key pc-b) is FillBravo's. Both keep "PC1" in the Comp_ID of their log
// rows, as PCs cloned from one image would.
class FleetReportTest : public tqxtest::FleetStoreTest {
protected:
    void SetUp() override
    {
        tqxtest::FleetStoreTest::SetUp();
        if (IsSkipped())
            return;
        tqxtest::FillAuditTrail(alpha, alphaFiles);
        FillBravo(bravo);
        StoreConnection store = connect();
        SyncToFleet(store, {alpha.path(), "pc-a", "ALPHA"});
        SyncToFleet(store, {bravo.path(), "pc-b", "BRAVO"});
        // The role the fleet's reports are meant to run as: it reads every PC's rows.
        store.execute("DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'auditor') THEN "
                      "CREATE ROLE auditor LOGIN IN ROLE quernal_report; END IF; END $$");
    }

    tqxtest::CommandOutcome report(std::vector<std::string> arguments)
    {
        std::filesystem::remove(pdf);
        arguments.insert(arguments.end(), {"--pdf", pdf});
        return tqxtest::RunCommand(QUERNAL_REPORT, arguments);
    }

    int alphaFiles = 6;
    tqxtest::TempProgramFolder alpha;
    tqxtest::TempProgramFolder bravo;
    tqxtest::TempFolder temp;
    std::string pdf = temp.path() + "fleet.pdf";
};

TEST_F(FleetReportTest, FleetCountsEachCompanysPcsAndFilesWithShortDates)
{
    struct Case {
        std::vector<std::string> limit;
        std::string heading;
        std::vector<std::vector<std::string>> companies;   // in the printed order
        std::vector<std::string> absent;
        std::string pcs;
        std::string files;
    };
    const Case cases[] = {
        {{}, "All PCs", {{"Globex", "2", "6"}, {"Acme", "1", "1"}, {"Unknown", "1", "1"}}, {}, "2", "8"},
        {{"--computer", "pc-a"}, "ALPHA (pc-a)", {{"Globex", "1", "3"}, {"Acme", "1", "1"}}, {"Unknown"}, "1", "4"},
        {{"--computer", "bravo"}, "BRAVO (pc-b)", {{"Globex", "1", "3"}, {"Unknown", "1", "1"}}, {"Acme"}, "1", "4"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments{"--store", urlAs("auditor"), kDist + "Fleet.rpt"};
        arguments.insert(arguments.end(), c.limit.begin(), c.limit.end());
        const tqxtest::CommandOutcome outcome = report(arguments);
        ASSERT_EQ(outcome.exitCode, 0) << Joined(arguments) << outcome.err;
        EXPECT_EQ(outcome.err, "");
        const std::string text = tqxtest::PdfPages(pdf).at(0);
        EXPECT_NE(text.find(c.heading), std::string::npos) << text;
        const std::vector<std::vector<std::string>> lines = PdfLines(pdf);
        std::size_t previous = 0;
        for (const std::vector<std::string>& company : c.companies) {
            const auto at = std::find(lines.begin(), lines.end(), company);
            ASSERT_NE(at, lines.end()) << Joined(company) << "\n" << text;
            const std::size_t index = static_cast<std::size_t>(at - lines.begin());
            EXPECT_GT(index, previous) << Joined(company) << "out of order\n" << text;
            previous = index;
        }
        for (const std::string& company : c.absent)
            EXPECT_TRUE(LineStarting(lines, {company}).empty()) << company << "\n" << text;
        EXPECT_EQ(LineStarting(lines, {"Companies:"}),
                  (std::vector<std::string>{"Companies:", std::to_string(c.companies.size())}))
            << text;
        for (const std::vector<std::string>& total :
             {std::vector<std::string>{"PCs", "with", "short", "dates", c.pcs},
              std::vector<std::string>{"Files", "with", "short", "dates", c.files}})
            EXPECT_NE(std::find(lines.begin(), lines.end(), total), lines.end()) << Joined(total) << "\n" << text;
    }
}

// Each report query and table in the store's own SQL: a template that reads them runs.
TEST_F(FleetReportTest, EveryShippedTemplatePrintsFromTheStore)
{
    int templates = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kDist)) {
        if (entry.path().extension() != ".rpt")
            continue;
        ++templates;
        const tqxtest::CommandOutcome outcome = report({"--store", url, entry.path().string()});
        EXPECT_EQ(outcome.exitCode, 0) << entry.path() << ": " << outcome.err;
        EXPECT_EQ(outcome.err, "") << entry.path();
        if (outcome.exitCode == 0) {
            EXPECT_NE(tqxtest::PdfPages(pdf).at(0).find("PC: All PCs"), std::string::npos) << entry.path();
        }
    }
    EXPECT_GT(templates, 0) << kDist;
}

// Where a report lists the rows of single PCs, each row names its PC; for one PC the report
// holds that PC's rows alone. The offsets report is grouped and longer than one stretch of
// rows, so its rows are read twice, in several stretches.
TEST_F(FleetReportTest, ListingsNameThePcOfEveryRow)
{
    struct Case {
        std::string report;
        std::vector<std::string> limit;
        std::vector<std::vector<std::string>> rows;   // lines that must begin so
        std::vector<std::string> absent;               // words no line may begin with
        std::string total;
    };
    const Case cases[] = {
        {"FileInfo.rpt", {}, {{"ALPHA", "/data/file5.doc", "1005"}, {"BRAVO", "/data/extra.doc"}}, {}, "Files: 11"},
        {"FileInfo.rpt", {"--computer", "BRAVO"}, {{"/data/extra.doc"}, {"/data/file2.doc", "1002"}},
         {"ALPHA", "/data/file5.doc"}, "Files: 5"},
        {"PCInfo.rpt", {}, {{"PC", "ALPHA"}, {"ALPHA", "/home", "xfs"}, {"BRAVO", "/", "ext4"}}, {}, "Drives: 4"},
        {"PCInfo.rpt", {"--computer", "pc-b"}, {{"Registered", "user", "Ann", "Smith"}, {"/home", "xfs"}}, {"ALPHA"},
         "Drives: 2"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments{"--store", url, c.report, "--program-folder", kDist};
        arguments.insert(arguments.end(), c.limit.begin(), c.limit.end());
        const tqxtest::CommandOutcome outcome = report(arguments);
        ASSERT_EQ(outcome.exitCode, 0) << Joined(arguments) << outcome.err;
        const std::vector<std::vector<std::string>> lines = PdfLines(pdf);
        std::string text;
        for (const std::string& page : tqxtest::PdfPages(pdf))
            text += page;
        for (const std::vector<std::string>& row : c.rows)
            EXPECT_FALSE(LineStarting(lines, row).empty()) << Joined(arguments) << Joined(row) << "\n" << text;
        for (const std::string& word : c.absent)
            EXPECT_TRUE(LineStarting(lines, {word}).empty()) << Joined(arguments) << word << "\n" << text;
        EXPECT_NE(text.find(c.total), std::string::npos) << Joined(arguments) << "\n" << text;
    }
}

class LongFleetReportTest : public FleetReportTest {
protected:
    LongFleetReportTest() { alphaFiles = 1500; }
};

TEST_F(LongFleetReportTest, AGroupedListingLongerThanAStretchHoldsEveryRowOnce)
{
    const tqxtest::CommandOutcome outcome = report({"--store", url, kDist + "AppHex.rpt"});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    std::string text;
    for (const std::string& page : tqxtest::PdfPages(pdf))
        text += page;
    EXPECT_NE(text.find("Offsets: 1503"), std::string::npos);
    // BRAVO holds files 0 to 2 as well.
    for (int file : {3, 999, 1000, 1001, 1499}) {
        const std::string path = "/data/file" + std::to_string(file) + ".doc ";
        EXPECT_EQ(tqxtest::Occurrences(text, path), 1u) << path;
    }
    EXPECT_EQ(tqxtest::Occurrences(text, "BRAVO "), 3u) << "BRAVO's three offsets";
}

TEST_F(FleetReportTest, RefusalsAreClearLeaveNoPdfAndNeverShowThePassword)
{
    tqxtest::ScopedEnv password("PGPASSWORD", "S3cretPw");
    tqxtest::TempFolder dead;   // no server listens here
    const std::string unknownSource =
        temp.write("unknown.rpt", "title T\ndata tqxaudit.dat\nsection table\nsource store_info\ncolumn a A\n");
    const std::string unknownField =
        temp.write("field.rpt", "title T\ndata tqxaudit.dat\nsection table\nsource FileInfo\ncolumn row_id A\n");
    tqxtest::PostgresServer& server = *kServer.server();
    const std::string bare = server.Url(server.CreateDatabase());
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string says;
    };
    const Case cases[] = {
        {{"--store", "host=" + dead.path() + " dbname=fleet", kDist + "Fleet.rpt"}, 1,
         "Cannot connect to the fleet store"},
        {{"--store", bare, kDist + "Fleet.rpt"}, 1, "quernal-setup --store URL --create-schema"},
        {{"--store", url, unknownSource}, 1, "unknown.rpt, line 4: unknown source \"store_info\""},
        {{"--store", url, unknownField}, 1, "field.rpt, line 5: the source FileInfo has no field \"row_id\""},
        {{"--store", url, kDist + "Fleet.rpt", "--computer", "pc-z"}, 1, "No PC in the fleet store has"},
        {{"--store", url, kDist + "Fleet.rpt", "--computer", "PC1"}, 1,
         "give one of their machine keys instead: pc-a, pc-b."},
        {{"--store", url, kDist + "missing.rpt"}, 1, "missing.rpt is missing"},
        {{"--store", "postgresql://tqx:S3cretPw@localhost/fleet", kDist + "Fleet.rpt"}, 2, "contains a password"},
        {{"--store", "host=localhost password=S3cretPw", kDist + "Fleet.rpt"}, 2, "~/.pgpass"},
        {{kDist + "Fleet.rpt", "--computer", "pc-a"}, 2, "Usage: quernal-report"},
        {{"--store", url, kDist + "Fleet.rpt", "--computer", "pc-a", "--computer", "pc-b"}, 2, "Usage: quernal-report"},
        {{"--store", url, "--store", url, kDist + "Fleet.rpt"}, 2, "Usage: quernal-report"},
    };
    for (const Case& c : cases) {
        temp.write("fleet.pdf", "earlier");
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"--pdf", pdf});
        const tqxtest::CommandOutcome outcome = tqxtest::RunCommand(QUERNAL_REPORT, arguments);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << Joined(arguments) << "\n" << outcome.err;
        EXPECT_NE(outcome.err.find(c.says), std::string::npos) << Joined(arguments) << "\n" << outcome.err;
        EXPECT_EQ(outcome.err.find("S3cretPw"), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(tqxtest::ReadFile(pdf), "earlier") << Joined(arguments);
    }
}

// Without the store, Fleet.rpt reports the one PC of the program folder.
TEST(FleetReportWithoutStoreTest, FleetReportOfTheProgramFolderCountsThisPc)
{
    tqxtest::TempProgramFolder bravo;
    FillBravo(bravo);
    const std::string pdf = bravo.temp().path() + "fleet.pdf";
    const tqxtest::CommandOutcome outcome =
        tqxtest::RunCommand(QUERNAL_REPORT, {kDist + "Fleet.rpt", "--program-folder", bravo.path(), "--pdf", pdf});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    const std::vector<std::vector<std::string>> lines = PdfLines(pdf);
    const std::vector<std::vector<std::string>> expected{
        {"Globex", "1", "3"}, {"Unknown", "1", "1"}, {"Companies:", "2"}, {"PCs", "with", "short", "dates", "1"},
        {"Files", "with", "short", "dates", "4"}};
    for (const std::vector<std::string>& line : expected)
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << Joined(line);
}

} // namespace
