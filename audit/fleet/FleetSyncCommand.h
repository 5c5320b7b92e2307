#pragma once

#include "audit/fleet/FleetSync.h"

#include <iosfwd>
#include <string>

namespace quernal {

enum class SyncOutcome { Done, StoreFailed, LocalFilesFailed };

// A sync as quernal-sync and quernal-scan --store run it: connects, syncs, prints one line per
// table to out and any failure, prefixed with the program's name, to err.
SyncOutcome RunFleetSync(const std::string& url, const SyncRequest& request, const char* program, std::ostream& out,
                         std::ostream& err);

} // namespace quernal
