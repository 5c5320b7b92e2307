#pragma once

#include "audit/sysinfo/PcInformation.h"

#include <cstdint>
#include <string>

namespace quernal {

// A byte count as the counts frame and the results dialog write it ("###,###,###,###,###0"):
// thousands grouped with the locale's separator, "0" for none.
inline std::string FormatByteCount(std::int64_t bytes, const std::string& thousandsSeparator)
{
    if (bytes <= 0)
        return "0";
    return FormatThousands(static_cast<std::uint64_t>(bytes), thousandsSeparator);
}

} // namespace quernal
