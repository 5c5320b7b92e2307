/*
 * Collects the machine values for the System Information panel and turns them into the PCInfo row.
 * GatherPcInformation reads each value through SystemValues, and MemoryLine formats total memory
 * with FormatThousands. PcInfoFields pairs the results with field names, and SavePCInfo stores
 * them.
 */
#include "audit/sysinfo/PcInformation.h"

#include "audit/store/DataSource.h"
#include "audit/store/TableWriters.h"

namespace quernal {

PcInformation GatherPcInformation(const SystemValues& host, const std::string& thousandsSeparator)
{
    PcInformation info;
    info.Label9 = host.ReadMachineValue(MachineValue::RegisteredOwner);
    info.Label10 = host.ReadMachineValue(MachineValue::RegisteredOrganization);
    info.Label11 = host.ReadMachineValue(MachineValue::ProductId);
    info.Label12 = host.ReadMachineValue(MachineValue::ProductName);
    info.Label13 = host.ReadMachineValue(MachineValue::VersionNumber);
    info.Label14 = host.ReadMachineValue(MachineValue::SubVersionNumber);
    info.Label15 = host.ReadMachineValue(MachineValue::PlusVersionNumber);
    info.Label16 = host.ReadMachineValue(MachineValue::VendorIdentifier);
    info.Label17 = host.ReadMachineValue(MachineValue::Identifier);
    info.Label18 = host.ReadMachineValue(MachineValue::MmxIdentifier);
    info.Label19 = host.ReadMachineValue(MachineValue::SystemRoot);
    info.Label20 = host.ReadMachineValue(MachineValue::SysDir);
    info.Label43 = MemoryLine(host.TotalPhysicalMemory(), thousandsSeparator);
    return info;
}

std::string FormatThousands(std::uint64_t value, const std::string& separator)
{
    if (value == 0)
        return {};
    const std::string digits = std::to_string(value);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A separator goes before each digit that starts a group of three counted from the right:
        // for 1234567 with "," it falls before indexes 1 and 4, giving "1,234,567".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += separator;
        out += digits[i];
    }
    return out;
}

std::string MemoryLine(std::optional<std::uint64_t> totalBytes, const std::string& thousandsSeparator)
{
    // 8589934592 bytes give 8388608 KiB, shown as "8,388,608 K RAM"; an unknown total becomes 0
    // and so yields just " K RAM".
    return FormatThousands(totalBytes.value_or(0) / 1024, thousandsSeparator) + " K RAM";
}

std::vector<std::pair<std::string, std::string>> PcInfoFields(const PcInformation& info, const std::string& shortDate,
                                                              const std::string& longDate)
{
    // Version joins the version and the sub-version with three spaces; the order of this list is
    // the order in which SavePCInfo writes the fields.
    return {
        {"User", info.Label9},
        {"Organisation", info.Label10},
        {"ProductID", info.Label11},
        {"ProductName", info.Label12},
        {"Version", info.Label13 + "   " + info.Label14},
        {"VersionPlus", info.Label15},
        {"Processor0", info.Label16},
        {"Processor1", info.Label17},
        {"Processor2", info.Label18},
        {"RAM", info.Label43},
        {"WinDir", info.Label19},
        {"SysDir", info.Label20},
        {"ShortDate", shortDate},
        {"LongDate", longDate},
    };
}

void SavePCInfo(DataSource& data11, const std::vector<std::pair<std::string, std::string>>& fields)
{
    // The record source is set to PCInfo before any field is stored, so every StoreOneField call
    // writes into that table.
    data11.setRecordSource("PCInfo");
    for (const auto& [field, value] : fields)
        StoreOneField(field, value, data11);
}

} // namespace quernal
