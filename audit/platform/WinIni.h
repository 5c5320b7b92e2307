#pragma once

#include <string>

namespace quernal {

// The win.ini of this user: $XDG_CONFIG_HOME/tqx/win.ini (or ~/.config/tqx/win.ini).
// It is read and written with the profile-string rules of ProfileStrings.h.
std::string WinIniPath();

} // namespace quernal
