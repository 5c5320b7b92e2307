/*
 * Checks how report templates are read, how their data file names are matched, and how a report
 * run checks a template's sources and fields against the program folder's databases. ParseError
 * and ReportSourceTest::runError turn a thrown error into its message text, so many broken
 * templates can be tried from one table of cases. Each case is checked for the message's fixed
 * opening and for the expected fault with its line number. The last test reads a section's rows
 * through SqliteReportData in two stretches, with a write committed between them.
 */
#include "audit/report/ReportDataFile.h"
#include "audit/report/ReportError.h"
#include "audit/report/ReportRun.h"
#include "audit/report/ReportTemplate.h"
#include "audit/report/SqliteReportData.h"
#include "audit/store/StoreError.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TempProgramFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

using namespace quernal;

namespace {

const char* const kHead = "title \"T\"\ndata log.dat\n";

// Returns the parser's message, or "(parsed)" when the text is accepted, so a case that wrongly
// parses still fails on its message. The path is fixed so that every message can be checked to
// begin with it.
std::string ParseError(const std::string& text)
{
    try {
        ParseReportTemplate(text, "/p/x.rpt");
    } catch (const ReportError& error) {
        return error.what();
    }
    return "(parsed)";
}

TEST(ReportTemplateTest, ReadsEveryKeywordWithQuotedWordsAndDefaults)
{
    const ReportTemplate report = ParseReportTemplate(
        "# a comment\n"
        "title \"Say \\\"hi\\\" \\\\ there\"\n"
        "  data TQXAudit.DAT\n"
        "orientation landscape\n"
        "\n"
        "section table \"The files\"\n"
        "source FileInformation\n"
        "column \"File Name\" \"Date of Diagnosis \" 40 text\n"
        "column \"File Size\" Size 8 number\n"
        "column Copyright Owned\n"
        "order \"File Size\" desc\n"
        "order Product\n"
        "group \"Company Name\" \"Company: \"\n"
        "total Files\n"
        "section record\n"
        "source PCInfo\n"
        "column User \"User\" 1 yesno\r\n",
        "/p/x.rpt");
    // Inside quotes, backslash-quote gives a quote and backslash-backslash gives a single
    // backslash.
    EXPECT_EQ(report.title, "Say \"hi\" \\ there");
    EXPECT_EQ(report.dataFile, "TQXAudit.DAT");
    EXPECT_TRUE(report.landscape);
    ASSERT_EQ(report.sections.size(), 2u);
    const TemplateSection& table = report.sections[0];
    EXPECT_EQ(table.kind, SectionKind::Table);
    EXPECT_EQ(table.heading, "The files");
    EXPECT_EQ(table.source, "FileInformation");
    EXPECT_EQ(table.sourceLine, 7);
    ASSERT_EQ(table.columns.size(), 3u);
    // The first word of a column is the field and the second is the caption, kept with its
    // trailing blank.
    EXPECT_EQ(table.columns[0].caption, "Date of Diagnosis ");
    EXPECT_EQ(table.columns[0].width, 40);
    EXPECT_EQ(table.columns[1].format, CellFormat::Number);
    // A column given only a field and a caption gets width 1 and the text format.
    EXPECT_EQ(table.columns[2].width, 1);
    EXPECT_EQ(table.columns[2].format, CellFormat::Text);
    EXPECT_EQ(table.columns[2].line, 10);
    ASSERT_EQ(table.order.size(), 2u);
    EXPECT_TRUE(table.order[0].descending);
    // An order line with no direction is ascending.
    EXPECT_FALSE(table.order[1].descending);
    ASSERT_TRUE(table.group.has_value());
    EXPECT_EQ(table.group->field, "Company Name");
    EXPECT_EQ(table.group->heading, "Company: ");
    EXPECT_EQ(table.totalCaption, "Files");
    EXPECT_EQ(report.sections[1].kind, SectionKind::Record);
    // The last line ends in CRLF, yet its format word still reads as yesno.
    EXPECT_EQ(report.sections[1].columns[0].format, CellFormat::YesNo);
}

TEST(ReportTemplateTest, ABrokenTemplateNamesTheFileTheLineAndTheFault)
{
    struct Case {
        std::string text;
        std::string message;
    };
    const std::string section = "section table\nsource FileLog\ncolumn Fname File\n";
    const Case cases[] = {
        {std::string(kHead) + section + "colum Fname File\n", "line 6: unknown keyword \"colum\""},
        {std::string(kHead) + "section table\nsource FileLog\ncolumn Fname \"File\n", "line 5: a quoted text is not closed"},
        {std::string(kHead) + "section table\nsource FileLog\ncolumn Fname \"File\"x\n", "line 5: a blank must follow a quoted text"},
        {std::string(kHead) + "section table\nsource File\"Log\ncolumn Fname File\n", "line 4: a quote inside a word"},
        {"data log.dat\n" + section, "line 4: the template has no title"},
        {"title T\n" + section, "line 4: the template names no data file"},
        {std::string(kHead), "line 2: the template has no section"},
        {std::string(kHead) + "title Again\n" + section, "line 3: a second title"},
        {"title T\ndata other.db\n" + section, "line 2: \"other.db\" is not one of the data files"},
        {"title T\ndata ../LOG.dat\n" + section, "line 2: \"../LOG.dat\" is not one of the data files"},
        {std::string(kHead) + "column Fname File\n" + section, "line 3: \"column\" comes before any section"},
        {std::string(kHead) + "section list\n", "line 3: a section is a table or a record, not \"list\""},
        {std::string(kHead) + "section table\ncolumn Fname File\nsection table\nsource FileLog\ncolumn Fname File\n",
         "line 3: the section has no source"},
        {std::string(kHead) + "section table\nsource FileLog\n", "line 3: the section has no column"},
        {std::string(kHead) + section + "source FilesDiag\n", "line 6: the section has a source already"},
        {std::string(kHead) + "section table\nsource FileLog\ncolumn Fname File 0\n",
         "line 5: the width \"0\" is not a whole number from 1 to 100000"},
        {std::string(kHead) + "section table\nsource FileLog\ncolumn Fname File 5x\n",
         "line 5: the width \"5x\" is not a whole number"},
        {std::string(kHead) + "section table\nsource FileLog\ncolumn Fname File 5 date\n",
         "line 5: the format is text, number, yesno or path, not \"date\""},
        {std::string(kHead) + "section table\nsource FileLog\ncolumn Fname File 5 text extra\n",
         "line 5: expected column FIELD CAPTION [WIDTH [text|number|yesno|path]]"},
        {std::string(kHead) + section + "order Fname up\n", "line 6: the order is asc or desc, not \"up\""},
        {std::string(kHead) + "section record\nsource PCInfo\ncolumn User User\ngroup User\n",
         "line 6: only a table section can be grouped"},
        {std::string(kHead) + section + "group Fname\ngroup User_ID\n", "line 7: the section is grouped already"},
        {std::string(kHead) + "orientation sideways\n" + section, "line 3: the orientation is portrait or landscape"},
        {std::string(kHead) + section + "total\n", "line 6: expected total CAPTION"},
        {std::string(kHead) + "# " + std::string(4095, 'x') + "\n" + section,
         "line 3: the line is 4097 bytes long; a line holds at most 4096"},
    };
    for (const Case& c : cases) {
        const std::string message = ParseError(c.text);
        // rfind from position 0 matches only at the start, so this holds just when the message
        // opens with the template's path.
        EXPECT_EQ(message.rfind("The report template /p/x.rpt, ", 0), 0u) << message;
        EXPECT_NE(message.find(c.message), std::string::npos) << "got: " << message << "\nfor:\n" << c.text;
    }
}

TEST(ReportTemplateTest, AMissingOrOversizedTemplateIsNamed)
{
    try {
        LoadReportTemplate("/nonexistent/qn1.rpt");
        FAIL() << "a missing template loaded";
    } catch (const ReportError& error) {
        EXPECT_STREQ(error.what(), "The report template /nonexistent/qn1.rpt is missing or cannot be read.");
    }

    // Short lines all, so that only the size can refuse it.
    tqxtest::TempFolder temp;
    std::string text = std::string(kHead) + "section table\nsource FileLog\ncolumn Fname File\n";
    // Appends short comment lines until the text is one line past kLargestTemplate, so the size is
    // the only limit it breaks.
    while (text.size() <= kLargestTemplate)
        text += "# a comment line of an oversized template\n";
    const std::string path = temp.write("big.rpt", text);
    try {
        LoadReportTemplate(path);
        FAIL() << "a template of " << text.size() << " bytes loaded";
    } catch (const ReportError& error) {
        EXPECT_EQ(std::string(error.what()), "The report template " + path + " is " + std::to_string(text.size()) +
                                                 " bytes long; a template holds at most 1048576 bytes.");
    }
    // Cutting at the last comment line leaves the text as it was before the final append, which
    // the loop condition kept at or under kLargestTemplate; that text must load.
    text.resize(text.rfind("# a comment"));
    EXPECT_NO_THROW(LoadReportTemplate(temp.write("big.rpt", text)));
}

// Only the bare file names of the four databases are accepted, in any letter case. Any path part,
// trailing blank, missing extension or empty name gives no database.
TEST(ReportDataFileTest, OnlyTheFourDatabasesAreNamedWhateverTheirCase)
{
    struct Case {
        const char* name;
        std::optional<AuditDb> db;
    };
    const Case cases[] = {
        {"tqxaudit.dat", AuditDb::TqxAudit}, {"TQXAudit.dat", AuditDb::TqxAudit}, {"log.dat", AuditDb::Log},
        {"LOG.DAT", AuditDb::Log},           {"SysInfo.dat", AuditDb::SysInfo},  {"tqx.dat", AuditDb::Tqx},
        {"log.dat ", std::nullopt},          {"./log.dat", std::nullopt},        {"../tqx/LOG.dat", std::nullopt},
        {"/etc/passwd", std::nullopt},       {"", std::nullopt},                 {"log", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AuditDbNamed(c.name), c.db) << c.name;
}

class ReportSourceTest : public ::testing::Test {
protected:
    tqxtest::TempProgramFolder folder;

    // Writes kHead and the section into t.rpt, builds a run on the fake program folder with no
    // data file given, and returns the first error of construction or check, or "(ran)". It
    // catches std::exception, so store errors come back as well as template errors.
    std::string runError(const std::string& sectionText)
    {
        const std::string path = folder.temp().write("t.rpt", std::string(kHead) + sectionText);
        try {
            ReportRun run(folder.path(), path, {});
            run.check();
        } catch (const std::exception& error) {
            return error.what();
        }
        return "(ran)";
    }
};

TEST_F(ReportSourceTest, SourcesAndFieldsThatTheDataFileLacksAreRefusedAtTheirLine)
{
    struct Case {
        std::string section;
        std::string message;
    };
    const Case cases[] = {
        {"section table\nsource NoSuchTable\ncolumn a A\n",
         "line 4: unknown source \"NoSuchTable\": neither a report query nor a table or view of "},
        {"section table\nsource \"FileLog; DROP TABLE Log\"\ncolumn Fname F\n",
         "line 4: unknown source \"FileLog; DROP TABLE Log\""},
        {"section table\nsource sqlite_master\ncolumn name N\n", "line 4: unknown source \"sqlite_master\""},
        {"section table\nsource FileLog\ncolumn Fname F\ncolumn Nope N\n",
         "line 6: the source FileLog has no field \"Nope\""},
        {"section table\nsource FileLog\ncolumn \"Fname\\\" FROM Log --\" F\n",
         "line 5: the source FileLog has no field \"Fname\" FROM Log --\""},
        {"section table\nsource FileLog\ncolumn Fname F\norder Missing\n",
         "line 6: the source FileLog has no field \"Missing\""},
        {"section table\nsource FileLog\ncolumn Fname F\ngroup Company\n",
         "line 6: the source FileLog has no field \"Company\""},
        // A catalogue query lives in the audit database, not in the log.
        {"section table\nsource UserFiles\ncolumn \"File Name\" F\n",
         "line 4: the report query UserFiles reads TQXAUDIT.dat, not " + folder.file(AuditDb::Log)},
    };
    for (const Case& c : cases) {
        const std::string message = runError(c.section);
        EXPECT_EQ(message.rfind("The report template " + folder.temp().path() + "t.rpt, ", 0), 0u) << message;
        EXPECT_NE(message.find(c.message), std::string::npos) << "got: " << message;
    }
    // Field and table names are matched without regard to case, as SQL matches them.
    EXPECT_EQ(runError("section table\nsource filelog\ncolumn FNAME F\norder date_time desc\n"), "(ran)");
    // The Log table still being there shows that the source text holding DROP TABLE never ran as
    // SQL.
    EXPECT_TRUE(folder.open(AuditDb::Log).hasTable("Log")) << "a source name reached the SQL";
}

TEST_F(ReportSourceTest, ATableAReportQueryNeedsIsNamedWithTheDataFileNeverWithTheQuery)
{
    const std::string path = folder.temp().write(
        "t.rpt", "title T\ndata tqxaudit.dat\nsection table\nsource CompanyOffsets\ncolumn File F\n");
    struct Case {
        const char* damage;
        const char* before;   // the message up to the data file's path
        const char* after;
    };
    const Case cases[] = {
        {"DROP TABLE FileInfo", "line 4: the report query CompanyOffsets reads the table FileInfo, which ", " lacks."},
        {"ALTER TABLE FileComp RENAME COLUMN Hex TO Hexa", "line 4: the source CompanyOffsets cannot be read from ",
         ": a table or field it needs is missing or damaged."},
    };
    for (const Case& c : cases) {
        // A new program folder for each case, so one case's damage never reaches the next.
        tqxtest::TempProgramFolder damaged;
        damaged.open(AuditDb::TqxAudit).execute(c.damage);
        std::string message;
        try {
            ReportRun run(damaged.path(), path, {});
            run.check();
        } catch (const std::exception& error) {
            message = error.what();
        }
        EXPECT_EQ(message, "The report template " + path + ", " + c.before + damaged.file(AuditDb::TqxAudit) + c.after)
            << c.damage;
        // No message may show the query's SQL text.
        EXPECT_EQ(message.find("SELECT"), std::string::npos) << message;
    }
}

TEST_F(ReportSourceTest, AMissingOrForeignDataFileIsToldByTheStore)
{
    const std::string path = folder.temp().write("t.rpt", std::string(kHead) + "section table\nsource FileLog\ncolumn Fname F\n");
    // With LOG.dat removed, the error comes from the store and says the file is missing.
    std::filesystem::remove(folder.file(AuditDb::Log));
    try {
        ReportRun run(folder.path(), path, {});
        FAIL() << "a missing data file opened";
    } catch (const StoreError& error) {
        EXPECT_EQ(std::string(error.what()), "The database file " + folder.file(AuditDb::Log) + " is missing.");
    }

    // 4096 bytes of text in LOG.dat's place are not a database; the store's message must name the
    // file's path.
    folder.temp().write("tqx/LOG.dat", std::string(4096, 'x'));
    try {
        ReportRun run(folder.path(), path, {});
        FAIL() << "a file that is not a database opened";
    } catch (const StoreError& error) {
        EXPECT_NE(std::string(error.what()).find(folder.file(AuditDb::Log)), std::string::npos) << error.what();
    }

    try {
        // The third argument names a data file. A name that is not one of the four databases is
        // refused by the run itself, as a ReportError.
        ReportRun run(folder.path(), path, "passwd");
        FAIL() << "a data file outside the four opened";
    } catch (const ReportError& error) {
        EXPECT_NE(std::string(error.what()).find("\"passwd\" is not one of the program folder's databases"),
                  std::string::npos);
    }
}

TEST_F(ReportSourceTest, NoReadIsHeldBetweenStretchesSoAScanCanCommit)
{
    {
        Database log = folder.open(AuditDb::Log);
        // Thirty rows, /f0 to /f29, give the reader more than one stretch.
        Statement insert = log.prepare("INSERT INTO FilesDiag (Fname, Positive) VALUES (?1, 1)");
        for (int i = 0; i < 30; ++i) {
            insert.bindAll({FieldValue("/f" + std::to_string(i))});
            insert.run();
        }
    }
    const ReportTemplate report =
        ParseReportTemplate(std::string(kHead) + "section table\nsource FilesDiag\ncolumn Fname F\n", "t.rpt");
    Database reading = Database::OpenReadOnly(folder.file(AuditDb::Log));
    SqliteReportData data(reading);
    std::unique_ptr<ReportRows> rows = data.open(report, report.sections[0]);
    // The first stretch takes rows 0 to 9.
    ASSERT_EQ(rows->read(0, 10).size(), 10u);

    // A writer's commit needs every reader gone: with a read left open it would wait and fail.
    Database writer = folder.open(AuditDb::Log);
    // With a busy timeout of zero, a lock conflict fails the insert at once instead of waiting.
    sqlite3_busy_timeout(writer.handle(), 0);
    writer.execute("INSERT INTO FilesDiag (Fname, Positive) VALUES ('/late', 0)");

    const std::vector<ReportRows::Row> rest = rows->read(10, 100);
    // Twenty of the thirty rows were left, and the row committed in between is read too, because
    // each stretch is a new read: 21 rows, from /f10 to /late.
    ASSERT_EQ(rest.size(), 21u);
    EXPECT_EQ(rest.front()[0].toText(), "/f10");
    EXPECT_EQ(rest.back()[0].toText(), "/late");
}

} // namespace
