#pragma once

#include <optional>
#include <string>

namespace quernal {

// What the file information dialog shows about one file.
struct FileInformationTexts {
    std::string fileName;    // after the path's last "/"
    std::string location;    // before it; "/" for a file in the root folder
    std::string fullPath;
    std::string fileVersion;
    std::string productVersion;
    std::string flags;
    std::string os;
    std::string type;
    std::string subtype;
};

// The texts for the file at the real path; nothing when it has no version resource. A version
// resource without a complete fixed record shows zeros and "Unknown" rather than nothing.
std::optional<FileInformationTexts> ReadFileInformation(const std::string& realPath);

// The short (8.3) form of a path. Linux keeps no short names, so it is the path itself, as on
// volumes without short names; empty when the file cannot be found.
std::string ShortPathOf(const std::string& path);

} // namespace quernal
