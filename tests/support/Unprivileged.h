#pragma once

#include <functional>
#include <string>

namespace tqxtest {

// Runs body in a forked child and returns the child's exit code (body's return value; 10 when
// the child could not drop its privileges, -1 when it did not exit). Root reads and writes
// every file, so under root the tree is first handed to the unprivileged user nobody and the
// child runs as nobody: a test of what cannot be read or written then sees what a user sees.
int RunUnprivileged(const std::string& tree, const std::function<int()>& body);

} // namespace tqxtest
