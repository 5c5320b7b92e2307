#pragma once

#include <string>

namespace quernal {

// Where the program folder is, in this order: $TQX_HOME; the folder that quernal-setup
// recorded in $XDG_CONFIG_HOME/tqx/install.ini ([Install] ProgramFolder); the default
// $XDG_DATA_HOME/tqx/. The text always ends in "/".
std::string ResolveProgramFolder();

// $XDG_CONFIG_HOME/tqx/ (or ~/.config/tqx/), ending in "/".
std::string ConfigFolder();
// The install.ini inside ConfigFolder().
std::string InstallIniPath();

// A folder text ends in "/": appended unless already there.
std::string WithTrailingSlash(std::string folder);

} // namespace quernal
