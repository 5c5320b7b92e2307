/*
 * Maps a host version to a version code, gives each code its operating system line, and sorts the
 * codes by the view that serves them. Linux and Windows 95 and 98 are served by the tree, while
 * both NT codes are served by the flat list. Every other code has no line and no view.
 */
#include "viewer/core/WinVersion.h"

namespace tasklens {

int GetWinVersion(const HostVersion& host)
{
    switch (host.platform) {
    case HostVersion::Platform::Win32s:
        return kUnrecognised;
    case HostVersion::Platform::Windows9x:
        // Windows 9x is told apart only by the minor version: 0 is 95, 10 is 98, and anything
        // else, such as 90, is unrecognised.
        if (host.minorVersion == 0)
            return kWin95;
        if (host.minorVersion == 10)
            return kWin98;
        return kUnrecognised;
    case HostVersion::Platform::WindowsNT:
        // NT is told apart only by the major version, so any 3.x gives the 3.51 code.
        if (host.majorVersion == 3)
            return kWinNT351;
        if (host.majorVersion == 4)
            return kWinNT40;
        return kUnrecognised;
    case HostVersion::Platform::Linux:
        return kLinux;
    case HostVersion::Platform::Other:
        // Other leaves the switch and gets the unknown-platform code, 9.
        break;
    }
    return kUnknownPlatform;
}

std::string OperatingSystemLine(int code, const HostVersion& host)
{
    switch (code) {
    case kWin95:
        return "Operating System: Win 95";
    case kWin98:
        return "Operating System: Win 98";
    case kWinNT351:
        return "Operating System: WinNT 3.51";
    case kWinNT40:
        return "Operating System: WinNT 4.0";
    case kLinux:
        // The kernel release is appended as it stands, so an empty release leaves a trailing
        // blank.
        return "Operating System: Linux " + host.release;
    default:
        return {};
    }
}

bool IsToolhelpCode(int code)
{
    // Linux is grouped with Windows 95 and 98, so it gets the tree view.
    return code == kWin95 || code == kWin98 || code == kLinux;
}

bool IsNtCode(int code)
{
    return code == kWinNT351 || code == kWinNT40;
}

} // namespace tasklens
