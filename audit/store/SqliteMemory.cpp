#include "audit/store/SqliteMemory.h"

#include "audit/store/LargePageRegion.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace quernal {

namespace {

// A cache page with its header is a little over the page size (16 KiB here); the smaller
// blocks a statement takes come and go too fast for malloc's own reuse to fault.
constexpr std::size_t kLargeBlock = 8192;
// Address space only: memory is taken as blocks are first used.
constexpr std::size_t kRegionBytes = std::size_t{512} << 20;

LargePageRegion& Blocks()
{
    // Never destroyed: SQLite may free blocks while the process ends.
    static auto* blocks = new LargePageRegion(kRegionBytes);
    return *blocks;
}

void* Allocate(int size)
{
    return BorrowStoreMemory(static_cast<std::size_t>(size));
}

void Free(void* block)
{
    if (Blocks().Owns(block))
        Blocks().Free(block);
    else
        std::free(block);
}

int Size(void* block)
{
    return static_cast<int>(Blocks().Owns(block) ? LargePageRegion::Size(block) : ::malloc_usable_size(block));
}

void* Reallocate(void* block, int size)
{
    const auto bytes = static_cast<std::size_t>(size);
    if (!Blocks().Owns(block) && bytes < kLargeBlock)
        return std::realloc(block, bytes);
    void* moved = Allocate(size);
    if (!moved)
        return nullptr;
    std::memcpy(moved, block, std::min(bytes, static_cast<std::size_t>(Size(block))));
    Free(block);
    return moved;
}

int Roundup(int size)
{
    return (size + 7) & ~7;
}

int Init(void*)
{
    return SQLITE_OK;
}

void Shutdown(void*) {}

} // namespace

void* BorrowStoreMemory(std::size_t bytes)
{
    if (bytes >= kLargeBlock) {
        if (void* block = Blocks().Allocate(bytes))
            return block;
    }
    return std::malloc(bytes);
}

void ReturnStoreMemory(void* block)
{
    Free(block);
}

bool UseLargePagesForSqlite()
{
    static const bool used = [] {
        if (!Blocks().Reserved())
            return false;
        static const sqlite3_mem_methods methods{Allocate, Free, Reallocate, Size, Roundup, Init, Shutdown, nullptr};
        return sqlite3_config(SQLITE_CONFIG_MALLOC, &methods) == SQLITE_OK;
    }();
    return used;
}

} // namespace quernal
