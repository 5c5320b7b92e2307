#pragma once

#include "audit/auth/FrmAuth.h"
#include "audit/detect/Identity.h"
#include "audit/scan/CheckFilesHost.h"
#include "audit/scan/HostRunEnvironment.h"
#include "audit/scan/ScanRunEngine.h"
#include "audit/store/DataSource.h"
#include "audit/store/Database.h"
#include "audit/sysinfo/HostServices.h"
#include "audit/sysinfo/PcInformation.h"
#include "audit/ui/FrmRep.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTabWidget;
class QTableView;

namespace quernal {

class CheckFilesPage;
class CheckFilesStartUp;
class Graph;
class QueryGridModel;
class ReportPrinter;
class SystemInfoPanel;
struct ShortDateUpdateOutcome;

// "TQX 2000 PC Audit": the audit's main window with its nine pages. Load() is the program's
// start: it binds the four databases of the program folder, rebuilds the system tables and
// shows the window.
class FrmMain : public QMainWindow, public CheckFilesHost {
    Q_OBJECT
public:
    enum Page { kAuditPage = 0, kSystemPage, kError2004Page, kCheckFilesPage, kApplicationPage,
                kFileInformationPage, kSummaryPage, kRemedialPage, kNextStepPage };

    FrmMain(std::string programFolder, const HostServices& host, SystemState& state, QWidget* parent = nullptr);
    ~FrmMain() override;

    // The Check Files page hands its start-up steps in before Load().
    void setCheckFilesStartUp(CheckFilesStartUp* steps) { m_checkFiles = steps; }
    // The report control both windows print through; it outlives the window.
    void setReportPrinter(ReportPrinter& printer) { m_printer = &printer; }

    // The start-up sequence. False when the program cannot start (a database or table is
    // missing); the box saying why has then been shown.
    bool Load();

    const std::string& programFolder() const { return m_programFolder; }   // Pathtxt
    const std::string& TxtDate() const { return m_txtDate; }
    bool ChartsLoaded = false;

    DataSource& Data1() { return *m_data1; }
    DataSource& Data2() { return *m_data2; }
    DataSource& Data3() { return *m_data3; }
    DataSource& Data7() { return *m_data7; }
    DataSource& Data8() { return *m_data8; }
    DataSource& Data9() { return *m_data9; }
    DataSource& Data10() { return *m_data10; }
    DataSource& Data11() { return *m_data11; }

    CheckFilesPage* checkFilesPage() const { return m_checkFilesPage; }
    SystemInfoPanel& systemInfoPanel() const { return *m_systemInfo; }
    Graph* graph(int number) const { return m_graphs.at(static_cast<std::size_t>(number - 1)); }
    // The grid models of DBGrid1 to DBGrid4.
    QueryGridModel* gridModel(int number) const { return m_gridModels.at(static_cast<std::size_t>(number - 1)); }
    QAction* mnuCleanDB() const { return m_mnuCleanDB; }

    // Company list and its grid, after start-up and after every scan run.
    void FillOwnerList() override;
    // The four summary graphs and GraphsInfo, worked out again from the databases.
    void ComputeGraphs();
    // The drive panel for one drive; the drive-list change runs it.
    int GetDriveInfo(const std::string& root);
    void SavePCInfo();
    // The short-date update's last step: the shown short date into PCInfo.
    void StoreShortDate();
    // What this window shows and stores after an update run here or in the report window.
    void FinishShortDateUpdate(const ShortDateUpdateOutcome& outcome);
    // The report window while it is open, else null.
    FrmRep* reportWindow() const { return m_report; }
    void ShowAbout();

    // Who passed the authorisation dialog last; every log row of a run carries it.
    Identity& identity() { return m_identity; }
    // The authorisation dialog while it is open, else null.
    FrmAuth* authorisationDialog() const { return m_authorisation; }
    // Whether the diagnosis history is large enough to offer cleaning.
    bool isFullDB() override;
    // The menu entry and Command17: empties the audit trail after the user's confirmation;
    // refused while a scan run writes the tables.
    void CleanOnRequest();

    // The main window's side of a scan run on the Check Files page.
    void SetPagesEnabled(bool enabled) override;
    void SetCloseEnabled(bool enabled) override;
    void SetReportsEnabled(bool enabled) override;
    void HideFullReport() override;
    void SetCleanDatabaseVisible(bool visible) override;
    void MarkChartsStale() override { ChartsLoaded = false; }
    void EnableSummaryPage() override;

signals:
    void CheckFilesPageOpened();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildPages();
    QWidget* buildAuditPage();
    QWidget* buildApplicationPage();
    QWidget* buildFileInformationPage();
    QWidget* buildSummaryPage();
    QWidget* buildRemedialPage();
    QWidget* buildNextStepPage();
    void buildMenus();

    void BindDataSources();
    void RebuildDriveRows();
    void PlaceGraphs();
    void CheckAuditDatabase();
    void OnPageChanged(int page);
    void OpenApplicationPage();
    void OpenFileInformationPage();
    void OpenSummaryPage();
    void OpenRemedialPage();
    void OnRibbonClicked(bool pressed);
    void OnCompanyClicked(QListWidgetItem* item);
    void ShowVendorGraph(bool vendorsAlone);
    void ShowRemedialView(bool userFiles);
    // Shows a grid's data source in it; false, after a box with the store's text, when the
    // query cannot be run.
    bool ShowGrid(int number, DataSource& source);
    void SetColumnShares(QTableView& grid, double firstShare);
    // Shows the login dialog; a login with a full history offers cleaning.
    FrmAuth* ShowAuthorisation();
    // The help topic of a window of the program: a page of this one, or a dialog's or window's own.
    QString HelpTopicOf(const QWidget& window) const;
    void OnUpdateShortDate();
    void OnReports();
    // Runs a template of the program folder on TQXAUDIT.dat; an error shows without a title.
    void PrintTemplate(const QString& templateName);
    void OnContents();
    void EndProgram();

    std::string m_programFolder;
    const HostServices& m_host;
    SystemState& m_state;
    CheckFilesStartUp* m_checkFiles = nullptr;
    std::string m_txtDate;
    PcInformation m_pcInfo;

    std::optional<Database> m_tqx;
    std::optional<Database> m_log;
    std::optional<Database> m_audit;
    std::optional<Database> m_sysInfo;
    std::optional<DataSource> m_data1, m_data2, m_data3, m_data7, m_data8, m_data9, m_data10, m_data11;

    QTabWidget* m_tabs = nullptr;
    SystemInfoPanel* m_systemInfo = nullptr;
    std::array<Graph*, 4> m_graphs{};
    QListWidget* m_list3 = nullptr;
    std::array<QTableView*, 4> m_grids{};
    std::array<QueryGridModel*, 4> m_gridModels{};
    QLabel* m_label40 = nullptr;
    QAction* m_mnuCleanDB = nullptr;
    // What a run disabled, to be given back as it was when the run ends.
    std::vector<bool> m_tabsEnabledBeforeRun;
    bool m_cleanDBEnabledBeforeRun = false;
    Identity m_identity;
    QPointer<FrmAuth> m_authorisation;
    HostRunEnvironment m_runHost;
    ScanRunEngine m_engine;
    CheckFilesPage* m_checkFilesPage = nullptr;
    QPushButton* m_command17 = nullptr;
    ReportPrinter* m_printer;
    QPointer<FrmRep> m_report;
};

} // namespace quernal
