#pragma once

#include "viewer/platform/ProcessSource.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tasklens {

// At most this many modules of one process are listed, the executable included.
inline constexpr std::size_t kNtModuleLimit = 200;

// The flat process list: per process whose modules can be read, a line with its
// executable's path and one line of eight blanks and the path per further module.
struct NtProcessList {
    std::vector<std::string> lines;
    std::size_t processCount = 0;
};

NtProcessList NtProcessLines(ProcessSource& source);

} // namespace tasklens
