#pragma once

#include <string>
#include <vector>

namespace quernal {

struct LaunchResult {
    bool started = false;
    int errorNumber = 0;   // the system's error number when it was not started
    std::string error;     // why not, for people
};

// Starts other programs from an argument list (never through a shell) and does not wait.
class ProgramLauncher {
public:
    virtual ~ProgramLauncher() = default;
    virtual LaunchResult StartDetached(const std::string& program, const std::vector<std::string>& arguments) = 0;
    // The full path of an executable found on the PATH; empty when there is none.
    virtual std::string FindOnPath(const std::string& name) const = 0;
};

// The folder of the running executable, ending in "/"; empty when it cannot be found.
std::string OwnExecutableFolder();

} // namespace quernal
