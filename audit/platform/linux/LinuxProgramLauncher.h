#pragma once

#include "audit/platform/ProgramLauncher.h"

#include <string>
#include <string_view>

namespace quernal {

// Starts programs with posix_spawn in a session of their own, so they outlive the audit
// and take no signals meant for it; a thread reaps each one when it ends.
class LinuxProgramLauncher : public ProgramLauncher {
public:
    LaunchResult StartDetached(const std::string& program, const std::vector<std::string>& arguments) override;
    std::string FindOnPath(const std::string& name) const override;
};

// The first executable regular file named `name` in the folders of a PATH text; a name
// with a slash is taken as it stands. Empty when there is none.
std::string FindExecutableOnPath(const std::string& name, std::string_view pathVariable);

} // namespace quernal
