#pragma once

#include "audit/platform/SystemValues.h"

#include <map>

namespace quernal {

// Fixed machine values for tests; a value not set reads as empty.
class FakeSystemValues : public SystemValues {
public:
    std::map<MachineValue, std::string> values;
    std::optional<std::uint64_t> memory;
    std::string computerName = "AUDITPC";

    std::string ReadMachineValue(MachineValue value) const override
    {
        const auto found = values.find(value);
        return found == values.end() ? std::string() : found->second;
    }
    std::optional<std::uint64_t> TotalPhysicalMemory() const override { return memory; }
    std::string ComputerName() const override { return computerName; }
};

} // namespace quernal
