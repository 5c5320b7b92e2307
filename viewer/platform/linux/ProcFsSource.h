#pragma once

#include "viewer/platform/ProcessSource.h"

#include <string>

namespace tasklens {

// Reads processes from a proc file system mounted at a given folder: "/proc" on a live
// system, a folder of plain files in tests.
class ProcFsSource : public ProcessSource {
public:
    explicit ProcFsSource(std::string procRoot = "/proc");

    std::vector<ProcessEntry> ListProcesses() override;
    std::optional<MemoryMap> ReadMemoryMap(std::uint32_t pid) override;
    std::vector<ThreadRecord> ReadThreads(std::uint32_t pid) override;
    std::optional<ProcessDetails> ReadDetails(std::uint32_t pid) override;

private:
    std::string ProcessFolder(std::uint32_t pid) const;
    std::string ExecutablePath(std::uint32_t pid) const;

    std::string m_root; // ends in "/"
};

} // namespace tasklens
