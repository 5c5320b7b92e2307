/*
 * Finds and starts external programs with posix_spawn. StartDetached spawns into a new session
 * with descriptors from 3 up closed, and leaves a detached thread to reap the child. RunToEnd
 * spawns with a chosen output descriptor and an explicit environment, then blocks until the child
 * ends. EnvironmentSubset builds such an environment from this process's own, and
 * FindExecutableOnPath walks a PATH text entry by entry.
 */
#include "audit/platform/linux/LinuxProgramLauncher.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace quernal {

namespace {

bool IsExecutableFile(const std::string& path)
{
    struct stat info {};
    // stat follows symbolic links, so a link to an executable counts; access checks execute
    // permission for the real user and group.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The program and its arguments as posix_spawn takes them; the texts must outlive the call.
std::vector<char*> ArgumentVector(const std::string& program, const std::vector<std::string>& arguments)
{
    // program is both the path spawned and argv[0]. The pointers point into the caller's strings,
    // and the list ends with the null entry posix_spawn needs.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    return argv;
}

} // namespace

std::string FindExecutableOnPath(const std::string& name, std::string_view pathVariable)
{
    if (name.empty())
        return {};
    if (name.find('/') != std::string::npos)
        return IsExecutableFile(name) ? name : std::string();
    // Tries entries in order: with "a::b" and name "ls" the candidates are "a/ls", "./ls", then
    // "b/ls". An empty PATH text or a trailing colon also yields the current folder.
    while (true) {
        const auto colon = pathVariable.find(':');
        // An empty entry is the current folder.
        const std::string_view folder = colon == 0 || pathVariable.empty() ? std::string_view(".") : pathVariable.substr(0, colon);
        std::string candidate(folder);
        candidate += '/';
        candidate += name;
        if (IsExecutableFile(candidate))
            return candidate;
        if (colon == std::string_view::npos)
            return {};
        pathVariable = pathVariable.substr(colon + 1);
    }
}

std::string LinuxProgramLauncher::FindOnPath(const std::string& name) const
{
    const char* path = std::getenv("PATH");
    // Used only when PATH is unset; a PATH that is set but empty is searched as the current
    // folder.
    return FindExecutableOnPath(name, path ? path : "/usr/local/bin:/usr/bin:/bin");
}

LaunchResult LinuxProgramLauncher::StartDetached(const std::string& program, const std::vector<std::string>& arguments)
{
    std::vector<char*> argv = ArgumentVector(program, arguments);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    // The started program gets no handle of ours (database files, the display connection).
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t child = 0;
    // Spawned by the given path with no PATH search. posix_spawn returns its error number instead
    // of setting errno, so that number goes into the result.
    const int error = posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
        return LaunchResult{false, error, program + ": " + std::strerror(error)};

    // Waits for the child so it does not remain a zombie, retrying only on EINTR. The thread is
    // detached, so StartDetached returns at once, and the thread ends when the child does.
    std::thread([child] {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return LaunchResult{true, 0, {}};
}

std::optional<int> RunToEnd(const std::string& program, const std::vector<std::string>& arguments, int outputFd,
                            const std::vector<std::string>& environment, std::string& error)
{
    std::vector<char*> argv = ArgumentVector(program, arguments);
    std::vector<char*> envp;
    for (const std::string& entry : environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The dup2 is queued before the closing, so standard output becomes a copy of outputFd before
    // outputFd itself is closed, when it is 3 or above.
    if (outputFd != STDOUT_FILENO)
        posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
    // The program gets no handle of ours but the standard ones.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t child = 0;
    // An empty environment list gives the child an empty environment.
    const int failed = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        error = program + ": " + std::strerror(failed);
        return std::nullopt;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            error = program + ": " + std::strerror(errno);
            return std::nullopt;
        }
    }
    // A normal exit gives its code; a child killed by signal 9 gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<std::string> EnvironmentSubset(const std::vector<std::string>& names,
                                           const std::vector<std::string>& prefixes)
{
    std::vector<std::string> kept;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view text(*entry);
        // The name is the text before the first '='. Names must match exactly while prefixes match
        // the start, so names {"HOME"} with prefixes {"LC_"} keep HOME and LC_TIME but not
        // HOMEDIR.
        const std::string_view name = text.substr(0, text.find('='));
        if (std::ranges::find(names, name) != names.end() ||
            std::ranges::any_of(prefixes, [&](const std::string& prefix) { return name.starts_with(prefix); }))
            kept.emplace_back(text);
    }
    return kept;
}

std::string OwnExecutableFolder()
{
    char buffer[4096];
    // readlink writes no terminator, so the returned length sizes the string. "/opt/q/bin/q" gives
    // "/opt/q/bin/", and a failed read gives empty text.
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return {};
    std::string path(buffer, static_cast<std::size_t>(length));
    return path.substr(0, path.rfind('/') + 1);
}

} // namespace quernal
