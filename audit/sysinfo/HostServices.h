#pragma once

#include "audit/platform/LocaleSettings.h"
#include "audit/platform/ProgramLauncher.h"
#include "audit/platform/SystemValues.h"
#include "audit/platform/Volumes.h"
#include "audit/sysinfo/ShortDateCheck.h"

#include <string>

namespace quernal {

// The host as the system information sees it; the program passes the Linux services,
// tests pass fakes and temporary files.
struct HostServices {
    SystemValues& system;
    Volumes& volumes;
    LocaleSettings& locale;
    ProgramLauncher& launcher;
    std::string winIniPath;
    std::string executableFolder;   // where tasklens lives, ending in "/"
};

// Program-wide system state: the system folder the ownership record compares paths with,
// and the short-date flags of the last check.
struct SystemState {
    std::string SystemDir;
    ShortDateState ShortDate;
};

} // namespace quernal
