#pragma once

#include <functional>
#include <string>

namespace tqxtest {

// Runs body in a forked child and returns the child's exit code (body's return value; 10 when
// the child could not drop its privileges, -1 when it did not exit). Root reads and writes
// every file, so under root the tree is first handed to the unprivileged user nobody and the
// child runs as nobody: a test of what cannot be read or written then sees what a user sees.
int RunUnprivileged(const std::string& tree, const std::function<int()>& body);

// Runs body in a forked child and returns the child's exit code (-1 when it did not exit).
int RunInChild(const std::function<int()>& body);

// A copy of one of our programs in tree's bin/, for a body that runs it: nobody cannot reach a
// build tree inside a private folder (a checkout in root's home). Returns the copy's path.
std::string StageProgram(const std::string& program, const std::string& tree);

} // namespace tqxtest
