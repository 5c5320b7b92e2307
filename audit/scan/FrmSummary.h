#pragma once

#include "audit/scan/RunEndTexts.h"
#include "audit/scan/UnreadableList.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace quernal {

// The program-wide values the results dialog shows, as they are when it opens.
struct SummaryValues {
    std::int64_t RemedialCount = 0;
    std::int64_t SafeCount = 0;
    std::int64_t FilesChecked = 0;
    std::int64_t BytesScanned = 0;   // the bytes read of the files stored
    std::string ElapsedText;
    RunReach reach = RunReach{};           // whether the latest run was stopped, and how far it got
    RunCoverage coverage = RunCoverage{};  // what the latest run could not read
};

// Where the dialog reads its settings.
struct SummarySettings {
    std::string winIniPath;
    std::string programFolder;
    std::string dateSeparator = "/";
    std::string thousandsSeparator = ",";
};

// "Results of Tests": the date the PC's clock shows 16-bit and 32-bit programs on
// 01/01/2000, the date entries that need remedial action and those that do not, and the
// files, bytes and time of the latest run, whether it was stopped and what it could not read. Modeless; a snapshot taken when it opens. While it
// is open the main window's "Reports" button is disabled (reportsEnabled(false)).
class FrmSummary : public QDialog {
    Q_OBJECT
public:
    FrmSummary(const SummaryValues& values, const SummarySettings& settings,
               std::function<void(bool enabled)> reportsEnabled, QWidget* parent = nullptr);

private:
    void BuildControls();
    void Load(const SummaryValues& values, const SummarySettings& settings);
    void FillShortDateList(const std::string& programFolder);
    void ShowUnreadableList();

    std::function<void(bool)> m_reportsEnabled;
    std::vector<UnreadableEntry> m_unreadable;

    QLabel* Label10 = nullptr;
    QLabel* LblStopped = nullptr;
    QLabel* LblUnreadableFiles = nullptr;
    QLabel* LblUnreadableFolders = nullptr;
    QPushButton* CmdUnreadable = nullptr;
    QLineEdit* Text1 = nullptr;
    QLineEdit* Text2 = nullptr;
    QLineEdit* Text3 = nullptr;
    QLineEdit* Text4 = nullptr;
    QLineEdit* Text5 = nullptr;
    QLineEdit* TxtDate = nullptr;
    QListWidget* DBList1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command6 = nullptr;
};

} // namespace quernal
