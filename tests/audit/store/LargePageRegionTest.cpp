#include "audit/store/LargePageRegion.h"

#include <gtest/gtest.h>

#include <cstddef>

using namespace quernal;

namespace {

// The identity check's hash borrows one block of megabytes before the database cache takes its
// pages: given back, that memory must be cut again into the cache's smaller blocks, not kept for
// another block of its own size.
TEST(LargePageRegion, TheBlockCutLastGoesBackToBeCutAgainIntoBlocksOfAnySize)
{
    LargePageRegion region(std::size_t{64} << 20);
    ASSERT_TRUE(region.Reserved());
    constexpr std::size_t kLarge = std::size_t{19} << 20;

    void* large = region.Allocate(kLarge);
    ASSERT_NE(large, nullptr);
    region.Free(large);
    void* small = region.Allocate(20000);
    EXPECT_EQ(small, large) << "the freed last block was not cut again";
    void* next = region.Allocate(30000);
    ASSERT_NE(next, nullptr);
    EXPECT_GE(static_cast<std::byte*>(next), static_cast<std::byte*>(small) + 20000);

    // A block with a live one after it waits in the list of its size, for a block of that size.
    region.Free(small);
    void* other = region.Allocate(25000);
    EXPECT_NE(other, small);
    EXPECT_EQ(region.Allocate(20000), small);

    // Freed from the end back, the blocks give back their memory in turn.
    region.Free(other);
    region.Free(next);
    EXPECT_EQ(region.Allocate(30000), next);
    EXPECT_EQ(region.Allocate(std::size_t{65} << 20), nullptr);
}

} // namespace
