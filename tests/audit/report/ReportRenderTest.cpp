/*
 * Prints report templates to PDF against a temporary program folder and reads the text back
 * through pdftotext to check what each report shows. The fixture's render takes a shipped template
 * by name or a template path. It runs ReportRun on the folder, sets the page layout from the
 * template and prints with a fixed heading. logFinding and fileRecord fill the log and audit
 * databases beforehand. One test lays out the report again and paints single pages or page runs to
 * compare them with the whole print. A last test turns a page into pixels with pdftoppm to check
 * how RenderPicture scales a picture.
 */
#include "audit/report/ReportRenderer.h"
#include "audit/report/ReportRun.h"
#include "tests/audit/report/PdfText.h"
#include "tests/support/GuiApplication.h"
#include "tests/support/RunCommand.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TempProgramFolder.h"

#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <sstream>

using namespace quernal;
using tqxtest::Occurrences;

namespace {

// The PC name and date that every page heading carries; the pages show them as "PC: AUDITPC" and
// the date.
const ReportPageHeading kHeading{"AUDITPC", "13 December 2026"};

class ReportRenderTest : public ::testing::Test {
protected:
    void SetUp() override { tqxtest::GuiApplication(); }

    tqxtest::TempProgramFolder folder;

    // Prints the template (a shipped one by name, or a path) to a PDF and reads its pages back.
    std::vector<std::string> render(const std::string& templateName, int* pageCount = nullptr)
    {
        // A name without a slash is a shipped template in TQX_DIST_FOLDER; anything with a slash
        // is used as the path itself.
        const std::string templatePath =
            templateName.find('/') == std::string::npos ? TQX_DIST_FOLDER + templateName : templateName;
        ReportRun run(folder.path(), templatePath, {});
        const std::string pdfPath = folder.temp().path() + "out.pdf";
        int pages = 0;
        {
            // The writer must be destroyed, which finishes the PDF file, before pdftotext reads
            // it, hence the inner block.
            QPdfWriter pdf(QString::fromStdString(pdfPath));
            SetReportPageLayout(run.reportTemplate(), pdf);
            // print returns the number of pages it printed, which is handed back through pageCount
            // when one is given.
            pages = run.print(pdf, kHeading);
        }
        if (pageCount)
            *pageCount = pages;
        return tqxtest::PdfPages(pdfPath);
    }

    void logFinding(Database& log, const std::string& file, const std::string& offset)
    {
        // Only the file name and offset vary. Every row has Positive 1 and Rect and Network 0,
        // which the Yes and No counts below rely on.
        Statement insert = log.prepare(
            "INSERT INTO FileLog (Fname, Offset, LinkDate, User_ID, Auth_Code, Comp_ID, Date_Time, Positive, Rect, Network)"
            " VALUES (?1, ?2, '', 'ANN', 'C0DE', 'PC1', '13/12/2026 10:00:00', 1, 0, 0)");
        insert.bindAll({FieldValue(file), FieldValue(offset)});
        insert.run();
    }

    void fileRecord(Database& audit, const std::string& path, const std::string& company,
                    const std::vector<std::string>& offsets)
    {
        Statement info = audit.prepare("INSERT INTO FileInfo (PathName, Size, Attrib, CompName, Product, ProductVer,"
                                       " NoSDates, Copyright, Location) VALUES (?1, 10, 'A', ?2, 'P', ' ', ?3, 1, 0)");
        // NoSDates holds the number of offsets, and each offset becomes its own FileComp row for
        // the path. An empty list gives a file with no FileComp rows.
        info.bindAll({FieldValue(path), FieldValue(company), FieldValue(static_cast<std::int64_t>(offsets.size()))});
        info.run();
        for (const std::string& hex : offsets) {
            Statement comp = audit.prepare("INSERT INTO FileComp (PathName, Hex) VALUES (?1, ?2)");
            comp.bindAll({FieldValue(path), FieldValue(hex)});
            comp.run();
        }
    }
};

TEST_F(ReportRenderTest, APrintedLogHoldsTitleHeaderHeadingsRowsAndTheirCount)
{
    {
        // The block closes the database before the report opens it.
        Database log = folder.open(AuditDb::Log);
        logFinding(log, "/home/ann/ledger.xls", "1A2B");
        logFinding(log, "/home/ann/notes.doc", "FF");
        logFinding(log, "/opt/app/report.dll", "400");
    }
    int pages = 0;
    const std::vector<std::string> text = render("qn1.rpt", &pages);
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(pages, 1);
    const std::string& page = text[0];
    for (const char* expected : {"List of files diagnosed with short dates", "PC: AUDITPC", "13 December 2026",
                                 "File Name", "Offset Address", "Offset Link", "User ID", "Short Date Usage",
                                 "Corrected", "Date of Diagnosis", "Auth Code", "Comp ID", "Network",
                                 "/home/ann/ledger.xls", "1A2B", "/home/ann/notes.doc", "/opt/app/report.dll", "400",
                                 "13/12/2026 10:00:00", "Short date entries: 3", "Page 1 of 1"})
        EXPECT_NE(page.find(expected), std::string::npos) << expected << " is missing from:\n" << page;
    // Positive is Yes for each row; Corrected and Network are No.
    EXPECT_EQ(Occurrences(page, "Yes"), 3u) << page;
    // Two No columns in each of three rows give six.
    EXPECT_EQ(Occurrences(page, " No"), 6u) << page;
    // Insertion order and name order agree here, so this check holds for either ordering.
    EXPECT_LT(page.find("ledger.xls"), page.find("notes.doc"));
    EXPECT_LT(page.find("notes.doc"), page.find("report.dll"));
}

TEST_F(ReportRenderTest, EveryPageRepeatsTheHeadingsAndCountsItselfOfTheWhole)
{
    constexpr int kRows = 2600;   // more than one stretch of rows, and many pages
    {
        Database log = folder.open(AuditDb::Log);
        Database::Transaction batch(log);
        for (int i = 0; i < kRows; ++i) {
            char name[32];
            // Five zero-padded digits give every name the same length, so the number sits right
            // after the 11 characters of "/data/file-".
            std::snprintf(name, sizeof name, "/data/file-%05d.txt", i);
            logFinding(log, name, "10");
        }
        batch.commit();
    }
    int pages = 0;
    const std::vector<std::string> text = render("qn1.rpt", &pages);
    ASSERT_GT(pages, 2);
    ASSERT_EQ(text.size(), static_cast<std::size_t>(pages));

    int next = 0;   // every row once, in order, across the pages
    for (int n = 1; n <= pages; ++n) {
        const std::string& page = text[n - 1];
        EXPECT_EQ(Occurrences(page, "List of files diagnosed with short dates"), 1u) << "page " << n;
        EXPECT_EQ(Occurrences(page, "Offset Address"), 1u) << "page " << n;
        EXPECT_EQ(Occurrences(page, "Page " + std::to_string(n) + " of " + std::to_string(pages)), 1u) << page;
        // Each row found must carry the next number in sequence, so a row lost, repeated or out of
        // order across a page break fails.
        for (std::size_t at = page.find("/data/file-"); at != std::string::npos; at = page.find("/data/file-", at + 1)) {
            EXPECT_EQ(std::stoi(page.substr(at + 11, 5)), next) << "page " << n;
            ++next;
        }
    }
    EXPECT_EQ(next, kRows);
    EXPECT_NE(text.back().find("Short date entries: 2600"), std::string::npos);
    // The count line comes only at the end, and there are more than two pages, so the first page
    // must not show it.
    EXPECT_EQ(Occurrences(text.front(), "Short date entries"), 0u);
}

// A preview paints the pages it shows, each on its own: every page, and every run of pages,
// painted alone must be the page of the whole report, through group changes, continued groups,
// stretches of rows, totals and sections that start on a new page or on the page under way.
TEST_F(ReportRenderTest, APagePaintedAloneIsThatPageOfTheWholeReport)
{
    {
        Database audit = folder.open(AuditDb::TqxAudit);
        Database::Transaction batch(audit);
        // Seven companies with 9, 12, and so on up to 27 files, 126 in all. Each file has 1 +
        // (file + company) % 17 offsets, from 1 to 17; for example, company 2's file 3 has 6.
        for (int company = 0; company < 7; ++company) {
            for (int file = 0; file < 9 + company * 3; ++file) {
                std::vector<std::string> offsets;
                for (int offset = 0; offset < 1 + (file + company) % 17; ++offset)
                    offsets.push_back(std::to_string(offset));
                fileRecord(audit, "/opt/c" + std::to_string(company) + "/f" + std::to_string(file),
                           "Company " + std::to_string(company), offsets);
            }
        }
        batch.commit();
    }
    // Three sections: offsets grouped under each company name with a total, a record section on
    // FileInformation, and a table of every file with a total.
    const std::string templatePath = folder.temp().write(
        "mixed.rpt", "title \"Mixed\"\ndata tqxaudit.dat\n"
                     "section table \"Offsets\"\nsource CompanyOffsets\ncolumn File F 5 path\ncolumn Hex H\n"
                     "group \"Company Name\" \"Company: \"\ntotal Offsets\n"
                     "section record \"First file\"\nsource FileInformation\ncolumn \"File Name\" Name\n"
                     "column \"File Size\" Size\n"
                     "section table \"Files\"\nsource FileInformation\ncolumn \"File Name\" Name\ntotal Files\n");
    int pages = 0;
    const std::vector<std::string> whole = render(templatePath, &pages);
    ASSERT_GT(pages, 15);
    // One company's offsets run past a page, so its group heading repeats, marked "(continued)",
    // within the first two pages.
    ASSERT_GE(Occurrences(whole[0] + whole[1], "(continued)"), 1u);

    ReportRun run(folder.path(), templatePath, {});
    const std::string pdfPath = folder.temp().path() + "part.pdf";
    auto paintAlone = [&](int first, int last) {
        {
            QPdfWriter pdf(QString::fromStdString(pdfPath));
            SetReportPageLayout(run.reportTemplate(), pdf);
            // The report is laid out afresh for every painting, and each layout must count as many
            // pages as the full print.
            ReportPages laid = run.layOut(pdf, kHeading);
            EXPECT_EQ(laid.count(), pages);
            QPainter painter(&pdf);
            // Only pages first through last are drawn, and the callback starts each further PDF
            // page.
            laid.paint(painter, first, last, [&] { pdf.newPage(); });
        }
        return tqxtest::PdfPages(pdfPath);
    };
    for (int page = 1; page <= pages; ++page) {
        const std::vector<std::string> alone = paintAlone(page, page);
        ASSERT_EQ(alone.size(), 1u) << "page " << page;
        EXPECT_EQ(alone[0], whole[page - 1]) << "page " << page;
    }
    // A range that runs past the end gives only the pages that exist, here the last three.
    const std::vector<std::string> run3 = paintAlone(pages - 2, pages + 5);
    EXPECT_EQ(run3, std::vector<std::string>(whole.end() - 3, whole.end()));
}

TEST_F(ReportRenderTest, TheCompanyReportGroupsOffsetsUnderEachCompanyOnce)
{
    {
        Database audit = folder.open(AuditDb::TqxAudit);
        // The companies arrive out of order, and Acme's second file has no offsets.
        fileRecord(audit, "/opt/zeta/z.dll", "Zeta Soft", {"20", "30"});
        fileRecord(audit, "/opt/acme/a.exe", "Acme", {"1F"});
        fileRecord(audit, "/opt/zeta/b.dll", "Zeta Soft", {"44"});
        fileRecord(audit, "/home/ann/own.txt", "Unknown", {"5"});
        fileRecord(audit, "/opt/acme/clean.exe", "Acme", {});
    }
    const std::vector<std::string> text = render("AppHex.rpt");
    ASSERT_EQ(text.size(), 1u);
    const std::string& page = text[0];
    // Groups come in order of company name, and each heading is printed once.
    EXPECT_EQ(Occurrences(page, "Company: Acme"), 1u) << page;
    EXPECT_EQ(Occurrences(page, "Company: Unknown"), 1u) << page;
    EXPECT_EQ(Occurrences(page, "Company: Zeta Soft"), 1u) << page;
    const std::size_t acme = page.find("Company: Acme");
    const std::size_t unknown = page.find("Company: Unknown");
    const std::size_t zeta = page.find("Company: Zeta Soft");
    EXPECT_LT(acme, page.find("/opt/acme/a.exe"));
    EXPECT_LT(page.find("/opt/acme/a.exe"), unknown);
    EXPECT_LT(unknown, page.find("/home/ann/own.txt"));
    EXPECT_LT(page.find("/home/ann/own.txt"), zeta);
    // Within a company the files come in order of their path.
    EXPECT_LT(zeta, page.find("/opt/zeta/b.dll"));
    EXPECT_LT(page.find("/opt/zeta/b.dll"), page.find("/opt/zeta/z.dll"));
    // A file with no offsets has no FileComp row, so it is not listed.
    EXPECT_EQ(page.find("clean.exe"), std::string::npos);
    // The total counts offsets, 2 + 1 + 1 + 1 = 5, not files.
    EXPECT_NE(page.find("Offsets: 5"), std::string::npos) << page;
}

TEST_F(ReportRenderTest, ThePcReportPrintsThePcRowAsPairsAndEveryDrive)
{
    {
        Database sys = folder.open(AuditDb::SysInfo);
        sys.execute("INSERT INTO PCInfo (User, Organisation, ProductName, RAM, ShortDate, LongDate)"
                    " VALUES ('Ann Smith', ' ', 'Debian GNU/Linux 12', '8192 MB', 'dd/MM/yy', 'dddd d MMMM yyyy')");
        sys.execute("INSERT INTO DriveInfo (Drive, VolName, FSystem, DrvType, MCL)"
                    " VALUES ('/', 'ROOT', 'ext4', 'Fixed', '255'), ('/media/usb', 'STICK', 'vfat', 'Removable', '255')");
    }
    const std::vector<std::string> text = render("PCInfo.rpt");
    ASSERT_EQ(text.size(), 1u);
    const std::string& page = text[0];
    for (const char* expected : {"PC information", "Registered user", "Ann Smith", "Operating system",
                                 "Debian GNU/Linux 12", "Memory", "8192 MB", "Short date", "dd/MM/yy",
                                 "Drive information", "Volume Name", "ROOT", "ext4", "/media/usb", "STICK", "Removable",
                                 "Drives: 2"})
        EXPECT_NE(page.find(expected), std::string::npos) << expected << " is missing from:\n" << page;
    // The PC row comes before the drive table.
    EXPECT_LT(page.find("Ann Smith"), page.find("Drive information"));
    // A caption and its value share one line.
    const std::size_t user = page.find("Registered user");
    EXPECT_EQ(page.find('\n', user), page.find('\n', page.find("Ann Smith")));
}

TEST_F(ReportRenderTest, AnEmptyListStillPrintsOnePageWithItsHeadingsAndANoughtCount)
{
    int pages = 0;
    // No rows are added, so the list of user files is empty.
    const std::vector<std::string> text = render("User.rpt", &pages);
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(pages, 1);
    EXPECT_NE(text[0].find("File Name"), std::string::npos);
    EXPECT_NE(text[0].find("User files: 0"), std::string::npos) << text[0];
    EXPECT_NE(text[0].find("Page 1 of 1"), std::string::npos);
}

TEST_F(ReportRenderTest, ALongPathIsCutInItsMiddleToItsColumnAndControlCharactersStayOnTheLine)
{
    {
        Database log = folder.open(AuditDb::Log);
        // A 300-character directory name, far wider than the File Name column.
        logFinding(log, "/data/" + std::string(300, 'w') + "/end.txt", "AB");
        // A file name with a newline inside it.
        logFinding(log, "/data/two\nlines.txt", "CD");
    }
    const std::vector<std::string> text = render("qn1.rpt");
    ASSERT_EQ(text.size(), 1u);
    EXPECT_NE(text[0].find("/data/www"), std::string::npos) << text[0];
    EXPECT_NE(text[0].find("w/end.txt"), std::string::npos) << "the file's own name was cut off: " << text[0];
    EXPECT_EQ(text[0].find(std::string(300, 'w')), std::string::npos) << "the long name ran on";
    EXPECT_NE(text[0].find("AB"), std::string::npos) << "the next column was covered";
    // The newline comes back as ? within the same line of text.
    EXPECT_NE(text[0].find("/data/two?lines.txt"), std::string::npos) << text[0];
}

} // namespace

namespace {

// A page's pixels as packed RGB bytes, three per pixel, row after row, with x the column and y the
// row.
struct Pixels {
    int width = 0;
    int height = 0;
    std::string rgb;
    bool isRed(int x, int y) const
    {
        const auto* p = reinterpret_cast<const unsigned char*>(rgb.data()) + 3 * (y * width + x);
        // Red above 200 with green and blue below 60 counts as red.
        return p[0] > 200 && p[1] < 60 && p[2] < 60;
    }
};

// The first page of a PDF as pixels, through pdftoppm's PPM output.
Pixels FirstPagePixels(const tqxtest::TempFolder& temp, const std::string& pdfPath)
{
    const tqxtest::CommandOutcome outcome =
        tqxtest::RunCommand("/usr/bin/pdftoppm", {"-r", "20", "-f", "1", "-l", "1", "-singlefile", pdfPath, temp.path() + "page"});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    std::istringstream ppm(tqxtest::ReadFile(temp.path() + "page.ppm"));
    std::string magic;
    int maximum = 0;
    Pixels pixels;
    // The P6 header holds the magic, width, height and maximum sample value as text.
    ppm >> magic >> pixels.width >> pixels.height >> maximum;
    // This consumes the single whitespace byte that ends the header, so the binary pixel data
    // starts at the first sample.
    ppm.get();
    pixels.rgb.assign(std::istreambuf_iterator<char>(ppm), {});
    EXPECT_EQ(magic, "P6");
    // One byte per sample holds while the maximum is below 256.
    EXPECT_EQ(pixels.rgb.size(), static_cast<std::size_t>(3 * pixels.width * pixels.height));
    return pixels;
}

TEST(RenderPictureTest, ThePictureFillsThePagesWidthWithItsProportionsKept)
{
    tqxtest::GuiApplication();
    tqxtest::TempFolder temp;
    QImage picture(400, 200, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const std::string pdfPath = temp.path() + "picture.pdf";
    {
        QPdfWriter pdf(QString::fromStdString(pdfPath));
        // With no margins, the page's full width is available to the picture.
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        RenderPicture(picture, pdf);
    }
    ASSERT_EQ(tqxtest::PdfPages(pdfPath).size(), 1u);
    const Pixels page = FirstPagePixels(temp, pdfPath);
    // At 20 dpi an A4 page is about 165 pixels wide.
    ASSERT_GT(page.width, 100);
    // Twice as wide as high: across the whole width, half the width high, from the top.
    EXPECT_TRUE(page.isRed(1, 1));
    // With a width of 165, the picture's bottom is near row 82. So row 80 at the right edge is
    // red, while row 84 below it and the page's bottom row are not.
    EXPECT_TRUE(page.isRed(page.width - 2, page.width / 2 - 2));
    EXPECT_FALSE(page.isRed(page.width / 2, page.width / 2 + 2));
    EXPECT_FALSE(page.isRed(page.width / 2, page.height - 2));
}

} // namespace
