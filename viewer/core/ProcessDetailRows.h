#pragma once

#include "viewer/platform/ProcessSource.h"

#include <string>
#include <utility>
#include <vector>

namespace tasklens {

// The nine Name/Value rows of a process's record, in their fixed order.
std::vector<std::pair<std::string, std::string>> ProcessDetailRows(const ProcessDetails& details);

} // namespace tasklens
