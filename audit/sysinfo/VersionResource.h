#pragma once

#include "audit/sysinfo/VersionResourceSource.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quernal {

// The fixed record at the root of a version resource, field by field as stored.
struct FixedFileInfo {
    std::uint32_t signature = 0;
    std::uint32_t structVersion = 0;
    std::uint32_t fileVersionHigh = 0;
    std::uint32_t fileVersionLow = 0;
    std::uint32_t productVersionHigh = 0;
    std::uint32_t productVersionLow = 0;
    std::uint32_t flagsMask = 0;
    std::uint32_t flags = 0;
    std::uint32_t os = 0;
    std::uint32_t type = 0;
    std::uint32_t subtype = 0;
    std::uint32_t dateHigh = 0;
    std::uint32_t dateLow = 0;
};

// The version resource of an executable, as the file stores it: the 32-bit layout (UTF-16 keys
// and texts) in PE files, the 16-bit layout (8-bit keys and texts) in NE files.
struct VersionResource {
    std::vector<std::uint8_t> block;
    bool wide = true;
};

// Finds the version resource (numeric id 1) of a PE or NE file. Nothing for any other file,
// and for one whose resource is damaged at its root. Reads at most 64 KiB of resource data.
std::optional<VersionResource> ReadVersionResource(const VersionResourceSource& source);
// The same through the file's real path; nothing when it is not a readable regular file.
std::optional<VersionResource> ReadVersionResource(const std::string& realPath);

// Checks the root of a resource block as found in a file; the block is cut to the root's own
// length. Separate from the file formats so that damaged blocks can be tried on their own.
std::optional<VersionResource> ParseVersionBlock(std::vector<std::uint8_t> block, bool wide);

// The value at a path such as "\VarFileInfo\Translation" or "\StringFileInfo\040904E4\CompanyName"
// ("\" alone is the root's fixed record). Names match without regard to case. Nothing when a
// name on the way is missing or a block on the way is damaged; a name present with an empty
// value gives an empty value.
std::optional<std::vector<std::uint8_t>> QueryVersionValue(const VersionResource& resource,
                                                           std::string_view path);
// A text value in UTF-8, up to its first NUL and at most 255 characters.
std::optional<std::string> QueryVersionText(const VersionResource& resource, std::string_view path);

// The first translation: language in the upper 16 bits, code page in the lower 16 bits.
std::optional<std::uint32_t> FirstTranslation(const VersionResource& resource);
// The string-table key of a translation: eight upper-case hexadecimal digits (040904E4).
std::string TranslationKey(std::uint32_t translation);

// The root's fixed record; nothing when the root's value is shorter than the record.
std::optional<FixedFileInfo> ReadFixedFileInfo(const VersionResource& resource);

} // namespace quernal
