#pragma once

#include "audit/sysinfo/VersionResourceSource.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quernal {

// The image of the file's first icon group that suits a 32 x 32 icon best, as the bytes of a
// one-image .ico file, which image libraries read directly. Nothing when the file has no icon
// or its icon resources are damaged.
std::optional<std::vector<std::uint8_t>> ReadFirstIcon(const VersionResourceSource& source);
std::optional<std::vector<std::uint8_t>> ReadFirstIcon(const std::string& realPath);

} // namespace quernal
