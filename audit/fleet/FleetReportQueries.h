#pragma once

#include <string_view>

namespace quernal {

// The report queries of the fleet store, under the names the program folder's reports use
// ("FileInformation", "FleetVendors", ...), in the store's SQL over the live rows (search
// path "quernal_live, quernal"). Each takes one bound value, $1: the machine key of the one
// PC to report, or NULL for every PC.
struct FleetReportQuery {
    const char* sql;
    // Its rows belong to one PC each (files, offsets): they carry the PC's computer name as
    // the column "PC" and its key as machine_key. The other queries count over the PCs.
    bool perPc;
};

// The query of that name, or nullptr for any other name. Case is ignored.
const FleetReportQuery* FleetReportQueryNamed(std::string_view name);

// The field a fleet report adds to the sections whose rows belong to one PC each.
inline constexpr const char* kPcField = "PC";

} // namespace quernal
