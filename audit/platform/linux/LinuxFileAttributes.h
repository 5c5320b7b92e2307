#pragma once

#include "audit/platform/FileAttributes.h"

#include <sys/types.h>

#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace quernal {

// The DOS attributes where the file system keeps them: the vfat attribute ioctl, the ntfs-3g
// (and ntfs3) attribute word, Samba's DOSATTRIB. Elsewhere read-only means that no write bit is
// set and hidden that the name starts with a dot; system and archive are never set there.
// Safe to call from several threads at once.
class LinuxFileAttributes : public FileAttributes {
public:
    std::uint32_t GetFileAttributes(const std::string& realPath) const override;
    std::uint32_t GetOpenFileAttributes(const std::string& realPath, int fd) const override;

    // Where a file system can keep DOS attributes, by its type.
    enum class AttributeStore {
        FatIoctl,        // vfat and msdos: the attribute ioctl
        AnyAttribute,    // ntfs-3g, ntfs3, FUSE and file systems not known here: every attribute is asked for
        UserAttribute,   // a Linux file system: only Samba's user attribute can be there
    };
    static AttributeStore AttributeStoreOfType(long fileSystemType);

private:
    // fd is -1 when the file is asked about by its path.
    std::uint32_t Attributes(const std::string& realPath, int fd) const;
    // A scan asks about thousands of files on a handful of devices.
    AttributeStore StoreOf(dev_t device, const std::string& realPath) const;

    mutable std::mutex m_mutex;
    mutable std::unordered_map<dev_t, AttributeStore> m_stores;
};

// The ntfs-3g attribute words: "system.ntfs_attrib_be" is big-endian, "system.ntfs_attrib"
// in the host's order. Nothing unless the value is exactly four bytes.
std::optional<std::uint32_t> ParseNtfsAttribBigEndian(std::string_view value);
std::optional<std::uint32_t> ParseNtfsAttribNative(std::string_view value);

// Samba's "user.DOSATTRIB": either a hexadecimal text ("0x20") or, when that text is empty, the
// encoded record after it whose version says where the attribute word lies.
std::optional<std::uint32_t> ParseSambaDosAttrib(std::string_view value);

// The rule for file systems that keep no DOS attributes.
std::uint32_t AttributesFromMode(unsigned mode, std::string_view fileName);

} // namespace quernal
