#pragma once

#include <QString>

#include <cstdint>
#include <string>

namespace quernal {

// How far a run got, in the words the results layout and the results dialog use.
struct RunReach {
    bool stopped = false;
    std::int64_t filesDone = 0;
    std::int64_t filesCounted = -1;   // -1: stopped before the count was complete
    std::int64_t bytesDone = 0;
    std::int64_t totalBytes = 0;
};

// "Stopped by the user after 3 of 10 files (1,234 of 5,678 bytes)." for a stopped run,
// nothing for a run that went to its end.
QString StoppedRunText(const RunReach& reach, const std::string& thousandsSeparator);

// "Files that could not be read: N" and "Folders that could not be read: N".
QString UnreadableFilesText(std::int64_t files);
QString UnreadableFoldersText(std::int64_t folders);

} // namespace quernal
