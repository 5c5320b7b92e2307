#pragma once

#include "audit/platform/FileAttributes.h"
#include "audit/sysinfo/VersionResource.h"

#include <string>

namespace quernal {

// What the ownership record takes from a version resource's string table. Each text is empty
// when it was not found.
struct OwnerStrings {
    std::string company;
    std::string product;
    std::string productVersion;
    bool legalCopyright = false;   // LegalCopyright holds a non-blank character
};

// Reads the eight standard names of the first translation's table in their fixed order and
// stops at the first one that is missing, so the names after it stay empty: a resource without
// InternalName gives no product name and no product version even when it has them.
OwnerStrings ReadOwnerStrings(const VersionResource& resource);

// Like ReadOwnerStrings for a file; all empty when the file has no version resource.
OwnerStrings ReadOwnerStrings(const std::string& realPath);

// The attribute summary: an exact match of the whole attribute word against the fifteen
// combinations of read-only, hidden, system and archive ("R, A", "A, S, H", ...); any other
// word, also one with further bits or the error value, is "No Attribs".
std::string AttributeSummary(std::uint32_t attributes);

} // namespace quernal
