#pragma once

#include "viewer/platform/ProcessSource.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tasklens {

// One line of /proc/PID/maps.
struct MapsLine {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::string device; // "major:minor" in hexadecimal, as the kernel writes it
    std::uint64_t inode = 0;
    std::string path;   // empty for anonymous mappings; "[heap]", "[stack]", ... for special ones
};

// The fields of /proc/PID/stat (or of a task's stat) that the viewer shows.
struct StatFields {
    std::uint32_t pid = 0;
    std::string comm;
    std::uint32_t ppid = 0;
    std::uint64_t flags = 0;
    std::int64_t priority = 0;
    std::int64_t nice = 0;
    std::uint64_t threadCount = 0;
};

// Lines that do not have the kernel's form are left out, so a truncated read loses only
// its last line.
std::vector<MapsLine> ParseMaps(std::string_view text);

// Groups the file-backed mappings by file into modules (the executable's first) and takes
// the [heap] mapping as the heap.
MemoryMap MemoryMapFromMaps(const std::vector<MapsLine>& lines, std::uint32_t pid, std::string_view exePath);

// nullopt when the text is not a whole stat line.
std::optional<StatFields> ParseStat(std::string_view text);

// The "Threads:" value of /proc/PID/status.
std::optional<std::uint64_t> ParseStatusThreads(std::string_view text);

} // namespace tasklens
