#pragma once

namespace quernal {

// Gives SQLite its large blocks (the cache's pages, above all) from one region backed by large
// pages where the system has them, and everything else from malloc. A writer that fills its
// cache touches every new 4 KiB page once; a fault costs microseconds, which on a scan dense
// with findings adds up to more than the rows themselves. Blocks freed are kept for the next
// ones; the region's memory is not given back before the process ends. Must run before the
// library's first use; returns false (and changes nothing) when SQLite was already in use.
// Later calls return what the first one did.
bool UseLargePagesForSqlite();

} // namespace quernal
