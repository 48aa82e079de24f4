#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace velmora::spreadsheet {

// Allocator for the cell table of large sheets. A workbook of a million cells fills tens of
// megabytes in one pass; on Linux those blocks are asked for in huge pages, which the kernel
// then maps two megabytes per fault instead of four kilobytes. Small blocks go to malloc.
template <typename T>
class LargeBlockAllocator {
public:
    using value_type = T;

    LargeBlockAllocator() noexcept = default;
    template <typename U>
    LargeBlockAllocator(const LargeBlockAllocator<U> &) noexcept
    {
    }

    T *allocate(std::size_t n)
    {
        if (n > std::size_t(-1) / sizeof(T))
            throw std::bad_alloc();
        const std::size_t bytes = n * sizeof(T);
        void *p = nullptr;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
        if (bytes >= hugeThreshold) {
            const std::size_t rounded = (bytes + hugePage - 1) / hugePage * hugePage;
            p = std::aligned_alloc(hugePage, rounded);
            if (p)
                madvise(p, rounded, MADV_HUGEPAGE);
        }
#endif
        if (!p)
            p = std::malloc(bytes == 0 ? 1 : bytes);
        if (!p)
            throw std::bad_alloc();
        return static_cast<T *>(p);
    }

    void deallocate(T *p, std::size_t) noexcept
    {
        std::free(p);
    }

    template <typename U>
    bool operator==(const LargeBlockAllocator<U> &) const noexcept
    {
        return true;
    }

private:
    static constexpr std::size_t hugePage = std::size_t(2) * 1024 * 1024;
    static constexpr std::size_t hugeThreshold = std::size_t(4) * 1024 * 1024;
};

} // namespace velmora::spreadsheet
