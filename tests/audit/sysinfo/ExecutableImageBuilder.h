#pragma once

#include "audit/sysinfo/VersionResource.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tqxtest {

using Bytes = std::vector<std::uint8_t>;

// A version resource to build: the fixed record, the string tables and the translations.
struct VersionInfoLayout {
    std::optional<quernal::FixedFileInfo> fixed = quernal::FixedFileInfo{0xFEEF04BD, 0x00010000};
    struct Table {
        std::string key;
        std::vector<std::pair<std::string, std::string>> strings;   // an empty value is stored without bytes
    };
    std::vector<Table> tables;
    std::optional<std::vector<std::uint32_t>> translations;   // language << 16 | code page; none: no VarFileInfo
};

// The block in the 32-bit (wide) or 16-bit layout.
Bytes BuildVersionBlock(const VersionInfoLayout& layout, bool wide);

struct ImageResource {
    std::uint16_t type = 0;
    std::uint16_t id = 0;
    std::string name;   // a named resource when not empty
    std::uint16_t language = 0x0409;
    Bytes data;
};

enum class ImageKind { Pe32, Pe32Plus, Ne };

// A minimal executable of the kind holding the resources. PE: one .rsrc section at file offset
// 0x200, address 0x1000. NE: the resource table right after the NE header, data aligned by 16.
Bytes BuildExecutable(ImageKind kind, const std::vector<ImageResource>& resources);

// Where a PE image built above keeps its fields, for tests that damage them.
inline constexpr std::size_t kPeHeaderOffset = 0x40;
inline constexpr std::size_t kPeSectionTable = kPeHeaderOffset + 24 + 224;   // PE32
inline constexpr std::size_t kPeResourceStart = 0x200;
inline constexpr std::size_t kNeResourceTable = 0x80;

// A group icon listing (width, bits per pixel, id) images, and one 32-bit DIB icon image.
Bytes BuildIconGroup(const std::vector<std::tuple<std::uint8_t, std::uint16_t, std::uint16_t>>& images);
Bytes BuildIconImage(std::uint8_t width, std::uint16_t bitCount);

void PutLe16(Bytes& out, std::size_t at, std::uint16_t value);
void PutLe32(Bytes& out, std::size_t at, std::uint32_t value);

} // namespace tqxtest
