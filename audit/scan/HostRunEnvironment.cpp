/*
 * Reads the system folder, lower-cased, and the locale's date and time separators once, at
 * construction. For then packs them, with the attribute query, into the RunEnvironment of each
 * run, together with that run's folder and identity.
 */
#include "audit/scan/HostRunEnvironment.h"

#include "audit/platform/HostFileAttributes.h"
#include "audit/text/AsciiText.h"

namespace quernal {

HostRunEnvironment::HostRunEnvironment(const SystemValues& system, const LocaleSettings& locale)
    : m_attributes(HostFileAttributes())
{
    m_systemDir = LowerCaseAscii(system.ReadMachineValue(MachineValue::SysDir));
    m_dateSeparator = locale.DateSeparator();
    m_timeSeparator = locale.TimeSeparator();
}

RunEnvironment HostRunEnvironment::For(const std::string& programFolder, const Identity& identity) const
{
    return RunEnvironment{programFolder, identity, *m_attributes, m_systemDir, m_dateSeparator, m_timeSeparator};
}

} // namespace quernal
