#pragma once

namespace quernal {

// Keeps memory that the program frees for its own next allocations instead of handing it back
// to the system. A scan takes and frees arrays of the same sizes for file after file (findings,
// their reports, search tables); memory handed back comes again as fresh pages, each a fault of
// several microseconds where the system runs under a hypervisor, so that a scan dense with
// findings spent more in faults than in the arrays' use. The process keeps at most what it held
// at its peak, which suits a program that ends with its scan. Call once, before the first threads
// start.
void KeepFreedMemoryForReuse();

} // namespace quernal
