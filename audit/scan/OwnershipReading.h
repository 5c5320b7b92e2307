#pragma once

#include "audit/platform/FileAttributes.h"
#include "audit/store/OwnershipRecord.h"

#include <string>
#include <string_view>

namespace quernal {

// The trimmed name when it is longer than 2 characters (not bytes), else "Unknown".
std::string CleanOwnerName(const std::string& name);

// What the ownership record needs beside the file: the host's attribute query and the system
// folder, whose appearance anywhere in a path marks a system file.
struct OwnershipContext {
    const FileAttributes& attributes;
    std::string systemDir;
};

// Reads the size, the attributes and the version resource of the file at path.
FileOwnership ReadFileOwnership(const std::string& path, const OwnershipContext& context);
// The same for a file whose contents were just read whole: the size and the version resource
// come from those bytes, and the attributes through fd when the file is still open (else -1),
// which spares a scan seven system calls per file.
FileOwnership ReadFileOwnership(const std::string& path, const OwnershipContext& context, std::string_view contents,
                                int fd);

} // namespace quernal
