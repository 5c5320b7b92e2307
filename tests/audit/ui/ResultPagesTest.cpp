/*
 * Drives the main window's result pages over a temporary program folder. SetUp fills the audit
 * database's FileInfo and FileComp tables and the log database's FilesDiag table with five files.
 * Each test then builds and loads a FrmMain and switches pages through the SSTab1 tab widget, as
 * clicking a tab does. It reads grids, labels, buttons and graphs by object name and checks them
 * against the query constants on Data9 and Data10, the grid models' contents and the GraphsInfo
 * row. Failures are provoked by dropping a table or view, and their message boxes are read from
 * the recorded boxes.
 */
#include "audit/store/AuditQueries.h"
#include "audit/ui/FrmMain.h"
#include "audit/ui/Graph.h"
#include "audit/ui/QueryGridModel.h"
#include "tests/audit/ui/GuiTest.h"
#include "tests/support/FakeAuditHost.h"
#include "tests/support/TempProgramFolder.h"

#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace quernal {
namespace {

// The main window over an audit database with a few companies' files; the result pages are
// opened by clicking their tabs, as a user does.
class ResultPagesTest : public tqxtest::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        audit().execute(
            "INSERT INTO FileInfo (PathName, Size, Attrib, CompName, Product, ProductVer, NoSDates, Copyright,"
            " Location) VALUES"
            " ('/p/write.exe', 5000, 'A', 'O''Brien Ltd', 'Writer', '2.0', 3, 1, 0),"
            " ('/p/write.dll', 800, 'A', 'O''Brien Ltd', 'Writer', '2.0', 0, 1, 0),"
            " ('/p/calc.exe', 700, 'R, A', 'Acme', 'Calc', '1.0', 0, 1, 0),"
            " ('/usr/lib/sys.so', 90, 'A', 'Acme', 'Unknown', ' ', 1, 1, 1),"
            " ('/home/notes.txt', 12, 'A', 'Unknown', 'Unknown', ' ', 2, 0, 0);"
            "INSERT INTO FileComp (PathName, Hex) VALUES ('/p/write.exe', '1F'), ('/p/write.exe', '2A'),"
            " ('/usr/lib/sys.so', '10'), ('/home/notes.txt', '44'), ('/home/notes.txt', '45')");
        // Two positive diagnostic rows for one file and a non-positive row for another; the
        // summary test adds a further positive row later.
        folder.open(AuditDb::Log).execute("INSERT INTO FilesDiag (Fname, Positive) VALUES"
                                          " ('/p/write.exe', 1), ('/p/write.exe', 1), ('/p/calc.exe', 0)");
    }

    Database audit() { return folder.open(AuditDb::TqxAudit); }

    std::unique_ptr<FrmMain> start()
    {
        // EXPECT rather than ASSERT, so a failed Load is reported while the test still gets the
        // window.
        auto window = std::make_unique<FrmMain>(folder.path(), pc.host, pc.state);
        EXPECT_TRUE(window->Load());
        return window;
    }

    static void open(FrmMain& window, FrmMain::Page page)
    {
        // The Page value is used directly as the tab index, so the enum order must follow the tab
        // order.
        find<QTabWidget>(&window, "SSTab1")->setCurrentIndex(page);
    }

    static QStringList headings(const QTableView* grid)
    {
        QStringList result;
        for (int column = 0; column < grid->model()->columnCount(); ++column)
            result << grid->model()->headerData(column, Qt::Horizontal).toString();
        return result;
    }

    // Sorted, so comparisons do not depend on the order the query returns rows in.
    static QStringList column(const QTableView* grid, int number)
    {
        QStringList result;
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            result << grid->model()->index(row, number).data().toString();
        result.sort();
        return result;
    }

    // setCurrentItem alone does not emit itemClicked, so the signal is emitted by hand as a mouse
    // click would. The ASSERT only returns from this helper, not from the test.
    static void clickCompany(FrmMain& window, const QString& name)
    {
        auto* list3 = find<QListWidget>(&window, "List3");
        const auto items = list3->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << name.toStdString();
        list3->setCurrentItem(items[0]);
        emit list3->itemClicked(items[0]);
    }

    std::string graphsInfo(const char* field)
    {
        Database sysInfo = folder.open(AuditDb::SysInfo);
        // The field name is pasted into the SQL. An empty table gives "<no row>", so a comparison
        // fails with a readable value.
        Statement query = sysInfo.prepare(std::string("SELECT ") + field + " FROM GraphsInfo");
        return query.step() ? query.columnText(0) : std::string("<no row>");
    }

    tqxtest::TempProgramFolder folder;
    // Initialised after folder, in declaration order, so the temporary folder exists when the fake
    // host gets its ini path inside it.
    tqxtest::FakeAuditHost pc{folder.temp().path() + "win.ini"};
};

// The applications list leaves out the "Unknown" product. Only one listed application has files
// with short dates, so switching the ribbon narrows the grid to it.
TEST_F(ResultPagesTest, TheApplicationPageListsApplicationsAndTheRibbonSwitchesToThoseWithShortDates)
{
    const auto window = start();
    open(*window, FrmMain::kApplicationPage);
    auto* grid = find<QTableView>(window.get(), "DBGrid4");
    auto* label40 = find<QLabel>(window.get(), "Label40");
    auto* ribbon = find<QToolButton>(window.get(), "SSRibbon1");
    EXPECT_EQ(window->Data10().recordSource(), kAllApplicationsQuery);
    EXPECT_EQ(headings(grid), (QStringList{"Application", "Company Name"}));
    EXPECT_EQ(column(grid, 0), (QStringList{"Calc", "Writer"}));
    // Column 0 takes exactly half the viewport width.
    EXPECT_EQ(grid->columnWidth(0), grid->viewport()->width() / 2);

    QTest::mouseClick(ribbon, Qt::LeftButton);
    EXPECT_TRUE(ribbon->isChecked());
    EXPECT_EQ(label40->text(), "Listing of all applications on this PC which have a short date structure.        ");
    EXPECT_EQ(label40->palette().color(QPalette::WindowText), QColor(192, 0, 0));
    EXPECT_EQ(window->Data10().recordSource(), kApplicationsWithShortDatesQuery);
    EXPECT_EQ(column(grid, 0), QStringList{"Writer"});

    // Coming back to the page lists all applications again, whatever the heading says.
    open(*window, FrmMain::kFileInformationPage);
    open(*window, FrmMain::kApplicationPage);
    EXPECT_EQ(column(grid, 0), (QStringList{"Calc", "Writer"}));
    EXPECT_TRUE(label40->text().startsWith("Listing of all applications on this PC which have a short date"));

    // The ribbon is still checked from the first click, so this click unchecks it, restoring the
    // blue heading and the full query.
    QTest::mouseClick(ribbon, Qt::LeftButton);
    EXPECT_EQ(label40->text(), "Listing of all applications on this PC as obtained from the information held within "
                               "the files.        ");
    EXPECT_EQ(label40->palette().color(QPalette::WindowText), QColor(0, 0, 192));
    EXPECT_EQ(window->Data10().recordSource(), kAllApplicationsQuery);
}

TEST_F(ResultPagesTest, TheFileInformationPageListsEveryFileWithNarrowNumberColumns)
{
    const auto window = start();
    open(*window, FrmMain::kFileInformationPage);
    auto* grid = find<QTableView>(window.get(), "DBGrid3");
    EXPECT_EQ(window->Data10().recordSource(), kFileInformationQuery);
    EXPECT_EQ(headings(grid), (QStringList{"File Name", "File Size", "Attributes", "Company Name", "Product",
                                           "Version", "# of Short Dates"}));
    ASSERT_EQ(grid->model()->rowCount(), 5);
    EXPECT_EQ(grid->model()->index(0, 0).data().toString(), "/p/write.exe");
    EXPECT_EQ(grid->model()->index(0, 1).data().toString(), "5000");
    // 800 twips, or the heading's own width where that is more.
    const int narrow = qRound(800 * grid->logicalDpiX() / 1440.0);
    // Columns 1, 2, 5 and 6 are size, attributes, version and the short-date count.
    for (const int number : {1, 2, 5, 6}) {
        EXPECT_EQ(grid->columnWidth(number), std::max(narrow, grid->horizontalHeader()->sectionSizeHint(number)))
            << number;
    }
    // A total of at least the viewport width shows the file name column stretches over what the
    // narrow columns leave.
    int total = 0;
    for (int number = 0; number < 7; ++number)
        total += grid->columnWidth(number);
    EXPECT_GE(total, grid->viewport()->width()) << "the file name takes the width left over";
}

TEST_F(ResultPagesTest, TheRemedialPageStartsOnTheCompanyViewAndPagesToTheUserFiles)
{
    const auto window = start();
    open(*window, FrmMain::kRemedialPage);
    EXPECT_EQ(window->Data10().recordSource(), kRemediableFilesQuery);
    auto* dbGrid2 = find<QTableView>(window.get(), "DBGrid2");
    EXPECT_EQ(headings(dbGrid2), (QStringList{"File", "Hex"}));
    EXPECT_EQ(column(dbGrid2, 1), (QStringList{"44", "45"}));

    const QStringList companyView = {"Frame8", "DBGrid1", "Command14", "Text1", "Command10", "List3"};
    const QStringList userView = {"Frame7", "DBGrid2", "Command9"};
    auto* prev = find<QPushButton>(window.get(), "Command18");
    auto* more = find<QPushButton>(window.get(), "Command19");
    auto expectView = [&](bool userFiles) {
        for (const QString& name : companyView)
            EXPECT_EQ(find<QWidget>(window.get(), name)->isVisible(), !userFiles) << name.toStdString();
        for (const QString& name : userView)
            EXPECT_EQ(find<QWidget>(window.get(), name)->isVisible(), userFiles) << name.toStdString();
        EXPECT_EQ(prev->isEnabled(), userFiles);
        EXPECT_EQ(more->isEnabled(), !userFiles);
    };
    expectView(false);
    auto* dbGrid1 = find<QTableView>(window.get(), "DBGrid1");
    EXPECT_NEAR(dbGrid1->columnWidth(0), dbGrid1->viewport()->width() * 3 / 4, 1);
    QTest::mouseClick(more, Qt::LeftButton);
    expectView(true);
    EXPECT_NEAR(dbGrid2->columnWidth(0), dbGrid2->viewport()->width() * 3 / 4, 1);
    QTest::mouseClick(prev, Qt::LeftButton);
    expectView(false);
    // The page is left on the user-file view, so reopening must reset it to the company view.
    QTest::mouseClick(more, Qt::LeftButton);
    // Opening the page again starts on the company view.
    open(*window, FrmMain::kNextStepPage);
    open(*window, FrmMain::kRemedialPage);
    expectView(false);
}

TEST_F(ResultPagesTest, ACompanyClickListsItsFilesWithTheNameBound)
{
    // Before any click the grid already holds the files of the company that comes first by name.
    const auto window = start();
    open(*window, FrmMain::kRemedialPage);
    auto* dbGrid1 = find<QTableView>(window.get(), "DBGrid1");
    // Acme and O'Brien Ltd have two file records each: the first by name starts the list.
    EXPECT_EQ(column(dbGrid1, 1), QStringList{"10"}) << "the first company's owned files";

    // That company's file without component rows does not appear, leaving only the one that has
    // them.
    clickCompany(*window, "Acme");
    EXPECT_EQ(window->Data9().recordSource(), kCompanyFilesQuery);
    EXPECT_EQ(column(dbGrid1, 0), QStringList{"/usr/lib/sys.so"});

    clickCompany(*window, "O'Brien Ltd");
    EXPECT_EQ(column(dbGrid1, 1), (QStringList{"1F", "2A"}));

    // "Unknown" lists the files without a company that name a product or claim ownership.
    clickCompany(*window, "Unknown");
    // The one file with an unknown company names no product and claims no ownership, so the grid
    // is empty and no box appears. The column width rule still holds.
    EXPECT_EQ(window->Data9().recordSource(), kUnknownOwnerFilesQuery);
    EXPECT_EQ(dbGrid1->model()->rowCount(), 0);
    EXPECT_TRUE(boxes().boxes().empty());
    EXPECT_NEAR(dbGrid1->columnWidth(0), dbGrid1->viewport()->width() * 3 / 4, 1);
}

TEST_F(ResultPagesTest, ALookupThatFailsShowsTheWarningAndAnEmptyGrid)
{
    const auto window = start();
    open(*window, FrmMain::kRemedialPage);
    // Dropping FileComp after the page has loaded makes the next company lookup fail. The record
    // source falls back to kNoFilesQuery, the grid is empty and a warning box with an empty title
    // is shown.
    audit().execute("DROP TABLE FileComp");
    clickCompany(*window, "Acme");
    EXPECT_EQ(window->Data9().recordSource(), kNoFilesQuery);
    EXPECT_EQ(find<QTableView>(window.get(), "DBGrid1")->model()->rowCount(), 0);
    ASSERT_FALSE(boxes().boxes().empty());
    const MessageBox::Box& warning = boxes().boxes().back();
    EXPECT_EQ(warning.text, "The Jet database can not display any records which include non text characters.");
    EXPECT_EQ(warning.icon, MessageBox::Icon::Warning);
    EXPECT_EQ(warning.title, "");
}

TEST_F(ResultPagesTest, AWideCompanyNameBringsUpTheListsHorizontalScrollBar)
{
    audit().execute("INSERT INTO FileInfo (PathName, CompName, Product, NoSDates, Copyright) VALUES"
                    " ('/w/1', 'A Company Whose Registered Name Is Far Wider Than The List Itself Ltd', 'W', 1, 1)");
    const auto window = start();
    open(*window, FrmMain::kRemedialPage);
    auto* list3 = find<QListWidget>(window.get(), "List3");
    // Processing events lets the list lay out its items, so the scroll bar range reflects the wide
    // name.
    processEvents();
    EXPECT_GT(list3->horizontalScrollBar()->maximum(), 0);
}

TEST_F(ResultPagesTest, TheSummaryGraphsAreComputedOnceBetweenTwoScans)
{
    const auto window = start();
    open(*window, FrmMain::kSummaryPage);
    // Graph points are numbered from 1. The legend 33.33% is one of the three companies that have
    // files with short dates.
    EXPECT_TRUE(window->ChartsLoaded);
    Graph* graph1 = window->graph(1);
    ASSERT_EQ(graph1->numPoints(), 2);
    EXPECT_EQ(graph1->point(1).label, "No Short Date");
    EXPECT_EQ(graph1->point(1).value, 1.0);
    EXPECT_EQ(graph1->point(2).value, 2.0);
    EXPECT_EQ(graph1->point(1).colour, QColor(0, 255, 0));
    EXPECT_EQ(graph1->point(2).colour, QColor(255, 0, 0));
    // Acme, O'Brien Ltd and Unknown have one file with short dates each; Unknown goes to Others.
    ASSERT_EQ(window->graph(3)->numPoints(), 3);
    EXPECT_EQ(window->graph(3)->point(3).label, "Others");
    EXPECT_EQ(window->graph(3)->point(1).legend, "33.33%");
    // The stored count is text with a leading space, and it matches the value of point 2.
    EXPECT_EQ(graphsInfo("G1SDate"), " 2");

    // A new diagnostic row changes nothing until MarkChartsStale. Only after it does reopening the
    // page recompute the value to 3 and store " 3".
    folder.open(AuditDb::Log).execute("INSERT INTO FilesDiag (Fname, Positive) VALUES ('/p/new.exe', 1)");
    open(*window, FrmMain::kAuditPage);
    open(*window, FrmMain::kSummaryPage);
    EXPECT_EQ(graph1->point(2).value, 2.0) << "no scan between: the graphs stay";
    EXPECT_EQ(graphsInfo("G1SDate"), " 2");

    window->MarkChartsStale();   // what the end of a scan run does
    open(*window, FrmMain::kAuditPage);
    open(*window, FrmMain::kSummaryPage);
    EXPECT_EQ(graph1->point(2).value, 3.0);
    EXPECT_EQ(graphsInfo("G1SDate"), " 3");
}

TEST_F(ResultPagesTest, SummaryPagingShowsTheVendorGraphAlone)
{
    const auto window = start();
    open(*window, FrmMain::kSummaryPage);
    // Command15 shows graph 3 alone and disables itself while Command16 becomes usable; the two
    // buttons must share a row.
    auto* more = find<QPushButton>(window.get(), "Command15");
    auto* prev = find<QPushButton>(window.get(), "Command16");
    auto expectVendorsAlone = [&](bool alone) {
        EXPECT_EQ(window->graph(3)->isVisible(), alone);
        for (const int other : {1, 2, 4})
            EXPECT_EQ(window->graph(other)->isVisible(), !alone) << other;
        EXPECT_EQ(more->isEnabled(), !alone);
        EXPECT_EQ(prev->isEnabled(), alone);
    };
    expectVendorsAlone(false);
    QTest::mouseClick(more, Qt::LeftButton);
    expectVendorsAlone(true);
    EXPECT_EQ(more->y(), prev->y());
    QTest::mouseClick(prev, Qt::LeftButton);
    expectVendorsAlone(false);
}

TEST_F(ResultPagesTest, AGraphQueryThatFailsShowsTheStoresTextAndTheProgramGoesOn)
{
    const auto window = start();
    // The view is dropped before the summary page is first opened. The single box must name it,
    // ChartsLoaded stays false and the window remains visible.
    audit().execute("DROP VIEW QSysDir");
    open(*window, FrmMain::kSummaryPage);
    ASSERT_EQ(boxes().boxes().size(), 1u);
    EXPECT_TRUE(boxes().boxes()[0].text.contains("QSysDir")) << boxes().boxes()[0].text.toStdString();
    EXPECT_FALSE(window->ChartsLoaded);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(ResultPagesTest, AGridReadsALongListAsItIsScrolled)
{
    {
        // The block closes its database handle before the window opens. The 3000 rows go through
        // one prepared statement in a single transaction, binding ?1 to the path and ?2 to the
        // size.
        Database db = audit();
        Database::Transaction transaction(db);
        Statement& insert = db.statement("INSERT INTO FileInfo (PathName, Size, NoSDates, Copyright) "
                                         "VALUES (?1, ?2, 0, 0)");
        for (int file = 0; file < 3000; ++file)
            insert.bindAll({"/many/" + std::to_string(file), file}).run();
        transaction.commit();
    }
    const auto window = start();
    open(*window, FrmMain::kFileInformationPage);
    auto* grid = find<QTableView>(window.get(), "DBGrid3");
    // The model reports all 3005 rows at once. Row r past the five fixture rows holds file r - 5,
    // so row 1000 has size 995 and row 3004 holds file 2999. Row 0 stays readable after scrolling
    // to the bottom.
    ASSERT_EQ(grid->model()->rowCount(), 3005);
    grid->scrollToBottom();
    EXPECT_EQ(grid->model()->index(3004, 0).data().toString(), "/many/2999");
    EXPECT_EQ(grid->model()->index(1000, 1).data().toString(), "995");
    EXPECT_EQ(grid->model()->index(0, 0).data().toString(), "/p/write.exe");
}

} // namespace
} // namespace quernal
