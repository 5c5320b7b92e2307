#pragma once

#include "audit/sysinfo/VersionResourceSource.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace quernal {

// Where one resource's bytes lie in the file.
struct ResourceSpan {
    std::uint64_t offset = 0;
    std::uint32_t size = 0;
};

// Resource type numbers shared by the 16- and 32-bit executable formats.
inline constexpr std::uint16_t kResourceIcon = 3;
inline constexpr std::uint16_t kResourceGroupIcon = 14;
inline constexpr std::uint16_t kResourceVersion = 16;

// The resource table of a PE (32- or 64-bit) or NE (16-bit) executable. Anything that is
// neither, or whose headers do not hold together, has no resources. Every offset and count
// taken from the file is checked against the file before it is followed.
class VersionResourceImage {
public:
    enum class Format { None, Pe, Ne };

    explicit VersionResourceImage(const VersionResourceSource& source);

    Format format() const { return m_format; }

    // The resource of the type with the numeric id; of several languages the neutral one,
    // else US English, else the first.
    std::optional<ResourceSpan> find(std::uint16_t type, std::uint16_t id) const;
    // The first resource of the type in the table's order (named ones before numbered ones in
    // a PE file, as the table stores them), first language.
    std::optional<ResourceSpan> first(std::uint16_t type) const;

private:
    struct Section {
        std::uint32_t virtualAddress;
        std::uint32_t rawSize;
        std::uint32_t rawPointer;
    };
    struct DirectoryEntry {
        bool named;
        std::uint32_t id;
        bool isDirectory;
        std::uint32_t target;   // relative to the start of the resource tree
    };
    struct NeResource {
        std::uint16_t type;
        std::uint16_t id;   // 0 for a named resource
        ResourceSpan span;
    };

    void openPe(std::uint64_t peHeader);
    void openNe(std::uint64_t neHeader);
    std::optional<std::uint64_t> fileOffsetOfRva(std::uint32_t rva) const;
    std::optional<std::vector<DirectoryEntry>> peDirectory(std::uint32_t offsetInTree) const;
    std::optional<ResourceSpan> peData(const DirectoryEntry& nameEntry) const;
    std::optional<std::vector<DirectoryEntry>> peNamesOfType(std::uint16_t type) const;

    const VersionResourceSource& m_source;
    Format m_format = Format::None;
    // PE: the sections and the resource tree's address; NE: the resource list.
    std::vector<Section> m_sections;
    std::uint32_t m_resourceRva = 0;
    std::vector<NeResource> m_neResources;
};

} // namespace quernal
