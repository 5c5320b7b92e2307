#pragma once

#include "audit/platform/SystemValues.h"

#include <map>
#include <string>
#include <string_view>

namespace quernal {

// The machine values read from the Linux sources: the password database, os-release,
// machine-id, the kernel release, /proc/cpuinfo and /proc/meminfo. Every file is read
// below `root` ("/" on the host; a prepared folder in tests).
class LinuxSystemValues : public SystemValues {
public:
    explicit LinuxSystemValues(std::string root = "/");

    std::string ReadMachineValue(MachineValue value) const override;
    std::optional<std::uint64_t> TotalPhysicalMemory() const override;
    std::string ComputerName() const override;

private:
    std::string read(const char* relative) const;

    std::string m_root;
};

struct CpuValues {
    std::string vendor;       // vendor_id
    std::string identifier;   // "<machine> Family f Model m Stepping s"
    std::string mmx;          // "MMX" when the processor has it
};

// KEY=value lines of os-release; quotes and backslash escapes removed.
std::map<std::string, std::string> ParseOsRelease(std::string_view text);
// The first processor of /proc/cpuinfo; machine is the architecture name (uname -m).
CpuValues ParseCpuInfo(std::string_view text, std::string_view machine);
// MemTotal of /proc/meminfo in bytes.
std::optional<std::uint64_t> ParseMemTotal(std::string_view text);
// The full name of a password-database comment field (its first comma-separated part),
// the login name when that is empty.
std::string FullNameFromGecos(std::string_view gecos, std::string_view login);
// The host name's first label, upper-cased, at most 15 characters.
std::string ComputerNameFromHostName(std::string_view hostName);

} // namespace quernal
