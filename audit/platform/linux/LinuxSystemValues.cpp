/*
 * Supplies machine values on Linux by reading small text files below a root folder and querying
 * the password database. Every file is read again on each call. The parsing helpers take text
 * rather than files, so they work on any prepared content. ParseOsRelease, ParseCpuInfo and
 * ParseMemTotal all run on ForEachKeyValue, which splits lines at a separator and trims both
 * sides.
 */
#include "audit/platform/linux/LinuxSystemValues.h"

#include "audit/platform/linux/TextFiles.h"
#include "audit/text/AsciiText.h"

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <vector>

namespace quernal {

namespace {

// Runs over the lines of a text, "key<separator>value" each.
template <class Visit>
void ForEachKeyValue(std::string_view text, char separator, Visit visit)
{
    // visit gets the trimmed key, the trimmed value and whether a separator was present, and
    // returns false to stop. A line without the separator is passed whole as the key with an empty
    // value. A final newline adds no empty line, but blank lines inside the text are visited.
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        const auto split = line.find(separator);
        if (split == std::string_view::npos) {
            if (!visit(TrimWhitespace(line), std::string{}, false))
                return;
            continue;
        }
        if (!visit(TrimWhitespace(line.substr(0, split)), TrimWhitespace(line.substr(split + 1)), true))
            return;
    }
}

std::string UnquoteShellValue(std::string_view value)
{
    // Only a value wrapped in the same quote character at both ends is unquoted. Single quotes
    // keep the inside as is. In double quotes each backslash is dropped and the next character
    // kept, so "a\"b" gives a"b; a backslash that is the last inner character is kept.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        const char quote = value.front();
        value = value.substr(1, value.size() - 2);
        if (quote == '\'')
            return std::string(value);
        std::string out;
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (value[i] == '\\' && i + 1 < value.size())
                ++i;
            out += value[i];
        }
        return out;
    }
    return std::string(value);
}

std::string LoginFullName()
{
    // sysconf returns -1 when it suggests no size, and 16384 bytes are used then. A failed lookup
    // or an unknown user gives empty text, and null fields are read as empty.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    return FullNameFromGecos(found->pw_gecos ? found->pw_gecos : "", found->pw_name ? found->pw_name : "");
}

std::string MachineName()
{
    utsname names{};
    return uname(&names) == 0 ? std::string(names.machine) : std::string("x86");
}

} // namespace

std::map<std::string, std::string> ParseOsRelease(std::string_view text)
{
    std::map<std::string, std::string> values;
    ForEachKeyValue(text, '=', [&](const std::string& key, const std::string& value, bool hasValue) {
        // Lines without '=' and keys starting with '#' are skipped; a key given twice keeps its
        // last value.
        if (hasValue && !key.empty() && key.front() != '#')
            values[key] = UnquoteShellValue(value);
        return true;
    });
    return values;
}

CpuValues ParseCpuInfo(std::string_view text, std::string_view machine)
{
    CpuValues cpu;
    std::string family;
    std::string model;
    std::string stepping;
    bool seenProcessor = false;
    ForEachKeyValue(text, ':', [&](const std::string& key, const std::string& value, bool hasValue) {
        // Blank lines before any key are passed over. The first blank line after a key ends the
        // scan, so only the first processor's values are kept.
        if (!hasValue)
            return !(key.empty() && seenProcessor);   // a blank line ends the first processor
        seenProcessor = true;
        if (key == "vendor_id")
            cpu.vendor = value;
        else if (key == "cpu family")
            family = value;
        else if (key == "model")
            model = value;
        else if (key == "stepping")
            stepping = value;
        else if (key == "flags") {
            // Padding with spaces makes the search match mmx only as a whole flag, not as part of
            // a longer flag name.
            const std::string padded = " " + value + " ";
            if (padded.find(" mmx ") != std::string::npos)
                cpu.mmx = "MMX";
        }
        return true;
    });
    // With machine "x86_64", family 6, model 158 and stepping 10 the identifier is "x86_64 Family
    // 6 Model 158 Stepping 10". Without a family it stays empty.
    if (!family.empty())
        cpu.identifier = std::string(machine) + " Family " + family + " Model " + model + " Stepping " + stepping;
    return cpu;
}

std::optional<std::uint64_t> ParseMemTotal(std::string_view text)
{
    std::optional<std::uint64_t> bytes;
    ForEachKeyValue(text, ':', [&](const std::string& key, const std::string& value, bool hasValue) {
        if (!hasValue || key != "MemTotal")
            return true;
        std::uint64_t kib = 0;
        std::size_t digits = 0;
        // Reads the leading digits of a value such as "16318040 kB", giving 16318040 * 1024 bytes.
        // The scan stops at the first MemTotal line even when it holds no digits, which leaves the
        // result empty.
        while (digits < value.size() && std::isdigit(static_cast<unsigned char>(value[digits]))) {
            kib = kib * 10 + static_cast<std::uint64_t>(value[digits] - '0');
            ++digits;
        }
        if (digits > 0)
            bytes = kib * 1024;
        return false;
    });
    return bytes;
}

std::string FullNameFromGecos(std::string_view gecos, std::string_view login)
{
    // "Full Name,Room 4,Phone" gives "Full Name". A field that is empty or blank before its first
    // comma gives the login.
    const std::string name = TrimWhitespace(gecos.substr(0, gecos.find(',')));
    return name.empty() ? std::string(login) : name;
}

std::string ComputerNameFromHostName(std::string_view hostName)
{
    // A host "buildserver-0123" followed by a domain keeps the text before the first dot. That
    // text is cut to 15 characters and upper-cased to "BUILDSERVER-012".
    std::string name = TrimWhitespace(hostName);
    name = name.substr(0, name.find('.'));
    if (name.size() > 15)
        name.resize(15);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return name;
}

LinuxSystemValues::LinuxSystemValues(std::string root)
    : m_root(std::move(root))
{
    // The trailing slash lets read append relative paths directly: "" becomes "/" and "/tmp/root"
    // becomes "/tmp/root/".
    if (m_root.empty() || m_root.back() != '/')
        m_root += '/';
}

std::string LinuxSystemValues::read(const char* relative) const
{
    return ReadSmallTextFile(m_root + relative);
}

std::string LinuxSystemValues::ReadMachineValue(MachineValue value) const
{
    // Each case reads its file afresh, and a key missing from os-release gives empty text through
    // the map's operator[]. RegisteredOrganization and PlusVersionNumber are always empty, and
    // SystemRoot and SysDir are fixed paths.
    switch (value) {
    case MachineValue::RegisteredOwner: return LoginFullName();
    case MachineValue::RegisteredOrganization: return {};
    case MachineValue::ProductId: return TrimWhitespace(read("etc/machine-id"));
    case MachineValue::ProductName: return ParseOsRelease(read("etc/os-release"))["PRETTY_NAME"];
    case MachineValue::VersionNumber: return ParseOsRelease(read("etc/os-release"))["VERSION_ID"];
    case MachineValue::SubVersionNumber: return TrimWhitespace(read("proc/sys/kernel/osrelease"));
    case MachineValue::PlusVersionNumber: return {};
    case MachineValue::VendorIdentifier: return ParseCpuInfo(read("proc/cpuinfo"), MachineName()).vendor;
    case MachineValue::Identifier: return ParseCpuInfo(read("proc/cpuinfo"), MachineName()).identifier;
    case MachineValue::MmxIdentifier: return ParseCpuInfo(read("proc/cpuinfo"), MachineName()).mmx;
    case MachineValue::SystemRoot: return "/usr";
    case MachineValue::SysDir: return "/usr/lib";
    }
    return {};
}

std::optional<std::uint64_t> LinuxSystemValues::TotalPhysicalMemory() const
{
    return ParseMemTotal(read("proc/meminfo"));
}

std::string LinuxSystemValues::ComputerName() const
{
    std::string host = read("proc/sys/kernel/hostname");
    // The proc file is tried first, and gethostname only when that is missing or blank. The zeroed
    // last byte of the buffer keeps the name terminated.
    if (TrimWhitespace(host).empty()) {
        char buffer[256] = {};
        if (gethostname(buffer, sizeof buffer - 1) == 0)
            host = buffer;
    }
    return ComputerNameFromHostName(host);
}

} // namespace quernal
