#pragma once

#include "audit/platform/Volumes.h"

#include <array>
#include <cstdint>
#include <string>

namespace quernal {

class DataSource;

// What the drive panel shows for one drive: Label42(0) to (6) and the Label44 line.
struct DrivePanelValues {
    std::array<std::string, 7> Label42;
    std::string Label44;
    bool readable = false;
};

// "REMOVABLE", "FIXED", "REMOTE", "CDROM", "RAMDISK", otherwise "UNKNOWN".
std::string DriveTypeText(const Volumes& volumes, const std::string& root);
// Linux has no drive letters, so there is never a free one to name.
std::string FirstFreeDrive();
// The serial number as the signed 32-bit number it has always been shown as.
std::string SignedSerialText(std::uint32_t serial);

// The panel for `root`. The panel only ever shows the drive just chosen in its list, so the
// missing-media line names that drive.
DrivePanelValues GetDriveInfo(const Volumes& volumes, const std::string& root);

// Appends one DriveInfo row; empty values are stored as one blank.
void SaveDriveInfo(DataSource& data11, const std::string& root, const DrivePanelValues& panel);

} // namespace quernal
