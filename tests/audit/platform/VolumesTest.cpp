/*
 * Tests the Linux drive layer. Mountinfo-format text is parsed into MountEntry records.
 * DriveMounts filters these into a drive list with the root first, and mounts are classified into
 * drive kinds. Volume serials and labels come from /dev/disk link names. LinuxVolumes is then
 * tested over a mount table, link folder and sys folder built in a temporary folder. VolumeCalls
 * is the interface through which volumes are asked for their statistics. ScriptedVolumeCalls
 * answers, refuses or blocks per mount point. This lets the tests check that silent network mounts
 * are asked side by side under a time limit, and are not asked a second time while a call is still
 * open.
 */
#include "audit/platform/linux/LinuxVolumes.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace quernal {
namespace {

namespace fs = std::filesystem;

// Twelve lines. The line that is not mountinfo and the one with the device "x:y" cannot be parsed,
// which leaves ten entries. /media/stick is mounted twice, from different devices, and "\040"
// stands for a space in a mount point.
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
    // Index 1 is the root line and index 4 is the cifs share, counting only the parsed lines.
    ASSERT_EQ(mounts.size(), 10u);
    EXPECT_EQ(mounts[1].mountPoint, "/");
    EXPECT_EQ(mounts[1].fsType, "ext4");
    EXPECT_EQ(mounts[1].source, "/dev/sda2");
    EXPECT_EQ(mounts[1].major, 8u);
    EXPECT_EQ(mounts[1].minor, 2u);
    EXPECT_EQ(mounts[4].mountPoint, "/home/ann/My Share");
    EXPECT_EQ(mounts[4].source, "//server/share");
    EXPECT_TRUE(ParseMountInfo("").empty());
    // A line that ends right after the file system type has no source field and is dropped.
    EXPECT_TRUE(ParseMountInfo("25 1 8:2 / / rw - ext4").empty());   // truncated after the type
}

TEST(MountInfo, UnescapesOctalEscapesOnly)
{
    EXPECT_EQ(UnescapeMountField("/a\\040b\\011c\\134d"), "/a b\tc\\d");
    // Only a backslash followed by three octal digits is decoded, so \134 gives a backslash. "\9"
    // and the short "\04" stay as they are.
    EXPECT_EQ(UnescapeMountField("/a\\9b\\04"), "/a\\9b\\04");
}

TEST(DriveList, LeavesOutSystemFileSystemsAndHiddenMountsWithTheRootFirst)
{
    auto mounts = ParseMountInfo(kMountInfo);
    // Rotating by two moves the /proc and root entries to the end. This shows that "/" is put
    // first by DriveMounts itself, whatever the table order.
    std::rotate(mounts.begin(), mounts.begin() + 2, mounts.end());   // the root no longer first
    const auto drives = DriveMounts(mounts);
    std::vector<std::string> points;
    for (const auto& drive : drives)
        points.push_back(drive.mountPoint);
    const std::vector<std::string> expected = {"/", "/boot/efi", "/home/ann/My Share", "/media/cdrom",
                                               "/media/floppy", "/media/stick"};
    // /proc, /run, /sys/kernel/debug and the two broken lines are gone. The other mounts keep
    // their table order.
    EXPECT_EQ(points, expected);
    // Of the two mounts on /media/stick, only the later one is listed.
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
    // A removable flag turns ext4 into Removable, and so does a floppy device name without the
    // flag. iso9660 and udf file systems, or any /dev/sr device, give CdRom. Network file systems,
    // including fuse.sshfs and 9p, give Remote. tmpfs and ramfs give RamDisk. overlay falls
    // through to Fixed.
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
    // At least one digit must follow "/dev/fd".
    EXPECT_FALSE(IsFloppyDevice("/dev/fd"));
    EXPECT_FALSE(IsFloppyDevice("/dev/fdx0"));
    EXPECT_TRUE(IsPseudoFileSystem("cgroup2"));
    // tmpfs is not a pseudo file system, though its mounts can still be left out by other rules.
    EXPECT_FALSE(IsPseudoFileSystem("tmpfs"));
}

// Collects the mount points of a drive list in order, so that a list can be compared in one
// expectation.
std::vector<std::string> MountPoints(const std::vector<MountEntry>& drives)
{
    std::vector<std::string> points;
    for (const auto& drive : drives)
        points.push_back(drive.mountPoint);
    return points;
}

// What a Debian desktop with snaps, a container runtime, a phone and a stick mounts.
const char* kDesktopMountInfo =
    "21 98 0:20 / /sys rw,nosuid,nodev,noexec,relatime shared:7 - sysfs sysfs rw\n"
    "22 98 0:21 / /proc rw,nosuid,nodev,noexec,relatime shared:12 - proc proc rw\n"
    "23 98 0:5 / /dev rw,nosuid,relatime shared:2 - devtmpfs udev rw,size=8010140k\n"
    "24 23 0:22 / /dev/pts rw,nosuid,noexec,relatime shared:3 - devpts devpts rw,gid=5\n"
    "25 98 0:23 / /run rw,nosuid,nodev,noexec,relatime shared:5 - tmpfs tmpfs rw,size=1608144k\n"
    "98 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw,errors=remount-ro\n"
    "26 23 0:25 / /dev/shm rw,nosuid,nodev shared:4 - tmpfs tmpfs rw\n"
    "28 21 0:27 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:9 - cgroup2 cgroup2 rw\n"
    "60 98 8:1 / /boot/efi rw,relatime shared:31 - vfat /dev/sda1 rw,fmask=0077\n"
    "61 98 8:3 / /home rw,relatime shared:33 - ext4 /dev/sda3 rw\n"
    "62 98 0:41 / /tmp rw,nosuid,nodev shared:35 - tmpfs tmpfs rw\n"
    "63 98 7:1 / /snap/core22/1380 ro,nodev,relatime shared:37 - squashfs /dev/loop1 ro\n"
    "64 98 7:2 / /snap/firefox/4173 ro,nodev,relatime shared:39 - squashfs /dev/loop2 ro\n"
    "65 98 8:3 /ann/projects /srv/projects rw,relatime shared:33 - ext4 /dev/sda3 rw\n"
    "66 98 0:52 / /var/lib/docker/overlay2/4f1c/merged rw,relatime - overlay overlay rw,lowerdir=/x\n"
    "67 98 0:53 / /mnt/archive rw,relatime shared:41 - nfs4 nas:/export/archive rw,hard\n"
    "68 25 0:54 / /run/user/1000 rw,nosuid,nodev,relatime shared:43 - tmpfs tmpfs rw,uid=1000\n"
    "69 68 0:55 / /run/user/1000/doc rw,nosuid,nodev,relatime shared:45 - fuse.portal portal rw\n"
    "70 68 0:56 / /run/user/1000/gvfs rw,nosuid,nodev,relatime shared:47 - fuse.gvfsd-fuse gvfsd-fuse rw\n"
    "71 25 8:17 / /run/media/ann/STICK rw,nosuid,nodev,relatime shared:49 - vfat /dev/sdb1 rw\n"
    "72 25 0:57 / /run/snapd/ns rw,nosuid,nodev shared:51 - tmpfs tmpfs rw\n"
    "73 98 0:58 / /var/snap/lxd/common/lxcfs rw,relatime - fuse.lxcfs lxcfs rw\n";

TEST(DriveList, ADesktopListsOnlyTheFileSystemsItsUserKeepsFilesOn)
{
    // /srv/projects has device 8:3, like /home, which is listed earlier, so only /home stays. /tmp
    // is left out although its tmpfs is no pseudo file system.
    const auto drives = DriveMounts(ParseMountInfo(kDesktopMountInfo));
    const std::vector<std::string> expected = {"/", "/boot/efi", "/home", "/mnt/archive", "/run/media/ann/STICK"};
    EXPECT_EQ(MountPoints(drives), expected) << "no /proc, /sys, /dev, /run, tmpfs, snaps, container layers, "
                                                "and /srv/projects is /home's device once more";

    struct Case {
        const char* mountPoint;
        bool system;
    };
    // Paths match only at whole components. /run and everything below it is a system mount point,
    // except the /run/media subtree. /running and /devices are not, because the prefix must end at
    // a slash.
    const Case points[] = {
        {"/run", true},          {"/run/user/1000", true}, {"/run/media/ann/STICK", false}, {"/run/media", false},
        {"/running", false},     {"/dev/shm", true},       {"/devices", false},              {"/sys", true},
        {"/proc/sys/fs/binfmt_misc", true}, {"/media/ann/DISK", false},
    };
    for (const auto& c : points)
        EXPECT_EQ(IsSystemMountPoint(c.mountPoint), c.system) << c.mountPoint;
}

TEST(DriveList, TheRootIsKeptWhateverItsFileSystemAndFirstEvenWhenMountedOver)
{
    // A live system's root is a memory file system, a container's an overlay.
    for (const char* rootType : {"tmpfs", "overlay", "ext4"}) {
        // The table lists /home first, then the root, then /mnt/again bound from the root's device
        // 0:31. Whatever the root's type, "/" is kept and put first, and /mnt/again is dropped as
        // the root's device once more. A tmpfs root is kept here even though tmpfs mounts are
        // otherwise left out.
        const std::string table = std::string("40 1 0:30 / /home rw - ext4 /dev/sdb1 rw\n"
                                              "41 1 0:31 / / rw - ") + rootType + " none rw\n"
                                              "42 41 0:31 / /mnt/again rw - " + rootType + " none rw\n";
        EXPECT_EQ(MountPoints(DriveMounts(ParseMountInfo(table))), (std::vector<std::string>{"/", "/home"})) << rootType;
    }
}

TEST(DriveList, TheRootFileSystemOfAChrootComesFromItsOwnStatistics)
{
    EXPECT_EQ(FileSystemNameOfMagic(0xEF53), "ext4");
    EXPECT_EQ(FileSystemNameOfMagic(0x9123683E), "btrfs");
    EXPECT_EQ(FileSystemNameOfMagic(0x1234), "");
    // The name in fsType comes from the magic in the third field, through the same table
    // FileSystemNameOfMagic uses. The last two fields become the major and minor device numbers.
    const MountEntry root = RootMountFromStats(VolumeStats{0, 255, 0x58465342, 8, 2});
    EXPECT_EQ(root.mountPoint, "/");
    EXPECT_EQ(root.fsType, "xfs");
    EXPECT_EQ(root.major, 8u);
    EXPECT_EQ(root.minor, 2u);
}

// Volumes that answer at once from a fixed table, or, for the mount points in `hanging`,
// not at all until released: a server that has gone away under a "hard" mount.
class ScriptedVolumeCalls : public VolumeCalls {
public:
    // Statistics for each mount point. A mount point not in the map gets no value, which counts as
    // a volume that cannot be asked.
    std::map<std::string, VolumeStats> answers;
    // Calls for these mount points block until release() is called.
    std::set<std::string> hanging;

    std::optional<VolumeStats> Stat(const std::string& mountPoint) const override
    {
        // The call is counted before it may block, so calls() also shows a call that is still
        // waiting. The wait releases the mutex, so other Stat calls and calls() keep working
        // meanwhile.
        std::unique_lock lock(m_mutex);
        ++m_calls[mountPoint];
        if (hanging.count(mountPoint))
            m_released.wait(lock, [this] { return m_releasedFlag; });
        const auto answer = answers.find(mountPoint);
        return answer == answers.end() ? std::nullopt : std::optional<VolumeStats>(answer->second);
    }
    int calls(const std::string& mountPoint) const
    {
        const std::lock_guard lock(m_mutex);
        const auto count = m_calls.find(mountPoint);
        return count == m_calls.end() ? 0 : count->second;
    }
    // The flag is set under the lock, and all waiting calls are then woken. The flag stays set, so
    // any later call for a hanging mount point no longer blocks.
    void release()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_releasedFlag = true;
        }
        m_released.notify_all();
    }

private:
    // These are mutable so that the const Stat and calls() can lock the mutex and count calls.
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_released;
    mutable std::map<std::string, int> m_calls;
    bool m_releasedFlag = false;
};

TEST(DriveList, AChrootWithoutItsRootInTheMountTableStillHasTheRootFirst)
{
    tqxtest::TempFolder folder;
    // What a chroot sees: its own /proc, /sys and /dev, and a folder of the host bound in.
    const std::string table = folder.write("mountinfo",
        "300 250 0:21 / /proc rw,relatime - proc proc rw\n"
        "301 250 0:20 / /sys rw,relatime - sysfs sysfs rw\n"
        "302 250 0:5 / /dev rw,relatime - devtmpfs udev rw\n"
        "303 250 8:2 /srv/shared /mnt/shared rw,relatime - ext4 /dev/sda2 rw\n"
        "304 250 8:3 / /mnt/data rw,relatime - ext4 /dev/sda3 rw\n");
    // The chroot's table has no line for "/". Its root is therefore known only from Stat("/"),
    // whose device 8:2 matches /mnt/shared.
    auto calls = std::make_shared<ScriptedVolumeCalls>();
    calls->answers["/"] = VolumeStats{0, 255, 0xEF53, 8, 2};
    calls->answers["/mnt/data"] = VolumeStats{0, 255, 0xEF53, 8, 3};
    // The sources are the mount table file, the folder of /dev/disk-style links and the sys
    // folder. The last two do not exist here, so no labels or flags are found.
    const LinuxVolumes volumes(VolumeSources{table, folder.path() + "disk", folder.path() + "sys"}, calls);

    std::vector<std::string> roots;
    for (const DriveEntry& drive : volumes.ListDrives())
        roots.push_back(drive.root);
    EXPECT_EQ(roots, (std::vector<std::string>{"/", "/mnt/data/"})) << "/mnt/shared is the root's device again";
    // The root is readable, and its file system name comes from the magic, since the table has no
    // type for it.
    const VolumeInformation root = volumes.GetVolumeInformation("/");
    EXPECT_TRUE(root.readable);
    EXPECT_EQ(root.fileSystemName, "ext4");
    EXPECT_EQ(root.maximumComponentLength, 255u);
    EXPECT_EQ(volumes.GetDriveType("/"), DriveKind::Fixed);

    calls->answers.erase("/");
    // With no answer for "/", no root is made. /mnt/shared is then kept and comes first.
    EXPECT_EQ(volumes.ListDrives().front().root, "/mnt/shared/") << "a root that cannot be asked is not made up";
}

TEST(DriveList, ANetworkVolumeThatDoesNotAnswerIsNotReadyAndTheWaitIsTheLimitOnce)
{
    tqxtest::TempFolder folder;
    const std::string table = folder.write("mountinfo",
        "25 1 8:2 / / rw - ext4 /dev/sda2 rw\n"
        "40 25 0:60 / /mnt/archive rw - nfs4 nas:/export/archive rw,hard\n"
        "41 25 0:61 / /mnt/office rw - cifs //server/office rw\n"
        "42 25 0:62 / /mnt/photos rw - nfs nas:/export/photos rw\n");
    auto calls = std::make_shared<ScriptedVolumeCalls>();
    calls->answers["/"] = VolumeStats{0, 255, 0xEF53, 8, 2};
    calls->answers["/mnt/archive"] = VolumeStats{0, 255, 0x6969, 0, 60};
    calls->answers["/mnt/office"] = VolumeStats{0, 255, 0xFF534D42, 0, 61};
    calls->answers["/mnt/photos"] = VolumeStats{0, 255, 0x6969, 0, 62};
    calls->hanging = {"/mnt/archive", "/mnt/office"};
    // Long enough that asking the two silent shares one after the other could not pass.
    constexpr std::chrono::milliseconds kLimit{500};
    // The third argument bounds how long one question to a volume may take before the volume is
    // reported not ready.
    const LinuxVolumes volumes(VolumeSources{table, folder.path() + "disk", folder.path() + "sys"}, calls, kLimit);

    // As the start does it: list, then look at every drive.
    const auto started = std::chrono::steady_clock::now();
    std::vector<VolumeInformation> seen;
    for (const DriveEntry& drive : volumes.ListDrives())
        seen.push_back(volumes.GetVolumeInformation(drive.root));
    const auto waited = std::chrono::steady_clock::now() - started;
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_TRUE(seen[0].readable);
    EXPECT_FALSE(seen[1].readable);
    EXPECT_FALSE(seen[2].readable);
    EXPECT_TRUE(seen[3].readable) << "a share that answers is read as usual";
    EXPECT_EQ(seen[3].fileSystemName, "nfs");
    // Asking the two silent shares one after the other would take at least 2 × 500 ms. Staying
    // below that shows they were asked at the same time.
    EXPECT_LT(waited, 2 * kLimit) << "the two silent shares were asked together";
    // The type comes from the mount table alone, so no call to the share is needed.
    EXPECT_EQ(volumes.GetDriveType("/mnt/archive/"), DriveKind::Remote) << "the type needs no answer";

    // Asked again while the first question is still open: not ready at once, no second call.
    EXPECT_FALSE(volumes.GetVolumeInformation("/mnt/archive/").readable);
    // The trailing slash is dropped before Stat is called, so the count is kept under
    // "/mnt/archive". It stays at 1 because the open call is reused, not repeated.
    EXPECT_EQ(calls->calls("/mnt/archive"), 1);

    calls->release();
    // The released call comes back in its own time; until then the share stays not ready.
    VolumeInformation back;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The answer arrives on its own thread after the release. The loop yields and asks again for
    // up to 10 seconds until the share reports readable.
    while (!back.readable && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::yield();
        back = volumes.GetVolumeInformation("/mnt/archive/");
    }
    EXPECT_TRUE(back.readable) << "a server that answers again makes the share ready again";
}

TEST(VolumeSerial, FirstThirtyTwoBitsOfTheUuid)
{
    // Dashes are skipped and the first eight hex digits, in either case, form the 32-bit value.
    // Fewer than eight digits, or a character that is not hex, gives no value.
    EXPECT_EQ(SerialFromUuid("8A3F-0C12"), 0x8A3F0C12u);
    EXPECT_EQ(SerialFromUuid("8a3f0c12-4b1d-4c2a-9f00-0123456789ab"), 0x8A3F0C12u);
    EXPECT_EQ(SerialFromUuid("0123456789ABCDEF"), 0x01234567u);
    EXPECT_FALSE(SerialFromUuid("8A3F").has_value());
    EXPECT_FALSE(SerialFromUuid("zz3F-0C12").has_value());
    EXPECT_FALSE(SerialFromUuid("").has_value());
}

TEST(VolumeLabel, DecodesUdevEscapes)
{
    // "\x" followed by two hex digits is decoded, so "\x2f" gives "/". An incomplete escape such
    // as "\x2" stays as it is.
    EXPECT_EQ(DecodeUdevLinkName("MY\\x20DISK"), "MY DISK");
    EXPECT_EQ(DecodeUdevLinkName("A\\x2fB"), "A/B");
    EXPECT_EQ(DecodeUdevLinkName("BAD\\x2"), "BAD\\x2");
}

// A mount table, /dev/disk links and /sys flags built in a temporary folder.
class LinuxVolumesFixture : public ::testing::Test {
protected:
    // The fake device file dev/sdb1 is the target of one link under disk/by-label, whose name
    // carries a udev escape, and one under disk/by-uuid. sys/block/8:17 links to sys/disk/part.
    // The only removable file sits in sys/disk, the parent of that target. The mount table's entry
    // for the device uses major:minor 8:17 to match the link name.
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
        // The mount point holds a space, which is written as "\040" in the table below.
        m_mountPoint = m_root.path() + "mnt/usb stick";
        fs::create_directories(m_mountPoint);
        std::string escaped = m_mountPoint;
        escaped.replace(escaped.find(' '), 1, "\\040");
        m_root.write("mountinfo", "25 1 8:2 / / rw - ext4 /dev/root rw\n"
                                  "40 25 8:17 / " + escaped + " rw - vfat " + m_device + " rw\n"
                                  "41 25 0:99 / /nowhere/at/all rw - ext4 /dev/sdz9 rw\n");
        // No VolumeCalls object is passed here. The usb folder is created so that asking it
        // succeeds, while /nowhere/at/all never exists.
        m_volumes = std::make_unique<LinuxVolumes>(
            VolumeSources{m_root.path() + "mountinfo", m_root.path() + "disk", m_root.path() + "sys/block"});
    }

    tqxtest::TempFolder m_root;
    std::string m_device;
    // The mount point as a plain path, without the "\040" escape.
    std::string m_mountPoint;
    std::unique_ptr<LinuxVolumes> m_volumes;
};

TEST_F(LinuxVolumesFixture, ListsMountPointsAsFolderTexts)
{
    const auto drives = m_volumes->ListDrives();
    // Root, usb stick and /nowhere/at/all: each is listed, and each root ends with a slash.
    ASSERT_EQ(drives.size(), 3u);
    EXPECT_EQ(drives[0].root, "/");
    EXPECT_EQ(drives[1].root, m_mountPoint + "/");
    EXPECT_FALSE(drives[1].floppy);
}

TEST_F(LinuxVolumesFixture, ReadsLabelSerialFileSystemAndRemovableFlagOfTheDevice)
{
    // The label is decoded from the by-label link name and the serial comes from the by-uuid link
    // name. The file system is the vfat type from the mount table. The drive is Removable because
    // of the flag found through sys/block/8:17.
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
    // A listed mount that cannot be asked is unreadable, with serial 0 and an empty file system
    // name.
    const VolumeInformation missing = m_volumes->GetVolumeInformation("/nowhere/at/all/");
    EXPECT_FALSE(missing.readable);
    EXPECT_EQ(missing.serialNumber, 0u);
    EXPECT_EQ(missing.fileSystemName, "");
    // A path that is in no mount table line has no root directory and is never readable.
    EXPECT_EQ(m_volumes->GetDriveType("/not/mounted/"), DriveKind::NoRootDirectory);
    EXPECT_FALSE(m_volumes->GetVolumeInformation("/not/mounted/").readable);
}

TEST(LinuxVolumesLive, TheRootFileSystemComesFirstAndCanBeRead)
{
    // Built without arguments, so this reads the running machine's own mount table. Only the rules
    // that hold on any host are checked: the root comes first, and every root ends with a slash.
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
