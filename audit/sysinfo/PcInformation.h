#pragma once

#include "audit/platform/SystemValues.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quernal {

class DataSource;

// The values of the System Information labels, named after the labels that show them.
struct PcInformation {
    std::string Label9;    // registered owner
    std::string Label10;   // organisation
    std::string Label11;   // product identifier
    std::string Label12;   // product name
    std::string Label13;   // version
    std::string Label14;   // sub-version
    std::string Label15;   // "Plus!" version
    std::string Label16;   // processor vendor
    std::string Label17;   // processor identifier
    std::string Label18;   // MMX identifier
    std::string Label19;   // Windows folder
    std::string Label20;   // system folder
    std::string Label43;   // memory line
};

PcInformation GatherPcInformation(const SystemValues& host, const std::string& thousandsSeparator);

// "###,###,###" with the locale's separator: digit groups of three, nothing at all for 0.
std::string FormatThousands(std::uint64_t value, const std::string& separator);
// Total physical memory in whole KiB (the rest dropped, not rounded) followed by " K RAM".
std::string MemoryLine(std::optional<std::uint64_t> totalBytes, const std::string& thousandsSeparator);

// The PCInfo fields in the order they are written, with their values.
std::vector<std::pair<std::string, std::string>> PcInfoFields(const PcInformation& info, const std::string& shortDate,
                                                              const std::string& longDate);
// Writes the single PCInfo row through Data11, field by field.
void SavePCInfo(DataSource& data11, const std::vector<std::pair<std::string, std::string>>& fields);

} // namespace quernal
