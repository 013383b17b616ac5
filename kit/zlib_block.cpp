// zlib_block.cpp: the whole-block deflate of zlib_block.h.
#include "kit/zlib_block.h"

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
    try {
        out.resize(libdeflate_zlib_compress_bound(c.get(), size));
    } catch (const std::bad_alloc&) {
        return false;
    }
    const size_t n = libdeflate_zlib_compress(c.get(), data, size, out.data(), out.size());
    if (n == 0) return false;
    out.resize(n);
    return true;
}

}  // namespace kitz
