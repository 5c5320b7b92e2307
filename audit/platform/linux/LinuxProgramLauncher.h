#pragma once

#include "audit/platform/ProgramLauncher.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quernal {

// Starts programs with posix_spawn in a session of their own, so they outlive the audit
// and take no signals meant for it; a thread reaps each one when it ends.
class LinuxProgramLauncher : public ProgramLauncher {
public:
    LaunchResult StartDetached(const std::string& program, const std::vector<std::string>& arguments) override;
    std::string FindOnPath(const std::string& name) const override;
};

// Runs a program from an argument list (never through a shell) and waits for its end, its
// standard output sent to outputFd and its standard error left as ours. Its environment is
// exactly `environment` ("NAME=value" entries), so that no secret of ours reaches it unasked.
// Returns its exit code, 128 + the signal that ended it, or nothing when it could not be
// started (error says why).
std::optional<int> RunToEnd(const std::string& program, const std::vector<std::string>& arguments, int outputFd,
                            const std::vector<std::string>& environment, std::string& error);

// The entries ("NAME=value") of this process's environment whose name is one of `names` or
// starts with one of `prefixes`, in the environment's order.
std::vector<std::string> EnvironmentSubset(const std::vector<std::string>& names,
                                           const std::vector<std::string>& prefixes);

// The first executable regular file named `name` in the folders of a PATH text; a name
// with a slash is taken as it stands. Empty when there is none.
std::string FindExecutableOnPath(const std::string& name, std::string_view pathVariable);

} // namespace quernal
