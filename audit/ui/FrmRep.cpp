/*
 * Builds and runs the report window: a teal top-level widget whose eight report buttons each
 * switch the shown area among three query grids, a system-information panel and a summary-graphs
 * panel. Load opens the log and audit databases and their three data sources, then places the
 * window and lays out every control in twips. resizeEvent repeats the layout, but only once Load
 * has opened the log. Each view binds a query to its data source and shows it in a grid. It also
 * records the state that PrintShownView reads to choose a report template and data file: which
 * area is visible, m_printAudit, and the licence buttons' enabled state. The summary graphs are
 * copied from the main window once, and short-date updates from the system panel are handed back
 * to the main window.
 */
#include "audit/ui/FrmRep.h"

#include "audit/store/AuditDatabases.h"
#include "audit/store/AuditQueries.h"
#include "audit/store/StoreError.h"
#include "audit/sysinfo/ShortDateUpdate.h"
#include "audit/sysinfo/SystemInfoDisplay.h"
#include "audit/sysinfo/SystemInfoPanel.h"
#include "audit/ui/FrmMain.h"
#include "audit/ui/Graph.h"
#include "audit/ui/QueryGridModel.h"
#include "audit/ui/ReportGrid.h"
#include "audit/ui/ReportLayout.h"
#include "audit/ui/ReportPrinter.h"
#include "audit/ui/SummaryGraphs.h"
#include "audit/widgets/MessageBox.h"
#include "audit/widgets/Twips.h"
#include "audit/widgets/WaitCursor.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace quernal {

namespace {

// Background of the window itself; buildControls gives the grids, panels and buttons a plain
// palette so they do not take this colour.
const QColor kTeal(0, 128, 128);

// Heading shown by Load. It differs from the one shown when the diagnosed-files view is chosen
// later.
const QString kLoadHeading = "List of diagnosed files with short date usage";
// Shared by the software licence view and both of its list switches, so the caption stays the same
// when the list changes.
const QString kLicenceCaption = "Software licence audit";

// The window's layout, in twips of its inside.
constexpr int kGridLeft = 150;
// The layout is made for desktops from this size on; a smaller window would cut it off.
constexpr QSize kSmallestDesktop(1024, 700);
constexpr int kBackdropTop = 720;
constexpr int kBackdropHeight = 1125;
constexpr int kFirstRowTop = 800;
constexpr int kSecondRowTop = 1330;
// Four buttons of this width, spaced by the layout's rule, sit evenly on the backdrop.
constexpr int kReportButtonWidth = 1870;
constexpr int kBottomButtonWidth = 1215;
constexpr int kSwitchButtonWidth = 2400;
constexpr int kBottomGap = 990;
constexpr int kRowButtonWidth = 495;
constexpr int kRowButtonHeight = 375;
// Object names of the report buttons. They pair by index with kReportButtonTexts and with the
// views array in buildControls, so all three must keep the same order.
const std::array<const char*, 8> kReportButtonNames = {"Command2", "Command3", "Command4", "Command5",
                                                       "Command6", "Command9", "Command10", "Command11"};
const std::array<const char*, 8> kReportButtonTexts = {
    "Files with short dates", "Scanned files", "System information", "File information",
    "Summary information",    "User files",    "Application files",  "Software license audit"};

// The parent takes ownership of the button, so callers keep only the raw pointer.
QPushButton* Button(const char* name, const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    return button;
}

// Twips of the inside of a widget.
int WidthInTwips(const QWidget& widget)
{
    // Falls back to 96 dpi when the widget is not yet on a screen.
    return PixelsToTwips(widget.width(), widget.screen() ? widget.screen()->logicalDotsPerInchX() : 96.0);
}

int HeightInTwips(const QWidget& widget)
{
    return PixelsToTwips(widget.height(), widget.screen() ? widget.screen()->logicalDotsPerInchY() : 96.0);
}

// At least the design width, wider where this desktop's font needs it.
int ButtonWidthTwips(const QPushButton& button, int designWidth)
{
    const double dpi = button.screen() ? button.screen()->logicalDotsPerInchX() : 96.0;
    return std::max(designWidth, PixelsToTwips(button.sizeHint().width(), dpi));
}

// Lets the layout pass a whole twips rectangle from ReportPanels straight through.
void PlaceInTwips(QWidget& control, const QRect& twips)
{
    quernal::PlaceInTwips(control, twips.left(), twips.top(), twips.width(), twips.height());
}

} // namespace

// The window has no parent, so it is a separate top-level window. With WA_DeleteOnClose, closing
// it through the Close button or the title bar destroys the object.
FrmRep::FrmRep(FrmMain& main, const HostServices& host, SystemState& state, ReportPrinter& printer)
    : QWidget(nullptr, Qt::Window), m_main(main), m_host(host), m_state(state), m_printer(printer)
{
    setObjectName("FrmRep");
    setWindowTitle("TQX 2000 PC Audit Reports");
    setAttribute(Qt::WA_DeleteOnClose);
    QPalette teal = palette();
    teal.setColor(QPalette::Window, kTeal);
    setPalette(teal);
    setAutoFillBackground(true);
    buildControls();
}

// The FrmRep members, including the databases and data sources, are destroyed before the QWidget
// base deletes the child grids. Clearing the models here makes them drop what they read before
// those connections go.
FrmRep::~FrmRep()
{
    // The grids read through the window's own connections, which go before the grids do.
    for (ReportGrid* grid : {m_dbGrid1, m_dbGrid5, m_dbGrid6})
        grid->model().clear();
}

void FrmRep::buildControls()
{
    // The desktop's own background for the grids, panels and buttons on the teal window: set
    // explicitly, since a palette equal to the application's would inherit the teal.
    QPalette plain = QApplication::palette();
    // Setting the Window role explicitly makes this palette differ from the application's, so the
    // children keep it instead of inheriting the teal.
    plain.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));

    m_label1 = new QLabel(this);
    m_label1->setObjectName("Label1");
    QPalette white = m_label1->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    m_label1->setPalette(white);
    QFont heading = m_label1->font();
    heading.setBold(true);
    // The heading is 1.4 times the default size. Because ShowHeading calls adjustSize, the label
    // grows to fit it.
    heading.setPointSizeF(heading.pointSizeF() * 1.4);
    m_label1->setFont(heading);
    m_label1->setAlignment(Qt::AlignCenter);

    // Command1 has no text and stays disabled. LayOut stretches it behind the report buttons and
    // lowers it, so it serves only as their backdrop.
    m_command1 = Button("Command1", QString(), this);
    m_command1->setEnabled(false);
    for (std::size_t index = 0; index < m_reportButtons.size(); ++index)
        m_reportButtons[index] = Button(kReportButtonNames[index], kReportButtonTexts[index], this);
    // In the same order as kReportButtonNames. Each lambda captures its view by value, so every
    // button keeps its own view after this array is gone.
    const std::array<View, 8> views = {View::DiagnosedFiles,  View::ScannedFiles, View::SystemInformation,
                                       View::FileInformation, View::Summary,      View::UserFiles,
                                       View::ApplicationFiles, View::SoftwareLicence};
    for (std::size_t index = 0; index < views.size(); ++index)
        connect(m_reportButtons[index], &QPushButton::clicked, this, [this, view = views[index]] { ShowView(view); });

    m_dbGrid1 = new ReportGrid("DBGrid1", this);
    m_dbGrid1->setCaption("Diagnosed Files");
    m_dbGrid5 = new ReportGrid("DBGrid5", this);
    m_dbGrid5->setCaption("Diagnostic History");
    m_dbGrid6 = new ReportGrid("DBGrid6", this);
    for (ReportGrid* grid : {m_dbGrid1, m_dbGrid5, m_dbGrid6})
        grid->setPalette(plain);

    // Picture2 is only a container. ShowArea, PlacePanels and Load all reach it through
    // m_systemInfo->parentWidget(), so the panel must stay its child.
    auto* picture2 = new QWidget(this);
    picture2->setObjectName("Picture2");
    m_systemInfo = new SystemInfoPanel(SystemInfoPanel::ButtonNames{"Command12", "Command13"}, picture2);
    m_systemInfo->setPalette(plain);
    m_systemInfo->setAutoFillBackground(true);
    connect(m_systemInfo, &SystemInfoPanel::updateClicked, this, &FrmRep::OnUpdateShortDate);
    connect(m_systemInfo, &SystemInfoPanel::viewerClicked, this, [this] { StartProcessViewer(m_host, this); });

    m_picture3 = new QWidget(this);
    m_picture3->setObjectName("Picture3");
    QPalette graphsBackground = plain;
    graphsBackground.setColor(QPalette::Window, Qt::white);
    m_picture3->setPalette(graphsBackground);
    m_picture3->setAutoFillBackground(true);
    // MakeSummaryGraphs fills the four slots. Slot 2 (graph 3) is the one that More and Prev show
    // alone.
    m_graphs = MakeSummaryGraphs(m_picture3);
    m_more = Button("Command15", "&More >>", m_picture3);
    m_prev = Button("Command16", "<< &Prev", m_picture3);
    m_more->setPalette(plain);
    m_prev->setPalette(plain);
    connect(m_more, &QPushButton::clicked, this, [this] { ShowVendorGraph(true); });
    connect(m_prev, &QPushButton::clicked, this, [this] { ShowVendorGraph(false); });

    m_firstRow = Button("SSCommand1", QString(), this);
    m_firstRow->setIcon(style()->standardIcon(QStyle::SP_MediaSkipBackward));
    m_firstRow->setToolTip("First row");
    m_lastRow = Button("SSCommand2", QString(), this);
    m_lastRow->setIcon(style()->standardIcon(QStyle::SP_MediaSkipForward));
    m_lastRow->setToolTip("Last row");
    connect(m_firstRow, &QPushButton::clicked, this, [this] { MoveToRow(false); });
    connect(m_lastRow, &QPushButton::clicked, this, [this] { MoveToRow(true); });

    m_allApplications = Button("Command14", "All Applications", this);
    m_shortDateApplications = Button("Command17", "Apps with short date usage", this);
    connect(m_allApplications, &QPushButton::clicked, this, [this] { ShowLicenceList(false); });
    connect(m_shortDateApplications, &QPushButton::clicked, this, [this] { ShowLicenceList(true); });
    m_print = Button("Command7", "&Print/Preview", this);
    m_close = Button("Command8", "&Close", this);
    connect(m_print, &QPushButton::clicked, this, &FrmRep::PrintShownView);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    for (QPushButton* button : {m_firstRow, m_lastRow, m_allApplications, m_shortDateApplications, m_print, m_close})
        button->setPalette(plain);
    for (QPushButton* button : m_reportButtons)
        button->setPalette(plain);
}

// The databases and sources must exist before any view binds a query. If opening a database
// throws, the error reaches the caller with the layout not yet done.
void FrmRep::Load()
{
    const std::string& folder = m_main.programFolder();
    m_log.emplace(OpenAuditDatabase(folder, AuditDb::Log));
    m_audit.emplace(OpenAuditDatabase(folder, AuditDb::TqxAudit));
    // The diagnosed and scanned lists both read the log database, each through its own source; the
    // four audit views all share m_data6.
    m_data1.emplace(*m_log);
    m_data5.emplace(*m_log);
    m_data6.emplace(*m_audit);
    ConnectDrivePanel(*m_systemInfo, m_host);

    // Order matters: PlaceWindow fixes the size, LayOut stores m_gridHeightTwips, and PlacePanels
    // reads that height.
    PlaceWindow();
    LayOut();
    PlacePanels();

    // The window opens on the diagnosed-files grid without calling ShowArea, so every other area
    // is hidden here by hand.
    m_dbGrid5->hide();
    m_dbGrid6->hide();
    m_allApplications->hide();
    m_shortDateApplications->hide();
    ShowHeading(kLoadHeading);
    BindDiagnosedFiles(*m_data1);
    if (ShowRows(*m_dbGrid1, *m_data1))
        m_dbGrid1->fitCaptionsFirstColumnWide();

    m_systemInfo->parentWidget()->hide();
    m_picture3->hide();
    // Starts the summary in its three-graph page: the vendor graph is hidden and Prev is disabled
    // until More is pressed.
    m_graphs[2]->hide();
    m_prev->setEnabled(false);
    // A reload copies the main window's graphs again the first time the summary is shown.
    m_graphsCopied = false;
}

void FrmRep::PlaceWindow()
{
    // The whole screen but its panels, the title bar included, and 50 twips less high; never
    // smaller than that on the smallest desktop the layout is made for, unless the screen is.
    const QScreen* screen = m_main.screen() ? m_main.screen() : QGuiApplication::primaryScreen();
    // Without a screen, an 800 by 600 area is assumed.
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    // Example: with a 1920 by 1040 available area, a 30-pixel title bar and 50 twips (about 3
    // pixels at 96 dpi), the window is about 1920 by 1007. Its minimum is 1024 wide and about 667
    // high.
    const int belowTitle = titleBar + TwipsToPixelsY(50, this);
    setMinimumSize(std::min(kSmallestDesktop.width(), area.width()),
                   std::min(kSmallestDesktop.height(), area.height()) - belowTitle);
    resize(area.width(), area.height() - belowTitle);
    move(area.topLeft());
}

void FrmRep::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The layout follows the window once it has one (Load places it first).
    if (!m_log)
        return;
    LayOut();
    PlacePanels();
    // Keeps the heading centred at its current height; ShowHeading sets it the same way.
    m_label1->move((width() - m_label1->width()) / 2, m_label1->y());
}

void FrmRep::LayOut()
{
    const int width = WidthInTwips(*this);
    const int height = HeightInTwips(*this);

    // Stored so PlaceGrid and PlacePanels, which run after this, size the grids and panels to the
    // same height.
    const int gridHeight = ReportGridHeight(height);
    m_gridHeightTwips = gridHeight;
    for (ReportGrid* grid : {m_dbGrid1, m_dbGrid5, m_dbGrid6})
        PlaceGrid(*grid);
    const int rowTop = ReportButtonRowTop(gridHeight);

    // Horizontal distance between the columns of the report buttons. Example: a 15360-twip-wide
    // window gives (15360 - 9025) / 3 + 1985 = 2111 + 1985 = 4096.
    const int step = (width - 1200 - 7825) / 3 + 1985;
    int buttonsRight = 0;
    for (std::size_t index = 0; index < m_reportButtons.size(); ++index) {
        QPushButton& button = *m_reportButtons[index];
        // Indexes 0 to 3 fill the first row and 4 to 7 the second. Both rows share the same four
        // column positions.
        const int left = kReportBackdropLeft + 200 + static_cast<int>(index % 4) * step;
        const int buttonWidth = ButtonWidthTwips(button, kReportButtonWidth);
        PlaceInTwips(button, left, index < 4 ? kFirstRowTop : kSecondRowTop, buttonWidth, kReportButtonHeight);
        buttonsRight = std::max(buttonsRight, left + buttonWidth);
    }
    // Where this desktop's font widens the buttons, the backdrop grows with them.
    PlaceInTwips(*m_command1, kReportBackdropLeft, kBackdropTop, std::max(width - 800, buttonsRight + 200 - kReportBackdropLeft),
                 kBackdropHeight);
    // Lowered so the backdrop never covers the report buttons drawn over it.
    m_command1->lower();

    // Print and Close share one width, the wider of the two, so the pair stays symmetric.
    const int bottomWidth = std::max(ButtonWidthTwips(*m_print, kBottomButtonWidth),
                                     ButtonWidthTwips(*m_close, kBottomButtonWidth));
    // Centres the pair with kBottomGap between them. Example: a width of 15360 and buttons 1215
    // wide give a Print left of (15360 - 2430 - 990) / 2 = 5970 and a Close left of 5970 + 1215 +
    // 990 = 8175.
    const int printLeft = (width - 2 * bottomWidth - kBottomGap) / 2;
    const int closeLeft = printLeft + bottomWidth + kBottomGap;
    PlaceInTwips(*m_print, printLeft, rowTop, bottomWidth, kReportButtonHeight);
    PlaceInTwips(*m_close, closeLeft, rowTop, bottomWidth, kReportButtonHeight);
    const int allWidth = ButtonWidthTwips(*m_allApplications, kSwitchButtonWidth);
    // The licence list switches sit one gap outside Print on the left and outside Close on the
    // right.
    PlaceInTwips(*m_allApplications, printLeft - kBottomGap - allWidth, rowTop, allWidth, kReportButtonHeight);
    PlaceInTwips(*m_shortDateApplications, closeLeft + bottomWidth + kBottomGap, rowTop,
                 ButtonWidthTwips(*m_shortDateApplications, kSwitchButtonWidth), kReportButtonHeight);

    const int underGrid = kReportGridTop + gridHeight + 10;
    PlaceInTwips(*m_firstRow, kGridLeft, underGrid, kRowButtonWidth, kRowButtonHeight);
    // Ends at the grid's right edge (kGridLeft plus the grid's width - 400 twips), so the two row
    // buttons bracket the grid.
    PlaceInTwips(*m_lastRow, kGridLeft + (width - 400) - kRowButtonWidth, underGrid, kRowButtonWidth,
                 kRowButtonHeight);
}

void FrmRep::PlacePanels()
{
    const double dpiX = screen() ? screen()->logicalDotsPerInchX() : 96.0;
    const double dpiY = screen() ? screen()->logicalDotsPerInchY() : 96.0;
    // The panel's size hint in twips, so LayOutReportPanels can give the system panel the room its
    // contents ask for.
    const QSize systemNeeds(PixelsToTwips(m_systemInfo->sizeHint().width(), dpiX),
                            PixelsToTwips(m_systemInfo->sizeHint().height(), dpiY));
    const ReportPanels panels = LayOutReportPanels(WidthInTwips(*this), m_gridHeightTwips, systemNeeds);
    QWidget& picture2 = *m_systemInfo->parentWidget();
    PlaceInTwips(picture2, panels.systemPanel);
    // The panel fills its container, which PlacePanels has just sized.
    m_systemInfo->setGeometry(picture2.rect());
    PlaceInTwips(*m_picture3, panels.graphsPanel);
    for (std::size_t index = 0; index < m_graphs.size(); ++index)
        PlaceInTwips(*m_graphs[index], panels.graphs[index]);
    PlaceInTwips(*m_prev, panels.prev);
    PlaceInTwips(*m_more, panels.more);
}

void FrmRep::PlaceGrid(ReportGrid& grid)
{
    PlaceInTwips(grid, kGridLeft, kReportGridTop, WidthInTwips(*this) - 400, m_gridHeightTwips);
}

void FrmRep::ShowHeading(const QString& text)
{
    // Hidden while the text and size change, then shown again once centred.
    m_label1->hide();
    m_label1->setText(text);
    m_label1->adjustSize();
    // Converts a top of 240 twips to pixels for this label. The horizontal place is computed from
    // the label's new width instead.
    const QRect place = TwipsRect(0, 240, 0, 0, m_label1);
    m_label1->move((width() - m_label1->width()) / 2, place.top());
    m_label1->show();
}

void FrmRep::ShowArea(QWidget* area)
{
    // Exactly one of the five areas ends up visible. An area not in this list would hide all five.
    for (QWidget* each : {static_cast<QWidget*>(m_dbGrid1), static_cast<QWidget*>(m_dbGrid5),
                          static_cast<QWidget*>(m_dbGrid6), m_systemInfo->parentWidget(), m_picture3})
        each->setVisible(each == area);
    const bool grid = area == m_dbGrid1 || area == m_dbGrid5 || area == m_dbGrid6;
    m_firstRow->setVisible(grid);
    m_lastRow->setVisible(grid);
    m_allApplications->hide();
    m_shortDateApplications->hide();
    // Enabled on every view change, so Print always acts on the view now shown.
    m_print->setEnabled(true);
}

bool FrmRep::ShowRows(ReportGrid& grid, DataSource& source)
{
    // The wait cursor lasts for the scope, covering only the query.
    const WaitCursor hourglass;
    try {
        grid.show(source);
        return true;
    } catch (const StoreError& error) {
        // A failed query leaves an empty grid instead of the previous view's rows. The false
        // result tells callers not to fit columns to it.
        grid.model().clear();
        MessageBox::show(QString::fromStdString(error.what()), this);
        return false;
    }
}

void FrmRep::ShowView(View view)
{
    switch (view) {
    case View::DiagnosedFiles:
        ShowHeading("List of files diagnosed with short dates");
        ShowArea(m_dbGrid1);
        BindDiagnosedFiles(*m_data1);
        if (ShowRows(*m_dbGrid1, *m_data1))
            m_dbGrid1->fitCaptionsFirstColumnWide();
        break;
    case View::ScannedFiles:
        ShowHeading("List of all files scanned");
        ShowArea(m_dbGrid5);
        BindScannedFiles(*m_data5);
        if (ShowRows(*m_dbGrid5, *m_data5))
            m_dbGrid5->fitCaptionsFirstColumnWide();
        break;
    case View::SystemInformation:
        ShowHeading("Information relating to the PC performing the audit");
        ShowSystemInformation();
        break;
    case View::FileInformation:
        ShowHeading("Information relating to each file identified as containing short dates");
        ShowAuditView("FileInfo", BindFileInformation, "File Information");
        // Fixed widths for the seven columns of the file information list, set after the rows are
        // shown.
        m_dbGrid6->setColumnWidthsInTwips({4000, 800, 800, 2000, 2000, 800, 800});
        break;
    case View::Summary:
        ShowHeading("Graphical representations of the information obtained");
        ShowSummary();
        break;
    case View::UserFiles:
        ShowHeading("Files which have been identified as user files or those which do not claim copyright");
        ShowAuditView("User", BindUserFiles, "User Files");
        m_dbGrid6->shareWidth(1);
        break;
    case View::ApplicationFiles:
        ShowHeading("Application files and files which contain copyright ownership information");
        ShowAuditView("AppFiles", BindApplicationFiles, "Application Files");
        m_dbGrid6->shareWidth(2);
        break;
    case View::SoftwareLicence:
        ShowHeading("List of all applications on the audited PC as contained in the various application files");
        ShowAuditView("License", BindAllApplications, kLicenceCaption);
        m_dbGrid6->shareWidth(2);
        // The view opens on the full list, so its own switch is disabled and the short-date switch
        // enabled. PrintShownView reads these states to choose the template.
        m_allApplications->show();
        m_allApplications->setEnabled(false);
        m_shortDateApplications->show();
        m_shortDateApplications->setEnabled(true);
        break;
    }
}

// m_printAudit is set even when the query fails. PrintShownView relies on it to tell the four
// audit views apart.
void FrmRep::ShowAuditView(const char* printAudit, void (*bind)(DataSource&), const QString& caption)
{
    ShowArea(m_dbGrid6);
    bind(*m_data6);
    m_dbGrid6->setCaption(caption);
    ShowRows(*m_dbGrid6, *m_data6);
    m_printAudit = printAudit;
}

void FrmRep::ShowLicenceList(bool shortDatesOnly)
{
    if (shortDatesOnly)
        BindApplicationsWithShortDates(*m_data6);
    else
        BindAllApplications(*m_data6);
    m_dbGrid6->setCaption(kLicenceCaption);
    if (ShowRows(*m_dbGrid6, *m_data6))
        m_dbGrid6->shareWidth(2);
    // The switch for the list now shown is disabled, even when ShowRows failed.
    m_allApplications->setEnabled(shortDatesOnly);
    m_shortDateApplications->setEnabled(!shortDatesOnly);
}

void FrmRep::ShowSystemInformation()
{
    const WaitCursor hourglass;
    // The pattern read here is what OnUpdateShortDate later passes on. The update button sits on
    // the panel that only this view shows.
    m_iniShortDate = DisplaySystemInfo(*m_systemInfo, m_host, m_state);
    ShowArea(m_systemInfo->parentWidget());
}

void FrmRep::ShowSummary()
{
    // Copied once per window. Later changes to the main window's graphs show only in a newly
    // loaded report window.
    if (!m_graphsCopied) {
        CopySummaryGraphs({m_main.graph(1), m_main.graph(2), m_main.graph(3), m_main.graph(4)}, m_graphs);
        m_graphsCopied = true;
    }
    ShowArea(m_picture3);
}

void FrmRep::ShowVendorGraph(bool vendorsAlone)
{
    // More shows graph 3 alone and Prev brings back the other three. Exactly one of the two
    // buttons is enabled at a time.
    m_graphs[2]->setVisible(vendorsAlone);
    for (Graph* graph : {m_graphs[0], m_graphs[1], m_graphs[3]})
        graph->setVisible(!vendorsAlone);
    m_more->setEnabled(!vendorsAlone);
    m_prev->setEnabled(vendorsAlone);
}

void FrmRep::MoveToRow(bool last)
{
    // An empty list or a read that fails leaves the grid as it is, without a word.
    try {
        // Row buttons are visible only while a grid is shown. When neither the diagnosed nor the
        // scanned grid is visible, the grid in view is DBGrid6.
        ReportGrid* grid = m_dbGrid6;
        if (!m_dbGrid1->isHidden()) {
            grid = m_dbGrid1;
            // The log grids are shown again from their source before moving, so the first or last
            // row is that of a fresh read. DBGrid6 moves within what it already shows.
            grid->show(*m_data1);
        } else if (!m_dbGrid5->isHidden()) {
            grid = m_dbGrid5;
            grid->show(*m_data5);
        }
        if (last)
            grid->moveToLastRow();
        else
            grid->moveToFirstRow();
    } catch (const StoreError&) {
    }
}

void FrmRep::PrintShownView()
{
    QString error;
    // A visible graphs panel is printed as a picture. Every other view goes through a report
    // template and a data file, whose name defaults to the audit database's file.
    if (!m_picture3->isHidden()) {
        error = m_printer.PrintPicture(*this);
    } else {
        QString templateName;
        QString dataFile = "tqxaudit.dat";
        if (!m_dbGrid1->isHidden()) {
            templateName = "qn1.rpt";
            dataFile = "log.dat";
        } else if (!m_dbGrid5->isHidden()) {
            templateName = "qn5.rpt";
            dataFile = "log.dat";
        } else if (!m_systemInfo->parentWidget()->isHidden()) {
            templateName = "PCInfo.rpt";
            dataFile = "SysInfo.dat";
        } else if (m_printAudit == "FileInfo") {
            templateName = "FileInfo.rpt";
        } else if (m_printAudit == "User") {
            templateName = "User.rpt";
        } else if (m_printAudit == "AppFiles") {
            templateName = "AppFiles.rpt";
        } else {
            // "Apps with short date usage" is disabled while its list is the one shown.
            templateName = m_shortDateApplications->isEnabled() ? "License.rpt" : "Licensd.rpt";
        }
        error = m_printer.PrintTemplate(templateName, dataFile);
    }
    // An empty text from the printer means no message box.
    if (!error.isEmpty())
        MessageBox::show(error, this);
}

void FrmRep::OnUpdateShortDate()
{
    // The outcome drives both the panel, which shows the new format only when asked to, and the
    // main window's own follow-up.
    const ShortDateUpdateOutcome outcome = RunShortDateUpdate(m_state.ShortDate, m_iniShortDate, m_host, m_state, this);
    if (outcome.showNewFormat)
        m_systemInfo->ShowUpdatedShortDate(QString::fromStdString(outcome.format), outcome.yearFirst);
    m_main.FinishShortDateUpdate(outcome);
}

void FrmRep::releaseReads()
{
    // Each grid ends its open read. The grids stay bound to their sources.
    for (ReportGrid* grid : {m_dbGrid1, m_dbGrid5, m_dbGrid6})
        grid->model().releaseRead();
}

} // namespace quernal
