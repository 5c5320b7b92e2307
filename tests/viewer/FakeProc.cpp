/*
 * Builds a fake proc tree on disk for tests. TypicalProcess describes a process as plain data: an
 * executable in two mappings, each library in three, one heap, and threads whose ids start at the
 * pid. WriteFakeProcess turns that description into a numbered folder holding comm, stat, status,
 * maps, task/<tid>/stat files and an exe link. Tests may edit the returned FakeProcess before
 * writing it, for example to hide maps or change threads.
 */
#include "tests/viewer/FakeProc.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace tasklens::test {

namespace fs = std::filesystem;

namespace {

// Missing parent folders are created first, so nested paths such as task/<tid>/stat can be written
// directly; a failed write surfaces as an exception rather than a missing file.
void WriteFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    if (!file)
        throw std::runtime_error("cannot write " + path.string());
}

// Process group and session are both set to the pid; priority, nice and thread count land in
// fields 18, 19 and 20 of the line.
std::string StatLine(std::uint32_t pid, const std::string& comm, std::uint32_t ppid, std::uint64_t flags, std::int64_t priority,
                     std::int64_t nice, std::size_t threads)
{
    // Fields 1 to 22 as the kernel writes them, then the rest as zeros.
    return std::to_string(pid) + " (" + comm + ") S " + std::to_string(ppid) + " " + std::to_string(pid) + " " + std::to_string(pid)
        + " 0 -1 " + std::to_string(flags) + " 120 0 0 0 5 3 0 0 " + std::to_string(priority) + " " + std::to_string(nice) + " "
        + std::to_string(threads) + " 0 12345 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 17 1 0 0 0 0 0 0 0 0 0 0 0 0 0\n";
}

std::string MapsLine(const FakeMapping& mapping)
{
    char line[256];
    // The inode is left-aligned in a 26-wide column so a path starts at a fixed offset; with no
    // path the padding is trimmed, leaving for example "... 08:01 0" for an anonymous piece.
    std::snprintf(line, sizeof line, "%012llx-%012llx r-xp 00000000 %s %-26llu", static_cast<unsigned long long>(mapping.start),
                  static_cast<unsigned long long>(mapping.end), mapping.device.c_str(), static_cast<unsigned long long>(mapping.inode));
    std::string text = line;
    if (mapping.path.empty()) {
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
    } else {
        text += mapping.path;
    }
    return text + "\n";
}

} // namespace

void WriteFakeProcess(const std::string& procRoot, const FakeProcess& process)
{
    const fs::path folder = fs::path(procRoot) / std::to_string(process.pid);
    fs::create_directories(folder);
    // Without a comm, the exe's file name cut to 15 characters is used; a process with neither
    // gets an empty name.
    const std::string comm = process.comm.empty() ? fs::path(process.exe).filename().string().substr(0, 15) : process.comm;
    // create_symlink throws if the link already exists, so each pid can be written only once per
    // root.
    if (!process.exe.empty())
        fs::create_symlink(process.exe, folder / "exe");
    const std::size_t threadCount = process.threads.size();
    WriteFile(folder / "comm", comm + "\n");
    WriteFile(folder / "stat", StatLine(process.pid, comm, process.ppid, process.flags, 20, process.nice, threadCount));
    WriteFile(folder / "status",
              "Name:\t" + comm + "\nState:\tS (sleeping)\nTgid:\t" + std::to_string(process.pid) + "\nPPid:\t" + std::to_string(process.ppid)
                  + "\nThreads:\t" + std::to_string(threadCount) + "\nVmRSS:\t    1234 kB\n");
    std::string maps;
    for (const FakeMapping& mapping : process.mappings)
        maps += MapsLine(mapping);
    // When maps is unreadable the file is left out entirely, and ProcFsSource then answers with no
    // memory map.
    if (process.mapsReadable)
        WriteFile(folder / "maps", maps);
    // Each thread's stat carries its own priority and nice but the process's comm, parent and
    // total thread count; an empty thread list writes no task folder.
    for (const FakeThread& thread : process.threads) {
        WriteFile(folder / "task" / std::to_string(thread.tid) / "stat",
                  StatLine(thread.tid, comm, process.ppid, process.flags, thread.priority, thread.nice, threadCount));
    }
}

FakeProcess TypicalProcess(std::uint32_t pid, const std::string& exe, int libraries, int threads)
{
    FakeProcess process;
    process.pid = pid;
    process.exe = exe;
    // Each pid gets its own range: pid 100 gives 0x555506400000, so its heap at +0x10000 starts at
    // 0x555506410000.
    std::uint64_t exeBase = 0x555500000000ULL + pid * 0x100000ULL;
    process.mappings.push_back({exeBase, exeBase + 0x2000, 900000 + pid, exe});
    process.mappings.push_back({exeBase + 0x2000, exeBase + 0x5000, 900000 + pid, exe});
    process.mappings.push_back({exeBase + 0x10000, exeBase + 0x31000, 0, "[heap]"});
    std::uint64_t libBase = 0x7f0000000000ULL;
    for (int i = 0; i < libraries; ++i) {
        const std::string path = "/usr/lib/libfake" + std::to_string(i) + ".so.1";
        const auto inode = static_cast<std::uint64_t>(1000 + i);
        process.mappings.push_back({libBase, libBase + 0x1000, inode, path});
        process.mappings.push_back({libBase + 0x1000, libBase + 0x4000, 0, ""});
        process.mappings.push_back({libBase + 0x4000, libBase + 0x6000, inode, path});
        libBase += 0x10000;
    }
    for (int i = 0; i < threads; ++i)
        process.threads.push_back({pid + static_cast<std::uint32_t>(i), 20, 0});
    return process;
}

} // namespace tasklens::test
