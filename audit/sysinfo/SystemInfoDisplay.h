#pragma once

#include "audit/sysinfo/HostServices.h"
#include "audit/sysinfo/PcInformation.h"

#include <string>

namespace quernal {

class SystemInfoPanel;

// The gathering both windows share. The main window runs the steps one by one at start,
// with its table writes between them; the report window runs DisplaySystemInfo.

// The PC information into the panel's labels and SystemDir.
PcInformation ShowPcInformation(SystemInfoPanel& panel, const HostServices& host, SystemState& state);
// Resets and recomputes the short-date flags and shows them; returns what was read, the
// win.ini pattern among it.
ShortDateSettings RunShortDateCheck(SystemInfoPanel& panel, const HostServices& host, SystemState& state);
// The panel's drive list and its change handling: choosing a drive fills the panel.
void ConnectDrivePanel(SystemInfoPanel& panel, const HostServices& host);
// Shows the root file system, the drive every start shows first.
void ShowRootDrive(SystemInfoPanel& panel);

// The whole panel afresh, writing no table. Returns the win.ini short-date pattern, which
// the window keeps for its update button.
std::string DisplaySystemInfo(SystemInfoPanel& panel, const HostServices& host, SystemState& state);

} // namespace quernal
