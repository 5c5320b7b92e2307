/*
 * Builds the program's folder texts, each ending in "/", from environment variables, the password
 * database and install.ini. An XDG folder uses its variable only when the value is absolute, else
 * a fallback under the home folder. The home folder comes from $HOME, then the user's passwd
 * entry, then "/".
 */
#include "audit/platform/ProgramFolder.h"

#include "audit/platform/ProfileStrings.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace quernal {

namespace {

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string HomeFolder()
{
    std::string home = Environment("HOME");
    if (home.empty()) {
        if (const passwd* entry = getpwuid(getuid()))
            home = entry->pw_dir ? entry->pw_dir : "";
    }
    // With HOME unset and no passwd entry this gives "/", so the config folder becomes
    // "/.config/tqx/".
    return WithTrailingSlash(home.empty() ? "/" : home);
}

// An XDG base folder: the variable when it holds an absolute path, else the fallback under home.
std::string XdgFolder(const char* variable, const char* fallbackUnderHome)
{
    std::string value = Environment(variable);
    // A relative value such as "cfg" is ignored and the home fallback used.
    if (!value.empty() && value.front() == '/')
        return WithTrailingSlash(value);
    return HomeFolder() + fallbackUnderHome;
}

} // namespace

std::string WithTrailingSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

std::string ConfigFolder()
{
    return XdgFolder("XDG_CONFIG_HOME", ".config/") + "tqx/";
}

std::string InstallIniPath()
{
    return ConfigFolder() + "install.ini";
}

std::string ResolveProgramFolder()
{
    std::string folder = Environment("TQX_HOME");
    if (folder.empty())
        folder = ReadProfileString(InstallIniPath(), "Install", "ProgramFolder");
    if (folder.empty())
        folder = XdgFolder("XDG_DATA_HOME", ".local/share/") + "tqx/";
    return WithTrailingSlash(folder);
}

} // namespace quernal
