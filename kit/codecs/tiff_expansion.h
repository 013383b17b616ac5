// tiff_expansion.h: how much decoded data one byte of a TIFF strip or tile can give, by its
// compression. The kit's TIFF decoder and Plenwick's TIFF reader weigh a page's data with it
// before they decode, so a strip of a few bytes cannot claim a page of gigabytes.
//   TiffExpansion      the limit: bytes of decoded strip per byte, or pixels per byte
//   MostTiffExpansion  the limit of a compression (0: none known, only missing data counts)
#pragma once

#include <tiffio.h>

#include <algorithm>
#include <cstdint>

namespace kitcodec {

struct TiffExpansion {
    uint64_t most = 0;
    bool pixels = false;  // most counts pixels rather than bytes
};

// lineBytes: the decoded bytes of one row, for the codings whose cost is per row. Codings with no
// floor of bytes per pixel (WebP, JBIG, LERC: a blank strip costs a few bytes whatever its size)
// have no limit.
inline TiffExpansion MostTiffExpansion(uint16_t compression, uint64_t lineBytes)
{
    switch (compression) {
    case COMPRESSION_NONE: return {1};
    case COMPRESSION_PACKBITS: return {64};  // 128 bytes from a count and a value
    case COMPRESSION_LZW: return {4096};     // a code of at least 9 bits, a string of at most 4096 bytes
    case COMPRESSION_DEFLATE:
    case COMPRESSION_ADOBE_DEFLATE: return {1032};
    // deflated 16-bit values, handed out as samples of up to 32 bits
    case COMPRESSION_PIXARLOG: return {2 * 1032};
    // a Huffman-coded scan spends a bit per 8 x 8 block
    case COMPRESSION_JPEG:
    case COMPRESSION_OJPEG: return {2048};
    case COMPRESSION_ZSTD: return {32768};  // a run block: 4 bytes for at most 128 KiB
    case COMPRESSION_LZMA: return {16384};  // about 7000:1 on zeros at any preset; twice that for slack
    case COMPRESSION_THUNDERSCAN: return {32};  // a run code gives at most 63 pixels of 4 bits
    // a run byte and a value give at most 129 pixels of one byte plane
    case COMPRESSION_SGILOG:
    case COMPRESSION_SGILOG24: return {65, true};
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4: return {8 * std::max<uint64_t>(lineBytes, 1)};  // a row costs a bit
    // every row takes a code byte at least
    case COMPRESSION_NEXT: return {std::max<uint64_t>(lineBytes, 1)};
    default: return {};
    }
}

}  // namespace kitcodec
