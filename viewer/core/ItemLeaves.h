#pragma once

#include "viewer/platform/ProcessSource.h"

#include <string>
#include <vector>

namespace tasklens {

// The value leaves under an item node, in the order their captions name them.
std::vector<std::string> ModuleLeaves(const ModuleRecord& module);
std::vector<std::string> ThreadLeaves(const ThreadRecord& thread);
std::vector<std::string> HeapLeaves(const HeapRecord& heap);

// The Name column for an item's leaves: 'M', 'T' or 'H'; empty for any other kind.
std::vector<std::string> FieldCaptionsFor(char kind);

} // namespace tasklens
