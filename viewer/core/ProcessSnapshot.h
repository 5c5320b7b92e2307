#pragma once

#include "viewer/platform/ProcessSource.h"

#include <vector>

namespace tasklens {

// One refresh's reading of the system: every process with what could be read of it.
struct ProcessSnapshot {
    struct Process {
        ProcessEntry entry;
        // Each stays empty when its part of the process could not be read (ended, or not
        // ours to read).
        std::vector<ModuleRecord> modules;
        std::vector<ThreadRecord> threads;
        std::vector<HeapRecord> heaps;
    };

    std::vector<Process> processes;
};

ProcessSnapshot TakeSnapshot(ProcessSource& source);

} // namespace tasklens
