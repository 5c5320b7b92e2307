/*
 * Turns module, thread and heap records into the value strings shown under an item node, and
 * supplies the matching captions per kind. Each leaves function's order pairs index by index with
 * the captions from FieldCaptionsFor for 'M', 'T' or 'H'. Identifiers and addresses are shown in
 * hexadecimal and counts in the number form.
 */
#include "viewer/core/ItemLeaves.h"

#include "viewer/core/ValueText.h"

#include <cmath>

namespace tasklens {

std::vector<std::string> ModuleLeaves(const ModuleRecord& module)
{
    // Eight values matching the eight 'M' captions; the pid is cast to unsigned for the unsigned
    // hexadecimal form.
    return {
        module.path,
        HexText(module.moduleId),
        HexText(static_cast<std::uint64_t>(module.pid)),
        NumberText(module.processUsage),
        HexText(module.baseAddress),
        HexText(module.size),
        HexText(module.handle),
        NumberText(module.globalUsage),
    };
}

std::vector<std::string> ThreadLeaves(const ThreadRecord& thread)
{
    // The priorities go through the signed form, so a negative value shows as eight hexadecimal
    // digits.
    return {
        HexText(static_cast<std::uint64_t>(thread.tid)),
        HexText(static_cast<std::uint64_t>(thread.ownerPid)),
        HexText(thread.basePriority),
        HexText(thread.priorityChange),
        NumberText(thread.usage),
    };
}

std::vector<std::string> HeapLeaves(const HeapRecord& heap)
{
    // The size is rounded to the nearest whole number, halves away from zero (2.5 becomes 3),
    // before it is shown in the number form.
    return {
        HexText(heap.heapId),
        HexText(static_cast<std::uint64_t>(heap.pid)),
        NumberText(static_cast<std::int64_t>(std::llround(heap.size))),
        NumberText(static_cast<std::int64_t>(heap.blockCount)),
    };
}

std::vector<std::string> FieldCaptionsFor(char kind)
{
    // The kind is the one-letter kind of the item; any other letter gives no captions.
    switch (kind) {
    case 'M':
        return {"Location", "Module identifier", "Identifier of the process", "Module usage count",
                "Base address of the module", "Size, in bytes, of the module", "Handle to the module", "Global usage count"};
    case 'T':
        return {"Identifier of the thread", "Identifier of the process", "Initial priority level",
                "Change in the priority level", "Number of references"};
    case 'H':
        return {"Heap identifier", "Identifier of the process", "Heap size", "Count of blocks"};
    default:
        return {};
    }
}

} // namespace tasklens
