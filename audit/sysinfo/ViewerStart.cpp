#include "audit/sysinfo/ViewerStart.h"

#include "audit/platform/ProfileStrings.h"
#include "audit/store/ProgramFolder.h"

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

std::string ViewerExecutable(const std::string& executableFolder)
{
    return executableFolder + "tasklens";
}

} // namespace quernal
