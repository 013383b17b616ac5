// huge_pages.cpp: the large blocks of huge_pages.h.
#include "kit/huge_pages.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define KIT_LARGE_FROM_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KIT_LARGE_FROM_ALLOCATOR 1
#endif
#endif

namespace kitmem {

namespace {

constexpr uintptr_t kPage = 4096;
constexpr size_t kHugePage = size_t(2) << 20;

// The last huge page is taken whole at its first touch, however little of it the block uses:
// the block is rounded up to whole huge pages only when that adds at most a sixteenth of it,
// else its end lies on 4 KiB pages.
size_t MappedBytes(size_t bytes)
{
    const size_t whole = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    if ((whole - bytes) <= bytes / 16) return whole;
    return (bytes + kPage - 1) & ~size_t(kPage - 1);
}

}  // namespace

void AdviseHugePages(void* block, size_t bytes)
{
    if (bytes < kHugePageAdviceBytes) return;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(block) + kPage - 1) & ~(kPage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(kPage - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

void* MapHugePages(size_t bytes)
{
    if (bytes == 0 || bytes > SIZE_MAX / 2) return nullptr;
    const size_t mapped = MappedBytes(bytes);
    // One huge page more than needed, then the ends before and after the aligned part unmapped.
    void* raw = mmap(nullptr, mapped + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
    if (aligned > start) munmap(raw, aligned - start);
    const uintptr_t tail = start + mapped + kHugePage - (aligned + mapped);
    if (tail) munmap(reinterpret_cast<void*>(aligned + mapped), tail);
    void* block = reinterpret_cast<void*>(aligned);
    madvise(block, mapped, MADV_HUGEPAGE);
    return block;
}

void UnmapHugePages(void* block, size_t bytes)
{
    if (block) munmap(block, MappedBytes(bytes));
}

void* AllocateLarge(size_t bytes)
{
#ifdef KIT_LARGE_FROM_ALLOCATOR
    void* block = std::calloc(1, bytes);
    if (block) AdviseHugePages(block, bytes);
    return block;
#else
    return bytes < kHugePageAdviceBytes ? std::calloc(1, bytes) : MapHugePages(bytes);
#endif
}

void FreeLarge(void* block, size_t bytes)
{
#ifdef KIT_LARGE_FROM_ALLOCATOR
    (void)bytes;
    std::free(block);
#else
    if (bytes < kHugePageAdviceBytes) std::free(block);
    else UnmapHugePages(block, bytes);
#endif
}

UsedUpSpans::UsedUpSpans(const void* begin, const void* end, bool fromEnd) : fromEnd_(fromEnd)
{
    const uintptr_t b = (reinterpret_cast<uintptr_t>(begin) + kSpan - 1) & ~(kSpan - 1);
    const uintptr_t e = reinterpret_cast<uintptr_t>(end) & ~(kSpan - 1);
    done_ = fromEnd ? e : b;
    limit_ = fromEnd ? b : e;
}

void UsedUpSpans::ReachedAt(const void* p)
{
    const uintptr_t at = reinterpret_cast<uintptr_t>(p);
    if (!fromEnd_) {
        const uintptr_t to = std::min(at & ~(kSpan - 1), limit_);
        if (to < done_ + kSpan) return;
        (void)madvise(reinterpret_cast<void*>(done_), to - done_, MADV_DONTNEED);
        done_ = to;
    } else {
        const uintptr_t from = std::max((at + kSpan - 1) & ~(kSpan - 1), limit_);
        if (from + kSpan > done_) return;
        (void)madvise(reinterpret_cast<void*>(from), done_ - from, MADV_DONTNEED);
        done_ = from;
    }
}

}  // namespace kitmem
