#pragma once

#include <string>
#include <vector>

namespace tqxtest {

struct CommandOutcome {
    int exitCode = -1;
    std::string out;   // standard output
    std::string err;   // standard error
};

// Runs a program of ours with the given arguments (no shell), standard input closed, in the
// test's environment, and collects what it printed.
CommandOutcome RunCommand(const std::string& program, const std::vector<std::string>& arguments);

} // namespace tqxtest
