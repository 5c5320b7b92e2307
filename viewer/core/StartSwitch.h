#pragma once

#include <string>
#include <vector>

namespace tasklens {

// The five-character switch the audit passes when it starts the viewer; built from
// character codes so that it does not stand in the binary as one readable word.
std::string DefaultStartSwitch();

// $XDG_CONFIG_HOME/tqx/tqx.ini, with ~/.config standing in for an unset or relative
// XDG_CONFIG_HOME.
std::string SettingsFilePath();

// The StartSwitch value of [Viewer] in the settings file; the default when the file,
// the key or a value is missing.
std::string ReadStartSwitch(const std::string& settingsFile);

// Everything after the program's own name as one text, the arguments joined by one blank
// each, the way a single command line holds them.
std::string ArgumentText(const std::vector<std::string>& arguments);

// Case-sensitive and whole: no trimming, no prefix match.
bool IsStartAccepted(const std::string& argumentText, const std::string& startSwitch);

} // namespace tasklens
