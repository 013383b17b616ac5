// zlib_block.h: a whole block of bytes deflated into the zlib format in one call.
//
//   ZlibCompress   data to a zlib stream at a zlib level (0-9) with libdeflate, which is two to
//                  three times faster than zlib on whole pages and no larger
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kitz {

// False when memory is short; out holds the stream otherwise.
bool ZlibCompress(const uint8_t* data, size_t size, int level, std::vector<uint8_t>& out);

}  // namespace kitz
