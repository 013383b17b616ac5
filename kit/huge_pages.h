// huge_pages.h: advice for large blocks that are about to be touched for the first time.
//
//   AdviseHugePages   asks the kernel to back a block of at least a few MiB with huge pages
//
// A fresh large block (a decoded photo, an operation's result, an encoded file growing in
// memory) is first touched piece by piece by whoever fills it, and on 4 KiB pages that costs
// one page fault per 4 KiB: on virtual machines those faults take longer than decoding a JPEG
// into the same rows. The advice only changes how the kernel backs the pages (the bytes are
// the same and still zero), so a kernel that ignores it loses nothing but speed.
#pragma once

#include <cstddef>

namespace kitmem {

// Blocks smaller than this are left alone.
constexpr size_t kHugePageAdviceBytes = size_t(4) << 20;

void AdviseHugePages(void* block, size_t bytes);

}  // namespace kitmem
