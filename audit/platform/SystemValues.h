#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quernal {

// The machine values the PC information shows, one per label, in the order it reads them.
enum class MachineValue {
    RegisteredOwner,
    RegisteredOrganization,
    ProductId,
    ProductName,
    VersionNumber,
    SubVersionNumber,
    PlusVersionNumber,
    VendorIdentifier,
    Identifier,
    MmxIdentifier,
    SystemRoot,
    SysDir,
};

// User, operating system, processor, memory and computer name of the host.
class SystemValues {
public:
    virtual ~SystemValues() = default;
    // The value as text; empty when the host cannot give it.
    virtual std::string ReadMachineValue(MachineValue value) const = 0;
    // Total physical memory in bytes; nothing when it cannot be read.
    virtual std::optional<std::uint64_t> TotalPhysicalMemory() const = 0;
    // Upper case, at most 15 characters.
    virtual std::string ComputerName() const = 0;
};

} // namespace quernal
