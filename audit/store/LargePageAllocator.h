#pragma once

#include "audit/store/LargePageRegion.h"

#include <cstddef>
#include <new>

namespace quernal {

// The region the findings of files in flight take their arrays from: they are filled by the
// workers, freed by the thread that reports them, and taken again for the next files, so that
// a scan dense with findings does not fault in new small pages for them over and over.
LargePageRegion& FindingMemory();

// An allocator for arrays that grow large and come and go with the files of a scan: arrays of
// kLargeArray bytes up to kLargestPooled come from FindingMemory(), others from the heap. The
// region keeps what it hands out; an array beyond kLargestPooled (a file of tens of thousands
// of findings) is given back to the system when freed instead of being kept.
template <typename T>
struct LargePageAllocator {
    using value_type = T;
    static constexpr std::size_t kLargeArray = 8192;
    static constexpr std::size_t kLargestPooled = std::size_t{4} << 20;

    LargePageAllocator() = default;
    template <typename U>
    LargePageAllocator(const LargePageAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t count)
    {
        static_assert(alignof(T) <= 16, "the region's blocks are 16-byte aligned");
        const std::size_t bytes = count * sizeof(T);
        if (bytes >= kLargeArray && bytes <= kLargestPooled) {
            if (void* block = FindingMemory().Allocate(bytes))
                return static_cast<T*>(block);
        }
        return static_cast<T*>(::operator new(bytes));
    }

    void deallocate(T* array, std::size_t) noexcept
    {
        if (FindingMemory().Owns(array))
            FindingMemory().Free(array);
        else
            ::operator delete(array);
    }

    template <typename U>
    bool operator==(const LargePageAllocator<U>&) const noexcept
    {
        return true;
    }
};

} // namespace quernal
