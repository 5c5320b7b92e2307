/*
 * Picks the PC's fleet key from the option, then a non-empty $TQX_MACHINE_KEY, then the first line
 * of the machine id file. It throws FleetError when the chosen key is unusable or when none is
 * found.
 */
#include "audit/fleet/MachineKey.h"

#include "audit/fleet/FleetError.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>

namespace quernal {

namespace {

bool IsValidMachineKey(const std::string& key)
{
    // Accepts 1 to 64 letters, digits, '.', '_' or '-'; pc-07.lab passes, but pc 07 fails on its
    // space.
    return !key.empty() && key.size() <= 64 && std::all_of(key.begin(), key.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '.' || c == '_' || c == '-';
    });
}

} // namespace

std::string ResolveMachineKey(const std::optional<std::string>& given, const std::string& machineIdFile)
{
    auto checked = [](const std::string& key, const std::string& from) {
        if (!IsValidMachineKey(key))
            throw FleetError("The machine key from " + from +
                             " is not usable: it must be 1-64 letters, digits, \".\", \"_\" or \"-\".");
        return key;
    };
    // A bad key from an earlier source throws at once and never falls through to a later source.
    if (given)
        return checked(*given, "--machine-key");
    // An empty variable is treated as unset and falls through to the file.
    if (const char* fromEnvironment = std::getenv("TQX_MACHINE_KEY"); fromEnvironment && *fromEnvironment)
        return checked(fromEnvironment, "$TQX_MACHINE_KEY");
    std::ifstream file(machineIdFile);
    std::string id;
    if (!file || !std::getline(file, id) || id.empty())
        throw FleetError("This PC has no machine id in " + machineIdFile +
                         ". Set $TQX_MACHINE_KEY to a key that names this PC in the fleet store.");
    return checked(id, machineIdFile);
}

} // namespace quernal
