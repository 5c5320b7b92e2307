#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tasklens::test {

struct FakeMapping {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint64_t inode = 0;
    std::string path; // "" anonymous, "[heap]", or a file
    std::string device = "08:01";
};

struct FakeThread {
    std::uint32_t tid = 0;
    std::int64_t priority = 20;
    std::int64_t nice = 0;
};

struct FakeProcess {
    std::uint32_t pid = 0;
    std::uint32_t ppid = 1;
    std::string exe;  // the exe link's target; "" for none (kernel threads)
    std::string comm;
    std::uint64_t flags = 4194560;
    std::int64_t nice = 0;
    std::vector<FakeMapping> mappings;
    std::vector<FakeThread> threads; // the main thread is not added on its own
    bool mapsReadable = true;
};

// Writes a proc file system of plain files (and exe links) into a folder, in the kernel's formats.
void WriteFakeProcess(const std::string& procRoot, const FakeProcess& process);

// A process whose executable and n shared libraries each map as two pieces, with one heap
// and the given threads.
FakeProcess TypicalProcess(std::uint32_t pid, const std::string& exe, int libraries, int threads);

} // namespace tasklens::test
