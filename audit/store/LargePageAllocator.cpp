#include "audit/store/LargePageAllocator.h"

namespace quernal {

LargePageRegion& FindingMemory()
{
    // Address space only, for the findings of the files in flight and waiting for their commit
    // (arrays beyond it come from the heap). Never destroyed: arrays of it may be freed while
    // the process ends.
    static auto* region = new LargePageRegion(std::size_t{256} << 20);
    return *region;
}

} // namespace quernal
