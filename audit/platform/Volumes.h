#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quernal {

// The kinds a drive can be, numbered as the drive-type words were always numbered.
enum class DriveKind { Unknown = 0, NoRootDirectory = 1, Removable = 2, Fixed = 3, Remote = 4, CdRom = 5, RamDisk = 6 };

struct DriveEntry {
    std::string root;      // the mount point as a folder text, ending in "/"
    bool floppy = false;   // a floppy device: listed, but never examined at start
};

struct VolumeInformation {
    bool readable = false;   // false: the volume could not be asked (no medium, unreachable)
    std::string volumeName;
    std::uint32_t serialNumber = 0;
    std::uint32_t maximumComponentLength = 0;
    std::uint32_t fileSystemFlags = 0;
    std::string fileSystemName;
};

// The mounted volumes of the host, each named by its mount point.
class Volumes {
public:
    virtual ~Volumes() = default;
    // The drive list: the root file system first, then the others in mount order.
    virtual std::vector<DriveEntry> ListDrives() const = 0;
    virtual VolumeInformation GetVolumeInformation(const std::string& root) const = 0;
    // NoRootDirectory for a path that is not a listed mount point.
    virtual DriveKind GetDriveType(const std::string& root) const = 0;
};

} // namespace quernal
