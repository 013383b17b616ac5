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
#include "kit/codecs/codec_common.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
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

    const uint64_t rawBytes =
        (uint64_t(width) * height * uint64_t(png_get_channels(r.png, r.info)) * uint64_t(bitDepth)) / 8 + height;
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

    if (hasTrns) {
        png_bytep trans = nullptr;
        int count = 0;
        png_color_16p color = nullptr;
        png_get_tRNS(r.png, r.info, &trans, &count, &color);
        if (colorType == PNG_COLOR_TYPE_PALETTE && trans) {
            if (!ApplyPaletteTrns(img, trans, count)) return false;
        } else if (colorType == PNG_COLOR_TYPE_GRAY && color) {
            // Note 2.
            const int level = bitDepth == 16 ? color->gray >> 8 : color->gray & ((1 << bitDepth) - 1);
            if (level < int(img.PaletteColorCount())) img.SetTransparentIndex(level);
        } else if (colorType == PNG_COLOR_TYPE_RGB && color) {
            const int shift = bitDepth == 16 ? 8 : 0;
            img.SetTransparentColor(MakeRgbQuad(uint8_t(color->red >> shift), uint8_t(color->green >> shift),
                                                uint8_t(color->blue >> shift)));
            img.SetTransparentIndex(0);
        }
    }
    return true;
}

namespace {

enum class OutKind { Direct, Rgba };

struct EncodeState {
    std::vector<uint8_t> row;
};

void RgbaRow(const RasterImage& img, int32_t y, uint8_t* out)
{
    const int32_t w = img.Width();
    const uint8_t* a = img.AlphaPlane() + size_t(y) * size_t(w);
    if (img.BitsPerPixel() == 24) {
        const uint8_t* src = img.Row(y);
        for (int32_t x = 0; x < w; ++x) {
            out[4 * x] = src[3 * x];
            out[4 * x + 1] = src[3 * x + 1];
            out[4 * x + 2] = src[3 * x + 2];
            out[4 * x + 3] = a[x];
        }
        return;
    }
    for (int32_t x = 0; x < w; ++x) {
        const RgbQuad c = img.PixelColorAtFast(x, y);
        out[4 * x] = c.rgbBlue;
        out[4 * x + 1] = c.rgbGreen;
        out[4 * x + 2] = c.rgbRed;
        out[4 * x + 3] = a[x];
    }
}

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
    switch ((word >> 1) & 7) {
    case 1: png_set_compression_level(wr.png, 0); break;
    case 2: png_set_compression_level(wr.png, Z_BEST_SPEED); break;
    case 3: png_set_compression_level(wr.png, Z_BEST_COMPRESSION); break;
    default: png_set_compression_level(wr.png, Z_DEFAULT_COMPRESSION); break;
    }

    const int32_t w = img.Width(), h = img.Height();
    const int bpp = img.BitsPerPixel();
    const uint32_t entries = img.PaletteColorCount();
    const RgbQuad* pal = img.PaletteData();
    const OutKind kind = img.HasAlpha() ? OutKind::Rgba : OutKind::Direct;
    int colorType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    const bool grey = bpp <= 8 && IsGreyRamp(pal, entries);
    if (kind == OutKind::Rgba) {
        colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    } else if (bpp <= 8) {
        colorType = grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_PALETTE;
        bitDepth = bpp;
    }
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
    if (colorType == PNG_COLOR_TYPE_RGB || colorType == PNG_COLOR_TYPE_RGB_ALPHA) png_set_bgr(wr.png);
    const int passes = png_set_interlace_handling(wr.png);
    if (kind == OutKind::Rgba) state.row.resize(size_t(w) * 4);
    const int64_t total = int64_t(passes) * h;
    for (int pass = 0; pass < passes; ++pass) {
        for (int32_t y = 0; y < h; ++y) {
            const int32_t row = h - 1 - y;
            if (kind == OutKind::Rgba) {
                RgbaRow(img, row, state.row.data());
                png_write_row(wr.png, state.row.data());
            } else {
                png_write_row(wr.png, img.Row(row));
            }
            if (!RowsDone(img, "PNG", int64_t(pass) * h + y + 1, total)) return false;
        }
    }
    png_write_end(wr.png, wr.info);
    return true;
}

}  // namespace kitcodec
