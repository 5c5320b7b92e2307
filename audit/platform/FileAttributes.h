#pragma once

#include <cstdint>
#include <string>

namespace quernal {

// The DOS attribute bits of a file, numbered as they always were.
inline constexpr std::uint32_t kAttributeReadOnly = 0x01;
inline constexpr std::uint32_t kAttributeHidden = 0x02;
inline constexpr std::uint32_t kAttributeSystem = 0x04;
inline constexpr std::uint32_t kAttributeArchive = 0x20;
// What the query gives for a file it cannot reach.
inline constexpr std::uint32_t kInvalidFileAttributes = 0xFFFFFFFFu;

// The attribute word of a file, read through its real path.
class FileAttributes {
public:
    virtual ~FileAttributes() = default;
    virtual std::uint32_t GetFileAttributes(const std::string& realPath) const = 0;
    // The same for a file the caller holds open as fd, which a query may use instead of
    // looking the path up again; the path still names the file.
    virtual std::uint32_t GetOpenFileAttributes(const std::string& realPath, int) const
    {
        return GetFileAttributes(realPath);
    }
};

} // namespace quernal
