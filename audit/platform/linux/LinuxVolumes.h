#pragma once

#include "audit/platform/Volumes.h"
#include "audit/platform/linux/VolumeCalls.h"

#include <chrono>
#include <memory>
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

// The mounted file systems a user keeps files on. Network volumes are asked with a time
// limit: one that does not answer in time is not ready, and listing the drives asks all of
// them at once, so a start that looks at every drive waits at most the limit.
class LinuxVolumes : public Volumes {
public:
    static constexpr std::chrono::milliseconds kNetworkTimeLimit{2000};

    explicit LinuxVolumes(VolumeSources sources = {},
                          std::shared_ptr<const VolumeCalls> calls = std::make_shared<SystemVolumeCalls>(),
                          std::chrono::milliseconds networkTimeLimit = kNetworkTimeLimit);

    std::vector<DriveEntry> ListDrives() const override;
    VolumeInformation GetVolumeInformation(const std::string& root) const override;
    DriveKind GetDriveType(const std::string& root) const override;

private:
    std::vector<MountEntry> driveMounts() const;
    std::optional<MountEntry> mountOf(const std::string& root) const;
    std::optional<VolumeStats> askVolume(const MountEntry& mount) const;
    std::string linkNameFor(const char* folder, const MountEntry& mount) const;
    bool isRemovable(const MountEntry& mount) const;

    VolumeSources m_sources;
    std::shared_ptr<const VolumeCalls> m_calls;
    mutable TimeLimitedVolumeCalls m_networkCalls;
};

// Lines that do not have the mountinfo form are left out.
std::vector<MountEntry> ParseMountInfo(std::string_view text);
// Undoes the octal escapes (\040 for a blank) that mountinfo writes into its fields.
std::string UnescapeMountField(std::string_view field);
// Undoes the \xHH escapes of the names in /dev/disk/by-label.
std::string DecodeUdevLinkName(std::string_view name);
// Kernel interfaces, not storage: nothing in them is a file a user keeps.
bool IsPseudoFileSystem(std::string_view fsType);
bool IsNetworkFileSystem(std::string_view fsType);
// The file systems a user keeps files on: not pseudo, not memory (tmpfs, ramfs), not a
// read-only image (squashfs of snaps and live media), not a layer of container storage.
bool IsDriveFileSystem(std::string_view fsType);
// Mount points under /proc, /sys, /dev and /run belong to the system, except the removable
// media that desktops mount under /run/media.
bool IsSystemMountPoint(std::string_view mountPoint);
bool IsFloppyDevice(std::string_view source);
// The drives of a mount table: the root file system first, whatever it is; then the drive
// file systems outside the system's mount points, a mount point mounted over counted once
// (the visible, last mount) and a device mounted a second time (a bind mount) counted at its
// first place only.
std::vector<MountEntry> DriveMounts(const std::vector<MountEntry>& mounts);
// The root file system as its own mount point describes it, for a mount table without "/"
// (a chroot, a container whose root is no mount of its own).
MountEntry RootMountFromStats(const VolumeStats& stats);
// The name of a file system from its statfs magic number; empty when unknown.
std::string FileSystemNameOfMagic(std::uint64_t magic);
DriveKind ClassifyDrive(std::string_view fsType, std::string_view source, bool removable);
// The first 32 bits of a file-system UUID ("8A3F-0C12", "8a3f0c12-..."); nothing when the
// text does not start with eight hexadecimal digits.
std::optional<std::uint32_t> SerialFromUuid(std::string_view uuid);

} // namespace quernal
