/*
 * Runs a program in a forked child, with standard input from /dev/null and its output and errors
 * going to two files in a TempFolder. The parent then waits for it and reads both files back into
 * the outcome. exitCode stays -1 when fork or wait fails or a signal ends the child, and it is 127
 * when exec fails.
 */
#include "tests/support/RunCommand.h"

#include "tests/support/TempFolder.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tqxtest {

CommandOutcome RunCommand(const std::string& program, const std::vector<std::string>& arguments)
{
    // Files rather than pipes: the parent reads only after the child has exited, so a large output
    // cannot block the child.
    TempFolder capture;
    const std::string outPath = capture.path() + "out";
    const std::string errPath = capture.path() + "err";
    CommandOutcome outcome;
    const pid_t child = fork();
    if (child == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv;
        // The program's own path is argv[0], ahead of the given arguments.
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
        outcome.exitCode = WEXITSTATUS(status);
    outcome.out = ReadFile(outPath);
    outcome.err = ReadFile(errPath);
    return outcome;
}

} // namespace tqxtest
