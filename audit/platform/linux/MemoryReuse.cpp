#include "audit/platform/linux/MemoryReuse.h"

#include <malloc.h>

namespace quernal {

void KeepFreedMemoryForReuse()
{
    // Blocks below this come from the heap, where a freed one is used again; above it each
    // block is mapped on its own and unmapped when freed. The largest the allocator allows.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    // The heap's free top is handed back only beyond this.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

} // namespace quernal
