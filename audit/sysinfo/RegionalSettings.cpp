/*
 * Finds and starts a desktop's regional-format panel: StartRegionalSettings walks RegionPanels in
 * order and reports whether a panel started, failed to start, or was not found, in which case
 * kSetLcTimeHelp is the text to show.
 */
#include "audit/sysinfo/RegionalSettings.h"

namespace quernal {

const char* const kSetLcTimeHelp =
    "No regional settings panel of a desktop was found.\r\n\r\n"
    "The short date of the programs you run follows the LC_TIME setting of your locale. "
    "To set a format with a four-digit year, choose a locale whose date format has one "
    "(for example LC_TIME=en_DK.UTF-8 gives yyyy-MM-dd), set LC_TIME to it in ~/.profile "
    "or in your desktop's language settings, and log in again.";

const std::vector<RegionPanel>& RegionPanels()
{
    // Built once, on the first call, and shared by every later call.
    static const std::vector<RegionPanel> kPanels = {
        {"gnome-control-center", {"region"}},
        {"systemsettings", {"kcm_regionandlang"}},
        {"xfce4-settings-manager", {}},
        {"cinnamon-settings", {}},
    };
    return kPanels;
}

RegionPanelResult StartRegionalSettings(ProgramLauncher& launcher)
{
    for (const auto& panel : RegionPanels()) {
        const std::string path = launcher.FindOnPath(panel.executable);
        if (path.empty())
            continue;
        const LaunchResult started = launcher.StartDetached(path, panel.arguments);
        // The first panel found decides the outcome: a failed start is reported, and no later
        // panel is tried.
        return RegionPanelResult{started.started ? RegionPanelStart::Started : RegionPanelStart::Failed, started};
    }
    return RegionPanelResult{RegionPanelStart::NoPanel, {}};
}

} // namespace quernal
