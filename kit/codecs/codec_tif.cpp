// codec_tif.cpp: TIFF files over libtiff.
//
//   TifProbe             "II*\0" or "MM\0*" (and the BigTIFF forms)
//   TifDecode            one page (the image's frame index) or every page (load-all flag):
//                        grey and palette 1/2/4/8/16 bits, RGB 8 bits with or without alpha
//                        read directly at the page's depth, from strips or tiles; everything
//                        else (separate planes, YCbCr outside JPEG, CMYK, 16-bit colour, grey
//                        with alpha, other orientations, ...) through libtiff's RGBA reader
//   TifEncode            one page
//   TifEncodeMultipage   one page per image
//
// Notes:
//  1. The TIFF option word of each image is the Compression tag value: 1 none, 2 CCITT RLE,
//     3 CCITT G3, 4 CCITT G4, 5 LZW, 7 JPEG, 8 or 32946 Deflate, 32773 PackBits; 0 lets the
//     encoder choose: G4 for 1-bit images, LZW otherwise. Other values, CCITT on anything but a
//     1-bit image, and JPEG on anything but an 8-bit grey or 24-bit image without alpha fail
//     with a text before anything is written.
//  2. LZW and Deflate use the horizontal predictor 2 on 8-bit grey and 24-bit (and RGBA)
//     pictures.
//  3. Layouts written: 1-bit black/white palettes as min-is-black, white/black as min-is-white;
//     grey ramps (entry i = i * 255 / (n - 1)) as min-is-black grey; other palettes as palette
//     images (16-bit colour map, v * 257); 24 bits as RGB; an alpha plane (any depth) as RGBA
//     with unassociated alpha. Resolution = the image's dpi, unit inch. Several pages carry
//     SubfileType "page" and PageNumber.
//  4. Read side: 2-bit data is stored as 4 bits; 16-bit grey is scaled to 8 bits (rounded);
//     colour maps whose values all fit in 8 bits are taken as 8-bit maps (a common writer
//     mistake), others are shifted right by 8; associated alpha is divided out, and so is
//     what libtiff's RGBA reader premultiplied: the unassociated alpha of RGB pages only (it
//     hands grey with alpha out as stored).
//  5. libtiff reports through per-handle error and warning handlers (no global state); the
//     first error text becomes the kit's text. Single allocations of libtiff are capped at
//     1 GiB, and pages of more than 2^28 pixels are refused.
//  6. LZW pages large enough for the row threads are compressed on several threads: strips
//     are independent, so runs of whole strips (about 1 MiB of rows each) go to libtiff
//     handles of their own over memory, with the page's own tags, and the calling thread
//     writes their compressed bytes in strip order as raw strips. The file is the one the
//     one-thread road writes, byte for byte; at most two runs per thread wait in memory.
//     Deflate stays on one thread: zlib's output depends on how its input is handed over,
//     so whole strips would not give the bytes that rows give.
//  7. Before a page's bitmap is allocated its strips or tiles are looked up: when one lies
//     (partly) beyond the end of the file or has no bytes, or the bytes present cannot give the
//     page under its compression's limit (none 1:1, PackBits 64:1, LZW 4096:1, Deflate 1032:1,
//     PixarLog 2064:1, JPEG and old-style JPEG 2048:1, ZSTD 32768:1, LZMA 16384:1, ThunderScan
//     32:1, CCITT one row per bit, NeXT one row per byte, SGILog 65 pixels per byte), the page's
//     data ended early and it keeps its size only within the truncation bound
//     (TruncatedSizeAllowed); beyond it the page fails with "TIFF: file is truncated" before
//     anything is allocated. What is weighed is the bitmap with its block or band (note 8).
//     WebP, JBIG, LERC and arithmetic-coded JPEG (a strip whose frame header is SOF9 to SOF15)
//     have no floor of bytes per pixel (a blank strip costs a few bytes whatever its size): for
//     them only missing data counts while the page needs at most 256 MB (UnflooredSizeAllowed);
//     a larger page needs a byte of file per 1024 bytes, else it fails with the same text. A
//     compression libtiff cannot read fails with a text there too.
//     A strip or tile that does not decode ends the page's data as well: libtiff's RGBA reader
//     stops at it, and the page is kept, the rest black, only within the truncation bound; so
//     does a JPEG strip whose data ends early (libjpeg fills its rest grey and only warns).
//  8. Tiles, and JBIG's strips (libtiff decodes them whole), are decoded one at a time into
//     the bitmap at the page's depth, so a tiled page costs the bitmap and one tile, as its
//     twin in strips costs the bitmap and one row. libtiff's RGBA reader converts a band of
//     whole strips or rows of tiles at a time (about 2^18 pixels, at least one strip or row of
//     tiles; 4 bytes per pixel) into the 24-bit bitmap: a page costs its bitmap and one band,
//     so only a page stored as one large strip holds its whole raster beside the bitmap.
#include "kit/codecs/codec_common.h"
#include "kit/codecs/tiff_expansion.h"
#include "kit/row_ops.h"

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kitcodec {

namespace {

struct TiffIo {
    RasterStream* stream = nullptr;
    int64_t base = 0;
    char error[200] = {};
    bool dataEnded = false;  // note 7: libjpeg said a strip's data ended (and filled the rest)
};

tmsize_t IoRead(thandle_t h, void* buf, tmsize_t size)
{
    auto* io = static_cast<TiffIo*>(h);
    if (size <= 0) return 0;
    return tmsize_t(io->stream->Read(buf, size_t(size)));
}

tmsize_t IoWrite(thandle_t h, void* buf, tmsize_t size)
{
    auto* io = static_cast<TiffIo*>(h);
    if (size <= 0) return 0;
    return tmsize_t(io->stream->Write(buf, size_t(size)));
}

toff_t IoSeek(thandle_t h, toff_t offset, int whence)
{
    auto* io = static_cast<TiffIo*>(h);
    int64_t target = int64_t(offset);
    if (whence == SEEK_SET) target += io->base;
    else if (whence == SEEK_CUR) target += io->stream->Tell();
    else if (whence == SEEK_END) target += io->stream->Size();
    else return toff_t(-1);
    if (target < io->base || !io->stream->Seek(target, SEEK_SET)) return toff_t(-1);
    return toff_t(target - io->base);
}

int IoClose(thandle_t) { return 0; }

toff_t IoSize(thandle_t h)
{
    auto* io = static_cast<TiffIo*>(h);
    const int64_t size = io->stream->Size();
    return size < io->base ? 0 : toff_t(size - io->base);
}

int IoMap(thandle_t, void**, toff_t*) { return 0; }
void IoUnmap(thandle_t, void*, toff_t) {}

int IoError(TIFF*, void* user, const char* module, const char* format, va_list args)
{
    auto* io = static_cast<TiffIo*>(user);
    if (io && !io->error[0]) {
        char text[160];
        std::vsnprintf(text, sizeof text, format, args);
        if (module && *module) std::snprintf(io->error, sizeof io->error, "%s: %s", module, text);
        else std::snprintf(io->error, sizeof io->error, "%s", text);
    }
    return 1;
}

// Note 7: libjpeg only warns when a JPEG strip's data ends early, and fills the rest as if it
// were there; its words are the one signal of it.
int IoWarning(TIFF*, void* user, const char* module, const char* format, va_list args)
{
    auto* io = static_cast<TiffIo*>(user);
    if (!io || !module || std::strcmp(module, "JPEGLib") != 0) return 1;
    char text[160];
    std::vsnprintf(text, sizeof text, format, args);
    if (std::strstr(text, "Premature end of JPEG file") || std::strstr(text, "premature end of data segment"))
        io->dataEnded = true;
    return 1;
}

struct TiffHandle {
    TIFF* tif = nullptr;
    ~TiffHandle()
    {
        if (tif) TIFFClose(tif);
    }
    bool Close()
    {
        TIFF* t = tif;
        tif = nullptr;
        if (t) TIFFClose(t);
        return true;
    }
};

struct OptionsHandle {
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    ~OptionsHandle() { TIFFOpenOptionsFree(opts); }
};

TIFF* OpenTiff(TiffIo& io, const char* mode)
{
    OptionsHandle o;
    if (!o.opts) return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(o.opts, IoError, &io);
    TIFFOpenOptionsSetWarningHandlerExtR(o.opts, IoWarning, &io);
    TIFFOpenOptionsSetMaxSingleMemAlloc(o.opts, tmsize_t(1) << 30);
    return TIFFClientOpenExt("stream", mode, &io, IoRead, IoWrite, IoSeek, IoClose, IoSize, IoMap,
                             IoUnmap, o.opts);
}

bool TiffFail(RasterImage& img, const TiffIo& io, const char* what)
{
    if (io.error[0]) return CodecFail(img, "TIFF: %s", io.error);
    return CodecFail(img, "TIFF: %s", what);
}

// ---- read -------------------------------------------------------------------------------

struct PageInfo {
    uint32_t width = 0, height = 0;
    uint16_t bps = 1, spp = 1, photometric = PHOTOMETRIC_MINISWHITE, planar = PLANARCONFIG_CONTIG;
    uint16_t orientation = ORIENTATION_TOPLEFT, compression = COMPRESSION_NONE;
    uint16_t extraCount = 0;
    uint16_t extraType = EXTRASAMPLE_UNSPECIFIED;
};

bool ReadPageInfo(TIFF* tif, PageInfo& p)
{
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &p.width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &p.height))
        return false;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &p.bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &p.spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &p.planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &p.orientation);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &p.compression);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &p.photometric))
        p.photometric = p.spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISWHITE;
    uint16_t* types = nullptr;
    if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &p.extraCount, &types) && p.extraCount && types)
        p.extraType = types[0];
    return true;
}

// The rows of each strip of a page (read or written), between 1 and the page's height.
uint32_t RowsPerStrip(TIFF* tif, uint32_t height)
{
    uint32_t rows = height;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rows);
    return std::clamp<uint32_t>(rows, 1, height);
}

enum class Layout { Grey, Palette, Rgb, Rgba, General };

// Tiles, and the strips of JBIG (libtiff decodes it a whole strip at a time), are read a block
// at a time; other strips row by row.
bool ReadsBlocks(TIFF* tif, const PageInfo& p)
{
    return TIFFIsTiled(tif) || p.compression == COMPRESSION_JBIG;
}

Layout ClassifyPage(TIFF* tif, const PageInfo& p)
{
    if (p.orientation != ORIENTATION_TOPLEFT) return Layout::General;
    // A tile's first pixel starts a byte of the bitmap's row only when a tile's row holds whole
    // bytes, as it does at the format's 16-pixel steps of tile width.
    if (TIFFIsTiled(tif)) {
        uint32_t tileWidth = 0;
        if (!TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth) || tileWidth == 0 ||
            (uint64_t(tileWidth) * p.bps) % 8 != 0)
            return Layout::General;
    }
    if (p.spp == 1 && (p.photometric == PHOTOMETRIC_MINISBLACK || p.photometric == PHOTOMETRIC_MINISWHITE) &&
        (p.bps == 1 || p.bps == 2 || p.bps == 4 || p.bps == 8 || p.bps == 16))
        return Layout::Grey;
    if (p.spp == 1 && p.photometric == PHOTOMETRIC_PALETTE &&
        (p.bps == 1 || p.bps == 2 || p.bps == 4 || p.bps == 8))
        return Layout::Palette;
    if (p.bps == 8 && p.planar == PLANARCONFIG_CONTIG && p.compression != COMPRESSION_OJPEG) {
        const bool rgb = p.photometric == PHOTOMETRIC_RGB ||
                         (p.photometric == PHOTOMETRIC_YCBCR && p.compression == COMPRESSION_JPEG);
        if (rgb && p.spp == 3) return Layout::Rgb;
        if (rgb && p.spp == 4 && p.extraCount == 1 &&
            (p.extraType == EXTRASAMPLE_ASSOCALPHA || p.extraType == EXTRASAMPLE_UNASSALPHA))
            return Layout::Rgba;
    }
    return Layout::General;
}

void SetTiffResolution(RasterImage& img, TIFF* tif)
{
    float x = 0, y = 0;
    uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (unit != RESUNIT_INCH && unit != RESUNIT_CENTIMETER) return;
    const double factor = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
    if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x) && x > 0 && x * factor < 1e6)
        img.SetResolutionX(int32_t(std::lround(x * factor)));
    if (TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y) && y > 0 && y * factor < 1e6)
        img.SetResolutionY(int32_t(std::lround(y * factor)));
}

// Note 7: whether a JPEG page's first strip or tile is arithmetic coded (its frame header is
// one of SOF9 to SOF15): such a scan has no floor of bytes per block.
bool JpegArithmetic(TIFF* tif, const TiffIo& io, uint64_t fileBytes)
{
    int err = 0;
    const uint64_t offset = TIFFGetStrileOffsetWithErr(tif, 0, &err);
    const uint64_t bytes = TIFFGetStrileByteCountWithErr(tif, 0, &err);
    if (err || offset >= fileBytes || bytes > fileBytes - offset) return false;
    RasterStream& s = *io.stream;
    const int64_t back = s.Tell();
    uint8_t b[4];
    auto readAt = [&](uint64_t at, size_t n) {
        return at + n <= bytes && s.Seek(io.base + int64_t(offset + at), SEEK_SET) && s.Read(b, n) == n;
    };
    bool arithmetic = false;
    if (readAt(0, 2) && b[0] == 0xFF && b[1] == 0xD8) {
        // Tables and application segments come before the frame header; a few dozen at most.
        uint64_t at = 2;
        for (int segment = 0; segment < 64 && readAt(at, 4) && b[0] == 0xFF; ++segment) {
            const uint8_t marker = b[1];
            if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
                arithmetic = marker >= 0xC9;
                break;
            }
            if (marker == 0xDA || marker == 0xD9) break;
            at += 2 + GetBE16(b + 2);
        }
    }
    s.Seek(back, SEEK_SET);
    return arithmetic;
}

// Note 7 and B7: codings with no floor of bytes per pixel, where a blank strip of any size
// costs a few bytes.
bool Unfloored(TIFF* tif, const PageInfo& p, const TiffIo& io, uint64_t fileBytes)
{
    switch (p.compression) {
    case COMPRESSION_JBIG:
    case COMPRESSION_LERC:
    case COMPRESSION_WEBP: return true;
    case COMPRESSION_JPEG: return JpegArithmetic(tif, io, fileBytes);
    default: return false;
    }
}

// Note 7: whether the page's data ended early (a strip or tile missing or cut, or too few bytes
// for the page under its compression's limit, MostTiffExpansion of tiff_expansion.h).
bool PageDataShort(TIFF* tif, const PageInfo& p, uint64_t fileBytes, bool unfloored)
{
    const bool tiled = TIFFIsTiled(tif);
    const uint32_t count = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    if (count == 0) return true;
    uint64_t present = 0;
    for (uint32_t i = 0; i < count; ++i) {
        int err = 0;
        const uint64_t offset = TIFFGetStrileOffsetWithErr(tif, i, &err);
        const uint64_t bytes = TIFFGetStrileByteCountWithErr(tif, i, &err);
        if (err || bytes == 0 || offset >= fileBytes || bytes > fileBytes - offset) return true;
        present += bytes;
    }
    if (unfloored) return false;
    // Old-style JPEG may keep its tables and the start of its data in an interchange stream of
    // its own.
    uint64_t interchange = 0;
    if (p.compression == COMPRESSION_OJPEG && TIFFGetField(tif, TIFFTAG_JPEGIFBYTECOUNT, &interchange))
        present += std::min(interchange, fileBytes);
    const bool perRow = p.compression == COMPRESSION_CCITTRLE || p.compression == COMPRESSION_CCITTRLEW ||
                        p.compression == COMPRESSION_CCITTFAX3 || p.compression == COMPRESSION_CCITTFAX4 ||
                        p.compression == COMPRESSION_NEXT;
    const TiffExpansion most =
        MostTiffExpansion(p.compression, perRow ? (tiled ? TIFFTileRowSize64(tif) : TIFFScanlineSize64(tif)) : 0);
    if (most.most == 0) return false;
    // SGILog's limit is in pixels: the samples it hands out depend on the format asked for.
    const uint64_t one = most.pixels ? 0 : tiled ? TIFFTileSize64(tif) : TIFFStripSize64(tif);
    uint64_t page = uint64_t(p.width) * p.height, possible = 0;
    if (!most.pixels && __builtin_mul_overflow(uint64_t(count), one, &page)) return true;
    if (__builtin_mul_overflow(present, most.most, &possible)) return false;
    return page > possible;
}

// Note 7: false with "TIFF: file is truncated" when the page's data ended early and what the
// decode holds (the bitmap and its block or band) is more than the file may keep, or when a
// coding without a floor of bytes per pixel makes a large page of a small file (B7).
bool CheckPageData(RasterImage& img, TIFF* tif, const PageInfo& p, const TiffIo& io, uint64_t bitmapBytes)
{
    const int64_t size = io.stream->Size();
    if (size < 0 || SizeOnly(img)) return true;
    const uint64_t fileBytes = uint64_t(std::max<int64_t>(size - io.base, 0));
    if (TruncatedSizeAllowed(bitmapBytes, fileBytes)) return true;
    const bool unfloored = Unfloored(tif, p, io, fileBytes);
    if (!PageDataShort(tif, p, fileBytes, unfloored) && (!unfloored || UnflooredSizeAllowed(bitmapBytes, fileBytes)))
        return true;
    return img.Fail("TIFF: file is truncated");
}

// Note 7: a page whose data broke off while it was read keeps its size (the rest black) only
// within the truncation bound.
bool PageKeptAfterBreak(const TiffIo& io, uint64_t bitmapBytes)
{
    const int64_t size = io.stream->Size();
    return size >= 0 && TruncatedSizeAllowed(bitmapBytes, uint64_t(std::max<int64_t>(size - io.base, 0)));
}

// Note 4: whether libtiff's RGBA reader hands out colours premultiplied by the alpha sample,
// which are then divided out. It premultiplies unassociated alpha of RGB pages only (grey
// with alpha comes as it is stored), passes associated alpha through, and takes an unspecified
// extra sample of a page of more than three samples for associated alpha.
bool RgbaReaderPremultiplied(const PageInfo& p)
{
    switch (p.extraType) {
    case EXTRASAMPLE_ASSOCALPHA: return true;
    case EXTRASAMPLE_UNASSALPHA: return p.photometric == PHOTOMETRIC_RGB;
    default: return p.spp > 3;
    }
}

// Note 8: the rows of libtiff's RGBA band per call: whole strips or rows of tiles (a band cut
// inside one would decode it again), about kBandPixels pixels, at least one strip or tile row.
constexpr uint64_t kBandPixels = uint64_t(1) << 18;

uint32_t BandRows(TIFF* tif, const PageInfo& p)
{
    uint32_t unit = RowsPerStrip(tif, p.height);
    if (TIFFIsTiled(tif)) {
        unit = 0;
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &unit);
        unit = std::clamp<uint32_t>(unit, 1, p.height);
    }
    const uint64_t units = std::max<uint64_t>(1, kBandPixels / (uint64_t(p.width) * unit));
    return uint32_t(std::min<uint64_t>(units * unit, p.height));
}

// Every layout the rows cannot be copied from: libtiff's RGBA reader converts a band of rows
// at a time, which goes into the 24-bit bitmap (note 8).
bool ReadGeneral(RasterImage& img, TIFF* tif, const PageInfo& p, const TiffIo& io)
{
    char message[1024] = {};
    if (!TIFFRGBAImageOK(tif, message)) return CodecFail(img, "TIFF: %s", message);
    const bool alpha = p.extraCount > 0;
    const uint32_t w = p.width, h = p.height;
    const uint32_t bandRows = BandRows(tif, p);
    const uint64_t bandBytes = uint64_t(w) * bandRows * 4;
    const uint64_t bitmapBytes = uint64_t(RasterImage::StrideFor(int32_t(w), 24)) * h + (alpha ? uint64_t(w) * h : 0);
    if (bandBytes > RasterImage::kMaxBlockBytes) return img.Fail("TIFF: image too large");
    if (!CheckPageData(img, tif, p, io, bitmapBytes + bandBytes)) return false;
    if (!CreateForDecode(img, int32_t(w), int32_t(h), 24, kFormatTif)) return false;
    if (SizeOnly(img)) return true;
    if (alpha && !img.AlphaAllocate()) return false;
    // Zeroed by calloc: a page in one strip costs no second pass over its raster.
    std::unique_ptr<uint32_t, decltype(&std::free)> raster(
        static_cast<uint32_t*>(std::calloc(size_t(bandBytes) / 4, 4)), &std::free);
    if (!raster) return img.Fail("TIFF: not enough memory");
    // Note 7: the reader stops at the first strip or tile that does not decode; the page is then
    // cut there.
    TIFFRGBAImage rgba{};
    if (!TIFFRGBAImageBegin(&rgba, tif, 1, message)) return CodecFail(img, "TIFF: %s", message);
    struct End {
        TIFFRGBAImage* rgba;
        ~End() { TIFFRGBAImageEnd(rgba); }
    } end{&rgba};
    // The reader turns the band's rows bottom-up when the page's rows start at the top, as the
    // bitmap's do; its columns it would turn over in place afterwards, so a page whose columns
    // start at the right is asked for as it is stored, and mirrored here.
    const uint16_t o = p.orientation;
    const bool topOrigin = o == ORIENTATION_TOPLEFT || o == ORIENTATION_TOPRIGHT || o == ORIENTATION_LEFTTOP ||
                           o == ORIENTATION_RIGHTTOP;
    const bool mirrored = o == ORIENTATION_TOPRIGHT || o == ORIENTATION_BOTRIGHT || o == ORIENTATION_RIGHTTOP ||
                          o == ORIENTATION_RIGHTBOT;
    rgba.req_orientation = mirrored ? ORIENTATION_BOTRIGHT : ORIENTATION_BOTLEFT;
    const bool divide = alpha && RgbaReaderPremultiplied(p);
    for (uint32_t first = 0; first < h; first += bandRows) {
        const uint32_t rows = std::min(bandRows, h - first);
        // What a strip that does not decode leaves unwritten is black.
        if (first > 0) std::memset(raster.get(), 0, size_t(w) * rows * 4);
        rgba.row_offset = int(first);
        rgba.col_offset = 0;
        const int whole = TIFFRGBAImageGet(&rgba, raster.get(), w, rows);
        for (uint32_t k = 0; k < rows; ++k) {
            // Band row k holds file row first + k, or first + rows - 1 - k when turned.
            const uint32_t fileRow = topOrigin ? first + rows - 1 - k : first + k;
            const int32_t y = int32_t(topOrigin ? h - 1 - fileRow : fileRow);
            uint8_t* dst = img.Row(y);
            const uint32_t* src = raster.get() + size_t(k) * w;
            uint8_t* a = alpha ? img.AlphaPlane() + size_t(y) * w : nullptr;
            for (uint32_t x = 0; x < w; ++x) {
                const uint32_t v = src[mirrored ? w - 1 - x : x];
                uint8_t r = uint8_t(TIFFGetR(v)), g = uint8_t(TIFFGetG(v)), b = uint8_t(TIFFGetB(v));
                if (a) {
                    const uint8_t av = uint8_t(TIFFGetA(v));
                    a[x] = av;
                    if (divide && av && av != 255) {
                        r = uint8_t(std::min(255, (r * 255 + av / 2) / av));
                        g = uint8_t(std::min(255, (g * 255 + av / 2) / av));
                        b = uint8_t(std::min(255, (b * 255 + av / 2) / av));
                    }
                }
                dst[3 * x] = b;
                dst[3 * x + 1] = g;
                dst[3 * x + 2] = r;
            }
        }
        if (!whole || io.dataEnded) {
            if (!PageKeptAfterBreak(io, bitmapBytes + bandBytes)) return img.Fail("TIFF: file is truncated");
            if (!whole) break;
        }
        if (!RowsDone(img, "TIFF", first + rows, h)) return false;
    }
    return true;
}

// A run of `count` pixels of a file row, starting at pixel `left`, into bitmap row dst (and
// alpha row a for RGBA) at the page's depth. Packed runs start on a byte (ClassifyPage); bits
// past the page's width in the row's last byte are cleared.
void PutSpan(const PageInfo& p, Layout layout, const uint8_t* src, uint32_t left, uint32_t count, uint8_t* dst,
             uint8_t* a)
{
    if (layout == Layout::Rgb || layout == Layout::Rgba) {
        const int step = layout == Layout::Rgba ? 4 : 3;
        dst += 3 * size_t(left);
        if (a) a += left;
        for (uint32_t x = 0; x < count; ++x) {
            const uint8_t* px = src + size_t(x) * step;
            uint8_t rr = px[0], gg = px[1], bb = px[2];
            if (a) {
                a[x] = px[3];
                if (p.extraType == EXTRASAMPLE_ASSOCALPHA && px[3] && px[3] != 255) {
                    rr = uint8_t(std::min(255, (rr * 255 + px[3] / 2) / px[3]));
                    gg = uint8_t(std::min(255, (gg * 255 + px[3] / 2) / px[3]));
                    bb = uint8_t(std::min(255, (bb * 255 + px[3] / 2) / px[3]));
                }
            }
            dst[3 * x] = bb;
            dst[3 * x + 1] = gg;
            dst[3 * x + 2] = rr;
        }
    } else if (p.bps == 16) {
        for (uint32_t x = 0; x < count; ++x) {
            uint16_t v;
            std::memcpy(&v, src + 2 * size_t(x), 2);
            dst[left + x] = uint8_t((uint32_t(v) * 255 + 32767) / 65535);
        }
    } else if (p.bps == 2) {
        TwoBitToFourBit(src, dst + left / 2, int32_t(count));
    } else {
        const size_t at = size_t(left) * p.bps / 8, bytes = (size_t(count) * p.bps + 7) / 8;
        std::memcpy(dst + at, src, bytes);
        const unsigned usedBits = unsigned((uint64_t(p.width) * p.bps) % 8);
        if (left + count == p.width && usedBits) dst[at + bytes - 1] &= uint8_t(0xFF << (8 - usedBits));
    }
}

// Tiles, or JBIG's whole strips, into the bitmap at the page's depth: one block decoded at a
// time, each of its rows put in place.
bool ReadBlocks(RasterImage& img, TIFF* tif, const PageInfo& p, Layout layout, const TiffIo& io,
                uint64_t bitmapBytes, size_t blockBytes)
{
    const bool tiled = TIFFIsTiled(tif);
    uint32_t blockWidth = p.width, blockRows = RowsPerStrip(tif, p.height);
    if (tiled) {
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &blockWidth);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &blockRows);
    }
    const tmsize_t rowBytes = tiled ? TIFFTileRowSize(tif) : TIFFScanlineSize(tif);
    std::unique_ptr<uint8_t, decltype(&std::free)> block(static_cast<uint8_t*>(std::malloc(blockBytes)), &std::free);
    if (!block) return img.Fail("TIFF: not enough memory");
    const uint32_t w = p.width, h = p.height;
    for (uint32_t top = 0; top < h; top += blockRows) {
        const uint32_t rows = std::min(blockRows, h - top);
        for (uint32_t left = 0; left < w; left += blockWidth) {
            const uint32_t count = std::min(blockWidth, w - left);
            const tmsize_t got = tiled ? TIFFReadEncodedTile(tif, TIFFComputeTile(tif, left, top, 0, 0), block.get(),
                                                             tmsize_t(blockBytes))
                                       : TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, top, 0), block.get(),
                                                              tmsize_t(blockBytes));
            if (got < 0) return TiffFail(img, io, "cannot read the image data");
            if (io.dataEnded && !PageKeptAfterBreak(io, bitmapBytes)) return img.Fail("TIFF: file is truncated");
            for (uint32_t r = 0; r < rows; ++r) {
                const int32_t y = int32_t(h - 1 - (top + r));
                uint8_t* a = layout == Layout::Rgba ? img.AlphaPlane() + size_t(y) * w : nullptr;
                PutSpan(p, layout, block.get() + size_t(r) * size_t(rowBytes), left, count, img.Row(y), a);
            }
        }
        if (!RowsDone(img, "TIFF", top + rows, h)) return false;
    }
    return true;
}

// The bytes of one decoded block (tile, or JBIG strip) when the page is read in blocks, else 0;
// -1 when its size makes no sense.
int64_t BlockBytes(TIFF* tif, const PageInfo& p)
{
    if (!ReadsBlocks(tif, p)) return 0;
    if (!TIFFIsTiled(tif)) {
        const uint64_t bytes = TIFFStripSize64(tif);
        return bytes && bytes <= RasterImage::kMaxBlockBytes ? int64_t(bytes) : -1;
    }
    uint32_t tw = 0, th = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
    const uint64_t row = TIFFTileRowSize64(tif), bytes = TIFFTileSize64(tif);
    uint64_t rows = 0;
    if (tw == 0 || th == 0 || row == 0 || __builtin_mul_overflow(row, uint64_t(th), &rows) || bytes < rows ||
        bytes > RasterImage::kMaxBlockBytes)
        return -1;
    return int64_t(bytes);
}

bool ReadPage(RasterImage& img, TIFF* tif, const TiffIo& io)
{
    PageInfo p;
    if (!ReadPageInfo(tif, p)) return TiffFail(img, io, "the page has no size");
    if (!CheckDecodeSize(img, "TIFF", p.width, p.height)) return false;
    // libtiff cannot read a strip of this compression: failing here spares the bitmap (the RGBA
    // reader would skip every strip and give a blank picture).
    if (!SizeOnly(img) && !TIFFIsCODECConfigured(p.compression))
        return CodecFail(img, "TIFF: compression %u is not supported", unsigned(p.compression));
    Layout layout = ClassifyPage(tif, p);
    if (layout == Layout::Rgb && p.photometric == PHOTOMETRIC_YCBCR)
        TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    const tmsize_t lineSize = TIFFScanlineSize(tif);
    const int64_t blockBytes = layout == Layout::General ? 0 : BlockBytes(tif, p);
    if (layout != Layout::General && (lineSize <= 0 || blockBytes < 0)) layout = Layout::General;
    if (layout == Layout::General) {
        if (!ReadGeneral(img, tif, p, io)) return false;
        SetTiffResolution(img, tif);
        return true;
    }
    const int depth = layout == Layout::Rgb || layout == Layout::Rgba ? 24 : (p.bps == 2 ? 4 : std::min<int>(p.bps, 8));
    const uint64_t bitmapBytes = uint64_t(RasterImage::StrideFor(int32_t(p.width), depth)) * p.height +
                                 (layout == Layout::Rgba ? uint64_t(p.width) * p.height : 0);
    if (!CheckPageData(img, tif, p, io, bitmapBytes + uint64_t(blockBytes))) return false;
    if (!CreateForDecode(img, int32_t(p.width), int32_t(p.height), depth, kFormatTif)) return false;
    SetTiffResolution(img, tif);
    if (layout == Layout::Grey) {
        const uint32_t levels = p.bps >= 8 ? 256u : (1u << p.bps);
        for (uint32_t i = 0; i < levels; ++i) {
            uint8_t v = uint8_t(i * 255 / (levels - 1));
            if (p.photometric == PHOTOMETRIC_MINISWHITE) v = uint8_t(255 - v);
            img.SetPaletteEntry(i, v, v, v, 0);
        }
    } else if (layout == Layout::Palette) {
        uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
        if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b) || !r || !g || !b)
            return img.Fail("TIFF: the palette image has no colour map");
        const uint32_t n = 1u << p.bps;
        bool eightBit = true;
        for (uint32_t i = 0; i < n; ++i)
            if (r[i] > 255 || g[i] > 255 || b[i] > 255) eightBit = false;
        const int shift = eightBit ? 0 : 8;
        for (uint32_t i = 0; i < n; ++i)
            img.SetPaletteEntry(i, uint8_t(r[i] >> shift), uint8_t(g[i] >> shift), uint8_t(b[i] >> shift), 0);
    }
    if (SizeOnly(img)) return true;
    if (layout == Layout::Rgba && !img.AlphaAllocate()) return false;
    if (blockBytes > 0) return ReadBlocks(img, tif, p, layout, io, bitmapBytes, size_t(blockBytes));

    std::vector<uint8_t> line(size_t(lineSize) + 16);
    const int32_t w = int32_t(p.width), h = int32_t(p.height);
    for (int32_t row = 0; row < h; ++row) {
        if (TIFFReadScanline(tif, line.data(), uint32_t(row), 0) < 0)
            return TiffFail(img, io, "cannot read the image data");
        if (io.dataEnded && !PageKeptAfterBreak(io, bitmapBytes)) return img.Fail("TIFF: file is truncated");
        const int32_t y = h - 1 - row;
        uint8_t* a = layout == Layout::Rgba ? img.AlphaPlane() + size_t(y) * size_t(w) : nullptr;
        PutSpan(p, layout, line.data(), 0, uint32_t(w), img.Row(y), a);
        if (!RowsDone(img, "TIFF", row + 1, h)) return false;
    }
    return true;
}

// ---- write ------------------------------------------------------------------------------

// Uncompressed bytes of one run of strips handed to a thread (note 6).
constexpr size_t kGroupBytes = size_t(1) << 20;

bool PaletteIs(const RasterImage& img, uint8_t first, uint8_t second)
{
    const RgbQuad* p = img.PaletteData();
    return img.PaletteColorCount() == 2 && p[0].rgbRed == first && p[0].rgbGreen == first &&
           p[0].rgbBlue == first && p[1].rgbRed == second && p[1].rgbGreen == second && p[1].rgbBlue == second;
}

// Note 1: the compression to write, or 0 with a text in host.
uint16_t ChooseCompression(RasterImage& host, const RasterImage& img, bool greyRamp8)
{
    const uint32_t word = img.FormatOptions(kFormatTif);
    const int bpp = img.BitsPerPixel();
    uint16_t c = 0;
    switch (word) {
    case 0: c = bpp == 1 && !img.HasAlpha() ? COMPRESSION_CCITTFAX4 : COMPRESSION_LZW; break;
    case 1: c = COMPRESSION_NONE; break;
    case 2: c = COMPRESSION_CCITTRLE; break;
    case 3: c = COMPRESSION_CCITTFAX3; break;
    case 4: c = COMPRESSION_CCITTFAX4; break;
    case 5: c = COMPRESSION_LZW; break;
    case 7: c = COMPRESSION_JPEG; break;
    case 8:
    case 32946: c = COMPRESSION_ADOBE_DEFLATE; break;
    case 32773: c = COMPRESSION_PACKBITS; break;
    default:
        CodecFail(host, "TIFF: compression %u cannot be written", word);
        return 0;
    }
    if ((c == COMPRESSION_CCITTRLE || c == COMPRESSION_CCITTFAX3 || c == COMPRESSION_CCITTFAX4) &&
        (bpp != 1 || img.HasAlpha())) {
        host.Fail("TIFF: CCITT compression needs a 1-bit image");
        return 0;
    }
    if (c == COMPRESSION_JPEG && (img.HasAlpha() || (bpp != 24 && !greyRamp8))) {
        host.Fail("TIFF: JPEG compression needs an 8-bit grey or a 24-bit image without alpha");
        return 0;
    }
    if (!TIFFIsCODECConfigured(c)) {
        CodecFail(host, "TIFF: compression %u is not available in this build", unsigned(c));
        return 0;
    }
    return c;
}

// How one page is laid out in the file: everything the tags say.
struct PageLayout {
    uint16_t compression = COMPRESSION_NONE, photometric = PHOTOMETRIC_MINISBLACK, spp = 1, bps = 1;
    bool alpha = false, predictor = false;
    size_t lineBytes = 0;
    std::vector<uint16_t> map;  // the palette's colour map, 3 x 2^bps entries
};

// Note 1 and 3: the layout of img, or false with a text in host.
bool ChooseLayout(RasterImage& host, const RasterImage& img, PageLayout& L)
{
    const int bpp = img.BitsPerPixel();
    const uint32_t entries = img.PaletteColorCount();
    L.alpha = img.HasAlpha();
    const bool greyRamp = bpp <= 8 && IsGreyRamp(img.PaletteData(), entries);
    L.compression = ChooseCompression(host, img, greyRamp && bpp == 8);
    if (!L.compression) return false;
    L.spp = 1;
    L.bps = uint16_t(bpp);
    if (L.alpha) {
        L.photometric = PHOTOMETRIC_RGB;
        L.spp = 4;
        L.bps = 8;
    } else if (bpp == 24) {
        L.photometric = L.compression == COMPRESSION_JPEG ? PHOTOMETRIC_YCBCR : PHOTOMETRIC_RGB;
        L.spp = 3;
        L.bps = 8;
    } else if (bpp == 1 && PaletteIs(img, 0, 255)) {
        L.photometric = PHOTOMETRIC_MINISBLACK;
    } else if (bpp == 1 && PaletteIs(img, 255, 0)) {
        L.photometric = PHOTOMETRIC_MINISWHITE;
    } else if (greyRamp) {
        L.photometric = PHOTOMETRIC_MINISBLACK;
    } else {
        L.photometric = PHOTOMETRIC_PALETTE;
    }
    // Note 2.
    L.predictor = (L.compression == COMPRESSION_LZW || L.compression == COMPRESSION_ADOBE_DEFLATE) && L.bps == 8 &&
                  (L.spp >= 3 || L.photometric == PHOTOMETRIC_MINISBLACK);
    if (L.photometric == PHOTOMETRIC_PALETTE) {
        const uint32_t n = 1u << bpp;
        L.map.assign(size_t(n) * 3, 0);
        const RgbQuad* pal = img.PaletteData();
        for (uint32_t i = 0; i < entries && i < n; ++i) {
            L.map[i] = uint16_t(pal[i].rgbRed * 257);
            L.map[n + i] = uint16_t(pal[i].rgbGreen * 257);
            L.map[2 * n + i] = uint16_t(pal[i].rgbBlue * 257);
        }
    }
    L.lineBytes = L.spp > 1 ? size_t(img.Width()) * L.spp : (size_t(img.Width()) * bpp + 7) / 8;
    return true;
}

// The tags of a page of `height` rows. The strip writers below give each their own handle the
// same tags, so that libtiff's codec sees the same page.
void SetPageTags(TIFF* tif, const RasterImage& img, const PageLayout& L, uint32_t height, int page, int pages)
{
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(img.Width()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, L.bps);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, L.spp);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, L.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, L.compression);
    if (L.alpha) {
        const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    if (L.compression == COMPRESSION_JPEG) {
        TIFFSetField(tif, TIFFTAG_JPEGQUALITY, std::clamp(int(std::lround(img.SaveQuality())), 1, 100));
        if (L.photometric == PHOTOMETRIC_YCBCR) TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    }
    if (L.predictor) TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    if (!L.map.empty()) {
        const size_t n = L.map.size() / 3;
        TIFFSetField(tif, TIFFTAG_COLORMAP, L.map.data(), L.map.data() + n, L.map.data() + 2 * n);
    }
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(img.ResolutionX()));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(img.ResolutionY()));
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    if (pages > 1) {
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(tif, TIFFTAG_PAGENUMBER, uint16_t(page), uint16_t(pages));
    }
}

// File row `row` (top first) of img as the TIFF stores it: RGB(A) order or the packed indices.
void FillLine(const RasterImage& img, const PageLayout& L, int32_t row, uint8_t* line)
{
    const int32_t w = img.Width();
    const int32_t y = img.Height() - 1 - row;
    const uint8_t* src = img.Row(y);
    if (L.alpha) {
        const uint8_t* a = img.AlphaPlane() + size_t(y) * size_t(w);
        for (int32_t x = 0; x < w; ++x) {
            const RgbQuad c = img.PixelColorAtFast(x, y);
            line[4 * size_t(x)] = c.rgbRed;
            line[4 * size_t(x) + 1] = c.rgbGreen;
            line[4 * size_t(x) + 2] = c.rgbBlue;
            line[4 * size_t(x) + 3] = a[x];
        }
    } else if (L.spp == 3) {
        for (int32_t x = 0; x < w; ++x) {
            line[3 * size_t(x)] = src[3 * x + 2];
            line[3 * size_t(x) + 1] = src[3 * x + 1];
            line[3 * size_t(x) + 2] = src[3 * x];
        }
    } else {
        std::memcpy(line, src, L.lineBytes);
    }
}

// Note 6: a run of whole strips compressed by a handle of its own over memory.
struct StripGroup {
    uint32_t firstStrip = 0, strips = 0;
    std::vector<uint8_t> bytes;    // the strips' compressed data, one after the other
    std::vector<uint64_t> sizes;   // bytes of each strip
    bool done = false;
    std::string error;             // empty when it worked
};

void CompressGroup(const RasterImage& img, const PageLayout& L, uint32_t rowsPerStrip, int page, int pages,
                   StripGroup& g)
{
    const uint32_t h = uint32_t(img.Height());
    const uint32_t firstRow = g.firstStrip * rowsPerStrip;
    const uint32_t rows = std::min<uint32_t>(g.strips * rowsPerStrip, h - firstRow);
    RasterMemoryFile memory;
    memory.OpenEmpty();
    TiffIo io;
    io.stream = &memory;
    TiffHandle t;
    t.tif = OpenTiff(io, "w");
    if (!t.tif) {
        g.error = io.error[0] ? io.error : "cannot start the encoder";
        return;
    }
    SetPageTags(t.tif, img, L, rows, page, pages);
    TIFFSetField(t.tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    std::vector<uint8_t> data(size_t(rows) * L.lineBytes + 16);
    for (uint32_t r = 0; r < rows; ++r) FillLine(img, L, int32_t(firstRow + r), data.data() + size_t(r) * L.lineBytes);
    for (uint32_t k = 0; k < g.strips; ++k) {
        const uint32_t stripRows = std::min(rowsPerStrip, rows - k * rowsPerStrip);
        if (TIFFWriteEncodedStrip(t.tif, k, data.data() + size_t(k) * rowsPerStrip * L.lineBytes,
                                  tmsize_t(size_t(stripRows) * L.lineBytes)) < 0) {
            g.error = io.error[0] ? io.error : "cannot write the image data";
            return;
        }
    }
    uint64_t* offsets = nullptr;
    uint64_t* counts = nullptr;
    if (!TIFFGetField(t.tif, TIFFTAG_STRIPOFFSETS, &offsets) || !TIFFGetField(t.tif, TIFFTAG_STRIPBYTECOUNTS, &counts) ||
        !offsets || !counts) {
        g.error = "cannot write the image data";
        return;
    }
    const std::vector<uint8_t>& written = memory.Buffer();
    for (uint32_t k = 0; k < g.strips; ++k) {
        if (offsets[k] > written.size() || counts[k] > written.size() - offsets[k]) {
            g.error = "cannot write the image data";
            return;
        }
        g.bytes.insert(g.bytes.end(), written.begin() + ptrdiff_t(offsets[k]),
                       written.begin() + ptrdiff_t(offsets[k] + counts[k]));
        g.sizes.push_back(counts[k]);
    }
}

// Note 6: strips compressed on `threads` threads, written in order by the calling thread. At
// most a window of groups waits compressed in memory at any time.
bool WriteStripsInParallel(RasterImage& host, TIFF* tif, RasterImage& img, const PageLayout& L, int page, int pages,
                           int threads, const TiffIo& io)
{
    const uint32_t h = uint32_t(img.Height());
    const uint32_t rowsPerStrip = RowsPerStrip(tif, h);
    const uint32_t strips = (h + rowsPerStrip - 1) / rowsPerStrip;
    const size_t stripBytes = size_t(rowsPerStrip) * L.lineBytes;
    const uint32_t perGroup = uint32_t(std::clamp<size_t>(kGroupBytes / std::max<size_t>(stripBytes, 1), 1, strips));
    std::vector<StripGroup> groups((strips + perGroup - 1) / perGroup);
    for (size_t i = 0; i < groups.size(); ++i) {
        groups[i].firstStrip = uint32_t(i) * perGroup;
        groups[i].strips = std::min(perGroup, strips - groups[i].firstStrip);
    }
    const size_t window = size_t(threads) * 2;
    std::mutex m;
    std::condition_variable cv;
    size_t next = 0, written = 0;
    bool stop = false;
    auto worker = [&] {
        for (;;) {
            size_t g;
            {
                std::unique_lock<std::mutex> lock(m);
                cv.wait(lock, [&] { return stop || next >= groups.size() || next < written + window; });
                if (stop || next >= groups.size()) return;
                g = next++;
            }
            CompressGroup(img, L, rowsPerStrip, page, pages, groups[g]);
            std::lock_guard<std::mutex> lock(m);
            groups[g].done = true;
            cv.notify_all();
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(size_t(threads));
    for (int i = 0; i < threads; ++i) pool.emplace_back(worker);
    auto finish = [&](bool ok) {
        {
            std::lock_guard<std::mutex> lock(m);
            stop = true;
        }
        cv.notify_all();
        for (std::thread& t : pool) t.join();
        return ok;
    };
    for (size_t i = 0; i < groups.size(); ++i) {
        StripGroup& g = groups[i];
        {
            std::unique_lock<std::mutex> lock(m);
            cv.wait(lock, [&] { return g.done; });
        }
        if (!g.error.empty()) {
            CodecFail(host, "TIFF: %s", g.error.c_str());
            return finish(false);
        }
        size_t at = 0;
        for (uint32_t k = 0; k < g.strips; ++k) {
            if (TIFFWriteRawStrip(tif, g.firstStrip + k, g.bytes.data() + at, tmsize_t(g.sizes[k])) < 0) {
                TiffFail(host, io, "cannot write the image data");
                return finish(false);
            }
            at += size_t(g.sizes[k]);
        }
        std::vector<uint8_t>().swap(g.bytes);
        {
            std::lock_guard<std::mutex> lock(m);
            written = i + 1;
        }
        cv.notify_all();
        const uint32_t rowsDone = std::min<uint32_t>(h, (g.firstStrip + g.strips) * rowsPerStrip);
        if (!RowsDone(host, "TIFF", rowsDone, h)) return finish(false);
    }
    return finish(true);
}

bool WritePage(RasterImage& host, TIFF* tif, RasterImage& img, int page, int pages, const TiffIo& io)
{
    const int32_t h = img.Height();
    PageLayout L;
    if (!ChooseLayout(host, img, L)) return false;
    SetPageTags(tif, img, L, uint32_t(h), page, pages);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));

    // Note 6: the LZW strips of a large page on several threads.
    const int threads = L.compression == COMPRESSION_LZW ? kitops::RowThreadCount(h, int64_t(L.lineBytes)) : 1;
    if (threads > 1) {
        if (!WriteStripsInParallel(host, tif, img, L, page, pages, threads, io)) return false;
    } else {
        // Whole strips at a time: libtiff then encodes each strip in one call instead of
        // gathering it line by line.
        const uint32_t rowsPerStrip = RowsPerStrip(tif, uint32_t(h));
        std::vector<uint8_t> strip(size_t(rowsPerStrip) * L.lineBytes + 16);
        for (uint32_t first = 0, k = 0; first < uint32_t(h); first += rowsPerStrip, ++k) {
            const uint32_t rows = std::min(rowsPerStrip, uint32_t(h) - first);
            for (uint32_t r = 0; r < rows; ++r)
                FillLine(img, L, int32_t(first + r), strip.data() + size_t(r) * L.lineBytes);
            if (TIFFWriteEncodedStrip(tif, k, strip.data(), tmsize_t(size_t(rows) * L.lineBytes)) < 0)
                return TiffFail(host, io, "cannot write the image data");
            if (!RowsDone(host, "TIFF", int32_t(first + rows), h)) return false;
        }
    }
    if (!TIFFWriteDirectory(tif)) return TiffFail(host, io, "cannot write the page");
    return true;
}

bool WritePages(RasterImage& host, RasterStream& s, RasterImage* const* images, int count)
{
    TiffIo io;
    io.stream = &s;
    io.base = std::max<int64_t>(s.Tell(), 0);
    // Every page's compression is checked before the file is touched.
    for (int i = 0; i < count; ++i) {
        const RasterImage& img = *images[i];
        const bool greyRamp = img.BitsPerPixel() == 8 && IsGreyRamp(img.PaletteData(), img.PaletteColorCount());
        if (!ChooseCompression(host, img, greyRamp)) return false;
    }
    TiffHandle t;
    t.tif = OpenTiff(io, "w");
    if (!t.tif) return TiffFail(host, io, "cannot start the encoder");
    for (int i = 0; i < count; ++i)
        if (!WritePage(host, t.tif, *images[i], i, count, io)) return false;
    t.Close();
    if (io.error[0]) return TiffFail(host, io, "write error");
    if (s.WriteFailed()) return host.Fail("TIFF: write error");
    return true;
}

}  // namespace

bool TifProbe(const uint8_t* head, size_t size)
{
    if (size < 4) return false;
    return (head[0] == 'I' && head[1] == 'I' && (head[2] == 42 || head[2] == 43) && head[3] == 0) ||
           (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && (head[3] == 42 || head[3] == 43));
}

bool TifDecode(RasterImage& img, RasterStream& s)
{
    TiffIo io;
    io.stream = &s;
    io.base = std::max<int64_t>(s.Tell(), 0);
    TiffHandle t;
    t.tif = OpenTiff(io, "rm");
    if (!t.tif) return TiffFail(img, io, "not a TIFF file");
    const tdir_t pages = TIFFNumberOfDirectories(t.tif);
    if (pages < 1) return TiffFail(img, io, "the file has no pages");
    const int32_t index = img.FrameIndex();
    if (index < 0 || uint32_t(index) >= pages)
        return CodecFail(img, "TIFF: page %d does not exist (the file has %u)", int(index) + 1, unsigned(pages));

    if (!img.LoadAllFrames()) {
        if (!TIFFSetDirectory(t.tif, tdir_t(index))) return TiffFail(img, io, "cannot read the page");
        if (!ReadPage(img, t.tif, io)) return false;
        img.SetFrameCount(int32_t(pages));
        return true;
    }
    // Every page as a frame; the image itself is the page of its frame index.
    std::vector<std::unique_ptr<RasterImage>> frames;
    uint64_t kept = 0;
    // Pages in file order, each directory read once after the one before it.
    if (!TIFFSetDirectory(t.tif, 0)) return TiffFail(img, io, "cannot read the page");
    for (tdir_t i = 0; i < pages; ++i) {
        auto frame = std::make_unique<RasterImage>();
        frame->CopyInfoRecord(img);
        frame->SetFrameIndex(int32_t(i));
        if (i > 0 && !TIFFReadDirectory(t.tif)) return TiffFail(img, io, "cannot read the page");
        io.dataEnded = false;
        if (!ReadPage(*frame, t.tif, io)) return img.Fail(frame->LastErrorText());
        kept += frame->DibSize();
        if (kept > RasterImage::kMaxBlockBytes) return img.Fail("TIFF: too many pages to keep in memory");
        frame->SetFrameCount(int32_t(pages));
        frames.push_back(std::move(frame));
    }
    if (!img.CopyFrom(*frames[size_t(index)], true, false, true)) return false;
    img.FramesCreate();
    for (auto& frame : frames) img.FrameAdd(std::move(frame));
    img.SetFrameCount(int32_t(pages));
    img.SetFrameIndex(index);
    return true;
}

bool TifEncode(RasterImage& img, RasterStream& s)
{
    RasterImage* one[] = {&img};
    return WritePages(img, s, one, 1);
}

bool TifEncodeMultipage(RasterImage& host, RasterStream& s, RasterImage* const* images, int count)
{
    return WritePages(host, s, images, count);
}

}  // namespace kitcodec
