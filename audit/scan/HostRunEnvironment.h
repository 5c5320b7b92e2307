#pragma once

#include "audit/platform/LocaleSettings.h"
#include "audit/platform/SystemValues.h"
#include "audit/platform/linux/LinuxFileAttributes.h"
#include "audit/scan/ScanRun.h"

namespace quernal {

// The host's answers that every run needs (file attributes, the system folder, the locale's
// separators), gathered once and kept alive for as long as runs use them.
class HostRunEnvironment {
public:
    HostRunEnvironment(const SystemValues& system, const LocaleSettings& locale);
    RunEnvironment For(const std::string& programFolder, const Identity& identity) const;

private:
    LinuxFileAttributes m_attributes;
    std::string m_systemDir;
    std::string m_dateSeparator;
    std::string m_timeSeparator;
};

} // namespace quernal
