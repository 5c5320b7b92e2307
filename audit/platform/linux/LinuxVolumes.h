#pragma once

#include "audit/platform/Volumes.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quernal {

// One line of /proc/self/mountinfo, the fields the drive information needs.
struct MountEntry {
    unsigned major = 0;
    unsigned minor = 0;
    std::string mountPoint;   // unescaped, as the file system names it
    std::string fsType;
    std::string source;       // the mounted device or the remote share
};

struct VolumeSources {
    std::string mountInfo = "/proc/self/mountinfo";
    std::string devDisk = "/dev/disk";       // by-label/ and by-uuid/ link folders
    std::string sysDevBlock = "/sys/dev/block";
};

// The mounted real file systems of the host.
class LinuxVolumes : public Volumes {
public:
    explicit LinuxVolumes(VolumeSources sources = {});

    std::vector<DriveEntry> ListDrives() const override;
    VolumeInformation GetVolumeInformation(const std::string& root) const override;
    DriveKind GetDriveType(const std::string& root) const override;

private:
    std::optional<MountEntry> mountOf(const std::string& root) const;
    std::string linkNameFor(const char* folder, const MountEntry& mount) const;
    bool isRemovable(const MountEntry& mount) const;

    VolumeSources m_sources;
};

// Lines that do not have the mountinfo form are left out.
std::vector<MountEntry> ParseMountInfo(std::string_view text);
// Undoes the octal escapes (\040 for a blank) that mountinfo writes into its fields.
std::string UnescapeMountField(std::string_view field);
// Undoes the \xHH escapes of the names in /dev/disk/by-label.
std::string DecodeUdevLinkName(std::string_view name);
bool IsPseudoFileSystem(std::string_view fsType);
bool IsFloppyDevice(std::string_view source);
// The drives of a mount table: pseudo file systems left out, a mount point mounted over
// counted once (the visible, last mount), the root file system first.
std::vector<MountEntry> DriveMounts(const std::vector<MountEntry>& mounts);
DriveKind ClassifyDrive(std::string_view fsType, std::string_view source, bool removable);
// The first 32 bits of a file-system UUID ("8A3F-0C12", "8a3f0c12-..."); nothing when the
// text does not start with eight hexadecimal digits.
std::optional<std::uint32_t> SerialFromUuid(std::string_view uuid);

} // namespace quernal
