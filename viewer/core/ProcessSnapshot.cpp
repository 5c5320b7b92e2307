/*
 * Takes one refresh's reading of the system. It reads each listed process's memory map and threads
 * from the source into a ProcessSnapshot, in the source's listing order.
 */
#include "viewer/core/ProcessSnapshot.h"

namespace tasklens {

ProcessSnapshot TakeSnapshot(ProcessSource& source)
{
    ProcessSnapshot snapshot;
    for (ProcessEntry& entry : source.ListProcesses()) {
        ProcessSnapshot::Process process;
        // A process whose map cannot be read keeps empty modules and heaps, but its threads are
        // still read.
        if (auto memory = source.ReadMemoryMap(entry.pid)) {
            process.modules = std::move(memory->modules);
            process.heaps = std::move(memory->heaps);
        }
        process.threads = source.ReadThreads(entry.pid);
        // The entry is moved only after its pid has been used for both reads.
        process.entry = std::move(entry);
        snapshot.processes.push_back(std::move(process));
    }
    return snapshot;
}

} // namespace tasklens
