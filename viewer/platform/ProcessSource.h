#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tasklens {

// One running process as the process list names it.
struct ProcessEntry {
    std::uint32_t pid = 0;
    // The executable's path as the system reports it; the task's short name where the
    // executable cannot be read (kernel threads, processes of other users).
    std::string exeFile;
};

// One file mapped into a process: every mapping of the same file counts as one module.
struct ModuleRecord {
    std::uint64_t moduleId = 0; // the file's inode
    std::uint32_t pid = 0;
    std::uint32_t processUsage = 0; // Linux keeps no per-process usage count
    std::uint64_t baseAddress = 0;  // lowest start of the file's mappings
    std::uint64_t size = 0;         // span from the lowest start to the highest end
    std::uint64_t handle = 0;       // the base address, as a module handle is on other systems
    std::uint32_t globalUsage = 0;  // Linux keeps no global usage count
    std::string name;               // file name without its folder
    std::string path;
};

struct ThreadRecord {
    std::uint32_t tid = 0;
    std::uint32_t ownerPid = 0;
    std::int64_t basePriority = 0;   // the scheduler priority of the task
    std::int64_t priorityChange = 0; // the task's nice value
    std::uint32_t usage = 0;         // Linux keeps no reference count
};

struct HeapRecord {
    std::uint64_t heapId = 0; // start address of the heap mapping
    std::uint32_t pid = 0;
    double size = 0.0;
    std::uint64_t blockCount = 0; // Linux does not count heap blocks
};

// A process's file mappings as modules and its heap mapping as its heap.
struct MemoryMap {
    // The executable first, then by base address.
    std::vector<ModuleRecord> modules;
    std::vector<HeapRecord> heaps;
};

// The values of one process's detail rows.
struct ProcessDetails {
    std::uint64_t threadCount = 0;
    std::uint32_t usage = 0; // Linux keeps no reference count
    std::uint64_t flags = 0;
    std::uint32_t recordLength = 0; // no process record length on Linux
    std::int64_t nice = 0;
    std::uint64_t defaultHeap = 0; // start of the heap mapping, 0 without one
    std::uint64_t moduleId = 0;    // no module identifier for a process on Linux
    std::uint32_t parentPid = 0;
    std::uint32_t pid = 0;
};

// What the viewer reads of the running system. Every call reads afresh; a process that
// has ended or that may not be read gives an empty answer, never an error.
class ProcessSource {
public:
    virtual ~ProcessSource() = default;

    // Every process, by ascending identifier.
    virtual std::vector<ProcessEntry> ListProcesses() = 0;
    // nullopt when the process's mappings cannot be read (ended, or not ours to read).
    virtual std::optional<MemoryMap> ReadMemoryMap(std::uint32_t pid) = 0;
    // The threads still running, by ascending identifier.
    virtual std::vector<ThreadRecord> ReadThreads(std::uint32_t pid) = 0;
    virtual std::optional<ProcessDetails> ReadDetails(std::uint32_t pid) = 0;
};

} // namespace tasklens
