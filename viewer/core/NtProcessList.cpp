#include "viewer/core/NtProcessList.h"

#include <algorithm>

namespace tasklens {

namespace {

bool IsBlank(const std::string& text)
{
    return text.find_first_not_of(' ') == std::string::npos;
}

} // namespace

NtProcessList NtProcessLines(ProcessSource& source)
{
    NtProcessList list;
    for (const ProcessEntry& process : source.ListProcesses()) {
        const auto memory = source.ReadMemoryMap(process.pid);
        // Processes that may not be read, and kernel threads with nothing mapped, are left out.
        if (!memory || memory->modules.empty())
            continue;
        const std::vector<ModuleRecord>& modules = memory->modules;
        const std::string& executable = modules.front().path;
        list.lines.push_back(executable);
        ++list.processCount;
        const std::size_t listed = std::min(modules.size(), kNtModuleLimit);
        for (std::size_t i = 1; i < listed; ++i) {
            // The executable's own path met again ends this process's modules.
            if (modules[i].path == executable)
                break;
            if (!IsBlank(modules[i].path))
                list.lines.push_back("        " + modules[i].path);
        }
    }
    return list;
}

} // namespace tasklens
