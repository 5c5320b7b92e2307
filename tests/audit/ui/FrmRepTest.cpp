/*
 * Drives the report window of the audit's main window through its buttons and checks what it
 * shows, what it sends to the printer and what it leaves in the databases. The fixture fills the
 * temporary program folder's audit and log databases with three files, three findings and three
 * diagnoses. Each test then builds the main window with start(), which hands it a recording
 * printer before Load. The report window is reached through openReports, which clicks the main
 * window's button and takes the pointer the main window keeps, and closeReports destroys it by
 * flushing deferred deletes. Grids are read through their models, and message boxes and program
 * starts are captured by the fake host.
 */
#include "audit/platform/ProfileStrings.h"
#include "audit/store/AuditQueries.h"
#include "audit/sysinfo/SystemInfoPanel.h"
#include "audit/ui/FrmMain.h"
#include "audit/ui/FrmRep.h"
#include "audit/ui/Graph.h"
#include "audit/ui/QueryGridModel.h"
#include "audit/ui/ReportGrid.h"
#include "audit/ui/ReportPrinter.h"
#include "tests/audit/ui/GuiTest.h"
#include "tests/support/FakeAuditHost.h"
#include "tests/support/TempProgramFolder.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

#include <cstdlib>
#include <vector>

namespace quernal {
namespace {

using Answer = MessageBox::Answer;

// The report control as the windows call it: each call is kept, and the next calls answer
// with the error text the test sets.
class RecordingPrinter : public ReportPrinter {
public:
    // One entry per print request. A template call has a template name and a data file and a null
    // picture, while a picture call has both strings empty and points at the widget, so tests tell
    // the two apart by whether templateName is empty.
    struct Call {
        QString templateName;   // empty for a picture
        QString dataFile;
        QWidget* picture = nullptr;
    };

    // Records the request, then answers with error. With error left empty the tests expect no
    // message box, and with text set each print path shows that text.
    QString PrintTemplate(const QString& templateName, const QString& dataFile) override
    {
        calls.push_back({templateName, dataFile, nullptr});
        return error;
    }
    // Keeps the widget's address rather than a copy, so a test can compare it with the report
    // window pointer. The address is only meaningful while that window lives.
    QString PrintPicture(QWidget& widget) override
    {
        calls.push_back({QString(), QString(), &widget});
        return error;
    }

    // In the order the windows called. Tests clear it just before the press they check, so prints
    // from earlier steps do not count.
    std::vector<Call> calls;
    // Returned by both print calls and empty until a test sets it.
    QString error;
};

// The main window over a small audit: a few files of two companies, their findings in the
// log and their diagnoses.
class FrmRepTest : public tqxtest::GuiTest {
protected:
    // The base set-up runs before any rows go in. These rows fix the numbers the tests expect:
    // three findings in the first grid, two positive diagnoses, and the applications Calc and
    // Writer, of which only Writer has short dates (NoSDates 3 against 0).
    void SetUp() override
    {
        GuiTest::SetUp();
        folder.open(AuditDb::TqxAudit)
            .execute("INSERT INTO FileInfo (PathName, Size, Attrib, CompName, Product, ProductVer, NoSDates, Copyright,"
                     " Location) VALUES"
                     " ('/p/write.exe', 5000, 'A', 'Acme', 'Writer', '2.0', 3, 1, 0),"
                     " ('/p/calc.exe', 700, 'A', 'Brill', 'Calc', '1.0', 0, 1, 0),"
                     " ('/home/notes.txt', 12, 'A', 'Unknown', 'Unknown', ' ', 2, 0, 0)");
        // Two findings for write.exe and one for notes.txt. The notes.txt finding is the only one
        // with Network 1, so row 2 of the first grid reads Network Yes.
        log().execute("INSERT INTO FileLog (Fname, Offset, LinkDate, User_ID, Auth_Code, Comp_ID, Date_Time, Positive,"
                      " Rect, Network) VALUES"
                      " ('/p/write.exe', '1F', ' ', 'ANN', 'K1', 'PC1', '13/12/2026 10:00:00', 1, 0, 0),"
                      " ('/p/write.exe', '2A', ' ', 'ANN', 'K1', 'PC1', '13/12/2026 10:00:00', 1, 0, 0),"
                      " ('/home/notes.txt', '44', ' ', 'ANN', 'K1', 'PC1', '13/12/2026 10:00:01', 1, 0, 1)");
        // Positive is 1 for two of the three files, which is where graph 1's second point value of
        // 2.0 comes from.
        log().execute("INSERT INTO FilesDiag (Fname, Positive, User_ID, Auth_Code, Comp_ID, Date_Time, Network) VALUES"
                      " ('/p/write.exe', 1, 'ANN', 'K1', 'PC1', '13/12/2026 10:00:00', 0),"
                      " ('/p/calc.exe', 0, 'ANN', 'K1', 'PC1', '13/12/2026 10:00:00', 0),"
                      " ('/home/notes.txt', 1, 'ANN', 'K1', 'PC1', '13/12/2026 10:00:01', 0)");
    }

    // Opens a fresh handle on each call, separate from the window's own connections, so tests can
    // write to the log while the window is reading it.
    Database log() { return folder.open(AuditDb::Log); }

    // The printer is set before Load so that every print the window makes goes to the recorder.
    // EXPECT is used because gtest's ASSERT macros only work in functions that return void.
    std::unique_ptr<FrmMain> start()
    {
        auto window = std::make_unique<FrmMain>(folder.path(), pc.host, pc.state);
        window->setReportPrinter(printer);
        EXPECT_TRUE(window->Load());
        return window;
    }

    // "Reports" on the main window; the report window it shows.
    static FrmRep* openReports(FrmMain& window)
    {
        // Throws instead of asserting, because this helper returns a pointer. gtest reports the
        // exception as a failure, whereas a null pointer would crash further on.
        find<QPushButton>(&window, "Command3")->click();
        if (!window.reportWindow())
            throw std::runtime_error("Reports showed no report window");
        return window.reportWindow();
    }

    static void closeReports(FrmMain& window)
    {
        // Close only schedules deletion. Sending the posted DeferredDelete events destroys the
        // window now, so reportWindow() reads null and the next openReports builds a new window.
        find<QPushButton>(window.reportWindow(), "Command8")->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static QStringList headings(const ReportGrid* grid)
    {
        // Header text column by column. A model with no columns gives an empty list.
        QStringList result;
        for (int column = 0; column < grid->model().columnCount(); ++column)
            result << grid->model().headerData(column, Qt::Horizontal).toString();
        return result;
    }

    static QStringList row(const ReportGrid* grid, int number)
    {
        // Display text of each cell. Data that is not set converts to an empty string, as row 3 of
        // the first test shows.
        QStringList result;
        for (int column = 0; column < grid->model().columnCount(); ++column)
            result << grid->model().index(number, column).data().toString();
        return result;
    }

    // The grid or panel that the view shows, among all five.
    static QStringList shownAreas(const FrmRep* report)
    {
        QStringList shown;
        // isHidden tests the widget's own hide flag, so the answer does not depend on whether the
        // report window itself is on screen.
        for (const char* name : {"DBGrid1", "DBGrid5", "DBGrid6", "Picture2", "Picture3"}) {
            if (!find<QWidget>(report, name)->isHidden())
                shown << name;
        }
        return shown;
    }

    static int currentRow(const FrmRep* report, const char* grid)
    {
        // The view's current row, or -1 when there is no current index, as with an empty list.
        return find<ReportGrid>(report, grid)->view().currentIndex().row();
    }

    std::int64_t rowsOf(AuditDb db, const std::string& table)
    {
        // Opens its own connection. The table name is concatenated into the SQL because SQLite
        // cannot bind table names as parameters.
        Database database = folder.open(db);
        Statement count = database.prepare("SELECT count(*) FROM " + table);
        // count(*) always yields exactly one row, so a single step is enough.
        count.step();
        return count.columnInteger(0);
    }

    // Declared before pc, whose initializer reads folder.temp(). Members are initialized in
    // declaration order, so this one must come first.
    tqxtest::TempProgramFolder folder;
    tqxtest::FakeAuditHost pc{folder.temp().path() + "config/tqx/win.ini"};
    // Windows are local to each test body and are destroyed before this member, so the printer
    // pointer they hold stays valid for their whole life.
    RecordingPrinter printer;
};

TEST_F(FrmRepTest, ReportsOpensTheWindowModelessOnTheDiagnosedFilesWithTheirFixedColumns)
{
    // The first press must show a modeless window at the top left of the available screen and as
    // wide as it, while the main window stays enabled.
    const auto window = start();
    FrmRep* report = openReports(*window);
    EXPECT_EQ(report->windowTitle(), "TQX 2000 PC Audit Reports");
    EXPECT_TRUE(report->isVisible());
    EXPECT_EQ(report->windowModality(), Qt::NonModal);
    EXPECT_TRUE(window->isEnabled());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(report->pos(), screen.topLeft());
    EXPECT_EQ(report->width(), screen.width());

    EXPECT_EQ(find<QLabel>(report, "Label1")->text(), "List of diagnosed files with short date usage");
    EXPECT_EQ(shownAreas(report), QStringList{"DBGrid1"});
    auto* grid1 = find<ReportGrid>(report, "DBGrid1");
    EXPECT_EQ(grid1->caption(), "Diagnosed Files");
    EXPECT_EQ(headings(grid1), (QStringList{"File Name", "Offset Address", "Offset Link", "User ID", "Short Date Usage",
                                            "Corrected", "Date of Diagnosis", "Auth Code", "Comp ID", "Network"}));
    // Rows follow insertion order. For row 2 (notes.txt), Positive 1 reads Yes, Rect 0 reads
    // Corrected No, and Network 1 reads Yes.
    ASSERT_EQ(grid1->model().rowCount(), 3);
    EXPECT_EQ(row(grid1, 2), (QStringList{"/home/notes.txt", "44", " ", "ANN", "Yes", "No", "13/12/2026 10:00:01", "K1",
                                          "PC1", "Yes"}));
    // The scan writes none of the three Yes/No fields of a finding: unwritten, they read No.
    log().execute("INSERT INTO FileLog (Fname, Offset) VALUES ('/p/new.exe', '10')");
    // Pressing this view again reads the log again, so the row inserted after the window opened
    // shows up as a fourth row. Text columns that were not written show as empty strings, and the
    // Yes/No columns show No.
    find<QPushButton>(report, "Command2")->click();
    ASSERT_EQ(grid1->model().rowCount(), 4);
    EXPECT_EQ(row(grid1, 3), (QStringList{"/p/new.exe", "10", "", "", "No", "No", "", "", "", "No"}));
    // In the diagnosed-files view the first and last row buttons show, the two licence switch
    // buttons stay hidden, and Command1 is disabled.
    EXPECT_FALSE(find<QPushButton>(report, "SSCommand1")->isHidden());
    EXPECT_FALSE(find<QPushButton>(report, "SSCommand2")->isHidden());
    EXPECT_TRUE(find<QPushButton>(report, "Command14")->isHidden());
    EXPECT_TRUE(find<QPushButton>(report, "Command17")->isHidden());
    EXPECT_FALSE(find<QPushButton>(report, "Command1")->isEnabled());
    // The grid, the row buttons under it and the bottom row all lie inside the window.
    for (const char* name : {"DBGrid1", "SSCommand1", "SSCommand2", "Command7", "Command8"})
        EXPECT_TRUE(report->rect().contains(find<QWidget>(report, name)->geometry())) << name;
    // The grid's bottom must lie above the top of the bottom button row, so the two never overlap.
    EXPECT_LT(grid1->geometry().bottom(), find<QWidget>(report, "Command7")->geometry().top());

    // A second press brings the same window forward.
    EXPECT_EQ(openReports(*window), report);
    // Nothing in this test may raise a message box.
    EXPECT_TRUE(boxes().boxes().empty());
}

// Nothing cut off at the smallest size, nothing stranded at a large one, however the window
// got there: every control within the window, the grid across it and the bottom row under it.
TEST_F(FrmRepTest, TheLayoutFollowsTheWindowsSizeWithinItsMinimum)
{
    const auto window = start();
    FrmRep* reports = openReports(*window);
    // Shown so that each resize goes through layout before processEvents returns and the checks
    // run.
    reports->show();
    const QStringList buttons = {"Command2", "Command3", "Command4", "Command5", "Command6",
                                 "Command9", "Command10", "Command11", "Command7", "Command8", "Label1"};
    auto expectLaidOut = [&](const QSize& size) {
        SCOPED_TRACE(QString("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        const QRect inside = reports->rect();
        for (const QString& name : buttons) {
            auto* control = find<QWidget>(reports, name);
            EXPECT_TRUE(inside.contains(control->geometry())) << name.toStdString();
        }
        const QWidget* grid = find<QWidget>(reports, "DBGrid1");
        // The expected width is the window width less 400 twips converted at the logical DPI. At
        // 96 DPI that is 400*96/1440, which integer division makes 26 pixels, and the tolerance of
        // 2 absorbs rounding.
        EXPECT_NEAR(grid->width(), reports->width() - 400 * reports->logicalDpiX() / 1440, 2);
        const QWidget* close = find<QWidget>(reports, "Command8");
        EXPECT_GT(close->geometry().top(), grid->geometry().bottom());
        // Not stranded: the bottom row stays within a couple of button heights of the window's bottom.
        EXPECT_LT(reports->height() - close->geometry().bottom(), 4 * close->height());
        // The first column takes the room the others leave, across the whole grid.
        const auto* rows = find<QTableView>(reports, "DBGrid1Rows");
        int columns = 0;
        for (int column = 0; column < rows->model()->columnCount(); ++column)
            columns += rows->columnWidth(column);
        // The column widths together must fill more than nine tenths of the viewport: with a
        // 1000-pixel viewport they must exceed 900.
        EXPECT_GT(columns, rows->viewport()->width() * 9 / 10);
    };
    // Large, then small, then large again, so the layout is checked after shrinking and growing
    // back and not only after the first resize.
    for (const QSize& size : {QSize(1600, 1000), QSize(1024, 700), QSize(1600, 1000)}) {
        reports->resize(size);
        processEvents();
        expectLaidOut(size);
    }
    // Smaller than the smallest desktop it is made for (or than this screen) it does not go.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The minimum size clamps this request. The width stays at 1024, or at the screen width if the
    // screen is narrower, so an 800-wide screen gives 800.
    reports->resize(640, 400);
    EXPECT_EQ(reports->width(), std::min(1024, screen.width()));
}

TEST_F(FrmRepTest, EachViewShowsItsHeadingItsGridOrPanelAndSetsPrintAudit)
{
    struct Case {
        const char* button;
        QString heading;
        QString area;
        bool rowButtons;
        QString printAudit;   // as it stands after the view
        QString caption;      // of the grid shown
        QStringList columns;
    };
    // Cases run in order on one window. The panel views (Command4, Command6) leave PrintAudit as
    // the previous view set it: Command4 follows Command9 and so still reads "User", and Command2
    // after Command11 still reads "License".
    const std::vector<Case> cases = {
        {"Command5", "Information relating to each file identified as containing short dates", "DBGrid6", true,
         "FileInfo", "File Information",
         {"File Name", "File Size", "Attributes", "Company Name", "Product", "Version", "# of Short Dates"}},
        {"Command3", "List of all files scanned", "DBGrid5", true, "FileInfo", "Diagnostic History",
         {"File Name", "Short Date Usage", "User ID", "Auth Code", "Date of Diagnosis ", "Comp ID", "Network"}},
        {"Command9", "Files which have been identified as user files or those which do not claim copyright", "DBGrid6",
         true, "User", "User Files", {"File Name"}},
        {"Command4", "Information relating to the PC performing the audit", "Picture2", false, "User", {}, {}},
        {"Command10", "Application files and files which contain copyright ownership information", "DBGrid6", true,
         "AppFiles", "Application Files", {"Company Name", "File Name"}},
        {"Command6", "Graphical representations of the information obtained", "Picture3", false, "AppFiles", {}, {}},
        {"Command11", "List of all applications on the audited PC as contained in the various application files",
         "DBGrid6", true, "License", "Software licence audit", {"Application", "Company Name"}},
        {"Command2", "List of files diagnosed with short dates", "DBGrid1", true, "License", "Diagnosed Files",
         {"File Name", "Offset Address", "Offset Link", "User ID", "Short Date Usage", "Corrected", "Date of Diagnosis",
          "Auth Code", "Comp ID", "Network"}},
    };
    const auto window = start();
    FrmRep* report = openReports(*window);
    for (const Case& view : cases) {
        SCOPED_TRACE(view.button);
        find<QPushButton>(report, view.button)->click();
        const auto* label1 = find<QLabel>(report, "Label1");
        EXPECT_EQ(label1->text(), view.heading);
        EXPECT_TRUE(label1->isVisibleTo(report));
        // The heading's centre must be within one pixel of half the window width, which allows for
        // integer halving.
        EXPECT_LE(std::abs(label1->geometry().center().x() - report->width() / 2), 1);
        EXPECT_EQ(shownAreas(report), QStringList{view.area});
        EXPECT_EQ(!find<QPushButton>(report, "SSCommand1")->isHidden(), view.rowButtons);
        EXPECT_EQ(!find<QPushButton>(report, "SSCommand2")->isHidden(), view.rowButtons);
        // The licence switch buttons show only when the licence view's grid is on screen. After
        // Command2 PrintAudit is still "License", but DBGrid1 is shown, so they stay hidden.
        const bool licence = view.printAudit == "License" && view.area == "DBGrid6";
        EXPECT_EQ(!find<QPushButton>(report, "Command14")->isHidden(), licence);
        EXPECT_EQ(!find<QPushButton>(report, "Command17")->isHidden(), licence);
        EXPECT_TRUE(find<QPushButton>(report, "Command7")->isEnabled());
        EXPECT_EQ(report->PrintAudit(), view.printAudit);
        if (view.area.startsWith("DBGrid")) {
            const auto* grid = find<ReportGrid>(report, view.area);
            EXPECT_EQ(grid->caption(), view.caption);
            EXPECT_EQ(headings(grid), view.columns);
            // Every grid takes the same rectangle as DBGrid1, so switching views never moves the
            // list.
            EXPECT_EQ(grid->geometry(), find<ReportGrid>(report, "DBGrid1")->geometry());
        }
    }
    EXPECT_TRUE(boxes().boxes().empty());
}

TEST_F(FrmRepTest, TheSoftwareLicenceSwitchListsAllOrOnlyShortDateApplications)
{
    const auto window = start();
    FrmRep* report = openReports(*window);
    find<QPushButton>(report, "Command11")->click();
    auto* all = find<QPushButton>(report, "Command14");
    auto* shortDates = find<QPushButton>(report, "Command17");
    auto* grid = find<ReportGrid>(report, "DBGrid6");
    // Reads column 0, the application, of every row in the licence grid.
    const auto applications = [grid] {
        QStringList names;
        for (int number = 0; number < grid->model().rowCount(); ++number)
            names << grid->model().index(number, 0).data().toString();
        return names;
    };
    // The view opens listing all applications, so the "all" button starts disabled and the
    // short-date button enabled.
    EXPECT_FALSE(all->isEnabled());
    EXPECT_TRUE(shortDates->isEnabled());
    EXPECT_EQ(applications(), (QStringList{"Calc", "Writer"}));

    shortDates->click();
    EXPECT_TRUE(all->isEnabled());
    EXPECT_FALSE(shortDates->isEnabled());
    // Only Writer is left, since calc.exe has NoSDates 0.
    EXPECT_EQ(applications(), QStringList{"Writer"});
    // The switch changes only the rows. The caption and heading stay those of the licence view.
    EXPECT_EQ(grid->caption(), "Software licence audit");
    EXPECT_EQ(find<QLabel>(report, "Label1")->text(),
              "List of all applications on the audited PC as contained in the various application files");

    all->click();
    EXPECT_FALSE(all->isEnabled());
    EXPECT_TRUE(shortDates->isEnabled());
    EXPECT_EQ(applications(), (QStringList{"Calc", "Writer"}));
}

TEST_F(FrmRepTest, PrintPreviewRunsTheTemplateOfTheShownView)
{
    struct Case {
        std::vector<const char*> buttons;   // pressed in order before "&Print/Preview"
        QString templateName;               // empty: the window's picture
        QString dataFile;
    };
    // Each case opens its own report window and closes it at the end, so a case starts from the
    // load state. The last case shows the short-date switch being reset when the licence view is
    // opened again.
    const std::vector<Case> cases = {
        {{}, "qn1.rpt", "log.dat"},
        {{"Command2"}, "qn1.rpt", "log.dat"},
        {{"Command3"}, "qn5.rpt", "log.dat"},
        {{"Command4"}, "PCInfo.rpt", "SysInfo.dat"},
        {{"Command5"}, "FileInfo.rpt", "tqxaudit.dat"},
        {{"Command6"}, QString(), QString()},
        {{"Command6", "Command15"}, QString(), QString()},
        {{"Command9"}, "User.rpt", "tqxaudit.dat"},
        {{"Command10"}, "AppFiles.rpt", "tqxaudit.dat"},
        {{"Command11"}, "License.rpt", "tqxaudit.dat"},
        {{"Command11", "Command17"}, "Licensd.rpt", "tqxaudit.dat"},
        {{"Command11", "Command17", "Command14"}, "License.rpt", "tqxaudit.dat"},
        // The switch's state outlives a visit to another view; the view itself lists all again.
        {{"Command11", "Command17", "Command5", "Command11"}, "License.rpt", "tqxaudit.dat"},
    };
    const auto window = start();
    for (const Case& print : cases) {
        // Cases with no button are labelled by their load state.
        SCOPED_TRACE(print.buttons.empty() ? "at load" : print.buttons.back());
        FrmRep* report = openReports(*window);
        for (const char* button : print.buttons)
            find<QPushButton>(report, button)->click();
        // Cleared after the view buttons, so only the Print/Preview press is counted.
        printer.calls.clear();
        find<QPushButton>(report, "Command7")->click();
        ASSERT_EQ(printer.calls.size(), 1u);
        EXPECT_EQ(printer.calls[0].templateName, print.templateName);
        EXPECT_EQ(printer.calls[0].dataFile, print.dataFile);
        // A picture print must hand over the report window itself; a template print hands over no
        // widget.
        EXPECT_EQ(printer.calls[0].picture, print.templateName.isEmpty() ? report : nullptr);
        closeReports(*window);
    }
    EXPECT_TRUE(boxes().boxes().empty());
}

TEST_F(FrmRepTest, TheMainWindowsPrintButtonsRunTheirTemplatesOnTheAuditDatabase)
{
    struct Case {
        const char* button;
        bool ribbonPressed;
        QString templateName;
    };
    const std::vector<Case> cases = {
        {"Command6", false, "FileInfo.rpt"}, {"Command9", false, "UserHex.rpt"}, {"Command10", false, "AppHex.rpt"},
        {"Command11", false, "License.rpt"}, {"Command11", true, "Licensd.rpt"},
    };
    const auto window = start();
    // In these cases the ribbon's checked state only changes the template of the licence button:
    // License.rpt when unchecked and Licensd.rpt when checked.
    auto* ribbon = find<QToolButton>(window.get(), "SSRibbon1");
    for (const Case& print : cases) {
        SCOPED_TRACE(print.templateName.toStdString());
        // Set on every case, including those that ignore it, so a checked state from an earlier
        // case does not carry over.
        ribbon->setChecked(print.ribbonPressed);
        printer.calls.clear();
        find<QPushButton>(window.get(), print.button)->click();
        ASSERT_EQ(printer.calls.size(), 1u);
        EXPECT_EQ(printer.calls[0].templateName, print.templateName);
        EXPECT_EQ(printer.calls[0].dataFile, "tqxaudit.dat");
    }
    EXPECT_TRUE(boxes().boxes().empty());
}

TEST_F(FrmRepTest, AReportThatCannotRunShowsThePrintersTextWithTheCriticalIcon)
{
    const auto window = start();
    // Every print call now returns this text, whether it comes from the report window or the main
    // window.
    printer.error = "qn1.rpt, line 4: unknown query \"QNothing\"";
    FrmRep* report = openReports(*window);
    find<QPushButton>(report, "Command7")->click();
    find<QPushButton>(window.get(), "Command6")->click();
    // One box per press, in press order: the report window's comes first, then the main window's.
    ASSERT_EQ(boxes().boxes().size(), 2u);
    for (const MessageBox::Box& box : boxes().boxes()) {
        EXPECT_EQ(box.text, printer.error);
        EXPECT_EQ(box.icon, MessageBox::Icon::Critical);
    }
    EXPECT_EQ(boxes().boxes()[0].title, "TQX 2000");
    // The main window's print boxes carry no title.
    EXPECT_EQ(boxes().boxes()[1].title, QString());
    // A failed print leaves the report window open.
    EXPECT_TRUE(report->isVisible());
}

TEST_F(FrmRepTest, TheGraphsAreCopiedOncePerLoadFromTheMainWindow)
{
    const auto window = start();
    // Going to the summary page has the main window work out its graphs, as switching back to it
    // does further down.
    find<QTabWidget>(window.get(), "SSTab1")->setCurrentIndex(FrmMain::kSummaryPage);
    FrmRep* report = openReports(*window);
    // Before the graphs view is first opened nothing is copied, and graph 1 has no points.
    EXPECT_FALSE(report->graphsCopied());
    EXPECT_EQ(report->graph(1)->numPoints(), 0);

    // The first visit to the graphs view copies each of the four graphs' title, values and labels.
    find<QPushButton>(report, "Command6")->click();
    EXPECT_TRUE(report->graphsCopied());
    for (int number = 1; number <= 4; ++number) {
        SCOPED_TRACE(number);
        const Graph& main = *window->graph(number);
        const Graph& copy = *report->graph(number);
        EXPECT_EQ(copy.title(), main.title());
        ASSERT_EQ(copy.numPoints(), main.numPoints());
        for (int point = 1; point <= main.numPoints(); ++point) {
            EXPECT_EQ(copy.point(point).value, main.point(point).value);
            EXPECT_EQ(copy.point(point).label, main.point(point).label);
        }
    }
    // Legends are compared only for graph 3's first point.
    EXPECT_EQ(report->graph(3)->point(1).legend, window->graph(3)->point(1).legend);
    EXPECT_EQ(report->graph(1)->point(2).value, 2.0);   // two diagnoses with short dates

    // A scan adds diagnoses; the main window works its graphs out again, the open report
    // window keeps the copy it made.
    log().execute("INSERT INTO FilesDiag (Fname, Positive) VALUES ('/p/more.exe', 1), ('/p/most.exe', 1)");
    // After the graphs are marked stale, leaving the summary page and coming back makes the main
    // window recount them: the two new positive diagnoses raise 2 to 4.
    window->MarkChartsStale();
    find<QTabWidget>(window.get(), "SSTab1")->setCurrentIndex(FrmMain::kAuditPage);
    find<QTabWidget>(window.get(), "SSTab1")->setCurrentIndex(FrmMain::kSummaryPage);
    EXPECT_EQ(window->graph(1)->point(2).value, 4.0);
    // Leaving the graphs view and coming back does not copy again, because graphsCopied stays set
    // for the life of this window, so the value stays 2.0.
    find<QPushButton>(report, "Command2")->click();
    find<QPushButton>(report, "Command6")->click();
    EXPECT_EQ(report->graph(1)->point(2).value, 2.0);

    // Closing destroys the window. The new one starts uncopied and picks up the main window's
    // current value of 4.0.
    closeReports(*window);
    EXPECT_EQ(window->reportWindow(), nullptr);
    report = openReports(*window);
    EXPECT_FALSE(report->graphsCopied());
    find<QPushButton>(report, "Command6")->click();
    EXPECT_EQ(report->graph(1)->point(2).value, 4.0);
}

TEST_F(FrmRepTest, TheGraphsPanelPagesBetweenTheVendorGraphAndTheOtherThree)
{
    const auto window = start();
    FrmRep* report = openReports(*window);
    find<QPushButton>(report, "Command6")->click();
    auto* more = find<QPushButton>(report, "Command15");
    auto* prev = find<QPushButton>(report, "Command16");
    const auto shownGraphs = [report] {
        std::vector<int> shown;
        for (int number = 1; number <= 4; ++number) {
            if (!report->graph(number)->isHidden())
                shown.push_back(number);
        }
        return shown;
    };
    // The first page shows graphs 1, 2 and 4, with graph 3 alone on the second page. Only the
    // forward button works on the first page.
    EXPECT_EQ(shownGraphs(), (std::vector<int>{1, 2, 4}));
    EXPECT_TRUE(more->isEnabled());
    EXPECT_FALSE(prev->isEnabled());
    // Recorded so it can be checked that the button does not move when the page changes.
    const QRect morePlace = more->geometry();

    more->click();
    EXPECT_EQ(shownGraphs(), std::vector<int>{3});
    EXPECT_FALSE(more->isEnabled());
    EXPECT_TRUE(prev->isEnabled());
    EXPECT_EQ(more->geometry(), morePlace);

    prev->click();
    EXPECT_EQ(shownGraphs(), (std::vector<int>{1, 2, 4}));
    EXPECT_TRUE(more->isEnabled());
    EXPECT_FALSE(prev->isEnabled());
    // Every graph and both paging buttons lie inside the panel.
    const QRect panel = find<QWidget>(report, "Picture3")->rect();
    for (const char* name : {"Graph1", "Graph2", "Graph3", "Graph4", "Command15", "Command16"})
        EXPECT_TRUE(panel.contains(find<QWidget>(report, name)->geometry())) << name;
}

TEST_F(FrmRepTest, FirstAndLastRowButtonsMoveInTheShownListAndIgnoreAnEmptyOne)
{
    struct Case {
        const char* view;   // nullptr: the list shown at load
        const char* grid;
        int rows;
    };
    // The Command9 list has a single row, so for it the first and last rows are the same row 0.
    const std::vector<Case> cases = {
        {nullptr, "DBGrid1", 3}, {"Command3", "DBGrid5", 3}, {"Command5", "DBGrid6", 3}, {"Command9", "DBGrid6", 1}};
    const auto window = start();
    FrmRep* report = openReports(*window);
    for (const Case& list : cases) {
        SCOPED_TRACE(list.grid);
        if (list.view)
            find<QPushButton>(report, list.view)->click();
        ASSERT_EQ(find<ReportGrid>(report, list.grid)->model().rowCount(), list.rows);
        find<QPushButton>(report, "SSCommand2")->click();
        // The last-row button selects row count minus one, and the first-row button then selects
        // row 0.
        EXPECT_EQ(currentRow(report, list.grid), list.rows - 1);
        find<QPushButton>(report, "SSCommand1")->click();
        EXPECT_EQ(currentRow(report, list.grid), 0);
    }

    // The log lists are read again: a finding logged since the window opened is the last row.
    find<QPushButton>(report, "Command2")->click();
    // Inserted after the view was pressed.
    log().execute("INSERT INTO FileLog (Fname, Offset, Positive, Rect, Network) VALUES ('/p/late.exe', '99', 1, 0, 0)");
    // No view button is pressed after the insert, yet the last-row press alone reaches the new
    // fourth row at index 3.
    find<QPushButton>(report, "SSCommand2")->click();
    EXPECT_EQ(currentRow(report, "DBGrid1"), 3);
    EXPECT_EQ(find<ReportGrid>(report, "DBGrid1")->model().index(3, 0).data().toString(), "/p/late.exe");

    // Empties both log tables so the two log lists come back empty.
    log().execute("DELETE FROM FileLog; DELETE FROM FilesDiag");
    // Both row buttons are pressed on each empty list; the test expects no box from them.
    for (const char* view : {"Command2", "Command3"}) {
        find<QPushButton>(report, view)->click();
        find<QPushButton>(report, "SSCommand2")->click();
        find<QPushButton>(report, "SSCommand1")->click();
    }
    EXPECT_EQ(find<ReportGrid>(report, "DBGrid5")->model().rowCount(), 0);
    // An empty list has no current index, so the current row is -1.
    EXPECT_EQ(currentRow(report, "DBGrid5"), -1);
    EXPECT_TRUE(boxes().boxes().empty());
}

TEST_F(FrmRepTest, ReportsComputesStaleGraphsFirstAndKeepsTheFileInformationPage)
{
    const auto window = start();
    auto* tabs = find<QTabWidget>(window.get(), "SSTab1");
    // With the file information page current, the charts have not been worked out yet after
    // start().
    tabs->setCurrentIndex(FrmMain::kFileInformationPage);
    ASSERT_FALSE(window->ChartsLoaded);
    // Pressing Reports works out the stale charts before the report window opens.
    openReports(*window);
    EXPECT_TRUE(window->ChartsLoaded);
    EXPECT_EQ(window->graph(1)->point(2).value, 2.0);
    // The main window's graphs stand at the first page: graph 3 hidden, the back button disabled
    // and the forward button enabled.
    EXPECT_TRUE(window->graph(3)->isHidden());
    EXPECT_FALSE(find<QPushButton>(window.get(), "Command16")->isEnabled());
    EXPECT_TRUE(find<QPushButton>(window.get(), "Command15")->isEnabled());
    // The file information page keeps its state: its query, its three rows and its first heading,
    // and it stays the current tab.
    EXPECT_EQ(window->Data10().recordSource(), kFileInformationQuery);
    EXPECT_EQ(window->gridModel(3)->rowCount(), 3);
    EXPECT_EQ(window->gridModel(3)->headerData(0, Qt::Horizontal).toString(), "File Name");
    EXPECT_EQ(tabs->currentIndex(), FrmMain::kFileInformationPage);
}

TEST_F(FrmRepTest, SystemInformationRereadsThePcAndWritesNoTable)
{
    pc.system.values = {{MachineValue::RegisteredOwner, "Ann Smith"}, {MachineValue::SysDir, "/usr/lib"}};
    // The fake host reports 67108864 bytes. Divided by 1024 that is 65536 K, shown with a
    // thousands separator as "65,536 K RAM".
    pc.system.memory = 67108864u;
    const auto window = start();
    // Counted after Load, so the later checks show that the report window's press adds no rows.
    const std::int64_t pcRows = rowsOf(AuditDb::SysInfo, "PCInfo");
    const std::int64_t driveRows = rowsOf(AuditDb::SysInfo, "DriveInfo");
    // The host's owner value changes after the main window has loaded. The report window reads the
    // machine again and shows the new value, while the main window's label and the stored PCInfo
    // row keep the old one.
    pc.system.values[MachineValue::RegisteredOwner] = "Bob Jones";
    FrmRep* report = openReports(*window);
    find<QPushButton>(report, "Command4")->click();
    EXPECT_EQ(find<QLabel>(report, "Label9")->text(), "Bob Jones");
    EXPECT_EQ(find<QLabel>(report, "Label43")->text(), "65,536 K RAM");
    EXPECT_EQ(find<QLabel>(window.get(), "Label9")->text(), "Ann Smith");
    EXPECT_EQ(rowsOf(AuditDb::SysInfo, "PCInfo"), pcRows);
    EXPECT_EQ(rowsOf(AuditDb::SysInfo, "DriveInfo"), driveRows);
    Database sysInfo = folder.open(AuditDb::SysInfo);
    Statement owner = sysInfo.prepare("SELECT User FROM PCInfo");
    ASSERT_TRUE(owner.step());
    EXPECT_EQ(owner.columnText(0), "Ann Smith");
    // Without a two-digit year the viewer button shows.
    EXPECT_TRUE(find<QPushButton>(report, "Command13")->isVisibleTo(&report->systemInfoPanel()));
    EXPECT_FALSE(find<QPushButton>(report, "Command12")->isVisibleTo(&report->systemInfoPanel()));
}

TEST_F(FrmRepTest, TheReportWindowsShortDateUpdateShowsInBothWindowsAndIsStored)
{
    // A two-digit-year short date is set in both the profile file and the fake locale, which is
    // what makes the update button show.
    WriteProfileString(pc.host.winIniPath, "intl", "sShortDate", "d/M/yy");
    pc.locale.shortDate = "d/M/yy";
    // Registers an installed program with the fake launcher so that starts can be recorded.
    pc.launcher.installed = {{"gnome-control-center", "/usr/bin/gnome-control-center"}};
    const auto window = start();
    FrmRep* report = openReports(*window);
    find<QPushButton>(report, "Command4")->click();
    auto* update = find<QPushButton>(report, "Command12");
    ASSERT_TRUE(update->isVisibleTo(&report->systemInfoPanel()));
    EXPECT_EQ(find<QGroupBox>(report, "Frame6")->title(), "Modify system short date settings:");

    // The confirmation box that the update raises is answered Yes.
    boxes().setNextAnswer(Answer::Yes);
    update->click();
    // The update widens the year from yy to yyyy in the stored profile.
    EXPECT_EQ(ReadProfileString(pc.host.winIniPath, "intl", "sShortDate"), "d/M/yyyy");
    // Both windows must show the new format and switch the frame title away from the update
    // prompt.
    for (QWidget* shown : {static_cast<QWidget*>(report), static_cast<QWidget*>(window.get())}) {
        SCOPED_TRACE(shown->objectName().toStdString());
        EXPECT_EQ(find<QLabel>(shown, "Label21")->text(), "d/M/yyyy");
        EXPECT_EQ(find<QGroupBox>(shown, "Frame6")->title(), "Currently open file information");
    }
    EXPECT_FALSE(update->isVisibleTo(&report->systemInfoPanel()));
    // The main window's update button is hidden as well, not only the report window's.
    EXPECT_FALSE(find<QPushButton>(window.get(), "Command4")->isVisibleTo(&window->systemInfoPanel()));
    Database sysInfo = folder.open(AuditDb::SysInfo);
    Statement shortDate = sysInfo.prepare("SELECT ShortDate FROM PCInfo");
    ASSERT_TRUE(shortDate.step());
    // The new format is also written to PCInfo.ShortDate.
    EXPECT_EQ(shortDate.columnText(0), "d/M/yyyy");

    // The viewer button starts the process viewer.
    find<QPushButton>(report, "Command13")->click();
    // The viewer start is the second one recorded; the first came earlier in this test.
    ASSERT_EQ(pc.launcher.starts.size(), 2u);
    EXPECT_EQ(pc.launcher.starts[1].program, "/opt/tqx/bin/tasklens");
}

TEST_F(FrmRepTest, AScanRunEndsTheReportWindowsOpenReads)
{
    // More findings than one read takes: the grid's statement stays open in the middle of them.
    log().execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600)"
                  " INSERT INTO FileLog (Fname, Offset, Positive, Rect, Network) SELECT '/p/big.exe', i, 1, 0, 0 FROM n");
    const auto window = start();
    FrmRep* report = openReports(*window);
    // Reading the first cell leaves the grid's statement open partway through the rows.
    ASSERT_EQ(find<ReportGrid>(report, "DBGrid1")->model().index(0, 0).data().toString(), "/p/write.exe");
    // Disabling the pages is what must end the report window's open reads.
    window->SetPagesEnabled(false);
    // With the read ended, a writer gets the log at once.
    Database writer = log();
    // A zero busy timeout makes a locked database fail at once instead of waiting, so any lock
    // still held by a read makes this throw.
    writer.execute("PRAGMA busy_timeout=0");
    EXPECT_NO_THROW(writer.execute("BEGIN IMMEDIATE; DELETE FROM FileLog; COMMIT"));
    // Re-enables the pages so the window is back in its normal state before it is destroyed.
    window->SetPagesEnabled(true);
}

} // namespace
} // namespace quernal
