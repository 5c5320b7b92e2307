/*
 * Tests the memory routines that UseLargePagesForSqlite installs into SQLite. One test resizes a
 * block through sqlite3_realloc and checks that the bytes both sizes share survive each move. The
 * other keeps many blocks of about 16 KiB live while freeing some, and checks that none was
 * written through another. Both tests require UseLargePagesForSqlite to succeed before anything
 * else.
 */
#include "audit/store/SqliteMemory.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstring>
#include <vector>

using namespace quernal;

namespace {

// A block that grows past the large-block size moves from malloc into the region, and one that
// shrinks below it moves back: its bytes must come along each time.
TEST(SqliteMemory, ABlockKeepsItsBytesAsItMovesBetweenMallocAndTheRegion)
{
    ASSERT_TRUE(UseLargePagesForSqlite());
    // The sizes rise and fall, one step keeps 9000 unchanged, and 8191 to 8192 grows by a single
    // byte.
    const int sizes[] = {100, 20000, 50, 70000, 9000, 9000, 16500, 8191, 8192, 1};
    int size = sizes[0];
    auto* block = static_cast<unsigned char*>(sqlite3_malloc(size));
    ASSERT_NE(block, nullptr);
    auto fill = [](unsigned char* bytes, int count, int seed) {
        for (int i = 0; i < count; ++i)
            bytes[i] = static_cast<unsigned char>((i * 7 + seed) & 0xFF);
    };
    // Each block is filled with a pattern seeded by its step, so the next step can rebuild the
    // expected bytes from seed step - 1.
    fill(block, size, 0);
    for (std::size_t step = 1; step < std::size(sizes); ++step) {
        const int next = sizes[step];
        auto* moved = static_cast<unsigned char*>(sqlite3_realloc(block, next));
        ASSERT_NE(moved, nullptr) << next;
        // The usable size may be larger than asked, but never smaller.
        ASSERT_GE(sqlite3_msize(moved), static_cast<sqlite3_uint64>(next));
        // Only the bytes both sizes share are checked: for 20000 to 50 that is 50 bytes.
        const int kept = std::min(size, next);
        std::vector<unsigned char> expected(static_cast<std::size_t>(kept));
        fill(expected.data(), kept, static_cast<int>(step) - 1);
        EXPECT_EQ(std::memcmp(moved, expected.data(), expected.size()), 0) << size << " -> " << next;
        block = moved;
        size = next;
        fill(block, size, static_cast<int>(step));
    }
    sqlite3_free(block);
}

// Blocks of the region are handed out again once freed, and live ones never overlap.
TEST(SqliteMemory, LiveLargeBlocksNeverOverlap)
{
    ASSERT_TRUE(UseLargePagesForSqlite());
    struct Live {
        unsigned char* bytes;
        unsigned char fill;
    };
    std::vector<Live> blocks;
    for (int i = 0; i < 64; ++i) {
        // Requests alternate among 16384, 16392 and 16400 bytes; only the first 16384 are written
        // and checked.
        auto* block = static_cast<unsigned char*>(sqlite3_malloc(16384 + 8 * (i % 3)));
        ASSERT_NE(block, nullptr);
        const auto fill = static_cast<unsigned char>(i + 1);
        std::memset(block, fill, 16384);
        blocks.push_back({block, fill});
        // On every fourth block the one allocated just before it is freed, leaving gaps that later
        // allocations may reuse.
        if (i % 4 == 3) {
            sqlite3_free(blocks[blocks.size() - 2].bytes);
            blocks.erase(blocks.end() - 2);
        }
    }
    for (const Live& block : blocks) {
        // Every 997th byte is sampled; a block another block overlapped would show the other
        // block's fill value.
        for (int byte = 0; byte < 16384; byte += 997)
            ASSERT_EQ(block.bytes[byte], block.fill) << "a block was written through another";
    }
    for (const Live& block : blocks)
        sqlite3_free(block.bytes);
}

} // namespace
