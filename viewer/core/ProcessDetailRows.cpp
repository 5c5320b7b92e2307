/*
 * Builds the nine Name/Value rows shown for one process's record. Counts, flags, the record length
 * and nice are shown in plain decimal. The heap, module and process identifiers are shown in
 * hexadecimal.
 */
#include "viewer/core/ProcessDetailRows.h"

#include "viewer/core/ValueText.h"

namespace tasklens {

std::vector<std::pair<std::string, std::string>> ProcessDetailRows(const ProcessDetails& details)
{
    return {
        {"No. of threads", DecimalText(static_cast<std::int64_t>(details.threadCount))},
        {"No. of refences to the process", DecimalText(details.usage)},
        {"Flags", DecimalText(static_cast<std::int64_t>(details.flags))},
        {"Length (bytes) of the process", DecimalText(details.recordLength)},
        {"Base priority of the process", DecimalText(details.nice)},
        {"Default heap of the process", HexText(details.defaultHeap)},
        {"Module ID of the process", HexText(details.moduleId)},
        {"Parent process ID", HexText(static_cast<std::uint64_t>(details.parentPid))},
        {"Process ID", HexText(static_cast<std::uint64_t>(details.pid))},
    };
}

} // namespace tasklens
