/*
 * Builds and drives the audit's main window: a tab widget of nine pages, the menus, the Reports
 * and Close buttons, and the data sources the pages show. The constructor only builds widgets.
 * Load must then run once: it opens the four audit databases, fills lists and system information,
 * refills the system-information tables and shows the window, and it returns false after showing
 * the error if a store call throws. Switching tabs calls OnPageChanged, which binds the shared
 * query source m_data10 to that page's query and shows it in the page's grid, so m_data10 holds
 * the query of whichever page bound it last. A file-checking run is fenced by SetPagesEnabled,
 * which saves the tab and menu states before a run and restores them afterwards.
 */
#include "audit/ui/FrmMain.h"

#include "audit/auth/FrmAuth.h"
#include "audit/scan/CheckFilesStartUp.h"
#include "audit/scan/CheckFilesPage.h"
#include "audit/store/AuditCleaning.h"
#include "audit/store/AuditQueries.h"
#include "audit/store/AuditDatabases.h"
#include "audit/store/StoreError.h"
#include "audit/store/TableWriters.h"
#include "audit/sysinfo/DriveInformation.h"
#include "audit/sysinfo/ShortDateUpdate.h"
#include "audit/sysinfo/SystemInfoDisplay.h"
#include "audit/sysinfo/SystemInfoPanel.h"
#include "audit/ui/FrmAbout.h"
#include "audit/ui/Graph.h"
#include "audit/ui/HelpKey.h"
#include "audit/ui/HelpWindow.h"
#include "audit/ui/OwnerList.h"
#include "audit/ui/QueryGridModel.h"
#include "audit/ui/ReportPrinter.h"
#include "audit/ui/SummaryGraphs.h"
#include "audit/ui/TitlePicture.h"
#include "audit/widgets/MessageBox.h"
#include "audit/widgets/Twips.h"
#include "audit/widgets/WaitCursor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <iterator>
#include <map>
#include <memory>

namespace quernal {

namespace {

const QColor kDarkBlue(0, 0, 192);
const QColor kDarkRed(192, 0, 0);

const QString kAllApplicationsHeading =
    "Listing of all applications on this PC as obtained from the information held within the files.";
const QString kShortDateApplicationsHeading =
    "Listing of all applications on this PC which have a short date structure.";
// Appended each time the ribbon changes the heading; the text set when the page is built carries
// no such tail.
const QString kHeadingTail(8, ' ');
const QString kLookupFailed = "The Jet database can not display any records which include non text characters.";
// The narrow columns of the file information grid: size, attributes, version, short dates.
constexpr int kNarrowColumnTwips = 800;
// Shared by buildSummaryPage and ShowVendorGraph, which puts both paging buttons back at this
// height after each switch.
constexpr int kPagingButtonTopTwips = 4860;

QPushButton* Button(const char* name, const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    return button;
}

QLabel* TextLabel(const char* name, const QString& text, QWidget* parent, const QColor& colour = QColor())
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    if (colour.isValid()) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, colour);
        label->setPalette(palette);
    }
    return label;
}

QTableView* Grid(const char* name, QWidget* parent)
{
    auto* grid = new QTableView(parent);
    grid->setObjectName(name);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Most cells that do not fit are paths, whose last part names the file.
    grid->setTextElideMode(Qt::ElideMiddle);
    // Each row is one line of the grid's font plus 4 pixels. OpenFileInformationPage uses this row
    // height to estimate whether the list will scroll.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 4);
    return grid;
}

// Until the program hands its report control in, printing says why nothing prints.
class MissingReportPrinter : public ReportPrinter {
public:
    QString PrintTemplate(const QString& templateName, const QString&) override
    {
        return "The report " + templateName + " cannot be printed: no report printer is installed.";
    }
    QString PrintPicture(QWidget&) override
    {
        return "The report window cannot be printed: no report printer is installed.";
    }
};

// A single static instance lives as long as the program, so m_printer can point at it without
// owning it.
ReportPrinter& NoReportPrinter()
{
    static MissingReportPrinter printer;
    return printer;
}

// The smallest page that holds the summary page's graphs at their places.
constexpr int kPageWidthTwips = 8400;
constexpr int kPageHeightTwips = 5460;

} // namespace

// The engine gets a callback rather than a value. Each call reads m_programFolder and m_identity
// as they are at that moment, so a login made after construction is seen.
FrmMain::FrmMain(std::string programFolder, const HostServices& host, SystemState& state, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint)
    , m_programFolder(std::move(programFolder))
    , m_host(host)
    , m_state(state)
    , m_runHost(host.system, host.locale)
    , m_engine([this] { return m_runHost.For(m_programFolder, m_identity); })
    , m_printer(&NoReportPrinter())
{
    setObjectName("FrmMain");
    setWindowTitle("TQX 2000 PC Audit");
    buildMenus();
    buildPages();
}

FrmMain::~FrmMain()
{
    // The grids read through the audit database, which goes before they do.
    for (QueryGridModel* model : m_gridModels)
        model->clear();
    // Either pointer is still null if no login dialog or report window was ever opened; deleting
    // null does nothing.
    delete m_authorisation;
    delete m_report;
}

void FrmMain::buildMenus()
{
    QMenu* file = menuBar()->addMenu("&File");
    file->setObjectName("mnuFile");
    m_mnuCleanDB = file->addAction("Clean &Database");
    m_mnuCleanDB->setObjectName("mnuCleanDB");
    connect(m_mnuCleanDB, &QAction::triggered, this, &FrmMain::CleanOnRequest);
    file->addSeparator();
    QAction* exit = file->addAction("E&xit");
    exit->setObjectName("Exit");
    connect(exit, &QAction::triggered, this, &FrmMain::EndProgram);

    QMenu* help = menuBar()->addMenu("&Help");
    help->setObjectName("mnuHelp");
    QAction* contents = help->addAction("&Contents");
    contents->setObjectName("Contents");
    connect(contents, &QAction::triggered, this, &FrmMain::OnContents);
    QAction* about = help->addAction("&About");
    about->setObjectName("About");
    connect(about, &QAction::triggered, this, &FrmMain::ShowAbout);
    // The help key asks HelpTopicOf for the topic of whichever window it is given, so pages and
    // dialogs each map to their own topic.
    new HelpKey(QString::fromStdString(m_programFolder) + "ZEZIREZ.HLP",
                [this](const QWidget& window) { return HelpTopicOf(window); }, *this);
}

void FrmMain::buildPages()
{
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    m_tabs = new QTabWidget(central);
    m_tabs->setObjectName("SSTab1");
    m_tabs->setUsesScrollButtons(false);
    // The pages that place widgets in twips, such as the summary graphs and the paging buttons,
    // rely on at least this much room, because they use no layout.
    m_tabs->setMinimumSize(TwipsToPixelsX(kPageWidthTwips, this), TwipsToPixelsY(kPageHeightTwips, this));

    m_systemInfo = new SystemInfoPanel(SystemInfoPanel::ButtonNames{"Command4", "Command5"});
    m_checkFilesPage = new CheckFilesPage(m_host, *this, m_engine, m_programFolder);
    // The same page is reached through two members: m_checkFiles for the start-up steps in Load,
    // and m_checkFilesPage for running, stopping and querying a run.
    m_checkFiles = m_checkFilesPage;
    // Offered on the page when the diagnosis history has grown large.
    m_command17 = Button("Command17", "Clean &Database", m_checkFilesPage);
    // Between the results layout's two buttons, under the selection's drive list: a place that
    // overlaps nothing in either layout, however the button comes to be shown.
    PlaceInTwips(*m_command17, 2820, 4410, 2640, 435);
    // Hidden until a login reports that the history is full (see ShowAuthorisation); it is hidden
    // again when the page is reopened or after cleaning.
    m_command17->hide();
    connect(m_command17, &QPushButton::clicked, this, &FrmMain::CleanOnRequest);
    // An empty page that only holds the tab's place; Load hides its tab.
    auto* error2004 = new QWidget;
    error2004->setObjectName("Error2004Page");

    // The order of the tabs must match the page constants (kAuditPage, kSystemPage,
    // kError2004Page, ...). OnPageChanged, SetPagesEnabled and HelpTopicOf compare them with tab
    // indexes, and kPageTopics lists the topics in this same order.
    m_tabs->addTab(buildAuditPage(), "TQX 2000 Audit");
    m_tabs->addTab(m_systemInfo, "System Information");
    m_tabs->addTab(error2004, "Check Error for 2004");
    m_tabs->addTab(m_checkFilesPage, "Check Files");
    m_tabs->addTab(buildApplicationPage(), "Application Audit");
    m_tabs->addTab(buildFileInformationPage(), "File Information");
    m_tabs->addTab(buildSummaryPage(), "Summary Information");
    m_tabs->addTab(buildRemedialPage(), "Remedial Information");
    m_tabs->addTab(buildNextStepPage(), "Next Step");
    layout->addWidget(m_tabs);
    // The page builders create the grids by name. DBGrid1 to DBGrid4 land in m_grids[0] to
    // m_grids[3], each with its own model, so each named grid must exist under m_tabs by now. The
    // calls below pair gridModel(n) with m_grids[n - 1], as in ShowGrid(4, ...) followed by sizing
    // m_grids[3].
    for (std::size_t index = 0; index < m_grids.size(); ++index) {
        m_grids[index] = m_tabs->findChild<QTableView*>(QString("DBGrid%1").arg(index + 1));
        m_gridModels[index] = new QueryGridModel(m_grids[index]);
        m_grids[index]->setModel(m_gridModels[index]);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton* reports = Button("Command3", "Reports", central);
    QPushButton* close = Button("Command7", "Close", central);
    for (QPushButton* button : {reports, close})
        button->setMinimumWidth(TwipsToPixelsX(1215, this));
    buttons->addWidget(reports);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    setCentralWidget(central);

    connect(reports, &QPushButton::clicked, this, &FrmMain::OnReports);
    connect(close, &QPushButton::clicked, this, &FrmMain::EndProgram);
    connect(m_tabs, &QTabWidget::currentChanged, this, &FrmMain::OnPageChanged);
    connect(m_systemInfo, &SystemInfoPanel::updateClicked, this, &FrmMain::OnUpdateShortDate);
    connect(m_systemInfo, &SystemInfoPanel::viewerClicked, this, [this] { StartProcessViewer(m_host, this); });
}

QWidget* FrmMain::buildAuditPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    // The caption is a child of the picture. The 4 : 1 stretches above and below it place it about
    // four fifths of the way down.
    auto* picture = new TitlePicture(page);
    auto* caption = TextLabel("Picture1Caption", "Stand alone version", picture, Qt::white);
    caption->setAlignment(Qt::AlignCenter);
    QFont font = caption->font();
    font.setPointSize(font.pointSize() + 4);
    caption->setFont(font);
    auto* pictureLayout = new QVBoxLayout(picture);
    pictureLayout->addStretch(4);
    pictureLayout->addWidget(caption);
    pictureLayout->addStretch(1);
    layout->addWidget(picture);
    return page;
}

QWidget* FrmMain::buildApplicationPage()
{
    auto* page = new QWidget;
    auto* layout = new QGridLayout(page);
    auto* frame9 = new QGroupBox(page);
    frame9->setObjectName("Frame9");
    auto* heading = new QHBoxLayout(frame9);
    m_label40 = TextLabel("Label40", kAllApplicationsHeading, frame9, kDarkBlue);
    heading->addWidget(m_label40, 1);
    auto* ribbon = new QToolButton(frame9);
    ribbon->setObjectName("SSRibbon1");
    ribbon->setCheckable(true);
    ribbon->setText("Short dates");
    ribbon->setToolTip("Applications with a short date structure only");
    connect(ribbon, &QToolButton::clicked, this, &FrmMain::OnRibbonClicked);
    heading->addWidget(ribbon);
    // The frame and the grid span both columns. Print sits in column 1, and column 0's stretch
    // pushes it to the right edge.
    layout->addWidget(frame9, 0, 0, 1, 2);
    layout->addWidget(Grid("DBGrid4", page), 1, 0, 1, 2);
    QPushButton* print = Button("Command11", "Print", page);
    // The template is chosen when Print is pressed, from the ribbon's state at that moment:
    // Licensd.rpt for short dates only, License.rpt for all applications.
    connect(print, &QPushButton::clicked, this,
            [this, ribbon] { PrintTemplate(ribbon->isChecked() ? "Licensd.rpt" : "License.rpt"); });
    layout->addWidget(print, 2, 1);
    layout->setColumnStretch(0, 1);
    return page;
}

QWidget* FrmMain::buildFileInformationPage()
{
    auto* page = new QWidget;
    auto* layout = new QGridLayout(page);
    layout->addWidget(Grid("DBGrid3", page), 0, 0, 1, 2);
    QPushButton* print = Button("Command6", "Print", page);
    connect(print, &QPushButton::clicked, this, [this] { PrintTemplate("FileInfo.rpt"); });
    layout->addWidget(print, 1, 1);
    layout->setColumnStretch(0, 1);
    return page;
}

QWidget* FrmMain::buildSummaryPage()
{
    auto* page = new QWidget;
    // The summary graphs come in four. Only the fourth is placed here; the other three are placed
    // by PlaceGraphs when Load runs.
    m_graphs = MakeSummaryGraphs(page);
    PlaceInTwips(*m_graphs[3], 120, 3600, 6255, 1455);
    // The location graph's top edge runs under the file type graph; its column names stay in
    // front.
    m_graphs[1]->raise();
    QPushButton* more = Button("Command15", "&More >>", page);
    QPushButton* prev = Button("Command16", "<< &Prev.", page);
    PlaceInTwips(*prev, 6480, kPagingButtonTopTwips, 915, 375);
    PlaceInTwips(*more, 7440, kPagingButtonTopTwips, 915, 375);
    // The page starts on the first view of three graphs, so there is no previous view to go back
    // to.
    prev->setEnabled(false);
    // More shows graph 2 alone; Prev returns to graphs 0, 1 and 3. ShowVendorGraph also swaps
    // which of the two buttons is enabled.
    connect(more, &QPushButton::clicked, this, [this] { ShowVendorGraph(true); });
    connect(prev, &QPushButton::clicked, this, [this] { ShowVendorGraph(false); });
    return page;
}

QWidget* FrmMain::buildRemedialPage()
{
    auto* page = new QWidget;
    auto* layout = new QGridLayout(page);

    auto* frame8 = new QGroupBox(page);
    frame8->setObjectName("Frame8");
    (new QVBoxLayout(frame8))
        ->addWidget(TextLabel("Label39",
                              "The files listed below are classified by the company which owns the copyright of the "
                              "individual files. Click on the company name on the left, and the list of files which "
                              "relates to that company will be displayed.",
                              frame8, kDarkBlue));
    auto* frame7 = new QGroupBox(page);
    frame7->setObjectName("Frame7");
    (new QVBoxLayout(frame7))
        ->addWidget(TextLabel("Label38",
                              "The files listed below may be remediated as they are either user created files or no "
                              "copyright is claimed.",
                              frame7, kDarkBlue));
    // Frame7 and Frame8 share row 0 across all three columns, and only one shows at a time.
    // ShowRemedialView switches them, together with the grids and Print buttons that also overlap.
    frame7->hide();
    layout->addWidget(frame8, 0, 0, 1, 3);
    layout->addWidget(frame7, 0, 0, 1, 3);

    // The list's heading: a disabled button with a borderless text box on it.
    auto* heading = Button("Command14", QString(), page);
    // The button is disabled so it acts as a flat heading face and reacts to nothing.
    heading->setEnabled(false);
    auto* text1 = new QLineEdit("Organisation", heading);
    text1->setObjectName("Text1");
    text1->setFrame(false);
    text1->setReadOnly(true);
    text1->setAlignment(Qt::AlignCenter);
    // Clicks go through the text box to the disabled button beneath it, so the heading cannot be
    // focused or edited.
    text1->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The box sits on a disabled button, yet its text must read as a heading, not greyed.
    QPalette headingText = text1->palette();
    // The disabled text colour is copied from the active one, and the base is made transparent so
    // the button's face shows around the text.
    headingText.setColor(QPalette::Disabled, QPalette::Text, headingText.color(QPalette::Active, QPalette::Text));
    headingText.setColor(QPalette::Disabled, QPalette::Base, Qt::transparent);
    text1->setPalette(headingText);
    auto* headingLayout = new QVBoxLayout(heading);
    headingLayout->setContentsMargins(2, 2, 2, 2);
    headingLayout->addWidget(text1);
    // The heading is made tall enough for the text box plus the 2-pixel margins.
    heading->setMinimumHeight(text1->sizeHint().height() + 4);
    m_list3 = new QListWidget(page);
    m_list3->setObjectName("List3");
    // An entry wider than the list brings up the horizontal scroll bar.
    m_list3->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(m_list3, &QListWidget::itemClicked, this, &FrmMain::OnCompanyClicked);
    // The arrow keys pick a company as a click does; a click itself comes as itemClicked.
    connect(m_list3, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* current) {
        // A mouse press changes the current item before itemClicked arrives. Acting only when no
        // button is held keeps a single click from loading the company's files twice.
        if (current && QGuiApplication::mouseButtons() == Qt::NoButton)
            OnCompanyClicked(current);
    });
    QTableView* dbGrid1 = Grid("DBGrid1", page);
    auto* company = new QVBoxLayout;
    company->setSpacing(0);
    company->addWidget(heading);
    company->addWidget(m_list3);
    layout->addLayout(company, 1, 0);
    layout->addWidget(dbGrid1, 1, 1, 1, 2);
    QTableView* dbGrid2 = Grid("DBGrid2", page);
    dbGrid2->hide();
    // DBGrid2 takes the place of the company list and DBGrid1 in the user-files view.
    layout->addWidget(dbGrid2, 1, 0, 1, 3);
    // The grid gets three parts to the list's one; column 2 has no stretch of its own.
    layout->setColumnStretch(1, 3);
    layout->setColumnStretch(0, 1);

    auto* buttons = new QHBoxLayout;
    QPushButton* prev = Button("Command18", "<< &Prev", page);
    prev->setEnabled(false);
    buttons->addWidget(prev);
    QPushButton* more = Button("Command19", "&More >>", page);
    buttons->addWidget(more);
    connect(prev, &QPushButton::clicked, this, [this] { ShowRemedialView(false); });
    connect(more, &QPushButton::clicked, this, [this] { ShowRemedialView(true); });
    buttons->addStretch();
    QPushButton* printCompanies = Button("Command10", "Print", page);
    connect(printCompanies, &QPushButton::clicked, this, [this] { PrintTemplate("AppHex.rpt"); });
    buttons->addWidget(printCompanies);
    QPushButton* printUser = Button("Command9", "Print", page);
    connect(printUser, &QPushButton::clicked, this, [this] { PrintTemplate("UserHex.rpt"); });
    // Shown only in the user-files view, where it takes the place of Command10.
    printUser->hide();
    buttons->addWidget(printUser);
    layout->addLayout(buttons, 2, 0, 1, 3);
    return page;
}

QWidget* FrmMain::buildNextStepPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(TextLabel(
        "Label7",
        "TQX 2000 Audit has identified all files using short dates. Labelled files have been identified by "
        "manufacturer. The files may not or may be Year 2000 compliant. Contact the Software Manufacturers for further "
        "information regarding the Year 2000 status of their products and whether patches or upgrades are available.",
        page));
    layout->addWidget(TextLabel("Label29",
                                "You do have the option to use the TQX 2000 Corrective Utility to change, at object "
                                "code level, short date usage to long date usage.",
                                page));
    QLabel* disclaimer = TextLabel("Label36", "Disclaimer", page, kDarkRed);
    QFont bold = disclaimer->font();
    bold.setBold(true);
    disclaimer->setFont(bold);
    layout->addWidget(disclaimer);
    layout->addWidget(TextLabel(
        "Label37",
        "It is important to appreciate that the running of TQX 2000 Corrective Utility may void your Software License "
        "or Warranty. Please contact your Software Vendor/Manufacturer for advice regarding your Software Licenses and "
        "Warranties before using the TQX 2000 Corrective Utility.",
        page));
    auto* contact = new QHBoxLayout;
    contact->addWidget(TextLabel("Label32", "For more information contact:\n*  Your Software Vendor\n*  Norvane", page),
                       1);
    QPushButton* command8 = Button("Command8", "Contact Information for Norvane", page);
    // The contact button opens the About dialog, which carries the support notices.
    connect(command8, &QPushButton::clicked, this, &FrmMain::ShowAbout);
    contact->addWidget(command8, 0, Qt::AlignBottom);
    layout->addLayout(contact);
    layout->addStretch();
    return page;
}

// The steps run in order, and BindDataSources must come before every step that uses a data source,
// since those members are empty until then. m_data11 is pointed at PCInfo, GraphsInfo and
// DriveInfo in turn and emptied, and only then do RebuildDriveRows and SavePCInfo write fresh
// rows. The window is sized, centred and shown only after all pages are filled.
bool FrmMain::Load()
{
    try {
        // Steps 1 and 2: placing the window waits for its final size below.
        if (m_checkFiles)
            m_checkFiles->ClearIncludeSubDirs();
        if (m_checkFiles)
            m_checkFiles->FillFileTypeList();
        BindDataSources();
        FillOwnerList();
        if (m_checkFiles) {
            m_checkFiles->ListSystemAndReadOnlyFiles();
            m_checkFiles->ResetFindingCounters();
            m_checkFiles->PrepareProgressDisplays();
        }
        // The tab is hidden, not removed, so the tab indexes still match the page constants.
        m_tabs->setTabVisible(kError2004Page, false);
        // The PC information is kept for SavePCInfo below.
        m_pcInfo = ShowPcInformation(*m_systemInfo, m_host, m_state);
        m_data11->setRecordSource("PCInfo");
        DeleteAllRows(*m_data11);
        m_data11->setRecordSource("GraphsInfo");
        DeleteAllRows(*m_data11);
        m_data11->setRecordSource("DriveInfo");
        DeleteAllRows(*m_data11);
        RebuildDriveRows();
        ShowRootDrive(*m_systemInfo);
        // The short date format from the settings is kept for the Update button, which passes it
        // to RunShortDateUpdate.
        m_txtDate = RunShortDateCheck(*m_systemInfo, m_host, m_state).iniShortDate;
        SavePCInfo();
        PlaceGraphs();
        CheckAuditDatabase();
        // The graphs are computed the first time they are needed, either on the summary page or by
        // Reports.
        ChartsLoaded = false;
        if (m_checkFiles) {
            m_checkFiles->PlaceProgressBar();
            m_checkFiles->RunSelectionChangeHandlers();
        }
    } catch (const StoreError& error) {
        MessageBox::show(QString::fromStdString(error.what()), this);
        return false;
    }

    // The window is fixed at the size its filled pages ask for and cannot be resized.
    setFixedSize(sizeHint());
    CentreOnScreen(*this, QGuiApplication::primaryScreen(), ScreenArea::Available);
    m_tabs->setCurrentIndex(kAuditPage);
    show();
    // Lets the newly shown window paint before Load returns.
    QCoreApplication::processEvents();
    unsetCursor();
    return true;
}

void FrmMain::BindDataSources()
{
    // Four separate databases. Each data source below is built on one of them, so the databases
    // are opened first.
    m_tqx.emplace(OpenAuditDatabase(m_programFolder, AuditDb::Tqx));
    m_log.emplace(OpenAuditDatabase(m_programFolder, AuditDb::Log));
    m_audit.emplace(OpenAuditDatabase(m_programFolder, AuditDb::TqxAudit));
    m_sysInfo.emplace(OpenAuditDatabase(m_programFolder, AuditDb::SysInfo));
    m_data1.emplace(*m_tqx, "NoSep");
    m_data2.emplace(*m_log, "FileLog");
    m_data3.emplace(*m_log, "FilesDiag");
    m_data7.emplace(*m_audit, "FileInfo");
    m_data8.emplace(*m_audit, "FileComp");
    // m_data9 and m_data10 have no fixed table: they are bound to a query each time a list or grid
    // is shown.
    m_data9.emplace(*m_audit);
    m_data10.emplace(*m_audit);
    m_data11.emplace(*m_sysInfo);
}

// The signal blocker on m_list3 lasts for the whole fill, so currentItemChanged cannot call
// OnCompanyClicked while the entries are added.
void FrmMain::FillOwnerList()
{
    // Filling shows the first company's files itself.
    const QSignalBlocker quiet(m_list3);
    quernal::FillOwnerList(*m_data9, *m_list3, *m_gridModels[0]);
}

int FrmMain::GetDriveInfo(const std::string& root)
{
    const DrivePanelValues panel = quernal::GetDriveInfo(m_host.volumes, root);
    m_systemInfo->ShowDrive(panel);
    // The drive is also shown in the panel, as a side effect of this call.
    return panel.readable ? 1 : 0;
}

void FrmMain::RebuildDriveRows()
{
    ConnectDrivePanel(*m_systemInfo, m_host);
    for (const DriveEntry& drive : m_host.volumes.ListDrives()) {
        // Floppy drives are never examined: asking them would make the drive rattle.
        if (drive.floppy)
            continue;
        const DrivePanelValues panel = quernal::GetDriveInfo(m_host.volumes, drive.root);
        m_systemInfo->ShowDrive(panel);
        // A separate hourglass covers each drive's save only; reading the drive before the save
        // runs without one.
        const WaitCursor hourglass;
        SaveDriveInfo(*m_data11, drive.root, panel);
    }
}

void FrmMain::SavePCInfo()
{
    const WaitCursor hourglass;
    // The short and long date texts are taken as the panel shows them at the time of the call.
    quernal::SavePCInfo(*m_data11, PcInfoFields(m_pcInfo, m_systemInfo->ShortDateText().toStdString(),
                                                m_systemInfo->LongDateText().toStdString()));
}

void FrmMain::StoreShortDate()
{
    // The record source is set again here because m_data11 may be on another table, for example
    // one of those selected in Load.
    m_data11->setRecordSource("PCInfo");
    StoreOneField("ShortDate", m_systemInfo->ShortDateText().toStdString(), *m_data11);
}

void FrmMain::PlaceGraphs()
{
    // Graphs 0 and 1 sit side by side. Graph 2 covers the place of both for the vendor view and
    // starts hidden. Graph 3 was placed by buildSummaryPage.
    PlaceInTwips(*m_graphs[0], 120, 720, 4095, 3015);
    PlaceInTwips(*m_graphs[1], 4200, 720, 4095, 3015);
    PlaceInTwips(*m_graphs[2], 120, 720, 8000, 4095);
    m_graphs[0]->setVisible(true);
    m_graphs[1]->setVisible(true);
    m_graphs[2]->setVisible(false);
    m_graphs[3]->setVisible(true);
}

void FrmMain::CheckAuditDatabase()
{
    // The summary page and the Clean Database menu item are offered only when the audit database
    // holds file records.
    const bool hasFiles = AuditHasFileRecords(*m_audit);
    m_tabs->setTabEnabled(kSummaryPage, hasFiles);
    m_mnuCleanDB->setEnabled(hasFiles);
}

void FrmMain::OnPageChanged(int page)
{
    switch (page) {
    case kCheckFilesPage:
        SetCleanDatabaseVisible(false);
        emit CheckFilesPageOpened();
        // Each visit to the page opens a fresh login dialog. A cancelled login switches back to
        // the audit page, which brings this handler round again with kAuditPage.
        connect(ShowAuthorisation(), &FrmAuth::loginCancelled, this, [this] { m_tabs->setCurrentIndex(kAuditPage); });
        break;
    case kAuditPage:
    case kSystemPage:
    case kError2004Page:
    case kNextStepPage:
        // processEvents lets the hidden graphs repaint at once.
        for (Graph* graph : m_graphs)
            graph->hide();
        QCoreApplication::processEvents();
        break;
    case kApplicationPage:
        OpenApplicationPage();
        break;
    case kFileInformationPage:
        OpenFileInformationPage();
        break;
    case kSummaryPage:
        OpenSummaryPage();
        break;
    case kRemedialPage:
        OpenRemedialPage();
        break;
    default:
        break;
    }
}

// On a store error the grid is emptied and the error shown. The result tells callers whether it is
// worth sizing the columns.
bool FrmMain::ShowGrid(int number, DataSource& source)
{
    const WaitCursor hourglass;
    try {
        gridModel(number)->show(source);
        return true;
    } catch (const StoreError& error) {
        gridModel(number)->clear();
        MessageBox::show(QString::fromStdString(error.what()), this);
        return false;
    }
}

// Only the first two columns are sized. Example: a 600-pixel viewport with firstShare 0.75 gives
// column 0 450 pixels and column 1 150, each raised to its heading's size hint if that is wider,
// so together they can exceed the viewport.
void FrmMain::SetColumnShares(QTableView& grid, double firstShare)
{
    // A heading is never cut: its own width is the least a column gets.
    const int width = grid.viewport()->width();
    const QHeaderView& header = *grid.horizontalHeader();
    const int first = std::max(static_cast<int>(std::lround(width * firstShare)), header.sectionSizeHint(0));
    grid.setColumnWidth(0, first);
    grid.setColumnWidth(1, std::max(width - first, header.sectionSizeHint(1)));
}

void FrmMain::OpenApplicationPage()
{
    // The ribbon button and the heading keep their state: the page starts on all applications.
    BindAllApplications(*m_data10);
    if (ShowGrid(4, *m_data10))
        SetColumnShares(*m_grids[3], 0.5);
}

// pressed is the ribbon's checked state after the click. It sets the heading's colour and text and
// which query feeds DBGrid4.
void FrmMain::OnRibbonClicked(bool pressed)
{
    QPalette palette = m_label40->palette();
    palette.setColor(QPalette::WindowText, pressed ? kDarkRed : kDarkBlue);
    m_label40->setPalette(palette);
    m_label40->setText((pressed ? kShortDateApplicationsHeading : kAllApplicationsHeading) + kHeadingTail);
    if (pressed)
        BindApplicationsWithShortDates(*m_data10);
    else
        BindAllApplications(*m_data10);
    if (ShowGrid(4, *m_data10))
        SetColumnShares(*m_grids[3], 0.5);
}

void FrmMain::OpenFileInformationPage()
{
    BindFileInformation(*m_data10);
    if (!ShowGrid(3, *m_data10))
        return;
    // The narrow columns never clip their headings; the file name takes the width left over.
    QTableView& grid = *m_grids[2];
    const int narrow = TwipsToPixelsX(kNarrowColumnTwips, &grid);
    // Size, attributes, version and the short date columns each get at least 800 twips, or their
    // heading's width if that is larger.
    for (const int column : {1, 2, 5, 6})
        grid.setColumnWidth(column, std::max(narrow, grid.horizontalHeader()->sectionSizeHint(column)));
    int others = 0;
    // Sums the width of every column except the file name, including columns not set above.
    for (int column = 1; column < gridModel(3)->columnCount(); ++column)
        others += grid.columnWidth(column);
    // The vertical scroll bar a long list brings takes its width from the columns too.
    int available = grid.viewport()->width();
    // When the model has not counted all its rows yet, a scroll bar is assumed; otherwise the rows
    // times the row height are compared with the viewport's height.
    const bool scrolls = !gridModel(3)->allRowsCounted() ||
                         gridModel(3)->rowCount() * grid.verticalHeader()->defaultSectionSize() > grid.viewport()->height();
    // If the scroll bar already shows, the viewport width already excludes it, so it is not
    // subtracted a second time.
    if (scrolls && !grid.verticalScrollBar()->isVisible())
        available -= grid.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &grid);
    // Example: viewport 700 and others 520 give the file name 180 pixels, unless its heading needs
    // more.
    grid.setColumnWidth(0, std::max(grid.horizontalHeader()->sectionSizeHint(0), available - others));
}

void FrmMain::OpenSummaryPage()
{
    // ChartsLoaded is cleared in Load and set only when the computation succeeds, so a failed
    // computation is tried again on the next visit.
    if (!ChartsLoaded)
        ComputeGraphs();
    ShowVendorGraph(false);
}

void FrmMain::ComputeGraphs()
{
    const WaitCursor hourglass;
    try {
        ComputeSummaryGraphs(*m_data3, *m_data10, *m_data11, m_graphs);
        // Not reached if a store error is thrown, so ChartsLoaded stays false in that case.
        ChartsLoaded = true;
    } catch (const StoreError& error) {
        MessageBox::show(QString::fromStdString(error.what()), this);
    }
}

void FrmMain::ShowVendorGraph(bool vendorsAlone)
{
    m_graphs[2]->setVisible(vendorsAlone);
    for (Graph* graph : {m_graphs[0], m_graphs[1], m_graphs[3]})
        graph->setVisible(!vendorsAlone);
    auto* more = findChild<QPushButton*>("Command15");
    auto* prev = findChild<QPushButton*>("Command16");
    more->setEnabled(!vendorsAlone);
    prev->setEnabled(vendorsAlone);
    for (QPushButton* button : {more, prev}) {
        const QRect place = button->geometry();
        // Only the vertical place is reset, to kPagingButtonTopTwips in the button's own scale;
        // the x position is kept.
        button->move(place.x(), TwipsToPixelsY(kPagingButtonTopTwips, button));
    }
}

// m_data10 is bound to the remediable files and shown in DBGrid2, the user-files grid. The page
// then opens on the companies view.
void FrmMain::OpenRemedialPage()
{
    BindRemediableFiles(*m_data10);
    ShowGrid(2, *m_data10);
    ShowRemedialView(false);
}

void FrmMain::ShowRemedialView(bool userFiles)
{
    // Both views share places in the page's grid layout, so each name is shown in one view and
    // hidden in the other, and all of them must exist under m_tabs.
    for (const char* name : {"Frame7", "DBGrid2", "Command9"})
        m_tabs->findChild<QWidget*>(name)->setVisible(userFiles);
    for (const char* name : {"Frame8", "DBGrid1", "Command14", "Text1", "Command10", "List3"})
        m_tabs->findChild<QWidget*>(name)->setVisible(!userFiles);
    findChild<QPushButton*>("Command18")->setEnabled(userFiles);
    findChild<QPushButton*>("Command19")->setEnabled(!userFiles);
    // A grid hidden until now has no width yet: the page is laid out before it is measured.
    m_tabs->widget(kRemedialPage)->layout()->activate();
    // userFiles picks DBGrid2 (m_grids[1]); otherwise DBGrid1 (m_grids[0]) is sized.
    SetColumnShares(*m_grids[userFiles ? 1 : 0], 0.75);
}

// The list entry Unknown goes to its own query instead of the company query; any other entry's
// text is passed on as the company name.
void FrmMain::OnCompanyClicked(QListWidgetItem* item)
{
    const std::string company = item->text().toStdString();
    {
        const WaitCursor hourglass;
        try {
            if (company == "Unknown")
                BindUnknownOwnerFiles(*m_data9);
            else
                BindCompanyFiles(*m_data9, company);
            gridModel(1)->show(*m_data9);
        } catch (const StoreError&) {
            // Whatever the store error says, the grid is rebound to an empty result first and then
            // the fixed lookup message is shown.
            BindNoFiles(*m_data9);
            ShowGrid(1, *m_data9);
            MessageBox::show(MessageBox::Box{QString(), MessageBox::Icon::Warning, MessageBox::Buttons::Ok,
                                             kLookupFailed},
                             this);
        }
    }
    SetColumnShares(*m_grids[0], 0.75);
}

FrmAuth* FrmMain::ShowAuthorisation()
{
    // The dialog is a window of its own (it must stay usable while this one is disabled), so
    // this window ends it when it goes.
    delete m_authorisation;
    // The computer name is fetched through a callback, only when the dialog needs it.
    auto* dialog = new FrmAuth(*m_log, m_identity, [this] { return m_host.system.ComputerName(); }, this);
    m_authorisation = dialog;
    // A successful login that reports a full history shows Command17 on the Check Files page.
    connect(dialog, &FrmAuth::loginAccepted, this, [this](bool historyFull) {
        if (historyFull)
            SetCleanDatabaseVisible(true);
    });
    dialog->show();
    return dialog;
}

void FrmMain::SetCleanDatabaseVisible(bool visible)
{
    m_command17->setVisible(visible);
}

// Disabling saves each tab's enabled state and the menu item's state, then turns everything off
// except the Check Files tab; enabling restores the saved states.
void FrmMain::SetPagesEnabled(bool enabled)
{
    // Only the other pages' tabs: disabling the tab widget would grey the page that shows the run.
    if (!enabled) {
        // A grid's open read would hold back the scan's writes to the audit database.
        for (QueryGridModel* model : m_gridModels)
            model->releaseRead();
        if (m_report)
            m_report->releaseReads();
        // Cleared first, so a second disable in a row saves afresh instead of appending.
        m_tabsEnabledBeforeRun.clear();
        for (int page = 0; page < m_tabs->count(); ++page) {
            m_tabsEnabledBeforeRun.push_back(m_tabs->isTabEnabled(page));
            if (page != kCheckFilesPage)
                m_tabs->setTabEnabled(page, false);
        }
        m_cleanDBEnabledBeforeRun = m_mnuCleanDB->isEnabled();
        m_mnuCleanDB->setEnabled(false);
        return;
    }
    // The loop is bounded by the saved list, so an enable with nothing saved changes no tab.
    for (int page = 0; page < m_tabs->count() && page < static_cast<int>(m_tabsEnabledBeforeRun.size()); ++page)
        m_tabs->setTabEnabled(page, m_tabsEnabledBeforeRun[static_cast<std::size_t>(page)]);
    m_tabsEnabledBeforeRun.clear();
    // This restores the menu state the last disable saved.
    m_mnuCleanDB->setEnabled(m_cleanDBEnabledBeforeRun);
}

void FrmMain::SetCloseEnabled(bool enabled)
{
    findChild<QPushButton*>("Command7")->setEnabled(enabled);
}

void FrmMain::SetReportsEnabled(bool enabled)
{
    findChild<QPushButton*>("Command3")->setEnabled(enabled);
}

void FrmMain::HideFullReport()
{
    // "Full Re&port" belongs to the report window's work; until it exists there is nothing to hide.
    if (auto* fullReport = findChild<QWidget*>("Command22"))
        fullReport->hide();
}

// Turns on the same two controls that CheckAuditDatabase sets.
void FrmMain::EnableSummaryPage()
{
    m_tabs->setTabEnabled(kSummaryPage, true);
    m_mnuCleanDB->setEnabled(true);
}

bool FrmMain::isFullDB()
{
    return quernal::isFullDB(*m_log);
}

void FrmMain::CleanOnRequest()
{
    if (m_checkFilesPage->runInProgress()) {
        MessageBox::show("The database cannot be cleaned while files are being checked.",
                         this, MessageBox::Buttons::Ok, MessageBox::Icon::Information);
        return;
    }
    // Each unauthorised request goes through ShowAuthorisation, which deletes the previous dialog
    // and so removes that dialog's connection before a new one is made.
    if (!m_identity.authorised()) {
        // Cleaning destroys the audit trail that the login protects: whoever cleans logs in
        // first, as whoever checks files does. Asked again once the login dialog has gone.
        connect(ShowAuthorisation(), &FrmAuth::loginAccepted, this, &FrmMain::CleanOnRequest, Qt::QueuedConnection);
        return;
    }
    // Cleaning cannot be undone: Enter alone must not do it.
    const MessageBox::Box confirmation{QString::fromLatin1(MessageBox::kDefaultTitle), MessageBox::Icon::Question,
                                       MessageBox::Buttons::YesNo,
                                       "Are you sure you want to clean TQX 2000 database?", MessageBox::Answer::No};
    // Anything other than Yes, including closing the box, leaves the database untouched.
    if (MessageBox::show(confirmation, this) != MessageBox::Answer::Yes)
        return;
    {
        WaitCursor hourglass;
        try {
            // The hourglass's scope ends before the controls change below; on a store error
            // nothing is changed.
            CleanAuditDB(*m_log, *m_audit);
        } catch (const StoreError& error) {
            MessageBox::show(QString::fromStdString(error.what()), this);
            return;
        }
    }
    // Turns off the same controls CheckAuditDatabase sets, and hides the Check Files page's clean
    // button.
    SetCleanDatabaseVisible(false);
    m_tabs->setTabEnabled(kSummaryPage, false);
    m_mnuCleanDB->setEnabled(false);
}

void FrmMain::OnUpdateShortDate()
{
    // m_state.ShortDate and the short date format kept by Load go into the update; its outcome is
    // applied by FinishShortDateUpdate.
    FinishShortDateUpdate(RunShortDateUpdate(m_state.ShortDate, m_txtDate, m_host, m_state, this));
}

void FrmMain::FinishShortDateUpdate(const ShortDateUpdateOutcome& outcome)
{
    // The panel shows the new format only when the outcome asks for it. The short date is stored
    // either way, from the panel's text.
    if (outcome.showNewFormat)
        m_systemInfo->ShowUpdatedShortDate(QString::fromStdString(outcome.format), outcome.yearFirst);
    try {
        StoreShortDate();
    } catch (const StoreError& error) {
        MessageBox::show(QString::fromStdString(error.what()), this);
    }
}

void FrmMain::OnReports()
{
    const WaitCursor hourglass;
    // The Check Files page is skipped when reopening the current page, because OnPageChanged would
    // open a new login dialog there.
    if (!ChartsLoaded) {
        ComputeGraphs();
        ShowVendorGraph(false);
        // The graph computations leave Data10 on a graph query: the shown page binds its own
        // list again.
        if (m_tabs->currentIndex() != kCheckFilesPage)
            OnPageChanged(m_tabs->currentIndex());
    }
    // The report window is made once and kept. If Load fails, the unique_ptr deletes it, so the
    // next click tries again.
    if (!m_report) {
        auto report = std::make_unique<FrmRep>(*this, m_host, m_state, *m_printer);
        try {
            report->Load();
        } catch (const StoreError& error) {
            MessageBox::show(QString::fromStdString(error.what()), this);
            return;
        }
        // From here m_report owns the window, and the destructor deletes it.
        m_report = report.release();
    }
    m_report->show();
    m_report->raise();
    m_report->activateWindow();
}

void FrmMain::PrintTemplate(const QString& templateName)
{
    // Every template is printed with the same data file name. An empty result means the print
    // succeeded; otherwise the text is shown as an error.
    const QString error = m_printer->PrintTemplate(templateName, "tqxaudit.dat");
    if (!error.isEmpty())
        MessageBox::show(MessageBox::Box{QString(), MessageBox::Icon::Critical, MessageBox::Buttons::Ok, error}, this);
}

QString FrmMain::HelpTopicOf(const QWidget& window) const
{
    static const QString kPageTopics[] = {"page-audit",       "page-system",           "page-error2004",
                                          "page-check-files", "page-application-audit", "page-file-information",
                                          "page-summary",     "page-remedial",          "page-next-step"};
    static const std::map<QString, QString> kWindowTopics = {
        {"FrmRep", "report-window"}, {"ReportPreview", "printing"},   {"FrmAuth", "login"},
        {"FrmSummary", "dlg-results"}, {"FrmUnreadable", "dlg-unreadable"}, {"FrmInfo", "dlg-file-information"},
        {"FrmAbout", "dlg-about"}};
    // For this window the topic follows the current tab. An index outside the table, such as -1
    // when no tab is current, gives contents.
    if (&window == this) {
        const int page = m_tabs->currentIndex();
        return page >= 0 && page < static_cast<int>(std::size(kPageTopics)) ? kPageTopics[page] : "contents";
    }
    // Any other window is looked up by its object name; FrmAbout, for example, sets its own name
    // to FrmAbout.
    const auto topic = kWindowTopics.find(window.objectName());
    return topic != kWindowTopics.end() ? topic->second : QStringLiteral("contents");
}

void FrmMain::OnContents()
{
    ShowHelp(QString::fromStdString(m_programFolder) + "ZEZIREZ.HLP", "contents", this);
}

void FrmMain::ShowAbout()
{
    // The dialog deletes itself on close, so each request builds a new one.
    auto* about = new FrmAbout(this);
    about->show();
}

void FrmMain::EndProgram()
{
    // A run in progress stops after rolling back the file it was scanning.
    m_checkFilesPage->StopRunAndWait();
    // The window is hidden before quitting, so it goes at once while the event loop winds down.
    hide();
    QCoreApplication::quit();
}

void FrmMain::closeEvent(QCloseEvent* event)
{
    // Closing the window takes the same path as Exit, except that the window is not hidden first;
    // the close is accepted only after any run has stopped.
    m_checkFilesPage->StopRunAndWait();
    event->accept();
    QCoreApplication::quit();
}

} // namespace quernal
