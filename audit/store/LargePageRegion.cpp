/*
 * Cuts blocks in turn from one mapping aligned to a 2 MiB boundary and keeps freed ones on lists
 * by size for reuse. Each block has its usable size in the 16 bytes before it: Allocate writes it,
 * Size reads it and Free uses it to pick the list, so Free and Size take only pointers Allocate
 * returned. One mutex guards m_next and the lists.
 */
#include "audit/store/LargePageRegion.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstring>

namespace quernal {

namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;
// In front of each block: its usable size. Keeps the blocks 16-byte aligned, as malloc's are.
constexpr std::size_t kHeader = 16;
constexpr std::size_t kBlockAlignment = 64;

} // namespace

LargePageRegion::LargePageRegion(std::size_t bytes)
{
    // One large page extra is mapped so that the requested bytes, starting at the next 2 MiB
    // boundary, still fit inside the mapping.
    void* mapped = ::mmap(nullptr, bytes + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                          -1, 0);
    if (mapped == MAP_FAILED)
        return;
    m_mapped = static_cast<std::byte*>(mapped);
    m_mappedBytes = bytes + kLargePage;
    const auto start = (reinterpret_cast<std::uintptr_t>(mapped) + kLargePage - 1) & ~(kLargePage - 1);
    m_begin = reinterpret_cast<std::byte*>(start);
    m_end = m_begin + bytes;
    m_next = m_begin;
    // Without large pages the region still works, with the faults malloc would have had.
    ::madvise(m_begin, bytes, MADV_HUGEPAGE);
}

LargePageRegion::~LargePageRegion()
{
    if (m_mapped)
        ::munmap(m_mapped, m_mappedBytes);
}

void* LargePageRegion::Allocate(std::size_t size)
{
    // Header plus usable size is rounded up to 64 so that, from the aligned m_begin, each block
    // starts 16 bytes past a 64-byte boundary: size 8192 gives 8256 in all and a usable size of
    // 8240.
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

void LargePageRegion::Free(void* block)
{
    const std::size_t usable = Size(block);
    std::lock_guard lock(m_mutex);
    if (static_cast<std::byte*>(block) + usable == m_next) {
        m_next = static_cast<std::byte*>(block) - kHeader;
        return;
    }
    void*& freed = m_freed[usable];
    std::memcpy(block, &freed, sizeof freed);
    freed = block;
}

bool LargePageRegion::Owns(const void* block) const
{
    const auto* byte = static_cast<const std::byte*>(block);
    return byte >= m_begin && byte < m_end;
}

std::size_t LargePageRegion::Size(const void* block)
{
    std::size_t usable = 0;
    std::memcpy(&usable, static_cast<const std::byte*>(block) - kHeader, sizeof usable);
    return usable;
}

} // namespace quernal
