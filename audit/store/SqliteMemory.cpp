#include "audit/store/SqliteMemory.h"

#include <sqlite3.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <mutex>
#include <unordered_map>

namespace quernal {

namespace {

// A cache page with its header is a little over the page size (16 KiB here); the smaller
// blocks a statement takes come and go too fast for malloc's own reuse to fault.
constexpr std::size_t kLargeBlock = 8192;
// Address space only: memory is taken as blocks are first used.
constexpr std::size_t kRegionBytes = std::size_t{512} << 20;
constexpr std::size_t kLargePage = std::size_t{2} << 20;
// In front of each block: its usable size. Keeps the blocks 16-byte aligned, as malloc's are.
constexpr std::size_t kHeader = 16;
constexpr std::size_t kBlockAlignment = 64;

// Blocks cut from the region in turn; a freed block goes to a list of its size and is handed out
// again before new memory is cut. SQLite asks for the same few sizes over and over.
class LargeBlocks {
public:
    bool Reserve()
    {
        void* mapped = ::mmap(nullptr, kRegionBytes + kLargePage, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (mapped == MAP_FAILED)
            return false;
        const auto start = (reinterpret_cast<std::uintptr_t>(mapped) + kLargePage - 1) & ~(kLargePage - 1);
        m_begin = reinterpret_cast<std::byte*>(start);
        m_end = m_begin + kRegionBytes;
        m_next = m_begin;
        // Without large pages the region still works, with the faults malloc would have had.
        ::madvise(m_begin, kRegionBytes, MADV_HUGEPAGE);
        return true;
    }

    bool Owns(const void* block) const
    {
        const auto* byte = static_cast<const std::byte*>(block);
        return byte >= m_begin && byte < m_end;
    }

    // nullptr once the region is used up: the caller goes to malloc.
    void* Allocate(std::size_t size)
    {
        const std::size_t usable = (size + kHeader + kBlockAlignment - 1) / kBlockAlignment * kBlockAlignment - kHeader;
        std::lock_guard lock(m_mutex);
        std::byte* block = nullptr;
        void*& freed = m_freed[usable];
        if (freed) {
            block = static_cast<std::byte*>(freed);
            std::memcpy(&freed, block, sizeof freed);
        } else if (static_cast<std::size_t>(m_end - m_next) >= usable + kHeader) {
            block = m_next + kHeader;
            m_next += usable + kHeader;
            std::memcpy(block - kHeader, &usable, sizeof usable);
        }
        return block;
    }

    void Free(void* block)
    {
        const std::size_t usable = Size(block);
        std::lock_guard lock(m_mutex);
        void*& freed = m_freed[usable];
        std::memcpy(block, &freed, sizeof freed);
        freed = block;
    }

    static std::size_t Size(const void* block)
    {
        std::size_t usable = 0;
        std::memcpy(&usable, static_cast<const std::byte*>(block) - kHeader, sizeof usable);
        return usable;
    }

private:
    std::byte* m_begin = nullptr;
    std::byte* m_end = nullptr;
    std::byte* m_next = nullptr;
    std::mutex m_mutex;
    // By usable size: the last block freed, linked to the one before through its first bytes.
    std::unordered_map<std::size_t, void*> m_freed;
};

LargeBlocks& Blocks()
{
    // Never destroyed: SQLite may free blocks while the process ends.
    static auto* blocks = new LargeBlocks;
    return *blocks;
}

void* Allocate(int size)
{
    const auto bytes = static_cast<std::size_t>(size);
    if (bytes >= kLargeBlock) {
        if (void* block = Blocks().Allocate(bytes))
            return block;
    }
    return std::malloc(bytes);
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
    return static_cast<int>(Blocks().Owns(block) ? LargeBlocks::Size(block) : ::malloc_usable_size(block));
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

bool UseLargePagesForSqlite()
{
    static const bool used = [] {
        if (!Blocks().Reserve())
            return false;
        static const sqlite3_mem_methods methods{Allocate, Free, Reallocate, Size, Roundup, Init, Shutdown, nullptr};
        return sqlite3_config(SQLITE_CONFIG_MALLOC, &methods) == SQLITE_OK;
    }();
    return used;
}

} // namespace quernal
