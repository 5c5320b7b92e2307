#pragma once

#include "audit/scan/ScanRun.h"

#include <string>

namespace quernal {

// The lines quernal-scan prints: one JSON object per scanned file, then the summary.
// Text is bytes: valid UTF-8 passes as it is, control characters are escaped, and a byte
// that is not part of valid UTF-8 is written as the character of the same value (\u00XX),
// so every name, however it was encoded, gives one valid line.
std::string JsonString(const std::string& bytes);
std::string FileReportJson(const FileReport& report);
std::string SummaryJson(std::int64_t files, std::int64_t bytes, std::int64_t remedial, std::int64_t safe,
                        const std::string& elapsed);

// "hh:mm:ss" of a number of seconds; hours run on past 24.
std::string ElapsedText(std::int64_t seconds);

} // namespace quernal
