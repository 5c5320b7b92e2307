#pragma once

#include "audit/platform/ProgramLauncher.h"

#include <string>

namespace quernal {

// The hex viewer that opens a result file: the maker's octoscope when it is in the program
// folder, otherwise the first hex viewer of the desktop found on the PATH. Empty when there
// is none.
std::string FindHexViewer(const std::string& programFolder, const ProgramLauncher& launcher);

// Starts the viewer on the file's real path, its one argument. Returns the text of the box
// to show when no viewer could be started, empty when one was.
std::string OpenInHexViewer(const std::string& realPath, const std::string& programFolder, ProgramLauncher& launcher);

} // namespace quernal
