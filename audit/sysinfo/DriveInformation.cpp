/*
 * Builds the drive panel's texts from the volume information of one root and appends them as a
 * DriveInfo row. The seven texts keep the order of Label42, which is also the order of the row's
 * fields.
 */
#include "audit/sysinfo/DriveInformation.h"

#include "audit/store/DataSource.h"

namespace quernal {

std::string DriveTypeText(const Volumes& volumes, const std::string& root)
{
    switch (volumes.GetDriveType(root)) {
    case DriveKind::Removable: return "REMOVABLE";
    case DriveKind::Fixed: return "FIXED";
    case DriveKind::Remote: return "REMOTE";
    case DriveKind::CdRom: return "CDROM";
    case DriveKind::RamDisk: return "RAMDISK";
    case DriveKind::Unknown:
    // Unknown and NoRootDirectory share the fallback text.
    case DriveKind::NoRootDirectory: break;
    }
    return "UNKNOWN";
}

std::string FirstFreeDrive()
{
    return {};
}

std::string SignedSerialText(std::uint32_t serial)
{
    // Serials above 2147483647 show as negative numbers, so 4294967295 shows as "-1".
    return std::to_string(static_cast<std::int32_t>(serial));
}

DrivePanelValues GetDriveInfo(const Volumes& volumes, const std::string& root)
{
    const VolumeInformation volume = volumes.GetVolumeInformation(root);
    DrivePanelValues panel;
    panel.readable = volume.readable;
    panel.Label42 = {
        volume.volumeName,
        SignedSerialText(volume.serialNumber),
        volume.fileSystemName,
        DriveTypeText(volumes, root),
        std::to_string(volume.fileSystemFlags),
        std::to_string(volume.maximumComponentLength),
        FirstFreeDrive(),
    };
    // Label44 stays empty while the media is readable.
    if (!volume.readable)
        panel.Label44 = "Media in drive " + root + " is not present!";
    return panel;
}

void SaveDriveInfo(DataSource& data11, const std::string& root, const DrivePanelValues& panel)
{
    static constexpr const char* kFields[] = {"VolName", "SerNum", "FSystem", "DrvType", "FSysFlag", "MCL", "FreeDrv"};
    // data11 is left on DriveInfo afterwards.
    data11.setRecordSource("DriveInfo");
    data11.refresh();
    data11.addNew();
    data11.setField("Drive", root);
    for (std::size_t i = 0; i < panel.Label42.size(); ++i)
        data11.setField(kFields[i], panel.Label42[i].empty() ? std::string(" ") : panel.Label42[i]);
    data11.update();
}

} // namespace quernal
