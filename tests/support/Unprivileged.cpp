/*
 * Runs test code in a forked child and reports its exit code. Under root it first hands a tree to
 * user and group 65534 and drops the child to that user. StageProgram copies a program into the
 * tree so that this user can run it.
 */
#include "tests/support/Unprivileged.h"

#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace tqxtest {

int RunUnprivileged(const std::string& tree, const std::function<int()>& body)
{
    constexpr uid_t kNobody = 65534;
    if (geteuid() == 0) {
        // A file that cannot be handed over fails the test's own checks later, with a clearer text.
        std::error_code ignored;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(
                 tree, std::filesystem::directory_options::skip_permission_denied, ignored)) {
            // lchown changes symlinks themselves, not their targets, and a file that cannot be
            // handed over is skipped.
            if (lchown(entry.path().c_str(), kNobody, kNobody) != 0)
                continue;
        }
        // The iterator does not visit the tree's own folder, so it is handed over here; failing
        // that, the run is -1.
        if (chown(tree.c_str(), kNobody, kNobody) != 0)
            return -1;
    }
    return RunInChild([&] {
        // The group goes first, since after setuid the child can no longer change it.
        if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0))
            return 10;
        return body();
    });
}

int RunInChild(const std::function<int()>& body)
{
    const pid_t child = fork();
    if (child < 0)
        return -1;
    // _exit skips the atexit handlers and stdio flushing that the child shares with the parent.
    if (child == 0)
        _exit(body());
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

std::string StageProgram(const std::string& program, const std::string& tree)
{
    namespace fs = std::filesystem;
    const fs::path copy = fs::path(tree) / "bin" / fs::path(program).filename();
    fs::create_directories(copy.parent_path());
    fs::copy_file(program, copy, fs::copy_options::overwrite_existing);
    fs::permissions(copy, fs::perms(0755));
    return copy.string();
}

} // namespace tqxtest
