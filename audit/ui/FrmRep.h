#pragma once

#include "audit/store/DataSource.h"
#include "audit/store/Database.h"
#include "audit/sysinfo/HostServices.h"

#include <QWidget>

#include <array>
#include <optional>
#include <string>

class QLabel;
class QPushButton;

namespace quernal {

class FrmMain;
class Graph;
class ReportGrid;
class ReportPrinter;
class SystemInfoPanel;

// "TQX 2000 PC Audit Reports": the report window over the whole screen, with eight views of
// the audit chosen by its report buttons, each printed through a report template. It reads
// the log and the audit database through connections of its own and never blocks the main
// window. Closing it deletes it; the main window loads a new one on the next "Reports".
class FrmRep : public QWidget {
    Q_OBJECT
public:
    enum class View { DiagnosedFiles, ScannedFiles, SystemInformation, FileInformation, Summary, UserFiles,
                      ApplicationFiles, SoftwareLicence };

    FrmRep(FrmMain& main, const HostServices& host, SystemState& state, ReportPrinter& printer);
    ~FrmRep() override;

    // The window load: databases, placement and layout, the diagnosed files grid. A store
    // error passes to the caller.
    void Load();

    void ShowView(View view);
    // Which audit-database view DBGrid6 shows: "FileInfo", "User", "AppFiles" or "License".
    const QString& PrintAudit() const { return m_printAudit; }
    bool graphsCopied() const { return m_graphsCopied; }
    Graph* graph(int number) const { return m_graphs.at(static_cast<std::size_t>(number - 1)); }
    SystemInfoPanel& systemInfoPanel() const { return *m_systemInfo; }

    // Ends every open read of the grids, so that a scan run's writes are not held back.
    void releaseReads();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildControls();
    void PlaceWindow();
    void LayOut();
    void PlacePanels();
    void ShowHeading(const QString& text);
    // Shows only the given grid or panel among the view areas, and the first/last row
    // buttons when a grid is shown.
    void ShowArea(QWidget* area);
    void PlaceGrid(ReportGrid& grid);
    // Shows the source in the grid; false, after a box with the store's text, when the query
    // cannot be run.
    bool ShowRows(ReportGrid& grid, DataSource& source);
    void ShowAuditView(const char* printAudit, void (*bind)(DataSource&), const QString& caption);
    void ShowLicenceList(bool shortDatesOnly);
    void ShowSystemInformation();
    void ShowSummary();
    void ShowVendorGraph(bool vendorsAlone);
    void MoveToRow(bool last);
    void PrintShownView();
    void OnUpdateShortDate();

    FrmMain& m_main;
    const HostServices& m_host;
    SystemState& m_state;
    ReportPrinter& m_printer;

    std::optional<Database> m_log;
    std::optional<Database> m_audit;
    std::optional<DataSource> m_data1, m_data5, m_data6;

    QLabel* m_label1 = nullptr;
    QPushButton* m_command1 = nullptr;
    std::array<QPushButton*, 8> m_reportButtons{};
    ReportGrid* m_dbGrid1 = nullptr;
    ReportGrid* m_dbGrid5 = nullptr;
    ReportGrid* m_dbGrid6 = nullptr;
    SystemInfoPanel* m_systemInfo = nullptr;
    QWidget* m_picture3 = nullptr;
    std::array<Graph*, 4> m_graphs{};
    QPushButton* m_more = nullptr;
    QPushButton* m_prev = nullptr;
    QPushButton* m_firstRow = nullptr;
    QPushButton* m_lastRow = nullptr;
    QPushButton* m_allApplications = nullptr;
    QPushButton* m_shortDateApplications = nullptr;
    QPushButton* m_print = nullptr;
    QPushButton* m_close = nullptr;

    QString m_printAudit;
    bool m_graphsCopied = false;
    // The win.ini short-date pattern as the last "System information" read it.
    std::string m_iniShortDate;
    int m_gridHeightTwips = 0;
};

} // namespace quernal
