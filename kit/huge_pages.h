// huge_pages.h: large blocks that are about to be touched for the first time.
//
//   AdviseHugePages   asks the kernel to back a block of at least a few MiB with huge pages
//   AllocateLarge     a zeroed block; one of at least a few MiB starts on a huge page
//   FreeLarge         gives back a block of AllocateLarge (with the same size)
//   MapHugePages      a zeroed mapping on a 2 MiB boundary
//   UnmapHugePages    gives back a block of MapHugePages (with the same size)
//
// A fresh large block (a decoded photo, an operation's result, an encoded file growing in
// memory) is first touched piece by piece by whoever fills it, and on 4 KiB pages that costs
// one page fault per 4 KiB: on virtual machines those faults take longer than decoding a JPEG
// into the same rows. The advice only changes how the kernel backs the pages (the bytes are
// the same and still zero), so a kernel that ignores it loses nothing but speed.
//
// The advice reaches only the whole 2 MiB pages inside a block, and malloc's large blocks are
// mappings of their own that start anywhere in a huge page: the part before the first and after
// the last 2 MiB boundary (up to 4 MiB of a 36 MiB photo) still faults in 4 KiB pages, and on a
// virtual machine those few hundred faults cost as much as all the huge pages together.
// AllocateLarge therefore maps a large block itself, on a 2 MiB boundary, and rounds it up to
// whole huge pages where that adds little (a sixteenth at most: the last huge page is taken
// whole at its first touch); the kernel hands the pages over zeroed, so nothing clears them a
// second time.
// Builds with the address sanitizer take large blocks from calloc (with the advice) instead, so
// that its leak check and the tests' heap meters, which see only the allocator's blocks, still
// count every bitmap; MapHugePages is built and tested there all the same.
#pragma once

#include <cstddef>

namespace kitmem {

// Blocks smaller than this are left alone.
constexpr size_t kHugePageAdviceBytes = size_t(4) << 20;

void AdviseHugePages(void* block, size_t bytes);

// Null when memory is short. Blocks below kHugePageAdviceBytes come from calloc.
void* AllocateLarge(size_t bytes);
void FreeLarge(void* block, size_t bytes);

// Null when memory is short.
void* MapHugePages(size_t bytes);
void UnmapHugePages(void* block, size_t bytes);

}  // namespace kitmem
