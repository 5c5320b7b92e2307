#pragma once

#include "audit/platform/Volumes.h"

#include <map>

namespace quernal {

// A fixed set of drives for tests: a CD-ROM without a disc, a serial with the top bit set,
// a floppy, whatever the host cannot produce. A drive without information is unreadable.
class FakeVolumes : public Volumes {
public:
    struct Drive {
        DriveEntry entry;
        DriveKind kind = DriveKind::Fixed;
        VolumeInformation information;
    };
    std::vector<Drive> drives;

    void add(const std::string& root, DriveKind kind, VolumeInformation information, bool floppy = false)
    {
        drives.push_back(Drive{DriveEntry{root, floppy}, kind, std::move(information)});
    }

    std::vector<DriveEntry> ListDrives() const override
    {
        std::vector<DriveEntry> list;
        for (const auto& drive : drives)
            list.push_back(drive.entry);
        return list;
    }
    VolumeInformation GetVolumeInformation(const std::string& root) const override
    {
        const Drive* drive = find(root);
        return drive ? drive->information : VolumeInformation{};
    }
    DriveKind GetDriveType(const std::string& root) const override
    {
        const Drive* drive = find(root);
        return drive ? drive->kind : DriveKind::NoRootDirectory;
    }

private:
    const Drive* find(const std::string& root) const
    {
        for (const auto& drive : drives) {
            if (drive.entry.root == root)
                return &drive;
        }
        return nullptr;
    }
};

} // namespace quernal
