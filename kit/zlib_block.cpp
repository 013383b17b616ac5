// zlib_block.cpp: the whole-block deflate of zlib_block.h.
#include "kit/zlib_block.h"

#include "kit/huge_pages.h"

#include <libdeflate.h>

#include <memory>
#include <new>

namespace kitz {

bool ZlibCompress(const uint8_t* data, size_t size, int level, std::vector<uint8_t>& out)
{
    struct Free {
        void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
    };
    std::unique_ptr<libdeflate_compressor, Free> c(libdeflate_alloc_compressor(level < 0 ? 6 : level > 9 ? 9 : level));
    if (!c) return false;
    // The stream is usually far smaller than its bound, which is about the size of the data: the
    // bound goes to a block whose pages are taken only as the stream is written (a vector sized
    // to it would write every one of them first, a third page beside a page and its samples),
    // and the stream is copied out.
    const size_t bound = libdeflate_zlib_compress_bound(c.get(), size);
    struct FreeBlock {
        size_t bytes;
        void operator()(void* p) const { kitmem::FreeLarge(p, bytes); }
    };
    std::unique_ptr<void, FreeBlock> block(kitmem::AllocateLarge(bound), FreeBlock{bound});
    if (!block) return false;
    uint8_t* const stream = static_cast<uint8_t*>(block.get());
    const size_t n = libdeflate_zlib_compress(c.get(), data, size, stream, bound);
    if (n == 0) return false;
    try {
        out.assign(stream, stream + n);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace kitz
