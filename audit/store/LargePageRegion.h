#pragma once

#include <cstddef>
#include <mutex>
#include <unordered_map>

namespace quernal {

// Large blocks cut in turn from one reserve of address space backed by large pages where the
// system has them. On a machine where a 4 KiB page fault costs microseconds, memory that is
// taken, filled and given back over and over (a database cache, the findings of files in
// flight) costs more in faults than in use: here a freed block goes to a list of its size and
// is handed out again before new memory is cut, and nothing is given back to the system
// before the process ends. The block cut last goes back to the uncut memory instead, so that
// one large block used once and freed is cut again into blocks of any size. Safe to use from
// any thread.
class LargePageRegion {
public:
    // Reserves the address space only: memory is taken as blocks are first used. A reserve
    // the system refuses leaves a region that hands out nothing.
    explicit LargePageRegion(std::size_t bytes);
    ~LargePageRegion();
    LargePageRegion(const LargePageRegion&) = delete;
    LargePageRegion& operator=(const LargePageRegion&) = delete;

    // False when the system refused the reserve.
    bool Reserved() const { return m_begin != nullptr; }
    // A block of at least size bytes, 16-byte aligned; nullptr once the region is used up.
    void* Allocate(std::size_t size);
    void Free(void* block);
    bool Owns(const void* block) const;
    // The usable size of a block of the region.
    static std::size_t Size(const void* block);

private:
    std::byte* m_mapped = nullptr;
    std::size_t m_mappedBytes = 0;
    std::byte* m_begin = nullptr;
    std::byte* m_end = nullptr;
    std::byte* m_next = nullptr;
    std::mutex m_mutex;
    // By usable size: the last block freed, linked to the one before through its first bytes.
    std::unordered_map<std::size_t, void*> m_freed;
};

} // namespace quernal
