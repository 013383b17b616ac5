// huge_pages.cpp: the advice of huge_pages.h.
#include "kit/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace kitmem {

void AdviseHugePages(void* block, size_t bytes)
{
    if (bytes < kHugePageAdviceBytes) return;
    constexpr uintptr_t kPage = 4096;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(block) + kPage - 1) & ~(kPage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(kPage - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace kitmem
