// huge_pages.h: large blocks that are about to be touched for the first time.
//
//   AdviseHugePages   asks the kernel to back a block of at least a few MiB with huge pages
//   AllocateLarge     a zeroed block; one of at least a few MiB starts on a huge page
//   FreeLarge         gives back a block of AllocateLarge (with the same size)
//   MapHugePages      a zeroed mapping on a 2 MiB boundary
//   UnmapHugePages    gives back a block of MapHugePages (with the same size)
//   UsedUpSpans       gives a block's memory back to the system behind a front that moves through
//                     it, in whole huge-page spans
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
#include <cstdint>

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

// A block read once, from its start or from its end, while another of about its size fills: the
// pages behind the reader go back to the system, so that the two together hold about one
// block's worth. Only whole 2 MiB spans inside the block are given back (part of a huge page
// would be split off and kept until memory ran short, and whatever shares a span with the
// block's ends, an allocator's bookkeeping included, is left alone); the bytes given back read as
// zero from then on. Only a hint: nothing depends on the memory actually being freed.
class UsedUpSpans {
public:
    // The block [begin, end), read from its start or, with fromEnd, from its end.
    UsedUpSpans(const void* begin, const void* end, bool fromEnd);
    // The reader is at p: everything before p (from its end: from p on) is read no more.
    void ReachedAt(const void* p);

private:
    static constexpr uintptr_t kSpan = uintptr_t(2) << 20;
    bool fromEnd_;
    uintptr_t done_;   // from the start: spans below are given back; from the end: spans from here on
    uintptr_t limit_;  // the block's first (from the end) or last whole span's edge
};

}  // namespace kitmem
