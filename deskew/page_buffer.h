// page_buffer.h: storage for page-sized rasters.
//
//   PageBufferAllocator   a std::vector allocator: large blocks straight from the system, in huge
//                         pages where the kernel offers them; small blocks from malloc
//   PageVector<T>         std::vector<T, PageBufferAllocator<T>>
//   ZeroedPageVector<T>   the same storage handed out already zeroed (fresh mappings, calloc), so
//                         that sizing a new vector writes nothing: its pages are taken only as
//                         they are first written
//   PageBlock             one block of the same storage whose bytes are not set on the way in,
//                         for work rasters every cell of which is written before it is read
//   DiscardPages          gives the whole pages inside a range of a block back to the system
//
// A scanned page at 300 dpi is tens of megabytes, and a call allocates several such rasters (the
// decoded page, the turned page, the rasters of the codecs) and frees each soon after. Such blocks
// come to malloc from fresh mappings and go back to the system when freed, so every call touches
// every page of them for the first time again; in 4 KB pages that is thousands of page faults per
// raster, which cost more than the work done on the pixels. Asking for huge pages (2 MB) on those
// blocks cuts the faults some five-hundredfold. The vector's behaviour is that of std::vector.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>
#include <sys/mman.h>
#include <vector>

namespace dorvane {

namespace page_buffer_detail {

// Blocks at least this large are mapped directly and marked for huge pages (malloc would map
// them afresh anyway). Even a block much smaller than a huge page gains: measured on a virtual
// machine, faulting in a fresh 4 KB page cost about 11 us and a fresh 2 MB huge page about 50 us,
// so a quarter-megabyte block already costs more in small pages than one whole huge page.
constexpr size_t kLargeBlock = size_t(1) << 18;
constexpr size_t kHugePage = size_t(1) << 21;

inline size_t MappedSize(size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

inline void* Allocate(size_t bytes)
{
    if (bytes >= kLargeBlock) {
        if (bytes > SIZE_MAX - 2 * kHugePage) throw std::bad_alloc();  // the rounding below must not wrap
        // Huge pages need a block aligned to their size: map one more and trim both ends.
        const size_t size = MappedSize(bytes);
        void* raw = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED) throw std::bad_alloc();
        const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
        const uintptr_t aligned = (start + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
        if (aligned > start) munmap(raw, aligned - start);
        if (const size_t tail = kHugePage - (aligned - start)) munmap(reinterpret_cast<void*>(aligned + size), tail);
        void* p = reinterpret_cast<void*>(aligned);
        // Only a hint: without huge pages the block works the same.
        (void)madvise(p, size, MADV_HUGEPAGE);
        return p;
    }
    void* p = std::malloc(bytes ? bytes : 1);
    if (!p) throw std::bad_alloc();
    return p;
}

inline void* AllocateZeroed(size_t bytes)
{
    if (bytes >= kLargeBlock) return Allocate(bytes);  // fresh anonymous mappings read as zero
    void* p = std::calloc(bytes ? bytes : 1, 1);
    if (!p) throw std::bad_alloc();
    return p;
}

inline void Free(void* p, size_t bytes)
{
    if (!p) return;
    if (bytes >= kLargeBlock)
        munmap(p, MappedSize(bytes));
    else
        std::free(p);
}

}  // namespace page_buffer_detail

template <class T>
struct PageBufferAllocator {
    using value_type = T;

    PageBufferAllocator() = default;
    template <class U>
    PageBufferAllocator(const PageBufferAllocator<U>&) noexcept
    {
    }

    T* allocate(size_t n)
    {
        if (n > size_t(-1) / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(page_buffer_detail::Allocate(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) noexcept { page_buffer_detail::Free(p, n * sizeof(T)); }

    template <class U>
    bool operator==(const PageBufferAllocator<U>&) const noexcept
    {
        return true;
    }
};

template <class T>
using PageVector = std::vector<T, PageBufferAllocator<T>>;

// A page picture is written whole after it is sized; zeroing it first would take every one of
// its pages at once, beside the raster it is made from, and double the peak of a large page. This
// allocator's blocks are zero already, and a cell made without a value is left as the block has
// it. Only for vectors that never shrink and grow again: a cell regrown in place would keep its
// old value instead of 0.
template <class T>
struct ZeroedPageAllocator {
    using value_type = T;

    ZeroedPageAllocator() = default;
    template <class U>
    ZeroedPageAllocator(const ZeroedPageAllocator<U>&) noexcept
    {
    }

    T* allocate(size_t n)
    {
        if (n > size_t(-1) / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(page_buffer_detail::AllocateZeroed(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) noexcept { page_buffer_detail::Free(p, n * sizeof(T)); }

    template <class U>
    void construct(U*) noexcept
    {
        static_assert(std::is_trivially_default_constructible_v<U>);
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    template <class U>
    bool operator==(const ZeroedPageAllocator<U>&) const noexcept
    {
        return true;
    }
};

template <class T>
using ZeroedPageVector = std::vector<T, ZeroedPageAllocator<T>>;

// The whole 2 MB spans inside [p, p + bytes) read as zero from now on and hold no memory until
// written again: for a raster used up at once while the next one fills (a front moving through a
// raster gives back behind it with kitmem::UsedUpSpans). Only spans that lie wholly inside the
// range are given back, so whatever shares one with its ends (an allocator's bookkeeping) is
// untouched. Whole huge pages, not 4 KB pages: giving back
// part of a huge page makes the kernel split it and flush the page tables of every processor the
// process ran on, which on a virtual machine cost about 1 ms a call, more than the rows it freed
// were worth. Only a hint: nothing depends on the pages actually being freed.
inline void DiscardPages(const void* p, size_t bytes)
{
    constexpr uintptr_t kSpan = page_buffer_detail::kHugePage;
    const uintptr_t a = (reinterpret_cast<uintptr_t>(p) + kSpan - 1) & ~(kSpan - 1);
    const uintptr_t b = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(kSpan - 1);
    if (b > a) (void)madvise(reinterpret_cast<void*>(a), b - a, MADV_DONTNEED);
}

// A vector zeroes its cells, a second write over every page; a raster that is written whole
// before it is read does without. Rasters that live together share one block: a fresh huge page
// costs its clearing whether the raster fills it or not, so one block for two rasters clears
// fewer of them.
class PageBlock {
public:
    explicit PageBlock(size_t bytes) : bytes_(bytes), p_(page_buffer_detail::Allocate(bytes)) {}
    ~PageBlock() { page_buffer_detail::Free(p_, bytes_); }
    PageBlock(const PageBlock&) = delete;
    PageBlock& operator=(const PageBlock&) = delete;

    // Aligned for any scalar type (malloc's alignment, or a huge page's).
    void* data() const { return p_; }
    size_t size() const { return bytes_; }

private:
    size_t bytes_;
    void* p_;
};

}  // namespace dorvane
