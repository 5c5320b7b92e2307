#pragma once

#include "audit/platform/ProgramLauncher.h"

#include <string>
#include <vector>

namespace quernal {

// A desktop's panel for the regional formats, started by its executable.
struct RegionPanel {
    std::string executable;
    std::vector<std::string> arguments;
};

// GNOME, KDE, Xfce and Cinnamon, in the order they are tried.
const std::vector<RegionPanel>& RegionPanels();

enum class RegionPanelStart { Started, NoPanel, Failed };
struct RegionPanelResult {
    RegionPanelStart outcome = RegionPanelStart::NoPanel;
    LaunchResult launch;
};

// Starts the first panel whose executable is on the PATH.
RegionPanelResult StartRegionalSettings(ProgramLauncher& launcher);

// What the user reads when no panel is installed.
extern const char* const kSetLcTimeHelp;

} // namespace quernal
