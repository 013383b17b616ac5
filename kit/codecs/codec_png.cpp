// codec_png.cpp: PNG files over libpng.
//
//   PngProbe    the 8-byte PNG signature
//   PngDecode   grey 1/2/4/8/16 bits, palette 1/2/4/8 bits with tRNS, RGB and RGBA 8/16 bits,
//               grey + alpha; interlaced or not; resolution from pHYs
//   PngEncode   1/4/8-bit grey ramps as grey PNGs, other palettes as palette PNGs (tRNS for a
//               transparent index), 24 bits as RGB (tRNS for a transparent colour), any image
//               with an alpha plane as RGBA; the PNG option word; resolution as pHYs
//
// Notes:
//  1. Depths: 2-bit data is stored as 4 bits (the values are kept); 16-bit samples are scaled
//     to 8 bits with rounding (png_set_scale_16).
//  2. Palette tRNS: one fully transparent entry with every other entry opaque becomes the
//     transparent index; any other partial transparency becomes an alpha plane (the indices
//     stay). Grey tRNS becomes the transparent index of that grey level; RGB tRNS becomes the
//     transparent colour (transparent index 0 on a 24-bit image switches colour keying on).
//     Below 16 bits only the key's low bits of the sample depth count, as libpng's own
//     expansion reads it: files that write the key of a 1-bit white as 255 or 65535 keep white
//     transparent.
//  3. Option word: bit 0 = Adam7 interlacing; (word >> 1) & 7 = 1 no compression (zlib level
//     0), 2 best speed (1), 3 best compression (9), anything else zlib's default level.
//  4. libpng reports errors through PngError, which jumps back to the setjmp of the calling
//     function; those functions hold no object with a destructor that is created after their
//     setjmp. A truncated file fails (no partial image).
//  5. Bounds (codec_common.h B1-B6): libpng allocates a chunk's declared length before reading
//     it (a length above its chunk cap is only a warning), so before libpng starts the chunk
//     headers are walked (a seek per chunk): a chunk that runs past the end of the file fails
//     as truncated at once, as it would when libpng reached it. The image data the file holds is
//     added up on the way: deflate gives at most 1032 bytes per byte, so rows needing more
//     cannot be in the file and it fails as truncated before the bitmap is allocated.
//     Decompressed text and profiles are capped at kMaxMetadataBytes.
//  6. Image data. libpng reads the header chunks; the image data of a file that is not interlaced
//     is then read here: the IDAT chunks that follow one another are gathered (CRC checked) and
//     inflated by libdeflate in one call, the rows unfiltered and converted as libpng's
//     transforms would (16-bit samples rounded as png_set_scale_16 does). The gathered data is at
//     most what the file holds and no more than the rows' worst-case deflate size, the inflated
//     rows at most RasterImage::kMaxBlockBytes. The chunks after the image data are walked to IEND
//     with their CRCs. Whenever anything is out of the ordinary (a CRC, data the inflater refuses
//     or that does not give exactly the rows, a critical chunk after the data, a filter type
//     above 4) the stream goes back to the first IDAT and libpng reads the rows as before, so
//     such files succeed or fail with libpng's own verdict. Interlaced files are read by libpng.
//  7. Writing: the rows are filtered as libpng does by default (none for palette and sub-byte
//     depths, otherwise per row the filter with the least sum of absolute differences, ties to
//     the earlier of None, Sub, Up, Average, Paeth) and the whole filtered picture is deflated by
//     libdeflate at the option word's level (6 for zlib's default), written as IDAT chunks of at
//     most 1 MiB; libpng writes the chunks before them. Interlaced files are written by libpng.
//     The filtered picture is as large as the bitmap: under RasterImage::EncodeConsuming the
//     bitmap's memory goes back as its rows are filtered, so the two hold about one picture.
#include "kit/codecs/codec_common.h"
#include "kit/huge_pages.h"

#include <libdeflate.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#include <tmmintrin.h>
#endif
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace kitcodec {

namespace {

struct PngIo {
    RasterStream* stream = nullptr;
    char error[200] = {};
};

void PngError(png_structp png, png_const_charp message)
{
    auto* io = static_cast<PngIo*>(png_get_error_ptr(png));
    if (io) std::snprintf(io->error, sizeof io->error, "%s", message ? message : "error");
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

void PngReadData(png_structp png, png_bytep data, size_t length)
{
    auto* io = static_cast<PngIo*>(png_get_io_ptr(png));
    if (io->stream->Read(data, length) != length) png_error(png, "file is truncated");
}

void PngWriteData(png_structp png, png_bytep data, size_t length)
{
    auto* io = static_cast<PngIo*>(png_get_io_ptr(png));
    if (io->stream->Write(data, length) != length) png_error(png, "write error");
}

void PngFlushData(png_structp png)
{
    auto* io = static_cast<PngIo*>(png_get_io_ptr(png));
    if (!io->stream->Flush()) png_error(png, "write error");
}

struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWriter() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

// How decoded rows reach the bitmap.
enum class RowKind { Direct, TwoBit, GreyAlpha, BgrAlpha };

// The state of one decode; everything with a destructor lives here, created before setjmp.
struct DecodeState {
    std::vector<uint8_t> buffer;      // intermediate rows (one, or all when interlaced)
    std::vector<png_bytep> rows;
};

void ConvertRow(RasterImage& img, RowKind kind, const uint8_t* src, int32_t y)
{
    const int32_t w = img.Width();
    uint8_t* dst = img.Row(y);
    switch (kind) {
    case RowKind::Direct:
        break;
    case RowKind::TwoBit:
        TwoBitToFourBit(src, dst, w);
        break;
    case RowKind::GreyAlpha: {
        uint8_t* a = img.AlphaPlane() + size_t(y) * size_t(w);
        for (int32_t x = 0; x < w; ++x) {
            dst[x] = src[2 * x];
            a[x] = src[2 * x + 1];
        }
        break;
    }
    case RowKind::BgrAlpha: {
        uint8_t* a = img.AlphaPlane() + size_t(y) * size_t(w);
        for (int32_t x = 0; x < w; ++x) {
            dst[3 * x] = src[4 * x];
            dst[3 * x + 1] = src[4 * x + 1];
            dst[3 * x + 2] = src[4 * x + 2];
            a[x] = src[4 * x + 3];
        }
        break;
    }
    }
}

// Note 2, palette images: transparent index or alpha plane from the tRNS entries.
bool ApplyPaletteTrns(RasterImage& img, const png_byte* trans, int count)
{
    int zeroIndex = -1, zeros = 0;
    bool partial = false;
    for (int i = 0; i < count; ++i) {
        if (trans[i] == 0) {
            ++zeros;
            if (zeroIndex < 0) zeroIndex = i;
        } else if (trans[i] != 255) {
            partial = true;
        }
    }
    if (!partial && zeros == 0) return true;
    if (!partial && zeros == 1) {
        img.SetTransparentIndex(zeroIndex);
        return true;
    }
    if (!img.AlphaAllocate()) return false;
    uint8_t* a = img.AlphaPlane();
    const int32_t w = img.Width(), h = img.Height();
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t index = img.PixelIndexAtFast(x, y);
            a[size_t(y) * size_t(w) + size_t(x)] = index < count ? trans[index] : 255;
        }
    return true;
}

// Note 5: the bytes of IDAT data the stream holds from its start (each chunk counted up to the
// end of the data), and whether a chunk runs past the end; the stream's position is restored.
bool ImageDataPresent(RasterStream& s, uint64_t& present, bool& cut)
{
    present = 0;
    cut = false;
    const int64_t start = s.Tell();
    if (start < 0 || s.Size() < 0 || !s.Seek(8, SEEK_CUR)) return false;
    const int64_t end = s.Size();
    uint8_t head[8];
    while (s.ReadExact(head, sizeof head)) {
        const uint64_t length = GetBE32(head);
        const int64_t here = s.Tell();
        if (std::memcmp(head + 4, "IDAT", 4) == 0) present += std::min<uint64_t>(length, uint64_t(end - here));
        if (uint64_t(end - here) < length + 4) cut = true;
        if (cut || std::memcmp(head + 4, "IEND", 4) == 0) break;
        if (!s.Seek(int64_t(length) + 4, SEEK_CUR)) break;
    }
    return s.Seek(start, SEEK_SET);
}


// Note 2: the tRNS chunk read with the header, as the transparent index, colour or alpha plane.
bool ApplyTrns(png_structp png, png_infop info, RasterImage& img, int colorType, int bitDepth)
{
    png_bytep trans = nullptr;
    int count = 0;
    png_color_16p color = nullptr;
    png_get_tRNS(png, info, &trans, &count, &color);
    if (colorType == PNG_COLOR_TYPE_PALETTE && trans) {
        if (!ApplyPaletteTrns(img, trans, count)) return false;
    } else if (colorType == PNG_COLOR_TYPE_GRAY && color) {
        const int level = bitDepth == 16 ? color->gray >> 8 : color->gray & ((1 << bitDepth) - 1);
        if (level < int(img.PaletteColorCount())) img.SetTransparentIndex(level);
    } else if (colorType == PNG_COLOR_TYPE_RGB && color) {
        const int shift = bitDepth == 16 ? 8 : 0;
        img.SetTransparentColor(MakeRgbQuad(uint8_t(color->red >> shift), uint8_t(color->green >> shift),
                                            uint8_t(color->blue >> shift)));
        img.SetTransparentIndex(0);
    }
    return true;
}

// ---- Note 6: the image data inflated in one call ------------------------------------------

constexpr uint32_t kChunkLengthMax = 0x7FFFFFFFu;

struct FreeBytes {
    size_t bytes = 0;
    void operator()(uint8_t* p) const { kitmem::FreeLarge(p, bytes); }
};
using Bytes = std::unique_ptr<uint8_t[], FreeBytes>;

// A fresh block; a large one is filled once, front to back, and starts on a huge page (see
// huge_pages.h).
Bytes AllocateBytes(uint64_t size)
{
    if (size > RasterImage::kMaxBlockBytes) return nullptr;
    const size_t bytes = size_t(std::max<uint64_t>(size, 1));
    return Bytes(static_cast<uint8_t*>(kitmem::AllocateLarge(bytes)), FreeBytes{bytes});
}

struct FreeDecompressor {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};
struct FreeCompressor {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

bool IsChunkLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool CrcFollows(RasterStream& s, uint32_t crc)
{
    uint8_t stored[4];
    return s.ReadExact(stored, sizeof stored) && GetBE32(stored) == crc;
}

// The IDAT chunks that follow one another from the stream's position (the data of the first,
// whose header libpng has read), into data (room for capacity bytes), then the chunks after them
// up to IEND. False when anything there is out of the ordinary (note 6).
bool GatherImageData(RasterStream& s, uint32_t firstLength, uint8_t* data, uint64_t capacity, uint64_t& gathered)
{
    static const uint8_t kIdat[4] = {'I', 'D', 'A', 'T'};
    gathered = 0;
    uint8_t head[8];
    uint32_t length = firstLength;
    for (;;) {
        if (length > kChunkLengthMax || length > capacity - gathered) return false;
        uint8_t* at = data + gathered;
        if (!s.ReadExact(at, length) || !CrcFollows(s, libdeflate_crc32(libdeflate_crc32(0, kIdat, 4), at, length)))
            return false;
        gathered += length;
        if (!s.ReadExact(head, sizeof head)) return false;
        length = GetBE32(head);
        if (std::memcmp(head + 4, kIdat, 4) != 0) break;
    }
    uint8_t piece[4096];
    for (;;) {
        const uint8_t* type = head + 4;
        const bool end = std::memcmp(type, "IEND", 4) == 0;
        if (length > kMaxMetadataBytes || (end && length != 0)) return false;
        if (!IsChunkLetter(type[0]) || !IsChunkLetter(type[1]) || !IsChunkLetter(type[2]) || !IsChunkLetter(type[3]))
            return false;
        if (!end && (type[0] & 0x20) == 0) return false;  // a critical chunk after the image data
        uint32_t crc = libdeflate_crc32(0, type, 4);
        for (uint32_t left = length; left > 0;) {
            const uint32_t n = std::min<uint32_t>(left, sizeof piece);
            if (!s.ReadExact(piece, n)) return false;
            crc = libdeflate_crc32(crc, piece, n);
            left -= n;
        }
        if (!CrcFollows(s, crc)) return false;
        if (end) return true;
        if (!s.ReadExact(head, sizeof head)) return false;
        length = GetBE32(head);
    }
}

#if defined(__SSE2__)
// Average and Paeth rows of 3- or 4-byte pixels, a pixel at a time in 16-bit lanes (each pixel
// depends on the one to its left, the bytes within it do not).
// A pixel's bytes in the low bytes of a word; the byte after a 3-byte pixel comes along when the
// row has it (its lane is never used).
template <size_t Bpp>
inline uint32_t LoadBytes(const uint8_t* p, size_t left)
{
    uint32_t v = 0;
    if (Bpp == 4 || left >= 4)
        std::memcpy(&v, p, 4);
    else  // in registers: three byte stores read back as one word would stall the store forwarding
        v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    return v;
}

template <size_t Bpp>
inline __m128i LoadPixel(const uint8_t* p, size_t left)
{
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(LoadBytes<Bpp>(p, left))), _mm_setzero_si128());
}

template <size_t Bpp>
inline void StorePixel(uint8_t* p, __m128i x)
{
    const uint32_t v = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(x, x)));
    std::memcpy(p, &v, Bpp);
}

template <size_t Bpp>
void UnfilterAveragePixels(uint8_t* row, const uint8_t* prev, size_t n)
{
    // The floor of the mean in bytes: the rounded-up mean less the odd bit of the sum.
    const __m128i one = _mm_set1_epi8(1);
    __m128i a = _mm_setzero_si128();
    for (size_t i = 0; i + Bpp <= n; i += Bpp) {
        const __m128i b = _mm_cvtsi32_si128(int(LoadBytes<Bpp>(prev + i, n - i)));
        const __m128i mean = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
        a = _mm_add_epi8(_mm_cvtsi32_si128(int(LoadBytes<Bpp>(row + i, n - i))), mean);
        const uint32_t v = uint32_t(_mm_cvtsi128_si32(a));
        std::memcpy(row + i, &v, Bpp);
    }
}

template <size_t Bpp>
void UnfilterPaethPixels(uint8_t* row, const uint8_t* prev, size_t n)
{
    const __m128i mask = _mm_set1_epi16(0xFF);
    const __m128i zero = _mm_setzero_si128();
    __m128i a = zero, c = zero;
    for (size_t i = 0; i + Bpp <= n; i += Bpp) {
        const __m128i b = LoadPixel<Bpp>(prev + i, n - i);
        const __m128i bc = _mm_sub_epi16(b, c), ac = _mm_sub_epi16(a, c);
        const __m128i pa = _mm_max_epi16(bc, _mm_sub_epi16(zero, bc));
        const __m128i pb = _mm_max_epi16(ac, _mm_sub_epi16(zero, ac));
        const __m128i abc = _mm_add_epi16(bc, ac);
        const __m128i pc = _mm_max_epi16(abc, _mm_sub_epi16(zero, abc));
        // a where pa is the least (ties to a), else b where pb <= pc, else c.
        const __m128i useB = _mm_or_si128(_mm_cmpgt_epi16(pc, pb), _mm_cmpeq_epi16(pb, pc));
        const __m128i bOrC = _mm_or_si128(_mm_and_si128(useB, b), _mm_andnot_si128(useB, c));
        const __m128i useA = _mm_andnot_si128(_mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc)),
                                              _mm_set1_epi16(-1));
        const __m128i pred = _mm_or_si128(_mm_and_si128(useA, a), _mm_andnot_si128(useA, bOrC));
        a = _mm_and_si128(_mm_add_epi16(LoadPixel<Bpp>(row + i, n - i), pred), mask);
        StorePixel<Bpp>(row + i, a);
        c = b;
    }
}
#endif

// Reverses one row's filter in place; prev is the row above (zeros for the first row).
bool Unfilter(uint8_t filter, uint8_t* row, const uint8_t* prev, size_t n, size_t bpp)
{
    switch (filter) {
    case 0:
        return true;
    case 1:
        for (size_t i = bpp; i < n; ++i) row[i] = uint8_t(row[i] + row[i - bpp]);
        return true;
    case 2:
        for (size_t i = 0; i < n; ++i) row[i] = uint8_t(row[i] + prev[i]);
        return true;
    case 3:
#if defined(__SSE2__)
        if (bpp == 3 || bpp == 4) {
            (bpp == 3 ? UnfilterAveragePixels<3> : UnfilterAveragePixels<4>)(row, prev, n);
            return true;
        }
#endif
        for (size_t i = 0; i < bpp && i < n; ++i) row[i] = uint8_t(row[i] + (prev[i] >> 1));
        for (size_t i = bpp; i < n; ++i) row[i] = uint8_t(row[i] + ((row[i - bpp] + prev[i]) >> 1));
        return true;
    case 4:
#if defined(__SSE2__)
        if (bpp == 3 || bpp == 4) {
            (bpp == 3 ? UnfilterPaethPixels<3> : UnfilterPaethPixels<4>)(row, prev, n);
            return true;
        }
#endif
        for (size_t i = 0; i < bpp && i < n; ++i) row[i] = uint8_t(row[i] + prev[i]);
        for (size_t i = bpp; i < n; ++i) {
            const int a = row[i - bpp], b = prev[i], c = prev[i - bpp];
            const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
            row[i] = uint8_t(row[i] + ((pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c)));
        }
        return true;
    default:
        return false;
    }
}

// A 16-bit sample as 8 bits, rounded exactly as png_set_scale_16 rounds it.
inline uint8_t Scale16(const uint8_t* p)
{
    int32_t v = p[0];
    v += ((int32_t(p[1]) - v + 128) * 65535) >> 24;
    return uint8_t(v);
}

// RGB to BGR: five pixels a shuffle where the processor has SSSE3.
#if defined(__SSE2__)
__attribute__((target("ssse3"))) void SwapRedBlueShuffled(const uint8_t* src, uint8_t* dst, int32_t w)
{
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    int32_t x = 0;
    // Sixteen bytes are read and written, fifteen kept: the sixteenth is written again next time.
    for (; x + 6 <= w; x += 5)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 3 * x),
                         _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * x)), order));
    for (; x < w; ++x) {
        dst[3 * x] = src[3 * x + 2];
        dst[3 * x + 1] = src[3 * x + 1];
        dst[3 * x + 2] = src[3 * x];
    }
}
#endif

void SwapRedBlue(const uint8_t* src, uint8_t* dst, int32_t w)
{
#if defined(__SSE2__)
    static const bool shuffles = __builtin_cpu_supports("ssse3");
    if (shuffles) {
        SwapRedBlueShuffled(src, dst, w);
        return;
    }
#endif
    for (int32_t x = 0; x < w; ++x) {
        dst[3 * x] = src[3 * x + 2];
        dst[3 * x + 1] = src[3 * x + 1];
        dst[3 * x + 2] = src[3 * x];
    }
}

// One unfiltered row of the file into bitmap row y, as the libpng path's transforms give it.
void FileRowToBitmap(RasterImage& img, int colorType, int bitDepth, const uint8_t* src, int32_t y)
{
    const int32_t w = img.Width();
    uint8_t* dst = img.Row(y);
    uint8_t* a = (colorType & PNG_COLOR_MASK_ALPHA) ? img.AlphaPlane() + size_t(y) * size_t(w) : nullptr;
    const bool wide = bitDepth == 16;
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE:
        if (bitDepth == 2) {
            TwoBitToFourBit(src, dst, w);
        } else if (wide) {
            for (int32_t x = 0; x < w; ++x) dst[x] = Scale16(src + 2 * x);
        } else {
            std::memcpy(dst, src, (size_t(w) * size_t(bitDepth) + 7) / 8);
        }
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        if (wide) {
            for (int32_t x = 0; x < w; ++x) {
                dst[x] = Scale16(src + 4 * x);
                a[x] = Scale16(src + 4 * x + 2);
            }
        } else {
            for (int32_t x = 0; x < w; ++x) {
                dst[x] = src[2 * x];
                a[x] = src[2 * x + 1];
            }
        }
        break;
    case PNG_COLOR_TYPE_RGB:
        if (wide) {
            for (int32_t x = 0; x < w; ++x) {
                dst[3 * x] = Scale16(src + 6 * x + 4);
                dst[3 * x + 1] = Scale16(src + 6 * x + 2);
                dst[3 * x + 2] = Scale16(src + 6 * x);
            }
        } else {
            SwapRedBlue(src, dst, w);
        }
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        if (wide) {
            for (int32_t x = 0; x < w; ++x) {
                dst[3 * x] = Scale16(src + 8 * x + 4);
                dst[3 * x + 1] = Scale16(src + 8 * x + 2);
                dst[3 * x + 2] = Scale16(src + 8 * x);
                a[x] = Scale16(src + 8 * x + 6);
            }
        } else {
            for (int32_t x = 0; x < w; ++x) {
                dst[3 * x] = src[4 * x + 2];
                dst[3 * x + 1] = src[4 * x + 1];
                dst[3 * x + 2] = src[4 * x];
                a[x] = src[4 * x + 3];
            }
        }
        break;
    default:
        break;
    }
}

enum class OneCall { Done, Failed, Declined };

// Note 6: the rows of a file that is not interlaced; the stream stands just after the first
// IDAT's header, where libpng left it, and is put back there when the call is declined.
OneCall ReadRowsInOneCall(RasterImage& img, RasterStream& s, int colorType, int bitDepth, int channels,
                          uint64_t dataPresent)
{
    const int64_t idatData = s.Tell();
    const auto decline = [&] { return s.Seek(idatData, SEEK_SET) ? OneCall::Declined : OneCall::Failed; };
    uint8_t head[8];
    if (idatData < 8 || !s.Seek(-8, SEEK_CUR) || !s.ReadExact(head, sizeof head) ||
        std::memcmp(head + 4, "IDAT", 4) != 0)
        return decline();
    const int32_t w = img.Width(), h = img.Height();
    const size_t rowBytes = size_t((uint64_t(w) * uint64_t(channels) * uint64_t(bitDepth) + 7) / 8);
    const uint64_t rawBytes = uint64_t(h) * (rowBytes + 1);
    // Stored blocks are deflate's worst case: 5 bytes per 65535, and the zlib frame.
    const uint64_t worst = rawBytes + 5 * (rawBytes / 65535 + 1) + 6;
    if (rawBytes > RasterImage::kMaxBlockBytes || dataPresent > worst) return decline();
    uint64_t gathered = 0;
    Bytes packed = AllocateBytes(dataPresent);
    if (!packed || !GatherImageData(s, GetBE32(head), packed.get(), dataPresent, gathered)) return decline();
    const int64_t after = s.Tell();
    Bytes raw = AllocateBytes(rawBytes);
    std::unique_ptr<libdeflate_decompressor, FreeDecompressor> inflater(libdeflate_alloc_decompressor());
    if (!raw || !inflater) return decline();
    size_t used = 0, produced = 0;
    const libdeflate_result result = libdeflate_zlib_decompress_ex(inflater.get(), packed.get(), size_t(gathered),
                                                                   raw.get(), size_t(rawBytes), &used, &produced);
    packed.reset();
    if (result != LIBDEFLATE_SUCCESS || produced != rawBytes) return decline();
    const size_t bpp = std::max<size_t>(1, size_t(channels) * size_t(bitDepth) / 8);
    std::vector<uint8_t> zeros(rowBytes, 0);
    const uint8_t* prev = zeros.data();
    // The inflated rows are as large as the bitmap they fill: their pages go back as the rows are
    // used up, so the two together hold about one picture's worth.
    kitmem::UsedUpSpans usedUp(raw.get(), raw.get() + rawBytes, false);
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = raw.get() + size_t(y) * (rowBytes + 1);
        if (!Unfilter(row[0], row + 1, prev, rowBytes, bpp)) return decline();
        FileRowToBitmap(img, colorType, bitDepth, row + 1, h - 1 - y);
        if (!RowsDone(img, "PNG", y + 1, h)) return OneCall::Failed;
        prev = row + 1;
        usedUp.ReachedAt(row);  // the row above this one is read no more
    }
    return s.Seek(after, SEEK_SET) ? OneCall::Done : OneCall::Failed;
}

}  // namespace

bool PngProbe(const uint8_t* head, size_t size)
{
    return size >= 8 && png_sig_cmp(head, 0, 8) == 0;
}

bool PngDecode(RasterImage& img, RasterStream& s)
{
    PngIo io;
    io.stream = &s;
    PngReader r;
    DecodeState state;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &io, PngError, PngWarning);
    if (!r.png) return img.Fail("PNG: cannot start the decoder");
    r.info = png_create_info_struct(r.png);
    if (!r.info) return img.Fail("PNG: cannot start the decoder");
    if (setjmp(png_jmpbuf(r.png))) return CodecFail(img, "PNG: %s", io.error);

    png_set_read_fn(r.png, &io, PngReadData);
    png_set_user_limits(r.png, 0x7FFFFFFF, 0x7FFFFFFF);
    png_set_chunk_malloc_max(r.png, kMaxMetadataBytes);  // note 5
    uint64_t dataPresent = 0;
    bool cut = false;
    const bool dataKnown = ImageDataPresent(s, dataPresent, cut);
    if (dataKnown && cut) return img.Fail("PNG: file is truncated");  // note 5
    png_read_info(r.png, r.info);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(r.png, r.info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    if (!CheckDecodeSize(img, "PNG", width, height)) return false;

    const int channels = png_get_channels(r.png, r.info);
    const uint64_t rawBytes = (uint64_t(width) * height * uint64_t(channels) * uint64_t(bitDepth)) / 8 + height;
    int depth = 24;
    RowKind kind = RowKind::Direct;
    const bool hasTrns = png_get_valid(r.png, r.info, PNG_INFO_tRNS) != 0;
    if (bitDepth == 16) png_set_scale_16(r.png);
    switch (colorType) {
    case PNG_COLOR_TYPE_PALETTE:
    case PNG_COLOR_TYPE_GRAY:
        depth = bitDepth >= 8 ? 8 : (bitDepth == 1 ? 1 : 4);
        if (bitDepth == 2) kind = RowKind::TwoBit;
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        depth = 8;
        kind = RowKind::GreyAlpha;
        break;
    case PNG_COLOR_TYPE_RGB:
        png_set_bgr(r.png);
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        png_set_bgr(r.png);
        kind = RowKind::BgrAlpha;
        break;
    default:
        return CodecFail(img, "PNG: colour type %d is not supported", colorType);
    }
    const int passes = png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    const size_t rowBytes = png_get_rowbytes(r.png, r.info);

    png_uint_32 xRes = 0, yRes = 0;
    int unit = 0;
    if (png_get_pHYs(r.png, r.info, &xRes, &yRes, &unit) && unit == PNG_RESOLUTION_METER) {
        if (const int32_t dpi = DpiFromPerMetre(xRes)) img.SetResolutionX(dpi);
        if (const int32_t dpi = DpiFromPerMetre(yRes)) img.SetResolutionY(dpi);
    }
    if (SizeOnly(img)) return img.CreateHeaderOnly(int32_t(width), int32_t(height), depth, kFormatPng);
    if (dataKnown && rawBytes > 1032 * dataPresent + 1024) return img.Fail("PNG: file is truncated");  // note 5
    if (!img.Create(int32_t(width), int32_t(height), depth, kFormatPng)) return false;
    img.SetFrameCount(1);
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_colorp palette = nullptr;
        int count = 0;
        if (png_get_PLTE(r.png, r.info, &palette, &count) && palette)
            for (int i = 0; i < count && uint32_t(i) < img.PaletteColorCount(); ++i)
                img.SetPaletteEntry(uint32_t(i), palette[i].red, palette[i].green, palette[i].blue, 0);
    } else if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        SetGreyRamp(img, bitDepth >= 8 ? 256u : (1u << bitDepth));
    }
    if ((kind == RowKind::GreyAlpha || kind == RowKind::BgrAlpha) && !img.AlphaAllocate()) return false;

    if (passes == 1 && dataKnown) {  // note 6
        const OneCall oneCall = ReadRowsInOneCall(img, s, colorType, bitDepth, channels, dataPresent);
        if (oneCall == OneCall::Failed) return img.LastErrorText()[0] ? false : img.Fail("PNG: read error");
        if (oneCall == OneCall::Done) return !hasTrns || ApplyTrns(r.png, r.info, img, colorType, bitDepth);
    }

    // Rows arrive top first; row 0 of the bitmap is the bottom.
    const int32_t h = int32_t(height);
    const bool direct = kind == RowKind::Direct;
    const size_t bufferRows = direct ? 0 : (passes > 1 ? size_t(h) : 1);
    if (uint64_t(bufferRows) * rowBytes > RasterImage::kMaxBlockBytes)
        return img.Fail("PNG: image too large");
    state.buffer.resize(bufferRows * rowBytes);
    const int64_t total = int64_t(passes) * h;
    for (int pass = 0; pass < passes; ++pass) {
        for (int32_t y = 0; y < h; ++y) {
            uint8_t* target = direct ? img.Row(h - 1 - y)
                                     : state.buffer.data() + (passes > 1 ? size_t(y) * rowBytes : 0);
            png_read_row(r.png, target, nullptr);
            if (!direct && passes == 1) ConvertRow(img, kind, target, h - 1 - y);
            if (!RowsDone(img, "PNG", int64_t(pass) * h + y + 1, total)) return false;
        }
    }
    if (!direct && passes > 1)
        for (int32_t y = 0; y < h; ++y) ConvertRow(img, kind, state.buffer.data() + size_t(y) * rowBytes, h - 1 - y);
    png_read_end(r.png, nullptr);

    return !hasTrns || ApplyTrns(r.png, r.info, img, colorType, bitDepth);
}

namespace {

// One bitmap row as the file holds it: indices or grey levels as they are packed, RGB in that
// order, RGBA with the alpha plane's byte last.
void FileRow(const RasterImage& img, int32_t y, int colorType, size_t rowBytes, uint8_t* out)
{
    const int32_t w = img.Width();
    const uint8_t* src = img.Row(y);
    const int bpp = img.BitsPerPixel();
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_PALETTE) {
        std::memcpy(out, src, rowBytes);
        return;
    }
    const bool alpha = colorType == PNG_COLOR_TYPE_RGB_ALPHA;
    const uint8_t* a = alpha ? img.AlphaPlane() + size_t(y) * size_t(w) : nullptr;
    const size_t step = alpha ? 4 : 3;
    if (bpp == 24) {
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* o = out + step * size_t(x);
            o[0] = src[3 * x + 2];
            o[1] = src[3 * x + 1];
            o[2] = src[3 * x];
            if (alpha) o[3] = a[x];
        }
        return;
    }
    for (int32_t x = 0; x < w; ++x) {
        const RgbQuad c = img.PixelColorAtFast(x, y);
        uint8_t* o = out + step * size_t(x);
        o[0] = c.rgbRed;
        o[1] = c.rgbGreen;
        o[2] = c.rgbBlue;
        if (alpha) o[3] = a[x];
    }
}

// libpng's measure of a filtered byte: its distance from zero as a signed value.
inline uint32_t Cost(uint8_t v) { return v < 128 ? v : 256u - v; }

// Note 7: the row cur (prev is the row above, zeros for the first) filtered into out, whose first
// byte is the filter type; trial holds 4 x n bytes of scratch.
void FilterRow(const uint8_t* cur, const uint8_t* prev, size_t n, size_t bpp, bool adaptive, uint8_t* out,
               uint8_t* trial)
{
    if (!adaptive) {
        out[0] = 0;
        std::memcpy(out + 1, cur, n);
        return;
    }
    uint8_t* sub = trial;
    uint8_t* up = trial + n;
    uint8_t* avg = trial + 2 * n;
    uint8_t* paeth = trial + 3 * n;
    uint64_t costs[5] = {0, 0, 0, 0, 0};
    const size_t lead = std::min(bpp, n);
    for (size_t i = 0; i < lead; ++i) {
        sub[i] = cur[i];
        up[i] = uint8_t(cur[i] - prev[i]);
        avg[i] = uint8_t(cur[i] - (prev[i] >> 1));
        paeth[i] = uint8_t(cur[i] - prev[i]);
    }
    for (size_t i = lead; i < n; ++i) sub[i] = uint8_t(cur[i] - cur[i - bpp]);
    for (size_t i = lead; i < n; ++i) up[i] = uint8_t(cur[i] - prev[i]);
    for (size_t i = lead; i < n; ++i) avg[i] = uint8_t(cur[i] - ((cur[i - bpp] + prev[i]) >> 1));
    for (size_t i = lead; i < n; ++i) {
        const int a = cur[i - bpp], b = prev[i], c = prev[i - bpp];
        const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
        paeth[i] = uint8_t(cur[i] - ((pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c)));
    }
    uint32_t c0 = 0, c1 = 0, c2 = 0, c3 = 0, c4 = 0;
    for (size_t i = 0; i < n; ++i) {
        c0 += Cost(cur[i]);
        c1 += Cost(sub[i]);
        c2 += Cost(up[i]);
        c3 += Cost(avg[i]);
        c4 += Cost(paeth[i]);
        if ((i & 0xFFFF) == 0xFFFF) {
            costs[0] += c0, costs[1] += c1, costs[2] += c2, costs[3] += c3, costs[4] += c4;
            c0 = c1 = c2 = c3 = c4 = 0;
        }
    }
    costs[0] += c0, costs[1] += c1, costs[2] += c2, costs[3] += c3, costs[4] += c4;
    int best = 0;
    for (int f = 1; f < 5; ++f)
        if (costs[f] < costs[best]) best = f;
    out[0] = uint8_t(best);
    std::memcpy(out + 1, best == 0 ? cur : trial + size_t(best - 1) * n, n);
}

int DeflateLevel(uint32_t word)
{
    switch ((word >> 1) & 7) {
    case 1: return 0;
    case 2: return 1;
    case 3: return 9;
    default: return 6;
    }
}

bool WriteChunk(RasterStream& s, const char* type, const uint8_t* data, size_t length)
{
    uint8_t head[8] = {uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length),
                       uint8_t(type[0]), uint8_t(type[1]), uint8_t(type[2]), uint8_t(type[3])};
    uint32_t crc = libdeflate_crc32(0, head + 4, 4);
    if (length > 0) crc = libdeflate_crc32(crc, data, length);  // a null buffer would give 0
    const uint8_t tail[4] = {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)};
    return s.WriteAll(head, sizeof head) && (length == 0 || s.WriteAll(data, length)) && s.WriteAll(tail, sizeof tail);
}

// Note 7: the rows filtered, deflated in one call and written as IDAT chunks, then IEND.
bool WriteImageData(RasterImage& img, RasterStream& s, int colorType, int bitDepth, int channels, int level)
{
    const int32_t w = img.Width(), h = img.Height();
    const size_t rowBytes = size_t((uint64_t(w) * uint64_t(channels) * uint64_t(bitDepth) + 7) / 8);
    const uint64_t rawBytes = uint64_t(h) * (rowBytes + 1);
    const size_t bpp = std::max<size_t>(1, size_t(channels) * size_t(bitDepth) / 8);
    const bool adaptive = colorType != PNG_COLOR_TYPE_PALETTE && bitDepth >= 8;
    Bytes filtered = AllocateBytes(rawBytes);
    Bytes rows = AllocateBytes(uint64_t(rowBytes) * (adaptive ? 6 : 1));
    if (!filtered || !rows) return img.Fail("PNG: not enough memory");
    uint8_t* cur = rows.get();
    uint8_t* prev = adaptive ? cur + rowBytes : nullptr;
    uint8_t* trial = adaptive ? cur + 2 * rowBytes : nullptr;
    if (adaptive) std::memset(prev, 0, rowBytes);
    // The file's first row is the bitmap's last: the bitmap is read from its end.
    std::optional<kitmem::UsedUpSpans> usedUp;
    if (img.ConsumedByEncode()) usedUp.emplace(img.Row(0), img.Row(0) + img.ImageSize(), true);
    for (int32_t y = 0; y < h; ++y) {
        FileRow(img, h - 1 - y, colorType, rowBytes, cur);
        if (usedUp) usedUp->ReachedAt(img.Row(h - 1 - y));  // that row and those above it are read no more
        FilterRow(cur, prev, rowBytes, bpp, adaptive, filtered.get() + size_t(y) * (rowBytes + 1), trial);
        if (adaptive) std::swap(cur, prev);
        if (!RowsDone(img, "PNG", y + 1, h)) return false;
    }
    rows.reset();
    std::unique_ptr<libdeflate_compressor, FreeCompressor> deflater(libdeflate_alloc_compressor(level));
    if (!deflater) return img.Fail("PNG: not enough memory");
    const size_t bound = libdeflate_zlib_compress_bound(deflater.get(), size_t(rawBytes));
    Bytes packed = AllocateBytes(bound);
    if (!packed) return img.Fail("PNG: not enough memory");
    const size_t size =
        libdeflate_zlib_compress(deflater.get(), filtered.get(), size_t(rawBytes), packed.get(), bound);
    filtered.reset();
    if (size == 0) return img.Fail("PNG: cannot compress the image");
    constexpr size_t kChunk = size_t(1) << 20;
    for (size_t at = 0; at < size; at += kChunk)
        if (!WriteChunk(s, "IDAT", packed.get() + at, std::min(kChunk, size - at))) return img.Fail("PNG: write error");
    if (!WriteChunk(s, "IEND", nullptr, 0)) return img.Fail("PNG: write error");
    return true;
}

struct EncodeState {
    std::vector<uint8_t> row;
};

}  // namespace

bool PngEncode(RasterImage& img, RasterStream& s)
{
    PngIo io;
    io.stream = &s;
    PngWriter wr;
    EncodeState state;
    wr.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &io, PngError, PngWarning);
    if (!wr.png) return img.Fail("PNG: cannot start the encoder");
    wr.info = png_create_info_struct(wr.png);
    if (!wr.info) return img.Fail("PNG: cannot start the encoder");
    if (setjmp(png_jmpbuf(wr.png))) return CodecFail(img, "PNG: %s", io.error);

    png_set_write_fn(wr.png, &io, PngWriteData, PngFlushData);
    const uint32_t word = img.FormatOptions(kFormatPng);
    const bool interlaced = (word & 1) != 0;
    const int level = DeflateLevel(word);
    png_set_compression_level(wr.png, level);

    const int32_t w = img.Width(), h = img.Height();
    const int bpp = img.BitsPerPixel();
    const uint32_t entries = img.PaletteColorCount();
    const RgbQuad* pal = img.PaletteData();
    int colorType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    const bool grey = bpp <= 8 && IsGreyRamp(pal, entries);
    if (img.HasAlpha()) {
        colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    } else if (bpp <= 8) {
        colorType = grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_PALETTE;
        bitDepth = bpp;
    }
    const int channels = colorType == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : colorType == PNG_COLOR_TYPE_RGB ? 3 : 1;
    png_set_IHDR(wr.png, wr.info, png_uint_32(w), png_uint_32(h), bitDepth, colorType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    png_byte trans[256];
    const int32_t ti = img.TransparentIndex();
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        for (uint32_t i = 0; i < entries; ++i) {
            palette[i].red = pal[i].rgbRed;
            palette[i].green = pal[i].rgbGreen;
            palette[i].blue = pal[i].rgbBlue;
        }
        png_set_PLTE(wr.png, wr.info, palette, int(entries));
        if (ti >= 0 && uint32_t(ti) < entries) {
            std::fill(trans, trans + 256, png_byte(255));
            trans[ti] = 0;
            png_set_tRNS(wr.png, wr.info, trans, ti + 1, nullptr);
        }
    } else if (colorType == PNG_COLOR_TYPE_GRAY && ti >= 0 && uint32_t(ti) < entries) {
        png_color_16 key{};
        key.gray = png_uint_16(ti);
        png_set_tRNS(wr.png, wr.info, nullptr, 0, &key);
    } else if (colorType == PNG_COLOR_TYPE_RGB && ti >= 0) {
        const RgbQuad c = img.TransparentColor();
        png_color_16 key{};
        key.red = c.rgbRed;
        key.green = c.rgbGreen;
        key.blue = c.rgbBlue;
        png_set_tRNS(wr.png, wr.info, nullptr, 0, &key);
    }
    png_set_pHYs(wr.png, wr.info, png_uint_32(std::lround(img.ResolutionX() / 0.0254)),
                 png_uint_32(std::lround(img.ResolutionY() / 0.0254)), PNG_RESOLUTION_METER);
    png_write_info(wr.png, wr.info);
    if (!interlaced) return WriteImageData(img, s, colorType, bitDepth, channels, level);  // note 7

    const int passes = png_set_interlace_handling(wr.png);
    const size_t rowBytes = size_t((uint64_t(w) * uint64_t(channels) * uint64_t(bitDepth) + 7) / 8);
    state.row.resize(rowBytes);
    const int64_t total = int64_t(passes) * h;
    for (int pass = 0; pass < passes; ++pass) {
        for (int32_t y = 0; y < h; ++y) {
            FileRow(img, h - 1 - y, colorType, rowBytes, state.row.data());
            png_write_row(wr.png, state.row.data());
            if (!RowsDone(img, "PNG", int64_t(pass) * h + y + 1, total)) return false;
        }
    }
    png_write_end(wr.png, wr.info);
    return true;
}

}  // namespace kitcodec
