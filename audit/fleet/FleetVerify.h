#pragma once

#include "audit/fleet/FleetSchema.h"
#include "audit/fleet/FleetSync.h"
#include "audit/store/Database.h"

namespace quernal {

class StoreConnection;

// Compares the store's rows of one table under this PC's key with the PC's own rows, and
// repairs the store. The rows are grouped by the first bits of their key into buckets of a few
// hundred; each side computes per bucket the count and an order-independent digest (the XOR of
// the rows' content digests, StoreRowReader::contentDigest), and only where a bucket disagrees
// do the rows' digests cross the network. Rows the store lacks are sent again; a cleaned_at
// mark on a row this PC still holds is taken back; a row whose content the store holds changed
// is rewritten where the role may (a store's owner, a store without row security) and reported
// otherwise; live rows under this key that this PC never had are reported. Each table is
// repaired in one transaction, so a verify stopped anywhere is simply run again.
TableRepair VerifyFleetTable(StoreConnection& store, Database& file, const FleetTable& entry,
                             const SyncRequest& request, bool mayRewrite);

} // namespace quernal
