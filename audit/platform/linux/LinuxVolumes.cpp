/*
 * Works out which mounts are drives and what kind each is, from mount-info text, /dev/disk link
 * folders and sysfs removable flags, all at paths given in VolumeSources. The free functions parse
 * and filter: ParseMountInfo turns lines into MountEntry values, DriveMounts keeps the visible
 * drive mounts with the root first, and ClassifyDrive picks a kind. LinuxVolumes rereads the mount
 * text on each call and gets file system figures through VolumeCalls. Network mounts go through
 * m_networkCalls, whose calls ListDrives begins early so that GetVolumeInformation can await them.
 */
#include "audit/platform/linux/LinuxVolumes.h"

#include "audit/platform/ProgramFolder.h"
#include "audit/platform/linux/TextFiles.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <iterator>
#include <cctype>
#include <filesystem>

namespace quernal {

namespace fs = std::filesystem;

namespace {

// Splits on spaces only and skips runs of them, so "a  b" gives two fields; tabs stay inside
// fields.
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

// Accepts digits only; empty text or any other character fails, leaving value partly built.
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
    // Strips one trailing slash except from "/" itself, so "/mnt/usb/" becomes "/mnt/usb".
    if (root.size() > 1 && root.back() == '/')
        return root.substr(0, root.size() - 1);
    return root;
}

} // namespace

std::string UnescapeMountField(std::string_view field)
{
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // Escapes are a backslash and three octal digits: "\040" is 0*64 + 4*8 + 0 = 32, a space.
        // The first digit is limited to 0-3 so the value fits a byte, and any other backslash is
        // copied unchanged.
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
        // Escapes are \x and two hex digits, so "My\x20Disk" gives "My Disk" (2*16 + 0 = 32). A
        // backslash not followed by x and two hex digits is kept as is.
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
        // The optional fields vary in number, so the lone "-" locates the type and source. It must
        // follow at least six fields and have two after it; lines failing that, or whose
        // major:minor is not two numbers, are dropped.
        const auto dash = std::find(fields.begin(), fields.end(), std::string_view("-"));
        if (fields.size() < 7 || dash == fields.end() || dash - fields.begin() < 6 || fields.end() - dash < 3)
            continue;
        const std::string_view device = fields[2];
        const auto colon = device.find(':');
        MountEntry mount;
        if (colon == std::string_view::npos || !ParseUnsigned(device.substr(0, colon), mount.major) ||
            !ParseUnsigned(device.substr(colon + 1), mount.minor))
            continue;
        // The fourth field, the root inside the file system, is not kept.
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
        "fuse.lxcfs",
    };
    return std::ranges::find(kPseudo, fsType) != std::end(kPseudo);
}

bool IsNetworkFileSystem(std::string_view fsType)
{
    static constexpr std::string_view kNetwork[] = {
        "nfs", "nfs4", "cifs", "smb3", "smbfs", "9p", "sshfs", "fuse.sshfs", "davfs", "fuse.davfs2", "afs",
    };
    return std::ranges::find(kNetwork, fsType) != std::end(kNetwork);
}

bool IsDriveFileSystem(std::string_view fsType)
{
    // Memory, images and container layers: what is in them was put there by the system,
    // lives only until the next start, or is a copy of files that live elsewhere.
    static constexpr std::string_view kNotDrives[] = {
        "tmpfs", "ramfs", "squashfs", "fuse.snapfuse", "overlay", "fuse-overlayfs", "fuse.fuse-overlayfs", "aufs",
    };
    return !IsPseudoFileSystem(fsType) && std::ranges::find(kNotDrives, fsType) == std::end(kNotDrives);
}

bool IsSystemMountPoint(std::string_view mountPoint)
{
    auto under = [&](std::string_view folder) {
        return mountPoint == folder || (mountPoint.starts_with(folder) && mountPoint[folder.size()] == '/');
    };
    // Mounts under /run/media are kept although /run is excluded. The character after a prefix
    // must be '/', so "/runner" is not under "/run".
    if (under("/run/media"))
        return false;
    return under("/proc") || under("/sys") || under("/dev") || under("/run");
}

bool IsFloppyDevice(std::string_view source)
{
    // The base name must be "fd" followed by one or more digits: "/dev/fd0" counts, while
    // "/dev/fd" and "fdx" do not.
    const std::string name = BaseName(source);
    return name.size() > 2 && name.starts_with("fd") &&
           std::all_of(name.begin() + 2, name.end(), [](unsigned char c) { return std::isdigit(c); });
}

std::vector<MountEntry> DriveMounts(const std::vector<MountEntry>& mounts)
{
    std::vector<MountEntry> visible;
    for (const auto& mount : mounts) {
        // A later mount on the same point hides the earlier one.
        std::erase_if(visible, [&](const MountEntry& earlier) { return earlier.mountPoint == mount.mountPoint; });
        visible.push_back(mount);
    }
    // Moving "/" to the front, with the rest kept in order, lets the root claim its device first.
    std::stable_partition(visible.begin(), visible.end(), [](const MountEntry& m) { return m.mountPoint == "/"; });

    std::vector<MountEntry> drives;
    for (const auto& mount : visible) {
        const bool root = mount.mountPoint == "/";
        // The root is always kept. Any other mount must be a drive file system outside system
        // folders, and its device must not be listed yet: with 8:1 on /mnt/a and again on /mnt/b,
        // only /mnt/a is listed.
        if (!root && (!IsDriveFileSystem(mount.fsType) || IsSystemMountPoint(mount.mountPoint)))
            continue;
        const bool deviceListed = std::ranges::any_of(drives, [&](const MountEntry& listed) {
            return listed.major == mount.major && listed.minor == mount.minor;
        });
        if (!root && deviceListed)
            continue;
        drives.push_back(mount);
    }
    return drives;
}

MountEntry RootMountFromStats(const VolumeStats& stats)
{
    // Builds the root entry from stat figures when the mount text lists no "/". Its type is the
    // magic number's name, empty when unknown, and its source is empty.
    return MountEntry{stats.major, stats.minor, "/", FileSystemNameOfMagic(stats.fsMagic), ""};
}

std::string FileSystemNameOfMagic(std::uint64_t magic)
{
    // The magic numbers of linux/magic.h and of the file systems that keep theirs apart.
    static constexpr std::pair<std::uint64_t, std::string_view> kNames[] = {
        {0xEF53, "ext4"},           {0x9123683E, "btrfs"},     {0x58465342, "xfs"},      {0x2FC12FC1, "zfs"},
        {0xF2F52010, "f2fs"},       {0x3153464A, "jfs"},       {0x52654973, "reiserfs"}, {0x4D44, "vfat"},
        {0x2011BAB0, "exfat"},      {0x5346544E, "ntfs"},      {0x65735546, "fuse"},     {0x01021994, "tmpfs"},
        {0x858458F6, "ramfs"},      {0x794C7630, "overlay"},   {0x73717368, "squashfs"}, {0x6969, "nfs"},
        {0xFF534D42, "cifs"},       {0xFE534D42, "smb3"},      {0x01021997, "9p"},       {0x9660, "iso9660"},
        {0x15013346, "udf"},
    };
    // A linear search; an unlisted magic number gives empty text.
    for (const auto& [number, name] : kNames) {
        if (number == magic)
            return std::string(name);
    }
    return {};
}

DriveKind ClassifyDrive(std::string_view fsType, std::string_view source, bool removable)
{
    static constexpr std::string_view kCdRom[] = {"iso9660", "udf"};
    static constexpr std::string_view kRam[] = {"tmpfs", "ramfs"};
    // The checks run in this order, so udf or iso9660 is a CD-ROM even on a removable device, and
    // a device named sr... is one whatever its file system.
    if (std::ranges::find(kCdRom, fsType) != std::end(kCdRom) || BaseName(source).starts_with("sr"))
        return DriveKind::CdRom;
    if (IsNetworkFileSystem(fsType))
        return DriveKind::Remote;
    if (std::ranges::find(kRam, fsType) != std::end(kRam))
        return DriveKind::RamDisk;
    if (removable || IsFloppyDevice(source))
        return DriveKind::Removable;
    return DriveKind::Fixed;
}

std::optional<std::uint32_t> SerialFromUuid(std::string_view uuid)
{
    // Takes the first eight hex digits, skipping dashes, so "1234-ABCD" gives 0x1234ABCD. Fewer
    // than eight digits, or a non-hex character before the eighth, gives nothing; text after the
    // eighth digit is not read.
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

LinuxVolumes::LinuxVolumes(VolumeSources sources, std::shared_ptr<const VolumeCalls> calls,
                           std::chrono::milliseconds networkTimeLimit)
    : m_sources(std::move(sources))
    , m_calls(std::move(calls))
    , m_networkCalls(m_calls, networkTimeLimit)
{
}

std::vector<MountEntry> LinuxVolumes::driveMounts() const
{
    std::vector<MountEntry> mounts = ParseMountInfo(ReadSmallTextFile(m_sources.mountInfo));
    const bool rootListed = std::ranges::any_of(mounts, [](const MountEntry& m) { return m.mountPoint == "/"; });
    // When the mount text lacks "/", the root is built from a stat of "/"; if that stat also
    // fails, no root is listed.
    if (!rootListed) {
        if (const auto root = m_calls->Stat("/"))
            mounts.insert(mounts.begin(), RootMountFromStats(*root));
    }
    return DriveMounts(mounts);
}

std::vector<DriveEntry> LinuxVolumes::ListDrives() const
{
    std::vector<DriveEntry> drives;
    for (const auto& mount : driveMounts()) {
        // Asked now, all together, so that looking at each of them afterwards waits for the
        // slowest once instead of for each in turn.
        if (IsNetworkFileSystem(mount.fsType))
            m_networkCalls.Begin(mount.mountPoint);
        // The floppy flag is judged from the device name alone.
        drives.push_back(DriveEntry{WithTrailingSlash(mount.mountPoint), IsFloppyDevice(mount.source)});
    }
    return drives;
}

std::optional<MountEntry> LinuxVolumes::mountOf(const std::string& root) const
{
    // Matches only drive mounts from a fresh read, so a root that is not a drive, such as
    // "/proc/", is not found.
    const std::string mountPoint = MountPointOfRoot(root);
    for (const auto& mount : driveMounts()) {
        if (mount.mountPoint == mountPoint)
            return mount;
    }
    return std::nullopt;
}

std::optional<VolumeStats> LinuxVolumes::askVolume(const MountEntry& mount) const
{
    // Network mounts are answered through m_networkCalls by mount point, matching the calls
    // ListDrives began; other mounts are stat'ed directly through m_calls.
    if (IsNetworkFileSystem(mount.fsType))
        return m_networkCalls.Await(mount.mountPoint);
    return m_calls->Stat(mount.mountPoint);
}

// The name of the link in /dev/disk/<folder> that points at the mounted device: the same
// device file, or a device node with the mount's device number.
std::string LinuxVolumes::linkNameFor(const char* folder, const MountEntry& mount) const
{
    std::error_code error;
    const fs::path linkFolder = fs::path(m_sources.devDisk) / folder;
    const fs::path source = fs::weakly_canonical(mount.source, error);
    const dev_t device = makedev(mount.major, mount.minor);
    // A missing link folder leaves the iterator empty through the error code, and the name comes
    // back empty.
    for (const auto& link : fs::directory_iterator(linkFolder, error)) {
        std::error_code linkError;
        const fs::path target = fs::canonical(link.path(), linkError);
        if (linkError)
            continue;
        struct stat info {};
        // Both sides are resolved through symbolic links first. The device-number test also
        // matches a source that names the same block device by another path.
        const bool sameDevice = stat(target.c_str(), &info) == 0 && S_ISBLK(info.st_mode) && info.st_rdev == device;
        if (target == source || sameDevice)
            return link.path().filename().string();
    }
    return {};
}

bool LinuxVolumes::isRemovable(const MountEntry& mount) const
{
    // Reads <sysDevBlock>/<major>:<minor>/removable, such as 8:1 for a partition, then the same
    // file one folder up. The first nonempty file decides, with '1' meaning removable; with
    // neither file the mount counts as not removable.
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
    // Without a drive mount, or without its figures, the default VolumeInformation is returned
    // with readable unset.
    if (!mount)
        return volume;
    const auto stats = askVolume(*mount);
    if (!stats)
        return volume;
    volume.readable = true;
    volume.fileSystemName = mount->fsType;
    volume.fileSystemFlags = static_cast<std::uint32_t>(stats->flags);
    volume.maximumComponentLength = static_cast<std::uint32_t>(stats->nameMax);
    // A share has no entry under /dev/disk; looking there would only cost time.
    if (IsNetworkFileSystem(mount->fsType))
        return volume;
    // Label and serial come from the names of the by-label and by-uuid links; with no matching
    // link both are empty and the serial is 0.
    volume.volumeName = DecodeUdevLinkName(linkNameFor("by-label", *mount));
    volume.serialNumber = SerialFromUuid(DecodeUdevLinkName(linkNameFor("by-uuid", *mount))).value_or(0);
    return volume;
}

DriveKind LinuxVolumes::GetDriveType(const std::string& root) const
{
    const auto mount = mountOf(root);
    // A root that names no drive mount gives NoRootDirectory.
    if (!mount)
        return DriveKind::NoRootDirectory;
    return ClassifyDrive(mount->fsType, mount->source, isRemovable(*mount));
}

} // namespace quernal
