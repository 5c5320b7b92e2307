#pragma once

#include "audit/platform/Volumes.h"
#include "audit/sysinfo/DriveInformation.h"
#include "audit/sysinfo/PcInformation.h"
#include "audit/sysinfo/ShortDateCheck.h"

#include <QWidget>

#include <array>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace quernal {

// The six frames of system information: user, Windows, hardware, settings, drive and the
// "currently open file information" frame with its two buttons in one place. The main
// window shows it as its System Information page; the report window shows its own copy,
// whose two buttons carry other names.
class SystemInfoPanel : public QWidget {
    Q_OBJECT
public:
    struct ButtonNames {
        QString update;   // "Update the System settings for short date to include the century"
        QString viewer;   // "Display list of current files open and the resources they are using"
    };

    explicit SystemInfoPanel(const ButtonNames& names, QWidget* parent = nullptr);

    void ShowPcInformation(const PcInformation& info);
    // Label21 and Label26, and, with a two-digit year, the warning frame and update button;
    // without one the update button is hidden and the frame is left as it is.
    void ShowShortDateCheck(const ShortDateState& state, const QString& longDate);
    // After an update: the new format, the frame back in its normal colour, the viewer
    // button uncovered. The caption keeps its colon when the year came first.
    void ShowUpdatedShortDate(const QString& format, bool yearFirst);

    void SetDrives(const std::vector<DriveEntry>& drives);
    QString CurrentDrive() const;
    // Chooses the drive in the list, which raises drivePicked.
    void SelectDrive(const QString& root);
    void ShowDrive(const DrivePanelValues& panel);

    QString ShortDateText() const;   // Label21
    QString LongDateText() const;    // Label26

signals:
    void drivePicked(const QString& root);
    void updateClicked();
    void viewerClicked();

private:
    QLabel* valueLabel(const char* name);
    void setWarningColours(const QColor& colour);

    QGroupBox* m_frame6 = nullptr;
    QLabel* m_label21 = nullptr;
    QLabel* m_label26 = nullptr;
    QLabel* m_label44 = nullptr;
    std::array<QLabel*, 7> m_label42{};
    QComboBox* m_drive2 = nullptr;
    QPushButton* m_update = nullptr;
    QPushButton* m_viewer = nullptr;
};

} // namespace quernal
