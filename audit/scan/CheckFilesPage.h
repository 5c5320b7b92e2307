#pragma once

#include "audit/detect/ScanState.h"
#include "audit/scan/CheckFilesStartUp.h"
#include "audit/scan/ElapsedClock.h"
#include "audit/scan/ProgressMeter.h"
#include "audit/scan/RunEndTexts.h"
#include "audit/scan/RunEngine.h"
#include "audit/scan/ScanRun.h"
#include "audit/scan/UnreadableList.h"
#include "audit/sysinfo/HostServices.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QThread;
class QTimer;

namespace quernal {

class CheckFilesHost;
class FileListLoader;
class FolderListBox;
class FrmSummary;
class PageRunObserver;
struct RunDisplayChanges;

// The values of the latest run that the results dialog shows, and the totals of all runs
// since the program started.
struct RunTotals {
    std::int64_t FilesChecked = 0;
    std::int64_t BytesScanned = 0;   // the bytes read of the files stored
    std::string ElapsedText;
    RunReach reach;
    RunCoverage coverage;
};

// The "Check Files" page: the file selection, the run on a worker thread with its progress,
// clock and animation, and the two result lists. The main window embeds it as page 3.
class CheckFilesPage : public QWidget, public CheckFilesStartUp {
    Q_OBJECT
public:
    CheckFilesPage(const HostServices& host, CheckFilesHost& window, RunEngine& engine, std::string programFolder,
                   QWidget* parent = nullptr);
    ~CheckFilesPage() override;

    // The start-up steps of the page, in the main window's order.
    void ClearIncludeSubDirs() override;
    void FillFileTypeList() override;
    void ListSystemAndReadOnlyFiles() override;
    void ResetFindingCounters() override;
    void PrepareProgressDisplays() override;
    void PlaceProgressBar() override;
    void RunSelectionChangeHandlers() override;

    bool runInProgress() const { return m_thread != nullptr; }
    // Whether the file list is still being read or filled.
    bool fileListLoading() const;
    // Asks a run in progress to stop after the file it is scanning, and waits until it has
    // (the program is ending). The page is in its results layout afterwards.
    void StopRunAndWait();

    const RunTotals& totals() const { return m_totals; }
    const ScanState& scanState() const { return m_scanState; }
    bool IncludeSubDirs() const { return m_includeSubDirs; }

    // The right-button action on a result entry; the file information dialog unless replaced.
    void setFileInfoAction(std::function<void(const std::string& realPath)> action)
    {
        m_showFileInfo = std::move(action);
    }

    // The change handlers of the selection controls, as the user's actions raise them.
    void OnDrive1Change();
    void OnDirListChange();
    void OnText7Change();
    // The mount table changed: the drive list shows the drives as they are now.
    void OnMountsChanged();

signals:
    // A run has ended and the page shows its results.
    void runFinished();
    // The file list shows the whole of the selected folder.
    void fileListFilled();

private:
    void BuildControls();
    void PlaceControls();
    void FillDriveList();

    // The selection controls.
    void OnFileListClick();
    void OnText7Enter();
    void OnCombo1Click(int index);
    void SetPercentCaption(const QString& caption);
    void RefreshFileList();
    void SelectDriveOf(const std::string& folder);
    std::string DriveOf(const std::string& folder) const;
    bool WarnForDrive(const std::string& root);
    bool SetDirListOnDrive(const std::string& root, const std::string& folder);
    void OnFolderActivated(const std::string& folder);
    std::string TypedName() const;

    // The run.
    void OnCheckSelectedFiles();
    void StartRunLayout();
    void OnStop();
    void OnTimer();
    void ApplyChanges(RunDisplayChanges changes);
    void OnRunDone();
    void JoinWorker();
    void EndOfRun();
    void OnCheckMoreFiles();
    void OnDiagnosticResults();
    void ShowRunEnd();

    // The result lists.
    void AddResult(QListWidget& list, const std::string& displayPath, const std::string& realPath);
    void OpenResultInHexViewer(QListWidget& list);
    void ShowInformationOfSelected(QListWidget& list);
    bool eventFilter(QObject* watched, QEvent* event) override;

    const HostServices& m_host;
    CheckFilesHost& m_window;
    RunEngine& m_engine;
    std::string m_programFolder;
    std::function<void(const std::string&)> m_showFileInfo;

    ScanState m_scanState;
    RunTotals m_totals;
    bool m_includeSubDirs = false;
    bool m_listReadOnlyAndSystem = false;
    std::string m_fileListPattern = "*.*";               // FileList's pattern list
    std::map<std::string, std::string> m_driveFolders;   // each drive's current folder
    FileListLoader* m_fileListLoader = nullptr;
    // The name last picked in the file list, as the folder holds it, and as Text7 shows it.
    std::string m_pickedName;
    QString m_pickedText;

    // Worker of the run in progress.
    QThread* m_thread = nullptr;
    std::unique_ptr<PageRunObserver> m_observer;
    RunSummary m_summary;
    std::string m_runError;   // what escaped the engine, for the box at the end
    ElapsedClock m_clock;
    ProgressMeter m_meter;
    RunReach m_reach;               // the run's counts, for a stop's "how far"
    RunCoverage m_coverage;         // what the run could not read
    QElapsedTimer m_countShown;     // when the count in progress was last shown
    QTimer* m_timer = nullptr;
    QPointer<FrmSummary> m_summaryDialog;
    bool m_cursorSet = false;
    bool m_closing = false;

    // Controls, by their design names.
    QComboBox* Drive1 = nullptr;
    FolderListBox* DirList = nullptr;
    QListWidget* FileList = nullptr;
    QLineEdit* Text7 = nullptr;
    QComboBox* Combo1 = nullptr;
    QCheckBox* ChkDir_SubDir = nullptr;
    QLabel* Label24 = nullptr;
    QLabel* Label25 = nullptr;
    QLabel* Label27 = nullptr;
    QLabel* Label28 = nullptr;
    QLabel* LblForm1_Searching = nullptr;
    QLineEdit* TxtForm1_Searching = nullptr;
    QPlainTextEdit* Text6 = nullptr;
    QGroupBox* Frame10 = nullptr;
    QLabel* Label45 = nullptr;
    QLabel* Label46 = nullptr;
    QLabel* Label47 = nullptr;
    QLabel* Label48 = nullptr;
    QLabel* Label49 = nullptr;
    QLabel* Label50 = nullptr;
    QLabel* Label30 = nullptr;
    QLabel* Label1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* Label23 = nullptr;
    QLabel* lblProcent = nullptr;
    QLabel* lblProcent1 = nullptr;
    std::array<QLabel*, ElapsedClock::kFrames> Images{};
    QLabel* Label31 = nullptr;
    QLineEdit* Text2 = nullptr;
    QLabel* Label22 = nullptr;
    QLabel* Label8 = nullptr;
    QListWidget* LstForm1_Results = nullptr;
    QListWidget* LstForm2_Results = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command12 = nullptr;
    QPushButton* CmdStop = nullptr;
    QLabel* LblStopped = nullptr;
    QLabel* LblUnreadableFiles = nullptr;
    QLabel* LblUnreadableFolders = nullptr;
    QPushButton* CmdUnreadable = nullptr;
};

} // namespace quernal
