#include "audit/platform/linux/LinuxFileAttributes.h"
#include "audit/platform/linux/TextFiles.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace quernal {

namespace {

constexpr std::uint32_t kSambaAttribValid = 0x1;
constexpr std::size_t kXattrBuffer = 256;

std::uint32_t Le32(std::string_view bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

// The file a question is about: through a descriptor the caller holds, which spares looking its
// path up again for each question, or else by its path.
struct AskedFile {
    const std::string& path;
    int fd = -1;

    bool Stat(struct stat& info) const { return (fd >= 0 ? ::fstat(fd, &info) : ::stat(path.c_str(), &info)) == 0; }
    ssize_t GetXattr(const char* name, char* buffer, std::size_t size) const
    {
        return fd >= 0 ? ::fgetxattr(fd, name, buffer, size) : ::getxattr(path.c_str(), name, buffer, size);
    }
    ssize_t ListXattr(char* names, std::size_t size) const
    {
        return fd >= 0 ? ::flistxattr(fd, names, size) : ::listxattr(path.c_str(), names, size);
    }
};

std::optional<std::string> ReadXattr(const AskedFile& file, const char* name)
{
    char buffer[kXattrBuffer];
    const ssize_t length = file.GetXattr(name, buffer, sizeof buffer);
    if (length < 0)
        return std::nullopt;
    return std::string(buffer, static_cast<std::size_t>(length));
}

std::optional<std::uint32_t> ParseHexText(std::string_view text)
{
    if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
        return std::nullopt;
    std::uint64_t value = 0;
    std::size_t digits = 0;
    for (std::size_t i = 2; i < text.size() && digits < 8; ++i, ++digits) {
        const int digit = HexDigit(text[i]);
        if (digit < 0)
            break;
        value = value * 16 + static_cast<unsigned>(digit);
    }
    if (digits == 0)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

// Whether the file has an extended attribute of this name, from one listing of its names; a
// listing that fails says nothing, and the attribute is asked for.
bool MayHaveXattr(const AskedFile& file, std::string_view name)
{
    char names[kXattrBuffer * 4];
    const ssize_t length = file.ListXattr(names, sizeof names);
    if (length < 0)
        return true;
    for (std::string_view rest(names, static_cast<std::size_t>(length)); !rest.empty();) {
        const std::string_view listed = rest.substr(0, rest.find('\0'));
        if (listed == name)
            return true;
        rest.remove_prefix(std::min(rest.size(), listed.size() + 1));
    }
    return false;
}

std::optional<std::uint32_t> VfatAttributes(const AskedFile& file)
{
    const int fd = file.fd >= 0 ? file.fd : ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    std::uint32_t attributes = 0;
    const bool ok = ::ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &attributes) == 0;
    if (fd != file.fd)
        ::close(fd);
    return ok ? std::optional<std::uint32_t>(attributes) : std::nullopt;
}

} // namespace

std::optional<std::uint32_t> ParseNtfsAttribBigEndian(std::string_view value)
{
    if (value.size() != 4)
        return std::nullopt;
    std::uint32_t word = 0;
    for (char byte : value)
        word = (word << 8) | static_cast<unsigned char>(byte);
    return word;
}

std::optional<std::uint32_t> ParseNtfsAttribNative(std::string_view value)
{
    if (value.size() != 4)
        return std::nullopt;
    std::uint32_t word;
    std::memcpy(&word, value.data(), 4);
    return word;
}

std::optional<std::uint32_t> ParseSambaDosAttrib(std::string_view value)
{
    if (const auto hex = ParseHexText(value.substr(0, value.find('\0'))))
        return hex;
    const std::size_t nul = value.find('\0');
    if (nul == std::string_view::npos)
        return std::nullopt;
    // After the text: a 16-bit version and the 16-bit union tag, each on 2-byte boundaries,
    // then the record on a 4-byte boundary.
    std::size_t at = (nul + 1 + 1) & ~std::size_t{1};
    if (value.size() < at + 4)
        return std::nullopt;
    const unsigned version = static_cast<unsigned char>(value[at]) | (static_cast<unsigned char>(value[at + 1]) << 8);
    at = (at + 4 + 3) & ~std::size_t{3};
    if (version == 1)
        return value.size() >= at + 4 ? std::optional<std::uint32_t>(Le32(value, at)) : std::nullopt;
    if (version < 2 || version > 5 || value.size() < at + 8)
        return std::nullopt;
    // From version 2 on the record starts with the flags that say which of its fields are set.
    if (version >= 3 && !(Le32(value, at) & kSambaAttribValid))
        return std::nullopt;
    return Le32(value, at + 4);
}

std::uint32_t AttributesFromMode(unsigned mode, std::string_view fileName)
{
    std::uint32_t attributes = 0;
    if ((mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        attributes |= kAttributeReadOnly;
    if (!fileName.empty() && fileName.front() == '.')
        attributes |= kAttributeHidden;
    return attributes;
}

LinuxFileAttributes::AttributeStore LinuxFileAttributes::AttributeStoreOfType(long fileSystemType)
{
    switch (static_cast<unsigned long>(fileSystemType)) {
    case 0x4d44:   // msdos and vfat
        return AttributeStore::FatIoctl;
    case 0xEF53:       // ext2, ext3, ext4
    case 0x58465342:   // xfs
    case 0x9123683E:   // btrfs
    case 0x01021994:   // tmpfs
    case 0xF2F52010:   // f2fs
    case 0x73717368:   // squashfs
    case 0x2FC12FC1:   // zfs
        return AttributeStore::UserAttribute;
    default:
        return AttributeStore::AnyAttribute;
    }
}

LinuxFileAttributes::AttributeStore LinuxFileAttributes::StoreOf(dev_t device, const std::string& realPath) const
{
    std::lock_guard lock(m_mutex);
    if (const auto known = m_stores.find(device); known != m_stores.end())
        return known->second;
    struct statfs fileSystem {};
    if (::statfs(realPath.c_str(), &fileSystem) != 0)
        return AttributeStore::AnyAttribute;   // asked again next time
    const AttributeStore store = AttributeStoreOfType(static_cast<long>(fileSystem.f_type));
    m_stores.emplace(device, store);
    return store;
}

std::uint32_t LinuxFileAttributes::GetFileAttributes(const std::string& realPath) const
{
    return Attributes(realPath, -1);
}

std::uint32_t LinuxFileAttributes::GetOpenFileAttributes(const std::string& realPath, int fd) const
{
    return Attributes(realPath, fd);
}

std::uint32_t LinuxFileAttributes::Attributes(const std::string& realPath, int fd) const
{
    const AskedFile file{realPath, fd};
    struct stat info {};
    if (!file.Stat(info))
        return kInvalidFileAttributes;
    // Each attribute a file system cannot keep is a system call spared per file, and a scan
    // asks about every file.
    const AttributeStore store = StoreOf(info.st_dev, realPath);
    // Only regular files are opened for the ioctl: opening a device may act on it.
    if (S_ISREG(info.st_mode) && store != AttributeStore::UserAttribute) {
        if (const auto vfat = VfatAttributes(file))
            return *vfat;
    }
    if (store == AttributeStore::AnyAttribute) {
        if (const auto value = ReadXattr(file, "system.ntfs_attrib_be"))
            if (const auto word = ParseNtfsAttribBigEndian(*value))
                return *word;
        if (const auto value = ReadXattr(file, "system.ntfs_attrib"))
            if (const auto word = ParseNtfsAttribNative(*value))
                return *word;
    }
    if (store != AttributeStore::UserAttribute || MayHaveXattr(file, "user.DOSATTRIB"))
        if (const auto value = ReadXattr(file, "user.DOSATTRIB"))
            if (const auto word = ParseSambaDosAttrib(*value))
                return *word;
    const std::size_t slash = realPath.find_last_of('/');
    return AttributesFromMode(info.st_mode,
                              slash == std::string::npos ? realPath : std::string_view(realPath).substr(slash + 1));
}

} // namespace quernal
