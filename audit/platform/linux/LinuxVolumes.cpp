#include "audit/platform/linux/LinuxVolumes.h"

#include "audit/platform/linux/TextFiles.h"
#include "audit/store/ProgramFolder.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <iterator>
#include <cctype>
#include <filesystem>

namespace quernal {

namespace fs = std::filesystem;

namespace {

std::vector<std::string_view> SplitBlanks(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t pos = 0;
    while (pos < line.size()) {
        const auto start = line.find_first_not_of(' ', pos);
        if (start == std::string_view::npos)
            break;
        const auto end = line.find(' ', start);
        fields.push_back(line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        pos = end == std::string_view::npos ? line.size() : end;
    }
    return fields;
}

bool ParseUnsigned(std::string_view text, unsigned& value)
{
    if (text.empty())
        return false;
    value = 0;
    for (const char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return true;
}

std::string BaseName(std::string_view path)
{
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string MountPointOfRoot(const std::string& root)
{
    if (root.size() > 1 && root.back() == '/')
        return root.substr(0, root.size() - 1);
    return root;
}

} // namespace

std::string UnescapeMountField(std::string_view field)
{
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const char a = field[i + 1], b = field[i + 2], c = field[i + 3];
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
                out += static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0'));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

std::string DecodeUdevLinkName(std::string_view name)
{
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
            const int high = HexDigit(name[i + 2]);
            const int low = HexDigit(name[i + 3]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 3;
                continue;
            }
        }
        out += name[i];
    }
    return out;
}

std::vector<MountEntry> ParseMountInfo(std::string_view text)
{
    std::vector<MountEntry> mounts;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);

        // id parent major:minor root mount-point options [optional fields...] - type source super-options
        const auto fields = SplitBlanks(line);
        const auto dash = std::find(fields.begin(), fields.end(), std::string_view("-"));
        if (fields.size() < 7 || dash == fields.end() || dash - fields.begin() < 6 || fields.end() - dash < 3)
            continue;
        const std::string_view device = fields[2];
        const auto colon = device.find(':');
        MountEntry mount;
        if (colon == std::string_view::npos || !ParseUnsigned(device.substr(0, colon), mount.major) ||
            !ParseUnsigned(device.substr(colon + 1), mount.minor))
            continue;
        mount.mountPoint = UnescapeMountField(fields[4]);
        mount.fsType = UnescapeMountField(*(dash + 1));
        mount.source = UnescapeMountField(*(dash + 2));
        mounts.push_back(std::move(mount));
    }
    return mounts;
}

bool IsPseudoFileSystem(std::string_view fsType)
{
    static constexpr std::string_view kPseudo[] = {
        "proc",     "sysfs",     "cgroup",   "cgroup2",    "devpts",      "debugfs",   "tracefs",  "securityfs",
        "pstore",   "bpf",       "configfs", "fusectl",    "mqueue",      "hugetlbfs", "autofs",   "binfmt_misc",
        "efivarfs", "devtmpfs",  "nsfs",     "rpc_pipefs", "selinuxfs",   "fuse.gvfsd-fuse", "fuse.portal", "nfsd",
    };
    return std::ranges::find(kPseudo, fsType) != std::end(kPseudo);
}

bool IsFloppyDevice(std::string_view source)
{
    const std::string name = BaseName(source);
    return name.size() > 2 && name.starts_with("fd") &&
           std::all_of(name.begin() + 2, name.end(), [](unsigned char c) { return std::isdigit(c); });
}

std::vector<MountEntry> DriveMounts(const std::vector<MountEntry>& mounts)
{
    std::vector<MountEntry> drives;
    for (const auto& mount : mounts) {
        if (IsPseudoFileSystem(mount.fsType))
            continue;
        // A later mount on the same point hides the earlier one.
        std::erase_if(drives, [&](const MountEntry& earlier) { return earlier.mountPoint == mount.mountPoint; });
        drives.push_back(mount);
    }
    std::stable_partition(drives.begin(), drives.end(), [](const MountEntry& m) { return m.mountPoint == "/"; });
    return drives;
}

DriveKind ClassifyDrive(std::string_view fsType, std::string_view source, bool removable)
{
    static constexpr std::string_view kCdRom[] = {"iso9660", "udf"};
    static constexpr std::string_view kRemote[] = {
        "nfs", "nfs4", "cifs", "smb3", "smbfs", "9p", "sshfs", "fuse.sshfs", "davfs", "fuse.davfs2", "afs",
    };
    static constexpr std::string_view kRam[] = {"tmpfs", "ramfs"};
    if (std::ranges::find(kCdRom, fsType) != std::end(kCdRom) || BaseName(source).starts_with("sr"))
        return DriveKind::CdRom;
    if (std::ranges::find(kRemote, fsType) != std::end(kRemote))
        return DriveKind::Remote;
    if (std::ranges::find(kRam, fsType) != std::end(kRam))
        return DriveKind::RamDisk;
    if (removable || IsFloppyDevice(source))
        return DriveKind::Removable;
    return DriveKind::Fixed;
}

std::optional<std::uint32_t> SerialFromUuid(std::string_view uuid)
{
    std::uint32_t serial = 0;
    int digits = 0;
    for (const char c : uuid) {
        if (digits == 8)
            break;
        if (c == '-')
            continue;
        const int value = HexDigit(c);
        if (value < 0)
            return std::nullopt;
        serial = serial * 16 + static_cast<std::uint32_t>(value);
        ++digits;
    }
    if (digits < 8)
        return std::nullopt;
    return serial;
}

LinuxVolumes::LinuxVolumes(VolumeSources sources)
    : m_sources(std::move(sources))
{
}

std::vector<DriveEntry> LinuxVolumes::ListDrives() const
{
    std::vector<DriveEntry> drives;
    for (const auto& mount : DriveMounts(ParseMountInfo(ReadSmallTextFile(m_sources.mountInfo))))
        drives.push_back(DriveEntry{WithTrailingSlash(mount.mountPoint), IsFloppyDevice(mount.source)});
    return drives;
}

std::optional<MountEntry> LinuxVolumes::mountOf(const std::string& root) const
{
    const std::string mountPoint = MountPointOfRoot(root);
    for (const auto& mount : DriveMounts(ParseMountInfo(ReadSmallTextFile(m_sources.mountInfo)))) {
        if (mount.mountPoint == mountPoint)
            return mount;
    }
    return std::nullopt;
}

// The name of the link in /dev/disk/<folder> that points at the mounted device: the same
// device file, or a device node with the mount's device number.
std::string LinuxVolumes::linkNameFor(const char* folder, const MountEntry& mount) const
{
    std::error_code error;
    const fs::path linkFolder = fs::path(m_sources.devDisk) / folder;
    const fs::path source = fs::weakly_canonical(mount.source, error);
    const dev_t device = makedev(mount.major, mount.minor);
    for (const auto& link : fs::directory_iterator(linkFolder, error)) {
        std::error_code linkError;
        const fs::path target = fs::canonical(link.path(), linkError);
        if (linkError)
            continue;
        struct stat info {};
        const bool sameDevice = stat(target.c_str(), &info) == 0 && S_ISBLK(info.st_mode) && info.st_rdev == device;
        if (target == source || sameDevice)
            return link.path().filename().string();
    }
    return {};
}

bool LinuxVolumes::isRemovable(const MountEntry& mount) const
{
    const std::string device = m_sources.sysDevBlock + "/" + std::to_string(mount.major) + ":" + std::to_string(mount.minor);
    // A partition has no flag of its own; its disk, the folder above it, has.
    for (const char* relative : {"/removable", "/../removable"}) {
        const std::string flag = ReadSmallTextFile(device + relative);
        if (!flag.empty())
            return flag.front() == '1';
    }
    return false;
}

VolumeInformation LinuxVolumes::GetVolumeInformation(const std::string& root) const
{
    VolumeInformation volume;
    const auto mount = mountOf(root);
    if (!mount)
        return volume;
    struct statvfs stats {};
    if (statvfs(mount->mountPoint.c_str(), &stats) != 0)
        return volume;
    volume.readable = true;
    volume.fileSystemName = mount->fsType;
    volume.fileSystemFlags = static_cast<std::uint32_t>(stats.f_flag);
    volume.maximumComponentLength = static_cast<std::uint32_t>(stats.f_namemax);
    volume.volumeName = DecodeUdevLinkName(linkNameFor("by-label", *mount));
    volume.serialNumber = SerialFromUuid(DecodeUdevLinkName(linkNameFor("by-uuid", *mount))).value_or(0);
    return volume;
}

DriveKind LinuxVolumes::GetDriveType(const std::string& root) const
{
    const auto mount = mountOf(root);
    if (!mount)
        return DriveKind::NoRootDirectory;
    return ClassifyDrive(mount->fsType, mount->source, isRemovable(*mount));
}

} // namespace quernal
