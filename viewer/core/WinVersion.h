#pragma once

#include "viewer/platform/HostVersion.h"

#include <string>

namespace tasklens {

// Version codes: the refresh picks its view by them.
enum WinVersionCode : int {
    kUnrecognised = 0,
    kWin95 = 1,
    kWin98 = 2,
    kWinNT351 = 3,
    kWinNT40 = 4,
    kLinux = 5,
    kUnknownPlatform = 9,
};

int GetWinVersion(const HostVersion& host);

// The text for lblOS; empty for the codes that are not recognised.
std::string OperatingSystemLine(int code, const HostVersion& host);

bool IsToolhelpCode(int code); // served by the tree view
bool IsNtCode(int code);       // served by the flat list

} // namespace tasklens
