#pragma once

#include "audit/scan/ScanRun.h"

#include <cstdint>
#include <string>

namespace quernal {

// The lines quernal-scan prints: one JSON object per scanned file, then the summary.
// Text is bytes: valid UTF-8 passes as it is, control characters are escaped, and a byte
// that is not part of valid UTF-8 is written as the character of the same value (\u00XX),
// so every name, however it was encoded, gives one valid line.
std::string JsonString(const std::string& bytes);
// A finding's "position" is the 0-based byte offset of the first byte of its date text (see
// FindingSite), beside the log's "offset" text, which keeps the detection's own position - 4.
std::string FileReportJson(const FileReport& report);
// {"unreadable": PATH, "reason": TEXT}: a file that could not be read, or a folder (its path
// ending in "/") that could not be listed.
std::string UnreadableJson(const FileReport& report);

// The totals of the files and unreadable entries whose rows a run stored, from their reports.
struct StoredTotals {
    std::int64_t files = 0;
    std::int64_t bytes = 0;
    std::int64_t remedial = 0;
    std::int64_t safe = 0;
    std::int64_t unreadableFiles = 0;
    std::int64_t unreadableFolders = 0;
    void Add(const FileReport& report);
};

// The summary line, with the seed that repeats the run's link texts; a run that ended on an
// error says so in "error", beside what it stored, and a run stopped on request says
// "stopped": true.
std::string SummaryJson(const StoredTotals& stored, const std::string& elapsed, std::uint64_t seed,
                        const std::string& error = {}, bool stopped = false);

// "hh:mm:ss" of a number of seconds; hours run on past 24.
std::string ElapsedText(std::int64_t seconds);

} // namespace quernal
