#pragma once

#include "audit/platform/ProgramLauncher.h"

#include <string>

namespace quernal {

// The viewer's start switch: StartSwitch in [Viewer] of tqx.ini in the configuration folder,
// else the five characters both programs have built in.
std::string ViewerStartSwitch();
// $XDG_CONFIG_HOME/tqx/tqx.ini
std::string SettingsFilePath();
// The viewer: the executable next to the audit's own, else the one on the PATH; when there is
// neither, the path next to the audit, for the message that it cannot be started.
std::string ViewerExecutable(const std::string& executableFolder, const ProgramLauncher& launcher);

} // namespace quernal
