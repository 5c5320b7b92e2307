#include "audit/sysinfo/ViewerStart.h"

#include "audit/platform/ProfileStrings.h"
#include "audit/platform/ProgramFolder.h"

#include <unistd.h>

namespace quernal {

namespace {

// Built from character codes so that it does not stand in the binary as one word.
std::string DefaultStartSwitch()
{
    constexpr char kCodes[] = {84, 81, 88, 50, 75};
    return std::string(kCodes, sizeof kCodes);
}

} // namespace

std::string SettingsFilePath()
{
    return ConfigFolder() + "tqx.ini";
}

std::string ViewerStartSwitch()
{
    const std::string configured = ReadProfileString(SettingsFilePath(), "Viewer", "StartSwitch");
    // An empty switch would let the viewer start with no argument at all.
    return configured.empty() ? DefaultStartSwitch() : configured;
}

std::string ViewerExecutable(const std::string& executableFolder, const ProgramLauncher& launcher)
{
    // The one beside the audit comes first: it is the one built and installed with it.
    const std::string beside = executableFolder + "tasklens";
    if (!executableFolder.empty() && access(beside.c_str(), X_OK) == 0)
        return beside;
    const std::string onPath = launcher.FindOnPath("tasklens");
    return onPath.empty() ? beside : onPath;
}

} // namespace quernal
