// codec_emf.cpp: enhanced metafiles (EMF), read under format id 10 beside WMF, over libemf2svg
// (records to SVG) and librsvg with cairo (SVG to pixels).
//
//   ReadEmfHeader            the header record (emf_metafile.h)
//   RenderEnhancedMetafile   the metafile stretched over a picture of a given size (emf_metafile.h)
//   EmfDecode                a file's metafile at its own size; called by the WMF codec for EMF data
//
// Notes:
//  1. Size of a file's picture: the header's frame (rclFrame, 0.01 mm) at 96 dots per inch,
//     width = (right - left) x 96 / 2540 and height = (bottom - top) x 96 / 2540, each rounded
//     to the nearest pixel; a frame that gives less than one pixel either way is replaced by
//     the bounds (rclBounds, the reference device's pixels), width = right - left and height =
//     bottom - top. As for WMF, when the longer side exceeds kMaxSide pixels the picture is
//     scaled down to it, keeping the aspect. The size passes the kit's decode limits before
//     any record is read.
//  2. What is drawn: the area of the header's bounds, stretched over the whole picture (as the
//     system's metafile player stretches a metafile into a rectangle), on white, 24 bits.
//     Bounds that are empty (right <= left or bottom <= top) draw nothing and fail.
//  3. The record stream is checked before the library sees it, because the library trusts
//     the sizes it reads:
//     a. the header record is the first, at least 88 bytes, a multiple of 4 and inside the
//        file; its nBytes covers at least the header and at most the file (bytes beyond
//        nBytes are ignored);
//     b. every record is at least 8 bytes, a multiple of 4 and ends inside nBytes; no second
//        header record;
//     c. the stream ends with an end-of-file record (EMR_EOF), and nRecords counts exactly
//        the records up to and including it; what follows it is not passed on;
//     d. records that create, select or delete an object name an entry of the header's
//        object table (1 .. nHandles - 1) or, for select and delete, a stock object.
//     A stream that breaks one of these fails with a text that names the rule.
//  4. libemf2svg is given only the checked stream, with EMF+ records ignored (the EMF records
//     that such files carry beside them are drawn). Its calls are serialised by one lock:
//     the library does not say that it may run on several threads at once.
//  5. The SVG is drawn in tiles of at most kTile x kTile pixels (cairo's surfaces are limited
//     to 32767 pixels a side, and a tile bounds the drawing memory); progress is reported and
//     the abort flag read after each band of tiles.
//  6. Text is drawn with the fonts fontconfig finds; pictures inside the metafile are drawn
//     as the library converts them.
#include "kit/codecs/codec_common.h"
#include "kit/codecs/emf_metafile.h"

#include <cairo.h>
#include <emf2svg.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace kitcodec {

namespace {

constexpr unsigned kMaxSide = 4096;  // as for WMF: 16 million pixels at most
constexpr int32_t kTile = 2048;
constexpr size_t kMinHeaderBytes = 88;

// Record types the checks of note 3 name.
enum : uint32_t {
    kEmrHeader = 1,
    kEmrEof = 14,
    kEmrSelectObject = 37,
    kEmrCreatePen = 38,
    kEmrCreateBrushIndirect = 39,
    kEmrDeleteObject = 40,
    kEmrSelectPalette = 48,
    kEmrCreatePalette = 49,
    kEmrSetPaletteEntries = 50,
    kEmrResizePalette = 51,
    kEmrExtCreateFontIndirectW = 82,
    kEmrCreateMonoBrush = 93,
    kEmrCreateDibPatternBrushPt = 94,
    kEmrExtCreatePen = 95,
    kEmrCreateColorSpace = 99,
    kEmrCreateColorSpaceW = 122,
};
constexpr uint32_t kStockObject = 0x80000000u;

bool CreatesObject(uint32_t type)
{
    switch (type) {
    case kEmrCreatePen: case kEmrCreateBrushIndirect: case kEmrCreatePalette:
    case kEmrExtCreateFontIndirectW: case kEmrCreateMonoBrush: case kEmrCreateDibPatternBrushPt:
    case kEmrExtCreatePen: case kEmrCreateColorSpace: case kEmrCreateColorSpaceW:
    case kEmrSetPaletteEntries: case kEmrResizePalette:
        return true;
    default:
        return false;
    }
}

bool UsesObject(uint32_t type)
{
    return type == kEmrSelectObject || type == kEmrDeleteObject || type == kEmrSelectPalette;
}

// Note 3: checks the stream and tells how many bytes of it the library gets.
bool CheckRecords(RasterImage& img, const uint8_t* data, size_t size, const EmfHeader& header, size_t& used)
{
    const uint32_t headerBytes = GetLE32(data + 4);
    if (headerBytes < kMinHeaderBytes || headerBytes % 4 != 0 || headerBytes > size)  // 3a
        return img.Fail("EMF: the header record's size is wrong");
    if (header.bytes < headerBytes || header.bytes > size)
        return img.Fail("EMF: the header gives a file size that the file does not have");
    size_t at = headerBytes;
    uint64_t count = 1;
    for (;;) {
        if (header.bytes - at < 8) return img.Fail("EMF: the records end without an end-of-file record");  // 3c
        const uint32_t type = GetLE32(data + at);
        const uint32_t length = GetLE32(data + at + 4);
        if (length < 8 || length % 4 != 0 || length > header.bytes - at)  // 3b
            return CodecFail(img, "EMF: record %llu has a wrong size", static_cast<unsigned long long>(count + 1));
        ++count;
        if (type == kEmrHeader) return img.Fail("EMF: a second header record");
        if (CreatesObject(type) || UsesObject(type)) {  // 3d
            if (length < 12) return CodecFail(img, "EMF: record %llu is too short", static_cast<unsigned long long>(count));
            const uint32_t index = GetLE32(data + at + 8);
            const bool stock = UsesObject(type) && (index & kStockObject) != 0;
            if (!stock && (index == 0 || index >= header.handles))
                return CodecFail(img, "EMF: record %llu names object %u outside the object table",
                                 static_cast<unsigned long long>(count), index);
        }
        at += length;
        if (type == kEmrEof) break;
    }
    if (count != header.records) return img.Fail("EMF: the header's record count does not match the records");
    used = at;
    return true;
}

struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};
struct HandleUnref {
    void operator()(RsvgHandle* h) const { g_object_unref(h); }
};
struct SurfaceDestroy {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDestroy {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct ErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};

std::mutex& LibraryLock()
{
    static std::mutex lock;
    return lock;
}

// Note 4: the checked records as SVG at the bounds' own size.
bool ToSvg(RasterImage& img, const uint8_t* data, size_t size, std::vector<char>& svg)
{
    std::vector<char> records(data, data + size);  // the library's argument is not const
    char nameSpace[] = "";
    generatorOptions options{};
    options.nameSpace = nameSpace;
    options.verbose = false;
    options.emfplus = false;
    options.svgDelimiter = true;
    options.imgWidth = 0;
    options.imgHeight = 0;
    char* out = nullptr;
    size_t outLength = 0;
    int ok = 0;
    {
        std::lock_guard<std::mutex> hold(LibraryLock());
        ok = emf2svg(records.data(), records.size(), &out, &outLength, &options);
    }
    std::unique_ptr<char, FreeDeleter> owned(out);
    if (!ok || !out || outLength == 0) return img.Fail("EMF: the metafile's records cannot be read");
    svg.assign(out, out + outLength);
    return true;
}

}  // namespace

bool EmfDecode(RasterImage& img, const uint8_t* data, size_t size);

bool EmfDecode(RasterImage& img, const uint8_t* data, size_t size)
{
    EmfHeader header;
    if (!ReadEmfHeader(data, size, header)) return img.Fail("EMF: not an enhanced metafile");
    // Note 1.
    const int64_t frameWidth = int64_t(header.frameRight) - header.frameLeft;
    const int64_t frameHeight = int64_t(header.frameBottom) - header.frameTop;
    int64_t width = (frameWidth * 96 * 2 + 2540) / (2540 * 2);
    int64_t height = (frameHeight * 96 * 2 + 2540) / (2540 * 2);
    if (frameWidth <= 0 || frameHeight <= 0 || width < 1 || height < 1) {
        width = int64_t(header.boundsRight) - header.boundsLeft;
        height = int64_t(header.boundsBottom) - header.boundsTop;
    }
    if (width < 1 || height < 1) return img.Fail("EMF: the metafile has no size");
    const int64_t longer = std::max(width, height);
    if (longer > kMaxSide) {
        width = std::max<int64_t>(1, width * kMaxSide / longer);
        height = std::max<int64_t>(1, height * kMaxSide / longer);
    }
    if (!CheckDecodeSize(img, "EMF", width, height)) return false;
    if (SizeOnly(img)) return img.Create(int32_t(width), int32_t(height), 24, kFormatWmf);
    if (!RenderEnhancedMetafile(img, data, size, int32_t(width), int32_t(height))) return false;
    img.SetFrameCount(1);
    return true;
}

}  // namespace kitcodec

using namespace kitcodec;

bool ReadEmfHeader(const uint8_t* data, size_t size, EmfHeader& header)
{
    if (!data || size < kMinHeaderBytes || GetLE32(data) != kEmrHeader || GetLE32(data + 40) != 0x464D4520)
        return false;
    auto s32 = [data](size_t at) { return int32_t(GetLE32(data + at)); };
    header.boundsLeft = s32(8);
    header.boundsTop = s32(12);
    header.boundsRight = s32(16);
    header.boundsBottom = s32(20);
    header.frameLeft = s32(24);
    header.frameTop = s32(28);
    header.frameRight = s32(32);
    header.frameBottom = s32(36);
    header.bytes = GetLE32(data + 48);
    header.records = GetLE32(data + 52);
    header.handles = GetLE16(data + 56);
    return true;
}

namespace {

bool Render(RasterImage& img, const uint8_t* data, size_t size, int32_t width, int32_t height)
{
    EmfHeader header;
    if (!ReadEmfHeader(data, size, header)) return img.Fail("EMF: not an enhanced metafile");
    if (!CheckDecodeSize(img, "EMF", width, height)) return false;
    if (int64_t(header.boundsRight) <= header.boundsLeft || int64_t(header.boundsBottom) <= header.boundsTop)
        return img.Fail("EMF: the metafile's bounds are empty");  // note 2
    size_t used = 0;
    if (!CheckRecords(img, data, size, header, used)) return false;

    std::vector<char> svg;
    if (!ToSvg(img, data, used, svg)) return false;
    GError* rawError = nullptr;
    std::unique_ptr<RsvgHandle, HandleUnref> handle(
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &rawError));
    std::unique_ptr<GError, ErrorFree> error(rawError);
    if (!handle) return img.Fail("EMF: the metafile cannot be drawn");
    svg = {};
    double svgWidth = 0, svgHeight = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &svgWidth, &svgHeight) || !(svgWidth > 0) ||
        !(svgHeight > 0))
        return img.Fail("EMF: the metafile draws nothing");

    if (!img.Create(width, height, 24, kFormatWmf)) return false;
    // Note 5.
    for (int32_t top = 0; top < height; top += kTile) {
        const int32_t rows = std::min(kTile, height - top);
        for (int32_t left = 0; left < width; left += kTile) {
            const int32_t columns = std::min(kTile, width - left);
            std::unique_ptr<cairo_surface_t, SurfaceDestroy> surface(
                cairo_image_surface_create(CAIRO_FORMAT_RGB24, columns, rows));
            if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return img.Fail("EMF: not enough memory");
            std::unique_ptr<cairo_t, ContextDestroy> cr(cairo_create(surface.get()));
            cairo_set_source_rgb(cr.get(), 1, 1, 1);
            cairo_paint(cr.get());
            cairo_translate(cr.get(), -double(left), -double(top));
            cairo_scale(cr.get(), double(width) / svgWidth, double(height) / svgHeight);
            const RsvgRectangle viewport{0, 0, svgWidth, svgHeight};
            GError* drawError = nullptr;
            const bool drawn = rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &drawError);
            if (drawError) g_error_free(drawError);
            if (!drawn || cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS)
                return img.Fail("EMF: the metafile cannot be drawn");
            cr.reset();
            cairo_surface_flush(surface.get());
            const uint8_t* pixels = cairo_image_surface_get_data(surface.get());
            const int stride = cairo_image_surface_get_stride(surface.get());
            for (int32_t y = 0; y < rows; ++y) {
                const auto* src = reinterpret_cast<const uint32_t*>(pixels + size_t(y) * size_t(stride));
                uint8_t* dst = img.Row(height - 1 - (top + y)) + size_t(left) * 3;
                for (int32_t x = 0; x < columns; ++x) {
                    const uint32_t p = src[x];  // x8r8g8b8 in the machine's order
                    dst[3 * x] = uint8_t(p);
                    dst[3 * x + 1] = uint8_t(p >> 8);
                    dst[3 * x + 2] = uint8_t(p >> 16);
                }
            }
        }
        if (!RowsDone(img, "EMF", top + rows, height)) return false;
    }
    return true;
}

}  // namespace

bool RenderEnhancedMetafile(RasterImage& img, const uint8_t* data, size_t size, int32_t width, int32_t height)
{
    if (Render(img, data, size, width, height)) return true;
    img.Destroy();  // the text stays
    return false;
}
