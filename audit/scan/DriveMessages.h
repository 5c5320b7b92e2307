#pragma once

#include "audit/platform/Volumes.h"

#include <string>

namespace quernal {

// The texts of the drive warnings. A drive is named by its mount point ("/media/usb/") where
// the boxes once named a drive letter and its root.
std::string RemovableMediaText();
std::string ReadOnlyMediaText();
std::string RemoteDriveText();
std::string MissingMediaText(const std::string& mountPoint);
std::string AccessDeniedInDriveText(const std::string& mountPoint);

// A folder of a drive could not be opened with this error number: true when the drive's
// medium is missing (no medium, the device gone, or an I/O error on a removable medium).
bool IsDeviceNotReady(int errorNumber, DriveKind kind, bool floppy);

} // namespace quernal
