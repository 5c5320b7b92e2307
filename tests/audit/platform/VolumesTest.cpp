#include "audit/platform/linux/LinuxVolumes.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quernal {
namespace {

namespace fs = std::filesystem;

const char* kMountInfo =
    "22 1 0:21 / /proc rw,nosuid shared:12 - proc proc rw\n"
    "25 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw,errors=remount-ro\n"
    "26 25 8:1 / /boot/efi rw,relatime shared:2 - vfat /dev/sda1 rw,fmask=0077\n"
    "27 25 0:25 / /run rw,nosuid,nodev - tmpfs tmpfs rw,size=1600k\n"
    "28 25 0:44 / /home/ann/My\\040Share rw - cifs //server/share rw\n"
    "29 25 11:0 / /media/cdrom ro - iso9660 /dev/sr0 ro\n"
    "30 25 2:0 / /media/floppy rw - vfat /dev/fd0 rw\n"
    "31 25 8:17 / /media/stick rw - vfat /dev/sdb1 rw\n"
    "32 25 8:18 / /media/stick rw - ext4 /dev/sdb2 rw\n"
    "not a mountinfo line\n"
    "33 25 x:y / /broken rw - ext4 /dev/sdc1 rw\n"
    "34 25 0:50 / /sys/kernel/debug rw - debugfs debugfs rw";

TEST(MountInfo, ParsesFieldsAroundTheOptionalOnes)
{
    const auto mounts = ParseMountInfo(kMountInfo);
    ASSERT_EQ(mounts.size(), 10u);
    EXPECT_EQ(mounts[1].mountPoint, "/");
    EXPECT_EQ(mounts[1].fsType, "ext4");
    EXPECT_EQ(mounts[1].source, "/dev/sda2");
    EXPECT_EQ(mounts[1].major, 8u);
    EXPECT_EQ(mounts[1].minor, 2u);
    EXPECT_EQ(mounts[4].mountPoint, "/home/ann/My Share");
    EXPECT_EQ(mounts[4].source, "//server/share");
    EXPECT_TRUE(ParseMountInfo("").empty());
    EXPECT_TRUE(ParseMountInfo("25 1 8:2 / / rw - ext4").empty());   // truncated after the type
}

TEST(MountInfo, UnescapesOctalEscapesOnly)
{
    EXPECT_EQ(UnescapeMountField("/a\\040b\\011c\\134d"), "/a b\tc\\d");
    EXPECT_EQ(UnescapeMountField("/a\\9b\\04"), "/a\\9b\\04");
}

TEST(DriveList, LeavesOutPseudoFileSystemsAndHiddenMountsWithTheRootFirst)
{
    auto mounts = ParseMountInfo(kMountInfo);
    std::rotate(mounts.begin(), mounts.begin() + 2, mounts.end());   // the root no longer first
    const auto drives = DriveMounts(mounts);
    std::vector<std::string> points;
    for (const auto& drive : drives)
        points.push_back(drive.mountPoint);
    const std::vector<std::string> expected = {"/", "/boot/efi", "/run", "/home/ann/My Share",
                                               "/media/cdrom", "/media/floppy", "/media/stick"};
    EXPECT_EQ(points, expected);
    EXPECT_EQ(drives.back().source, "/dev/sdb2");   // the later mount on /media/stick
}

TEST(DriveList, DriveTypesFollowFileSystemDeviceAndRemovableFlag)
{
    struct Case {
        const char* fsType;
        const char* source;
        bool removable;
        DriveKind kind;
    };
    const Case cases[] = {
        {"ext4", "/dev/sda2", false, DriveKind::Fixed},
        {"ext4", "/dev/sdb1", true, DriveKind::Removable},
        {"vfat", "/dev/fd0", false, DriveKind::Removable},
        {"iso9660", "/dev/loop3", false, DriveKind::CdRom},
        {"udf", "/dev/sr0", true, DriveKind::CdRom},
        {"auto", "/dev/sr1", false, DriveKind::CdRom},
        {"nfs4", "server:/export", false, DriveKind::Remote},
        {"cifs", "//server/share", false, DriveKind::Remote},
        {"fuse.sshfs", "ann@host:", false, DriveKind::Remote},
        {"9p", "hostshare", false, DriveKind::Remote},
        {"tmpfs", "tmpfs", false, DriveKind::RamDisk},
        {"ramfs", "none", false, DriveKind::RamDisk},
        {"overlay", "overlay", false, DriveKind::Fixed},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyDrive(c.fsType, c.source, c.removable), c.kind) << c.fsType << " " << c.source;
    EXPECT_TRUE(IsFloppyDevice("/dev/fd1"));
    EXPECT_FALSE(IsFloppyDevice("/dev/fd"));
    EXPECT_FALSE(IsFloppyDevice("/dev/fdx0"));
    EXPECT_TRUE(IsPseudoFileSystem("cgroup2"));
    EXPECT_FALSE(IsPseudoFileSystem("tmpfs"));
}

TEST(VolumeSerial, FirstThirtyTwoBitsOfTheUuid)
{
    EXPECT_EQ(SerialFromUuid("8A3F-0C12"), 0x8A3F0C12u);
    EXPECT_EQ(SerialFromUuid("8a3f0c12-4b1d-4c2a-9f00-0123456789ab"), 0x8A3F0C12u);
    EXPECT_EQ(SerialFromUuid("0123456789ABCDEF"), 0x01234567u);
    EXPECT_FALSE(SerialFromUuid("8A3F").has_value());
    EXPECT_FALSE(SerialFromUuid("zz3F-0C12").has_value());
    EXPECT_FALSE(SerialFromUuid("").has_value());
}

TEST(VolumeLabel, DecodesUdevEscapes)
{
    EXPECT_EQ(DecodeUdevLinkName("MY\\x20DISK"), "MY DISK");
    EXPECT_EQ(DecodeUdevLinkName("A\\x2fB"), "A/B");
    EXPECT_EQ(DecodeUdevLinkName("BAD\\x2"), "BAD\\x2");
}

// A mount table, /dev/disk links and /sys flags built in a temporary folder.
class LinuxVolumesFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_device = m_root.write("dev/sdb1", "");
        fs::create_directories(m_root.path() + "disk/by-label");
        fs::create_directories(m_root.path() + "disk/by-uuid");
        fs::create_symlink(m_device, m_root.path() + "disk/by-label/USB\\x20STICK");
        fs::create_symlink(m_device, m_root.path() + "disk/by-uuid/8A3F-0C12");
        m_root.write("sys/disk/removable", "1\n");
        fs::create_directories(m_root.path() + "sys/disk/part");
        fs::create_directories(m_root.path() + "sys/block");
        fs::create_symlink(m_root.path() + "sys/disk/part", m_root.path() + "sys/block/8:17");
        m_mountPoint = m_root.path() + "mnt/usb stick";
        fs::create_directories(m_mountPoint);
        std::string escaped = m_mountPoint;
        escaped.replace(escaped.find(' '), 1, "\\040");
        m_root.write("mountinfo", "25 1 8:2 / / rw - ext4 /dev/root rw\n"
                                  "40 25 8:17 / " + escaped + " rw - vfat " + m_device + " rw\n"
                                  "41 25 0:99 / /nowhere/at/all rw - ext4 /dev/sdz9 rw\n");
        m_volumes = std::make_unique<LinuxVolumes>(
            VolumeSources{m_root.path() + "mountinfo", m_root.path() + "disk", m_root.path() + "sys/block"});
    }

    tqxtest::TempFolder m_root;
    std::string m_device;
    std::string m_mountPoint;
    std::unique_ptr<LinuxVolumes> m_volumes;
};

TEST_F(LinuxVolumesFixture, ListsMountPointsAsFolderTexts)
{
    const auto drives = m_volumes->ListDrives();
    ASSERT_EQ(drives.size(), 3u);
    EXPECT_EQ(drives[0].root, "/");
    EXPECT_EQ(drives[1].root, m_mountPoint + "/");
    EXPECT_FALSE(drives[1].floppy);
}

TEST_F(LinuxVolumesFixture, ReadsLabelSerialFileSystemAndRemovableFlagOfTheDevice)
{
    const VolumeInformation volume = m_volumes->GetVolumeInformation(m_mountPoint + "/");
    EXPECT_TRUE(volume.readable);
    EXPECT_EQ(volume.volumeName, "USB STICK");
    EXPECT_EQ(volume.serialNumber, 0x8A3F0C12u);
    EXPECT_EQ(volume.fileSystemName, "vfat");
    EXPECT_GT(volume.maximumComponentLength, 0u);
    EXPECT_EQ(m_volumes->GetDriveType(m_mountPoint + "/"), DriveKind::Removable);
}

TEST_F(LinuxVolumesFixture, AVolumeThatCannotBeAskedIsUnreadableAndAnUnknownRootHasNoRootDirectory)
{
    const VolumeInformation missing = m_volumes->GetVolumeInformation("/nowhere/at/all/");
    EXPECT_FALSE(missing.readable);
    EXPECT_EQ(missing.serialNumber, 0u);
    EXPECT_EQ(missing.fileSystemName, "");
    EXPECT_EQ(m_volumes->GetDriveType("/not/mounted/"), DriveKind::NoRootDirectory);
    EXPECT_FALSE(m_volumes->GetVolumeInformation("/not/mounted/").readable);
}

TEST(LinuxVolumesLive, TheRootFileSystemComesFirstAndCanBeRead)
{
    const LinuxVolumes volumes;
    const auto drives = volumes.ListDrives();
    ASSERT_FALSE(drives.empty());
    EXPECT_EQ(drives.front().root, "/");
    for (const auto& drive : drives)
        EXPECT_EQ(drive.root.back(), '/') << drive.root;
    const VolumeInformation root = volumes.GetVolumeInformation("/");
    EXPECT_TRUE(root.readable);
    EXPECT_FALSE(root.fileSystemName.empty());
    EXPECT_NE(volumes.GetDriveType("/"), DriveKind::NoRootDirectory);
}

} // namespace
} // namespace quernal
