/*
 * Picks a hex viewer and starts it detached on a result file. It prefers the program folder's own
 * viewer, then the first desktop viewer found on the PATH in a fixed order. Failures come back as
 * message text, not as errors.
 */
#include "audit/scan/HexViewer.h"

#include <unistd.h>

namespace quernal {

namespace {

constexpr const char* kOwnViewer = "octoscope";
constexpr const char* kDesktopViewers[] = {"ghex", "okteta", "bless"};

} // namespace

std::string FindHexViewer(const std::string& programFolder, const ProgramLauncher& launcher)
{
    // The folder is joined without a separator, so programFolder must end in "/".
    const std::string own = programFolder + kOwnViewer;
    // The own viewer counts only when it is executable.
    if (access(own.c_str(), X_OK) == 0)
        return own;
    // Tried in the order ghex, okteta, bless; the first one found wins.
    for (const char* name : kDesktopViewers) {
        std::string found = launcher.FindOnPath(name);
        if (!found.empty())
            return found;
    }
    return {};
}

std::string OpenInHexViewer(const std::string& realPath, const std::string& programFolder, ProgramLauncher& launcher)
{
    const std::string viewer = FindHexViewer(programFolder, launcher);
    if (viewer.empty()) {
        return "No hex viewer was found to show " + realPath + ".\r\nPut octoscope into " + programFolder +
               " or install ghex, okteta or bless.";
    }
    // The path is the viewer's only argument.
    const LaunchResult result = launcher.StartDetached(viewer, {realPath});
    if (!result.started)
        return "The hex viewer " + viewer + " could not be started:\r\n" + result.error;
    return {};
}

} // namespace quernal
