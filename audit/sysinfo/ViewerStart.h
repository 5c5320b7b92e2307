#pragma once

#include <string>

namespace quernal {

// The viewer's start switch: StartSwitch in [Viewer] of tqx.ini in the configuration folder,
// else the five characters both programs have built in.
std::string ViewerStartSwitch();
// $XDG_CONFIG_HOME/tqx/tqx.ini
std::string SettingsFilePath();
// The viewer lives next to the audit's own executable.
std::string ViewerExecutable(const std::string& executableFolder);

} // namespace quernal
