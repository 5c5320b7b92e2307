/*
 * Builds the drive warning texts, naming a drive by its mount point, and judges from an errno
 * value whether a failed folder open means the drive's medium is absent.
 */
#include "audit/scan/DriveMessages.h"

#include <cerrno>

namespace quernal {

std::string RemovableMediaText()
{
    return "The media in this drive is removeable. Ensure that this media remains in place for the TQX 2000 "
           "Corrective Procedure.";
}

std::string ReadOnlyMediaText()
{
    return "This drive contains media which can only be read and not modified. The TQX 2000 Corrective Procedure "
           "will not be able to correct any files on this drive.";
}

std::string RemoteDriveText()
{
    // The remote-drive box has always come without text: its icon and title are the message.
    return {};
}

std::string MissingMediaText(const std::string& mountPoint)
{
    // The mount point is followed by two spaces, and the two sentences are split by a CRLF line
    // break.
    return "Media in drive " + mountPoint + " " + " is not present! " + "\r\n" +
           "Ensure that this media is in place for the TQX 2000 Corrective Procedure.";
}

std::string AccessDeniedInDriveText(const std::string& mountPoint)
{
    return "Access denied in drive " + mountPoint + " ";
}

bool IsDeviceNotReady(int errorNumber, DriveKind kind, bool floppy)
{
    const bool removableMedium = floppy || kind == DriveKind::Removable || kind == DriveKind::CdRom;
    // Drives other than floppies, removable and CD-ROM drives never count as not ready, whatever
    // the error number.
    if (!removableMedium)
        return false;
    return errorNumber == ENOMEDIUM || errorNumber == ENODEV || errorNumber == EIO;
}

} // namespace quernal
