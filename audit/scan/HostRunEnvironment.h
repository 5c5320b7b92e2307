#pragma once

#include "audit/platform/FileAttributes.h"
#include "audit/platform/LocaleSettings.h"
#include "audit/platform/SystemValues.h"
#include "audit/scan/ScanRun.h"

#include <memory>

namespace quernal {

// The host's answers that every run needs (file attributes, the system folder, the locale's
// separators), gathered once and kept alive for as long as runs use them.
class HostRunEnvironment {
public:
    HostRunEnvironment(const SystemValues& system, const LocaleSettings& locale);
    RunEnvironment For(const std::string& programFolder, const Identity& identity) const;

private:
    std::unique_ptr<FileAttributes> m_attributes;
    std::string m_systemDir;
    std::string m_dateSeparator;
    std::string m_timeSeparator;
};

} // namespace quernal
