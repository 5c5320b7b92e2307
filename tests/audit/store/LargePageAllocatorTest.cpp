#include "audit/store/LargePageAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

using namespace quernal;

namespace {

struct Entry {
    std::int64_t value;
    std::int64_t check;
};

using Entries = std::vector<Entry, LargePageAllocator<Entry>>;

void Fill(Entries& entries, std::int64_t count, std::int64_t seed)
{
    for (std::int64_t i = 0; i < count; ++i)
        entries.push_back({seed + i, ~(seed + i)});
}

// The first entry whose contents are not what Fill wrote, or -1.
std::int64_t FirstWrong(const Entries& entries, std::int64_t seed)
{
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::int64_t expected = seed + static_cast<std::int64_t>(i);
        if (entries[i].value != expected || entries[i].check != ~expected)
            return static_cast<std::int64_t>(i);
    }
    return -1;
}

// An array grows from the heap into the region and is copied back below the region's size: its
// entries come along every time.
TEST(LargePageAllocator, AnArrayKeepsItsEntriesAsItMovesBetweenTheHeapAndTheRegion)
{
    // Past 2^18 entries (4 MiB) an array leaves the region for the heap.
    for (const std::int64_t count : {1, 100, 511, 512, 513, 5000, 100000, 300000}) {
        Entries entries;
        Fill(entries, count, count * 3);
        EXPECT_EQ(FirstWrong(entries, count * 3), -1) << count;
        Entries small(entries.begin(), entries.begin() + std::min<std::int64_t>(count, 10));
        entries.clear();
        entries.shrink_to_fit();
        EXPECT_EQ(FirstWrong(small, count * 3), -1) << count;
    }
}

// Arrays are filled and freed on several threads at once, the way findings are filled by the
// workers and freed by the thread that reports them: no two live arrays share memory.
TEST(LargePageAllocator, ArraysOfSeveralThreadsNeverShareMemory)
{
    constexpr int kThreads = 4;
    std::vector<std::int64_t> wrong(kThreads, -1);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &wrong] {
            std::vector<Entries> live;
            for (int round = 0; round < 200; ++round) {
                const std::int64_t seed = (t * 1000 + round) * 100000;
                Entries& entries = live.emplace_back();
                Fill(entries, 600 + (round * 37) % 3000, seed);
                if (live.size() > 6) {
                    const std::int64_t oldSeed = (t * 1000 + round - 6) * 100000;
                    if (const std::int64_t at = FirstWrong(live.front(), oldSeed); at >= 0 && wrong[t] < 0)
                        wrong[t] = at;
                    live.erase(live.begin());
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(wrong[t], -1) << "thread " << t << ": an array was written through another";
}

} // namespace
