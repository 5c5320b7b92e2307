#pragma once

#include "audit/platform/FileAttributes.h"

#include <map>

namespace quernal {

// Attribute words the host cannot produce on demand (system, archive, unknown bits), by path;
// a path not listed reads as unreachable.
class FakeFileAttributes : public FileAttributes {
public:
    std::map<std::string, std::uint32_t> attributes;

    std::uint32_t GetFileAttributes(const std::string& realPath) const override
    {
        const auto found = attributes.find(realPath);
        return found == attributes.end() ? kInvalidFileAttributes : found->second;
    }
};

} // namespace quernal
