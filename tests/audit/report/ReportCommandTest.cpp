/*
 * Runs the quernal-report command against a program folder that the setup command has just made,
 * and checks its PDFs, exit codes and standard error. The fixture points TQX_HOME at a prog folder
 * inside a temporary folder and XDG_CONFIG_HOME at a config folder beside it. It then runs setup
 * there before each test. The PDFs are read back through PdfPages.
 */
#include "audit/store/AuditDatabases.h"
#include "tests/audit/report/PdfText.h"
#include "tests/support/RunCommand.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace quernal;

namespace {

class ReportCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The ScopedEnv members are built with the fixture, before SetUp runs, so setup already
        // sees the temporary TQX_HOME and config folder.
        const tqxtest::CommandOutcome setup = tqxtest::RunCommand(QUERNAL_SETUP, {});
        ASSERT_EQ(setup.exitCode, 0) << setup.err;
    }

    // Members are initialized in declaration order, so temp must stay first: folder, pdf and both
    // environment values are built from its path.
    tqxtest::TempFolder temp;
    std::string folder = temp.path() + "prog/";
    std::string pdf = temp.path() + "out.pdf";
    tqxtest::ScopedEnv home{"TQX_HOME", folder.c_str()};
    tqxtest::ScopedEnv config{"XDG_CONFIG_HOME", (temp.path() + "config").c_str()};
};

TEST_F(ReportCommandTest, EveryShippedTemplatePrintsFromAFreshProgramFolder)
{
    const std::pair<const char*, const char*> templates[] = {
        {"qn1.rpt", "List of files diagnosed with short dates"},
        {"qn5.rpt", "List of all files scanned"},
        {"FileInfo.rpt", "Information relating to each file identified as containing short dates"},
        {"User.rpt", "Files which have been identified as user files"},
        {"AppFiles.rpt", "Application files and files which contain copyright ownership information"},
        {"License.rpt", "List of all applications on the audited PC"},
        {"Licensd.rpt", "Applications on the audited PC with short date usage"},
        {"PCInfo.rpt", "Information relating to the PC performing the audit"},
        {"UserHex.rpt", "Remediable user files and the offsets of their short dates"},
        {"AppHex.rpt", "Files by company and the offsets of their short dates"},
    };
    for (const auto& [name, title] : templates) {
        // Removing the previous template's PDF keeps a stale file from passing the checks meant
        // for this one.
        std::filesystem::remove(pdf);
        const tqxtest::CommandOutcome outcome = tqxtest::RunCommand(QUERNAL_REPORT, {name, "--pdf", pdf});
        ASSERT_EQ(outcome.exitCode, 0) << name << ": " << outcome.err;
        EXPECT_EQ(outcome.err, "") << name;
        const std::vector<std::string> pages = tqxtest::PdfPages(pdf);
        ASSERT_FALSE(pages.empty()) << name;
        EXPECT_NE(pages[0].find(title), std::string::npos) << name << ":\n" << pages[0];
        // The last page's footer carries the page total: a three-page PDF must end with "Page 3 of
        // 3".
        EXPECT_NE(pages.back().find("Page " + std::to_string(pages.size()) + " of " + std::to_string(pages.size())),
                  std::string::npos)
            << name;
    }
}

TEST_F(ReportCommandTest, ExitCodesTellSuccessBrokenReportsAndWrongArguments)
{
    const std::string broken = temp.write("broken.rpt", "title T\ndata log.dat\nsection table\nsource Nowhere\ncolumn a A\n");
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string err;   // a part of standard error
    };
    // Exit code 0 means success, 1 a report that cannot run or be written, and 2 wrong arguments.
    // Options may come before the template. A bare template name is looked up in the program
    // folder, while a path is used as given. Any repeated, extra or unknown argument is a usage
    // error.
    const Case cases[] = {
        {{"qn5.rpt", "--pdf", pdf}, 0, ""},
        {{"qn5.rpt", "--pdf", pdf, "--program-folder", folder}, 0, ""},
        {{"--pdf", pdf, "qn5.rpt"}, 0, ""},
        {{"missing.rpt", "--pdf", pdf}, 1, "The report template " + folder + "missing.rpt is missing"},
        {{broken, "--pdf", pdf}, 1, "broken.rpt, line 4: unknown source \"Nowhere\""},
        {{folder + "qn5.rpt", "--pdf", pdf, "--program-folder", temp.path() + "empty"}, 1,
         "The database file " + temp.path() + "empty/LOG.dat is missing."},
        {{"qn5.rpt", "--pdf", temp.path() + "no/such/folder/x.pdf"}, 1, "cannot be written"},
        {{}, 2, "Usage: quernal-report"},
        {{"qn5.rpt"}, 2, "Usage: quernal-report"},
        {{"qn5.rpt", "--pdf"}, 2, "Usage: quernal-report"},
        {{"qn5.rpt", "--pdf", pdf, "--pdf", pdf}, 2, "Usage: quernal-report"},
        {{"qn5.rpt", "qn1.rpt", "--pdf", pdf}, 2, "Usage: quernal-report"},
        {{"qn5.rpt", "--pdf", pdf, "--landscape"}, 2, "Usage: quernal-report"},
    };
    for (const Case& c : cases) {
        const tqxtest::CommandOutcome outcome = tqxtest::RunCommand(QUERNAL_REPORT, c.arguments);
        std::string line;
        for (const std::string& argument : c.arguments)
            line += argument + " ";
        EXPECT_EQ(outcome.exitCode, c.exitCode) << line << "\n" << outcome.err;
        // An empty expected part is found in any standard error, so the success cases also require
        // standard error to be empty.
        EXPECT_NE(outcome.err.find(c.err), std::string::npos) << line << "\n" << outcome.err;
        if (c.exitCode == 0) {
            EXPECT_EQ(outcome.err, "") << line;
        }
    }

    // --help is not an error: it exits 0 and prints the usage on standard output.
    const tqxtest::CommandOutcome help = tqxtest::RunCommand(QUERNAL_REPORT, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("Usage: quernal-report TEMPLATE --pdf FILE"), std::string::npos);
}

TEST_F(ReportCommandTest, AFailedReportLeavesAnEarlierPdfAsItWas)
{
    // This writes the same file that pdf names, so the failing run below targets this earlier
    // content.
    temp.write("out.pdf", "earlier");
    const tqxtest::CommandOutcome outcome =
        tqxtest::RunCommand(QUERNAL_REPORT, {folder + "qn1.rpt", "--pdf", pdf, "--program-folder", temp.path() + "empty"});
    EXPECT_EQ(outcome.exitCode, 1);
    // The run fails on the empty folder's missing LOG.dat, and the file must still hold exactly
    // its earlier bytes.
    EXPECT_EQ(tqxtest::ReadFile(pdf), "earlier");
}

} // namespace
