// codec_common.h: what every codec of the kit shares (internal to kit/codecs).
//
//   CodecFail          records a formatted text in the image's last-error field, returns false
//   CheckDecodeSize    the size and depth checks a decoder makes before it allocates
//   PrepareDecode      resets the record fields that a decode fills in
//   SizeOnly           true when the caller asked for the size only (abort flag -1)
//   CreateForDecode    Create, or only the header when the size only is asked for
//   FitsRemaining      a length read from the file is no larger than what the stream still holds
//   TruncatedSizeAllowed  whether a picture whose data ended early may keep its declared size
//   UnflooredSizeAllowed  whether a coding with no floor of bytes per pixel may decode a picture
//   RowsDone           the per-row progress and abort check of a codec, with its text
//   GetLE16 ... PutLE32 little- and big-endian byte access
//   StreamWriter       buffered writes to a RasterStream that remember the first failure
//   ReadWholeStream    the rest of a stream into memory, with a cap
//   DpiFromPerMetre    pixels per metre to dots per inch
//   IsGreyRamp         the palette is entry i = (i, i, i) scaled to its size (0..255)
//   TwoBitToFourBit    a row of 2-bit values (four per byte) as 4-bit values (two per byte)
//
// Rules every codec follows:
//  1. A decoder writes into the image passed in: Create() first (which keeps the record),
//     then rows. On failure the registry drops the bitmap, so the caller sees no pixels.
//  2. Sizes from a file are checked in 64-bit arithmetic before any allocation: width and
//     height at least 1, at most 2^28 pixels (RasterImage::kMaxPixels).
//  3. Nothing throws and no library error hook jumps over a C++ destructor.
//
// Memory and time bounds. Every decoder of the kit holds them, and so do Dorvane's own readers;
// the fuzz targets run with the product's caps and libFuzzer's memory limits to keep them so.
//  B1. Sizes first: width, height and depth pass CheckDecodeSize (at most 2^28 pixels, a bitmap
//      block of at most 2 GiB) before anything that depends on them is allocated.
//  B2. Lengths from the file: a chunk, block, strip or table is allocated only up to what the
//      stream can still deliver (FitsRemaining); metadata (text, profiles, comments, EXIF) to at
//      most kMaxMetadataBytes. Larger declarations fail or are skipped.
//  B3. Data that ends early: a decoder that keeps the declared size of a picture whose data ended
//      early (the rest filled as the codec's notes say) does so only while the bitmap needs at
//      most kTruncatedExpansion bytes per byte of the file (TruncatedSizeAllowed); beyond that it
//      fails with "<codec>: file is truncated". 1024 is about deflate's own limit (1032:1), so a
//      file cut anywhere past its first thousandth keeps its size; a header with a few bytes of
//      data cannot make a picture of gigabytes. Where a format's compression has a hard limit the
//      check is made before the bitmap is allocated.
//  B4. Peak memory of a successful decode: at most about twice the final bitmap (with its alpha
//      plane) plus a constant; frames kept with the load-all flag count as final bitmaps (GIF and
//      MNG keep at most 1 GiB of them).
//  B5. Time: linear in the input plus the output. No work per block, chunk or scan that is
//      proportional to the whole picture.
//  B6. Size-only decoding (abort flag -1) records width, height and depth with
//      RasterImage::CreateHeaderOnly and allocates no pixels.
//  B7. Codings with no floor of bytes per pixel (arithmetic JPEG, JPEG-2000, JBIG, LERC): a blank
//      page in them is a few hundred bytes, so a complete file is not weighed by its ratio while its
//      bitmap is at most kUnflooredFreeBytes (UnflooredSizeAllowed); above that a picture needs
//      kTruncatedExpansion bytes of file per byte of bitmap, else it fails with the codec's text.
//      A marker or code the coding expects is data: the data has ended only where the source ran
//      out or something came that the coding did not expect, and B3 then weighs the whole file.
//
// What each codec holds beyond B1-B6 (peak memory of a decode, W x H the picture):
//   BMP, ICO, TGA, PCX, WBMP, RAS, PNM, PGX, SKA  the bitmap (+ alpha plane) and one row; BMP's
//        RLE data at most 2 bytes per pixel, and B3 on the bitmap before it is allocated (runs
//        give at most 128 pixels per 2 bytes, the rest is fill); ICO reads the file (at most
//        256 MiB) and an entry only up to the bytes it holds
//   PSD   the bitmap and the used channels' planes (one byte per sample), both only after the
//        data they need was found present; B3 when PackBits rows are too short for their length
//   PNG   the file's image data and the inflated rows (at most 2 GiB, one byte per row more than
//        the file's samples) while it inflates; then the rows' memory goes back in 2 MiB spans as
//        they fill the bitmap (+ alpha), so that the two hold about one picture; interlaced, the
//        bitmap and, with alpha or 2-bit, one copy of the rows; libpng's chunk buffers at most
//        kMaxMetadataBytes; refused before allocating when the image data present cannot hold the
//        rows (deflate's 1032:1 limit)
//   JPEG  the bitmap and libjpeg's working memory, at most 1 GiB and at most 2 KiB per byte of the
//        file (a Huffman-coded scan spends at least one bit per 8 x 8 block); B3 on the bitmap;
//        all scans together walk the picture's blocks once and at most 128 more per byte (B5).
//        Arithmetic coding falls under B7, its bitmap block weighed before a row is decoded; its
//        encoder leaves out the zero bytes that close a scan or an interval, so a marker met early
//        (the due RSTn, the next scan, EOI) is data. Its scans may walk the picture's blocks 16
//        times and libjpeg may hold all its coefficients (128 bytes a block) beyond 2 KiB a byte
//   TIFF  the bitmap (+ alpha) at the page's depth and one row (strips) or one block (a tile, or
//        a JBIG strip, which libtiff decodes whole); for the layouts that libtiff's RGBA reader
//        converts (separate planes, CMYK, 16-bit colour, grey with alpha, other orientations) the
//        24-bit bitmap and one band of whole strips or rows of tiles at 4 bytes per pixel (about
//        2^18 pixels, more only where one strip holds more); no single libtiff allocation above
//        1 GiB; B3 before the bitmap when a strip or tile is missing or too short for its
//        compression's limit, and after a strip or tile that does not decode; B7 for JBIG, LERC,
//        WebP and arithmetic-coded JPEG
//   GIF   the screen (the picture's depth, plus one bit per pixel for transparency and one for the
//        blocks of the current frame) and the frame's bitmap; B3 when the data breaks, and on
//        the part of the screen that the blocks cannot cover
//   JPEG-2000  the SIZ marker is checked before openjpeg reads the header: the picture within the
//        caps, at most 65535 tiles; B7 on a complete file, B3 when a tile has no data or its last
//        tile-part is cut. One tile (opj_compress's default) is decoded at once, as openjpeg's own
//        tools do, since bands of one tile cost openjpeg several times the whole decode: peak
//        openjpeg's own for the picture (its decoded components, 4 bytes per sample, at most
//        1 GiB; the code stream; the tile's code-blocks) plus at most the bitmap, whose rows take
//        over the components' memory as they fill (resident, a colour A3 page at 600 dpi: 837 MiB
//        against opj_decompress's 834, bitmap 199; a grey A4 page 5 bitmaps), beyond B4. Several
//        tiles: the bitmap and openjpeg's components of the whole picture up to 16 MiB, else of
//        one band of rows of 16 MiB and the code-blocks around it
//   MNG   libmng's canvas (4 bytes per pixel) and the frame bitmaps (at most 1 GiB kept)
//   Camera RAW  the file in memory (at most 1 GiB), libraw's buffers and the bitmap
//   WMF   the file in memory (at most 256 MiB) and the drawn picture
#pragma once

#include "kit/raster_image.h"
#include "kit/raster_stream.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kitcodec {

// Formats text like printf, stores it as the image's last error and returns false.
bool CodecFail(RasterImage& img, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Width and height at least 1 and the pixel count within the decode limit
// (RasterImage::kMaxPixels). Fails with "<codec>: invalid image size" or "<codec>: image too
// large (w x h)".
bool CheckDecodeSize(RasterImage& img, const char* codec, int64_t width, int64_t height);

// The pixel limit of CheckDecodeSize: RasterImage::kMaxPixels.
inline uint64_t MaxDecodePixels() { return RasterImage::kMaxPixels; }

// Resets the record fields that describe a loaded file (transparency, frame count, delay,
// offsets, disposal, resolution 96 dpi, EXIF summary) and clears the last error. Keeps what
// the caller set for the load: frame index, load-all flag, options, quality, abort flag.
void PrepareDecode(RasterImage& img);

// The caller asked for the size only: the decoder records the size with
// RasterImage::CreateHeaderOnly instead of Create and stops (B6).
inline bool SizeOnly(const RasterImage& img) { return img.AbortFlag() == -1; }
// Create, or in size-only mode CreateHeaderOnly: what a decoder calls when the header is read;
// its palette settings before the SizeOnly check are then harmless no-ops.
inline bool CreateForDecode(RasterImage& img, int32_t width, int32_t height, int bpp, uint32_t formatId)
{
    return SizeOnly(img) ? img.CreateHeaderOnly(width, height, bpp, formatId) : img.Create(width, height, bpp, formatId);
}

// B2: metadata chunks (text, profiles, comments) are read up to this size.
constexpr size_t kMaxMetadataBytes = size_t(8) << 20;

// B2: length bytes can still follow the stream's position (always true when its size is
// unknown: the reads themselves then stop at the end).
inline bool FitsRemaining(RasterStream& stream, uint64_t length)
{
    const int64_t remaining = stream.Remaining();
    return remaining < 0 || length <= uint64_t(remaining);
}

// B3: bytes of bitmap a picture whose data ended early may keep per byte of the file.
constexpr uint64_t kTruncatedExpansion = 1024;
inline bool TruncatedSizeAllowed(uint64_t bitmapBytes, uint64_t fileBytes)
{
    return bitmapBytes <= kTruncatedExpansion * fileBytes;
}

// B7: the bitmap bytes up to which a coding with no floor of bytes per pixel decodes whatever its
// ratio of bitmap to file.
constexpr uint64_t kUnflooredFreeBytes = uint64_t(256) << 20;
inline bool UnflooredSizeAllowed(uint64_t bitmapBytes, uint64_t fileBytes)
{
    return bitmapBytes <= kUnflooredFreeBytes || TruncatedSizeAllowed(bitmapBytes, fileBytes);
}

// Progress and abort per row: false (with "<codec>: stopped") once the abort flag is set.
bool RowsDone(RasterImage& img, const char* codec, int64_t done, int64_t total);

inline uint16_t GetLE16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t GetLE32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint16_t GetBE16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
inline uint32_t GetBE32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline void PutLE16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void PutLE32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// Buffered writer over a stream. Every write is checked: after the first short write Ok()
// stays false and further bytes are dropped. Finish() flushes and tells the outcome.
class StreamWriter {
public:
    explicit StreamWriter(RasterStream& stream) : m_stream(stream) { m_buffer.reserve(kChunk); }
    ~StreamWriter() { Flush(); }
    StreamWriter(const StreamWriter&) = delete;
    StreamWriter& operator=(const StreamWriter&) = delete;

    void Byte(uint8_t b)
    {
        m_buffer.push_back(b);
        if (m_buffer.size() >= kChunk) Flush();
    }
    void Bytes(const void* data, size_t size);
    void LE16(uint32_t v)
    {
        Byte(uint8_t(v));
        Byte(uint8_t(v >> 8));
    }
    void LE32(uint32_t v)
    {
        LE16(v & 0xFFFF);
        LE16(v >> 16);
    }
    bool Ok() const { return m_ok; }
    bool Finish()
    {
        Flush();
        return m_ok && !m_stream.WriteFailed();
    }

private:
    static constexpr size_t kChunk = 64 * 1024;
    void Flush();

    RasterStream& m_stream;
    std::vector<uint8_t> m_buffer;
    bool m_ok = true;
};

// Reads from the current position to the end (at most cap bytes; false when the stream holds
// more or cannot be read).
bool ReadWholeStream(RasterStream& stream, std::vector<uint8_t>& out, size_t cap);

// 0 or less gives 0 (the caller keeps its default); otherwise rounded to the nearest dpi.
int32_t DpiFromPerMetre(double perMetre);
int32_t DpiFromPerCentimetre(double perCm);

// Entry i of count entries is (v, v, v) with v = i * 255 / (count - 1): the grey ramps of
// 1, 2, 4 and 8 bits (2 entries: black, white).
bool IsGreyRamp(const RgbQuad* palette, uint32_t count);
// Sets the first count entries of the image's palette to that ramp.
void SetGreyRamp(RasterImage& img, uint32_t count);

// The kit has no 2-bit depth: such rows are stored as 4 bits, values kept.
void TwoBitToFourBit(const uint8_t* src, uint8_t* dst, int32_t width);

// Byte-at-a-time reads through a buffer of its own, for the run-length decoders. It reads
// ahead: the stream's position is past the bytes it has handed out.
class BufferedByteReader {
public:
    explicit BufferedByteReader(RasterStream& s) : m_s(s) {}

    bool Byte(uint8_t& b)
    {
        if (m_pos == m_len) {
            m_len = m_s.Read(m_buf, sizeof m_buf);
            m_pos = 0;
            if (m_len == 0) return false;
        }
        b = m_buf[m_pos++];
        return true;
    }

private:
    RasterStream& m_s;
    uint8_t m_buf[16384];
    size_t m_pos = 0, m_len = 0;
};

}  // namespace kitcodec
