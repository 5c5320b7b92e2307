/*
 * Supplies the start switch that gates the viewer and the command-line text compared against it.
 * The settings path is built from XDG_CONFIG_HOME or HOME. The switch is read from that file's
 * [Viewer] section, with the built-in default whenever no usable value is found. The comparison is
 * an exact string match of the joined arguments.
 */
#include "viewer/core/StartSwitch.h"

#include "viewer/core/ProfileReader.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace tasklens {

std::string DefaultStartSwitch()
{
    // Five codes, so the default always has five characters.
    constexpr char kCodes[] = {84, 81, 88, 50, 75};
    return std::string(kCodes, sizeof kCodes);
}

std::string SettingsFilePath()
{
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    std::string folder;
    // Only an absolute XDG_CONFIG_HOME is used; a relative or empty one falls back to HOME.
    if (configHome && configHome[0] == '/') {
        folder = configHome;
    } else {
        const char* home = std::getenv("HOME");
        // An unset HOME gives "/.config".
        folder = std::string(home ? home : "") + "/.config";
    }
    // The folder is never empty here, so back() is valid; a slash is added only when one is
    // missing.
    if (folder.back() != '/')
        folder += '/';
    return folder + "tqx/tqx.ini";
}

std::string ReadStartSwitch(const std::string& settingsFile)
{
    // Binary mode keeps carriage returns, and ProfileValue's trimming removes them.
    std::ifstream file(settingsFile, std::ios::binary);
    if (!file)
        return DefaultStartSwitch();
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto value = ProfileValue(text, "Viewer", "StartSwitch");
    // An empty switch would let the viewer start from anywhere with no argument at all.
    if (!value || value->empty())
        return DefaultStartSwitch();
    return *value;
}

std::string ArgumentText(const std::vector<std::string>& arguments)
{
    std::string text;
    // A blank goes between arguments only, so {"ab", "cd"} gives "ab cd" and no arguments give an
    // empty text.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0)
            text += ' ';
        text += arguments[i];
    }
    return text;
}

bool IsStartAccepted(const std::string& argumentText, const std::string& startSwitch)
{
    return argumentText == startSwitch;
}

} // namespace tasklens
