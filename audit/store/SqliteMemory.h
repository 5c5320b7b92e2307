#pragma once

#include <cstddef>

namespace quernal {

// Gives SQLite its large blocks (the cache's pages, above all) from one region backed by large
// pages where the system has them, and everything else from malloc. A writer that fills its
// cache touches every new 4 KiB page once; a fault costs microseconds, which on a scan dense
// with findings adds up to more than the rows themselves. Blocks freed are kept for the next
// ones; the region's memory is not given back before the process ends. Must run before the
// library's first use; returns false (and changes nothing) when SQLite was already in use.
// Later calls return what the first one did.
bool UseLargePagesForSqlite();

// A block as SQLite gets one, for large work done on the way into the store such as the
// password hash of the identity check: a large one comes from the region the cache takes its
// pages from (from malloc where the region has no room) and goes back to it, so that the cache
// fills memory already faulted in instead of faulting in as much again. nullptr when no memory
// is left.
void* BorrowStoreMemory(std::size_t bytes);
void ReturnStoreMemory(void* block);

} // namespace quernal
