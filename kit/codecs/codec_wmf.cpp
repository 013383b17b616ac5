// codec_wmf.cpp: Windows metafiles (format id 10) over libwmf, read only.
//
//   WmfProbe    (codec_signatures.cpp) placeable metafiles (D7 CD C6 9A), standard metafiles (type 1 or 2, header of
//               9 words) and enhanced metafiles (EMR_HEADER with the " EMF" signature)
//   WmfDecode   a WMF rendered to a 24-bit picture; EMF data is handed to EmfDecode
//               (codec_emf.cpp)
//
// Notes:
//  1. The picture is the area the records draw on (libwmf's scanned bounding box), at the
//     metafile's own size at 96 dots per inch; parts of the frame that no record reaches are
//     not part of it. When the longer side exceeds kMaxSide pixels the picture is scaled down
//     to it, keeping the aspect. The size comes from the header alone, so a file of a few
//     bytes can ask for the largest picture; drawing it (libwmf's renderer, its PNG and our
//     reading of it) costs about a second per 16 million pixels, which is why the side is
//     capped at 4096 (42 inches at 96 dots per inch) rather than at the kit's pixel limit.
//  2. libwmf renders through its GD layer into a PNG written to a memory stream; the PNG is
//     decoded by the kit's own PNG decoder. Transparent parts are composed over white.
//  3. libwmf reports failures through its error state (no jumps); its error and debug
//     reports are switched off, and non-fatal glitches of a file are ignored.
//  4. Text is drawn with the fonts libwmf finds on the system; without them text records
//     draw nothing.
//  5. Enhanced metafiles (EMF) share the format id; codec_emf.cpp reads them.
//  6. The header's largest-record size must fit in the file: libwmf allocates a buffer of
//     that size before it reads any record.
//  7. Drawing is bounded: a record of a few bytes can ask the renderer for the whole picture
//     (a fill) or far more (a wide pen is drawn by stamping its square at every point of the
//     outline, so a pen as wide as the picture costs the picture's area per point). Before
//     each record is drawn its cost is counted in pixels touched: the filled area (at most
//     the picture), the outline's length times the pen's square, the picture four times for a
//     flood fill. When the total would pass 2^28 + 16 per pixel of the picture + 4096 per
//     byte of the file (a second or two of drawing for a small file; a large file that
//     draws little never meets it), the record is not drawn, the player stops and the decode
//     fails with "WMF: the metafile is too costly to draw".
//  8. libwmf trusts two things a file can break: a pattern brush whose bitmap could not be
//     read keeps stale bitmap fields (drawing with it divides by zero or allocates gigabytes),
//     and a pen may be far wider than the picture. A pattern brush is drawn only with a
//     bitmap the library did read; otherwise it fills nothing. Such a pen is drawn twice the
//     picture's diagonal wide, which covers as much of the picture.
//  9. libwmf allocates a bitmap record's pixels at the size its header gives before reading
//     its bits (30000 x 30000 from 40 bytes of bits: 2.7 GB). Before the library reads one,
//     the header must lie inside the record, give a width and height of at least one pixel
//     and at most the kit's pixel limit, and leave room in the record for its colour table
//     and its bits: the whole rows for uncompressed bits, for run-length bits at least one
//     byte per 512 pixels beyond the first million (a run of two bytes draws at most 255
//     pixels; the format's skips draw none but may pass many). A record that breaks this
//     stops the player and the decode fails with "WMF: a bitmap record gives a size that its
//     data does not hold". A bitmap of no pixels, of an unknown header, depth or compression
//     is not given to the library, and draws nothing (as one it cannot read).
#include "kit/codecs/codec_common.h"
#include "kit/codecs/codec_signatures.h"

#include <libwmf/api.h>
#include <libwmf/gd.h>
#include <libwmf/ipa.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace kitcodec {

bool PngDecode(RasterImage& img, RasterStream& stream);
bool EmfDecode(RasterImage& img, const uint8_t* data, size_t size);

namespace {

constexpr size_t kMaxWmfBytes = size_t(256) << 20;
constexpr unsigned kMaxSide = 4096;

bool IsPlaceable(const uint8_t* p, size_t size) { return IsPlaceableWmf(p, size); }
bool IsStandard(const uint8_t* p, size_t size) { return IsStandardWmf(p, size); }
bool IsEmf(const uint8_t* p, size_t size) { return IsEnhancedMetafile(p, size); }

// Note 9: what becomes of a bitmap (a device-independent bitmap: header, colour table, bits)
// of length bytes at p.
enum class BitmapCheck { Read, Skip, Refuse };
BitmapCheck CheckBitmap(const unsigned char* p, long length)
{
    if (!p || length < 12) return BitmapCheck::Skip;
    const uint32_t headerBytes = GetLE32(p);
    int64_t width = 0, height = 0;
    unsigned bpp = 0;
    uint32_t compression = 0, colorsUsed = 0;
    size_t entryBytes = 4;
    if (headerBytes == 12) {  // the old core header
        width = GetLE16(p + 4);
        height = GetLE16(p + 6);
        bpp = GetLE16(p + 10);
        entryBytes = 3;
    } else if (headerBytes >= 40 && headerBytes <= uint64_t(length)) {
        width = int32_t(GetLE32(p + 4));
        height = int32_t(GetLE32(p + 8));
        bpp = GetLE16(p + 14);
        compression = GetLE32(p + 16);
        colorsUsed = GetLE32(p + 32);
    } else {
        return BitmapCheck::Skip;
    }
    if (height < 0) height = -height;  // rows top down
    if (width == 0 || height == 0) return BitmapCheck::Skip;
    if (width < 0 || uint64_t(width) * uint64_t(height) > RasterImage::kMaxPixels) return BitmapCheck::Refuse;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return BitmapCheck::Skip;
    uint64_t entries = colorsUsed;
    if (bpp <= 8 && (entries == 0 || entries > (1u << bpp))) entries = 1u << bpp;
    const uint64_t table = entries * entryBytes + (compression == 3 && headerBytes == 40 ? 12 : 0);  // masks
    if (headerBytes + table > uint64_t(length)) return BitmapCheck::Refuse;
    const uint64_t bits = uint64_t(length) - headerBytes - table;
    const uint64_t pixels = uint64_t(width) * uint64_t(height);
    switch (compression) {
    case 0:  // BI_RGB
    case 3:  // BI_BITFIELDS
        return (uint64_t(width) * bpp + 31) / 32 * 4 * uint64_t(height) <= bits ? BitmapCheck::Read : BitmapCheck::Refuse;
    case 1:  // BI_RLE8
    case 2:  // BI_RLE4
        return pixels <= (uint64_t(1) << 20) + 512 * bits ? BitmapCheck::Read : BitmapCheck::Refuse;
    default:
        return BitmapCheck::Skip;
    }
}

// Note 7: what libwmf's renderer will spend on the records, counted before each is drawn;
// note 8: the brush and pen each record is drawn with, made safe first.
class DrawBudget {
public:
    DrawBudget(wmfAPI* api, const wmfD_Rect& bbox, unsigned width, unsigned height, size_t fileBytes)
        : m_api(api), m_width(width), m_height(height)
    {
        const double boxW = double(bbox.BR.x) - bbox.TL.x, boxH = double(bbox.BR.y) - bbox.TL.y;
        m_scaleX = boxW > 0 ? width / boxW : 1;
        m_scaleY = boxH > 0 ? height / boxH : 1;
        m_limit = kBase + kPerPixel * double(width) * height + kPerFileByte * double(fileBytes);
        auto* fr = static_cast<wmfFunctionReference*>(api->function_reference);
        m_library = *fr;
        api->user_data = this;
        using FR = wmfFunctionReference;
        fr->flood_interior = [](wmfAPI* a, wmfFlood_t* d) { Of(a).Flood(a, d, &FR::flood_interior); };
        fr->flood_exterior = [](wmfAPI* a, wmfFlood_t* d) { Of(a).Flood(a, d, &FR::flood_exterior); };
        fr->draw_pie = [](wmfAPI* a, wmfDrawArc_t* d) { Of(a).Arc(a, d, &FR::draw_pie); };
        fr->draw_chord = [](wmfAPI* a, wmfDrawArc_t* d) { Of(a).Arc(a, d, &FR::draw_chord); };
        fr->draw_arc = [](wmfAPI* a, wmfDrawArc_t* d) { Of(a).Arc(a, d, &FR::draw_arc); };
        fr->draw_ellipse = [](wmfAPI* a, wmfDrawArc_t* d) { Of(a).Arc(a, d, &FR::draw_ellipse); };
        fr->draw_line = [](wmfAPI* a, wmfDrawLine_t* d) {
            DrawBudget& b = Of(a);
            b.Draw(a, d, b.Stroke(d->dc, b.Length(d->from, d->to)), &FR::draw_line);
        };
        fr->poly_line = [](wmfAPI* a, wmfPolyLine_t* d) { Of(a).Poly(a, d, false, &FR::poly_line); };
        fr->draw_polygon = [](wmfAPI* a, wmfPolyLine_t* d) { Of(a).Poly(a, d, true, &FR::draw_polygon); };
        fr->draw_polypolygon = [](wmfAPI* a, wmfPolyPoly_t* d) {
            DrawBudget& b = Of(a);
            double cost = 0;
            for (unsigned i = 0; i < d->npoly; ++i) {
                if (!d->pt || !d->count || !d->pt[i] || d->count[i] == 0) continue;
                cost += b.Stroke(d->dc, b.PathLength(d->pt[i], d->count[i], true)) +
                        b.Area(b.Bounds(d->pt[i], d->count[i]));
            }
            b.Draw(a, d, cost, &FR::draw_polypolygon);
        };
        fr->draw_rectangle = [](wmfAPI* a, wmfDrawRectangle_t* d) {
            DrawBudget& b = Of(a);
            const Box box = b.Span(d->TL, d->BR);
            const double corners = d->width != 0 || d->height != 0 ? kArcSteps : 0;  // rounded: four arcs
            b.Draw(a, d, b.Stroke(d->dc, 2 * (box.w + box.h) + corners) + b.Area(box), &FR::draw_rectangle);
        };
        fr->rop_draw = [](wmfAPI* a, wmfROP_Draw_t* d) {
            DrawBudget& b = Of(a);
            b.Draw(a, d, b.Area(b.Span(d->TL, d->BR)), &FR::rop_draw);
        };
        fr->bmp_draw = [](wmfAPI* a, wmfBMP_Draw_t* d) {
            DrawBudget& b = Of(a);
            if (!b.Read(d->bmp)) return;  // note 9: a bitmap the library did not read draws nothing
            const Box box{d->crop.w * d->pixel_width * b.m_scaleX, d->crop.h * d->pixel_height * b.m_scaleY};
            b.Draw(a, d, b.Area(box) + double(d->crop.w) * d->crop.h, &FR::bmp_draw);
        };
        fr->draw_text = [](wmfAPI* a, wmfDrawText_t* d) {
            DrawBudget& b = Of(a);
            const Box box = b.Span(d->bbox.TL, d->bbox.BR);
            b.Draw(a, d, b.Area(box) + (d->str ? std::strlen(d->str) : 0), &FR::draw_text);
        };
        fr->region_frame = [](wmfAPI* a, wmfPolyRectangle_t* d) {
            DrawBudget& b = Of(a);
            const double thick = std::max({1.0, std::fabs(d->width * b.m_scaleX), std::fabs(d->height * b.m_scaleY)});
            double cost = 0;
            for (unsigned i = 0; i < d->count; ++i) {
                const Box box = b.Span(d->TL[i], d->BR[i]);
                cost += (std::min(2 * (box.w + box.h), b.Diagonal() * 4) + 1) * b.Square(thick);
            }
            b.Draw(a, d, cost, &FR::region_frame);
        };
        fr->bmp_read = [](wmfAPI* a, wmfBMP_Read_t* r) {
            DrawBudget& b = Of(a);
            const BitmapCheck check = CheckBitmap(r->buffer, r->length);  // note 9
            if (check != BitmapCheck::Read) {
                r->bmp.data = nullptr;
                r->bmp.width = 0;
                r->bmp.height = 0;
                if (check == BitmapCheck::Refuse) {
                    b.m_badBitmap = true;
                    a->err = wmf_E_UserExit;
                }
                return;
            }
            b.m_library.bmp_read(a, r);
            if (r->bmp.data && r->bmp.width > 0 && r->bmp.height > 0) b.m_bitmaps[r->bmp.data] = r->bmp;
        };
        fr->bmp_free = [](wmfAPI* a, wmfBMP* bmp) {
            DrawBudget& b = Of(a);
            if (bmp) b.m_bitmaps.erase(bmp->data);
            b.m_library.bmp_free(a, bmp);
        };
        fr->region_paint = [](wmfAPI* a, wmfPolyRectangle_t* d) {
            DrawBudget& b = Of(a);
            double cost = 0;
            for (unsigned i = 0; i < d->count; ++i) cost += b.Area(b.Span(d->TL[i], d->BR[i]));
            b.Draw(a, d, cost, &FR::region_paint);
        };
    }

    // The library's own calls again, for whatever the API does after the play (closing the
    // device frees bitmaps through them).
    ~DrawBudget()
    {
        *static_cast<wmfFunctionReference*>(m_api->function_reference) = m_library;
        m_api->user_data = nullptr;
    }
    DrawBudget(const DrawBudget&) = delete;
    DrawBudget& operator=(const DrawBudget&) = delete;

    bool Exceeded() const { return m_exceeded; }
    bool BadBitmap() const { return m_badBitmap; }

private:
    // In pixels the renderer touches; it touches about 300 million a second.
    static constexpr double kBase = double(1 << 28);
    static constexpr double kPerPixel = 16;
    static constexpr double kPerFileByte = 4096;
    static constexpr double kArcSteps = 360;  // an arc is drawn as a line per degree
    static constexpr unsigned kNullPen = 5;   // PS_NULL
    static constexpr unsigned kNullBrush = 1; // BS_NULL

    struct Box {
        double w, h;
    };

    static DrawBudget& Of(wmfAPI* api) { return *static_cast<DrawBudget*>(api->user_data); }

    // A bitmap the library read and has not freed, as it read it.
    bool Read(const wmfBMP& bmp) const
    {
        const auto it = m_bitmaps.find(bmp.data);
        return it != m_bitmaps.end() && it->second.width == bmp.width && it->second.height == bmp.height;
    }

    // Note 8: a pattern brush whose bitmap could not be read keeps whatever its bitmap fields
    // held (no size, or a size and pointer from other data): drawn as a pattern it divides by
    // zero or reads and allocates at random. Only a bitmap the library read is drawn; any
    // other pattern brush fills nothing, as a brush that could not be made would. A pen wider than twice the picture's diagonal
    // covers no more of the picture than one of that width, and is drawn as one.
    template <typename Data>
    void Draw(wmfAPI* api, Data* d, double cost, void (*wmfFunctionReference::*draw)(wmfAPI*, Data*))
    {
        if (!Spend(api, cost)) return;
        wmfDC* dc = d->dc;
        wmfBrush* brush = dc ? dc->brush : nullptr;
        wmfPen* pen = dc ? dc->pen : nullptr;
        const U16 brushStyle = brush ? brush->lbStyle : 0;
        const double penW = pen ? pen->width : 0, penH = pen ? pen->height : 0;
        if (brush && (brushStyle == 3 || brushStyle == 5 || brushStyle == 6) && !Read(brush->bmp))
            brush->lbStyle = kNullBrush;
        if (pen) {
            const double widest = 2 * Diagonal();
            if (std::fabs(penW * m_scaleX) > widest) pen->width = widest / m_scaleX;
            if (std::fabs(penH * m_scaleY) > widest) pen->height = widest / m_scaleY;
        }
        (m_library.*draw)(api, d);
        if (brush) brush->lbStyle = brushStyle;
        if (pen) {
            pen->width = penW;
            pen->height = penH;
        }
    }

    // False once the work drawn so far plus this record's would pass the limit: the record is
    // not drawn and the player stops after it.
    bool Spend(wmfAPI* api, double cost)
    {
        if (m_exceeded || m_badBitmap) return false;
        m_spent += cost;
        if (m_spent <= m_limit) return true;
        m_exceeded = true;
        api->err = wmf_E_UserExit;
        return false;
    }

    double Diagonal() const { return std::hypot(double(m_width), double(m_height)); }
    Box Span(const wmfD_Coord& a, const wmfD_Coord& b) const
    {
        return {std::fabs(double(b.x) - a.x) * m_scaleX, std::fabs(double(b.y) - a.y) * m_scaleY};
    }
    // Filled area: at most the picture.
    double Area(const Box& box) const
    {
        return std::min(box.w, double(m_width)) * std::min(box.h, double(m_height)) + 1;
    }
    double Length(const wmfD_Coord& a, const wmfD_Coord& b) const
    {
        return std::hypot((double(b.x) - a.x) * m_scaleX, (double(b.y) - a.y) * m_scaleY);
    }
    double PathLength(const wmfD_Coord* p, unsigned n, bool closed) const
    {
        double len = 0;
        for (unsigned i = 1; i < n; ++i) len += Length(p[i - 1], p[i]) + 1;
        if (closed && n > 1) len += Length(p[n - 1], p[0]) + 1;
        return len;
    }
    Box Bounds(const wmfD_Coord* p, unsigned n) const
    {
        float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
        for (unsigned i = 1; i < n; ++i) {
            x0 = std::min(x0, p[i].x);
            x1 = std::max(x1, p[i].x);
            y0 = std::min(y0, p[i].y);
            y1 = std::max(y1, p[i].y);
        }
        return Span({x0, y0}, {x1, y1});
    }
    // A wide pen is drawn by stamping its square at every point of the outline (its width at
    // most twice the diagonal, note 8).
    double Square(double thick) const
    {
        const double t = std::min(thick, 2 * Diagonal()) + 1;
        return t * t;
    }
    double Stroke(const wmfDC* dc, double length) const
    {
        if (!dc || !dc->pen || (dc->pen->lopnStyle & 0x0F) == kNullPen) return 0;
        const double thick = std::max(std::fabs(dc->pen->width * m_scaleX), std::fabs(dc->pen->height * m_scaleY));
        return (std::min(length, Diagonal() * 4) + 1) * Square(thick);
    }

    template <typename Data>
    void Flood(wmfAPI* api, Data* d, void (*wmfFunctionReference::*draw)(wmfAPI*, Data*))
    {
        Draw(api, d, 4 * double(m_width) * m_height, draw);
    }
    void Arc(wmfAPI* api, wmfDrawArc_t* d, void (*wmfFunctionReference::*draw)(wmfAPI*, wmfDrawArc_t*))
    {
        const Box box = Span(d->TL, d->BR);
        Draw(api, d, Stroke(d->dc, 1.6 * (box.w + box.h) + kArcSteps) + Area(box), draw);
    }
    void Poly(wmfAPI* api, wmfPolyLine_t* d, bool closed, void (*wmfFunctionReference::*draw)(wmfAPI*, wmfPolyLine_t*))
    {
        double cost = 0;
        if (d->pt && d->count > 0) {
            cost = Stroke(d->dc, PathLength(d->pt, d->count, closed));
            if (closed) cost += Area(Bounds(d->pt, d->count));
        }
        Draw(api, d, cost, draw);
    }

    wmfAPI* m_api;
    wmfFunctionReference m_library{};
    std::map<const void*, wmfBMP> m_bitmaps;  // what bmp_read gave and bmp_free did not take back
    unsigned m_width, m_height;
    double m_scaleX = 1, m_scaleY = 1;
    double m_limit = 0, m_spent = 0;
    bool m_exceeded = false;
    bool m_badBitmap = false;
};

struct ApiCloser {
    void operator()(wmfAPI* api) const { wmf_api_destroy(api); }
};

// A C memory stream for libwmf's PNG output.
struct MemoryFile {
    char* data = nullptr;
    size_t size = 0;
    FILE* file = nullptr;
    MemoryFile() { file = open_memstream(&data, &size); }
    ~MemoryFile()
    {
        if (file) std::fclose(file);
        std::free(data);
    }
    bool Close()
    {
        const bool ok = file && std::fclose(file) == 0;
        file = nullptr;
        return ok;
    }
};

}  // namespace

bool WmfDecode(RasterImage& img, RasterStream& s)
{
    std::vector<uint8_t> file;
    if (!ReadWholeStream(s, file, kMaxWmfBytes)) return img.Fail("WMF: the file is too large or cannot be read");
    if (IsEmf(file.data(), file.size())) return EmfDecode(img, file.data(), file.size());  // note 5
    if (!IsPlaceable(file.data(), file.size()) && !IsStandard(file.data(), file.size()))
        return img.Fail("WMF: not a Windows metafile");

    // Note 6: libwmf allocates the largest record the header declares before reading any.
    const size_t standard = IsPlaceable(file.data(), file.size()) ? 22 : 0;
    if (file.size() < standard + 18 || !IsStandard(file.data() + standard, file.size() - standard))
        return img.Fail("WMF: the metafile header is damaged");
    const uint64_t maxRecordBytes = uint64_t(GetLE32(file.data() + standard + 12)) * 2;
    if (maxRecordBytes < 6 || maxRecordBytes > file.size() - standard - 18)
        return img.Fail("WMF: the metafile header is damaged");

    wmfAPI_Options options{};
    options.function = wmf_gd_function;
    const unsigned long flags =
        WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;  // note 3
    wmfAPI* raw = nullptr;
    if (wmf_api_create(&raw, flags, &options) != wmf_E_None || !raw) {
        if (raw) wmf_api_destroy(raw);
        return img.Fail("WMF: cannot start the metafile renderer");
    }
    std::unique_ptr<wmfAPI, ApiCloser> api(raw);
    if (wmf_mem_open(api.get(), file.data(), long(file.size())) != wmf_E_None) return img.Fail("WMF: cannot read the file");
    wmfD_Rect bbox{};
    if (wmf_scan(api.get(), 0, &bbox) != wmf_E_None) return img.Fail("WMF: the metafile is damaged");
    unsigned width = 0, height = 0;
    if (wmf_display_size(api.get(), &width, &height, 96, 96) != wmf_E_None || width == 0 || height == 0)
        return img.Fail("WMF: the metafile has no size");
    const unsigned longer = std::max(width, height);
    if (longer > kMaxSide) {  // note 1
        width = std::max(1u, unsigned(uint64_t(width) * kMaxSide / longer));
        height = std::max(1u, unsigned(uint64_t(height) * kMaxSide / longer));
    }
    if (!CheckDecodeSize(img, "WMF", width, height)) return false;
    if (SizeOnly(img)) return img.CreateHeaderOnly(int32_t(width), int32_t(height), 24, kFormatWmf);

    MemoryFile png;
    if (!png.file) return img.Fail("WMF: not enough memory");
    wmf_gd_t* gd = WMF_GD_GetData(api.get());
    gd->type = wmf_gd_png;
    gd->flags |= WMF_GD_OUTPUT_FILE;
    gd->file = png.file;
    gd->width = width;
    gd->height = height;
    gd->bbox = bbox;
    wmf_error_t played = wmf_E_None;
    bool tooCostly = false, badBitmap = false;
    {
        DrawBudget budget(api.get(), bbox, width, height, file.size());
        played = wmf_play(api.get(), 0, &bbox);
        tooCostly = budget.Exceeded();
        badBitmap = budget.BadBitmap();
    }
    if (tooCostly || badBitmap || played != wmf_E_None) {
        gd->flags &= ~(unsigned long)WMF_GD_OUTPUT_FILE;  // no picture to write when closing
        return img.Fail(badBitmap    ? "WMF: a bitmap record gives a size that its data does not hold"
                        : tooCostly ? "WMF: the metafile is too costly to draw"
                                    : "WMF: the metafile cannot be drawn");
    }
    api.reset();  // closes the device, which writes the PNG
    if (!png.Close() || png.size == 0) return img.Fail("WMF: the renderer gave no picture");

    // Note 2.
    RasterImage drawn;
    RasterMemoryFile memory(reinterpret_cast<const uint8_t*>(png.data), png.size);
    if (!PngDecode(drawn, memory) || !drawn.HasImage())
        return CodecFail(img, "WMF: the rendered picture cannot be read (%s)", drawn.LastErrorText());
    const int32_t w = drawn.Width(), h = drawn.Height();
    if (!img.Create(w, h, 24, kFormatWmf)) return false;
    img.SetFrameCount(1);
    const int bpp = drawn.BitsPerPixel();  // 24 (with an alpha plane when the drawing has one)
    const uint8_t* alpha = drawn.AlphaPlane();
    auto over = [](unsigned c, unsigned a) { return uint8_t((c * a + 255 * (255 - a) + 127) / 255); };
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* dst = img.Row(y);
        const uint8_t* a = alpha ? alpha + size_t(y) * size_t(w) : nullptr;
        if (bpp == 24) {
            const uint8_t* src = drawn.Row(y);
            if (!a) {
                std::memcpy(dst, src, size_t(w) * 3);
            } else {
                for (int32_t x = 0; x < w; ++x, src += 3) {
                    const unsigned k = a ? a[x] : 255;
                    dst[3 * x] = over(src[0], k);
                    dst[3 * x + 1] = over(src[1], k);
                    dst[3 * x + 2] = over(src[2], k);
                }
            }
        } else {
            for (int32_t x = 0; x < w; ++x) {
                const RgbQuad c = drawn.PixelColorAtFast(x, y);
                const unsigned k = a ? a[x] : 255;
                dst[3 * x] = over(c.rgbBlue, k);
                dst[3 * x + 1] = over(c.rgbGreen, k);
                dst[3 * x + 2] = over(c.rgbRed, k);
            }
        }
        if (!RowsDone(img, "WMF", y + 1, h)) return false;
    }
    return true;
}

}  // namespace kitcodec
