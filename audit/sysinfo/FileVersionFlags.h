#pragma once

#include <cstdint>
#include <string>

namespace quernal {

// The texts the file information dialog shows for a version resource's fixed record.

// Four parts joined by full stops, each the high or low 16 bits read as a signed number
// (65535 shows as -1): "4.0.950.0".
std::string VersionText(std::uint32_t high, std::uint32_t low);
// "Debug ", "PreRel ", "Patched ", "Private ", "Info ", "Special " for each set bit, in that order.
std::string FileFlagsText(std::uint32_t flags);
std::string FileOsText(std::uint32_t os);
std::string FileTypeText(std::uint32_t type);
std::string FileSubtypeText(std::uint32_t type, std::uint32_t subtype);

} // namespace quernal
