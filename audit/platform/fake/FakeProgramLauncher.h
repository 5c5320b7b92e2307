#pragma once

#include "audit/platform/ProgramLauncher.h"

#include <map>

namespace quernal {

// Records every start instead of starting anything; programs listed in `installed` are
// found on the PATH, and a start fails for a program listed in `failing`.
class FakeProgramLauncher : public ProgramLauncher {
public:
    struct Start {
        std::string program;
        std::vector<std::string> arguments;
    };
    std::vector<Start> starts;
    std::map<std::string, std::string> installed;   // name -> full path
    std::vector<std::string> failing;

    LaunchResult StartDetached(const std::string& program, const std::vector<std::string>& arguments) override
    {
        for (const auto& bad : failing) {
            if (bad == program)
                return LaunchResult{false, 2, program + ": No such file or directory"};
        }
        starts.push_back(Start{program, arguments});
        return LaunchResult{true, 0, {}};
    }
    std::string FindOnPath(const std::string& name) const override
    {
        const auto found = installed.find(name);
        return found == installed.end() ? std::string() : found->second;
    }
};

} // namespace quernal
