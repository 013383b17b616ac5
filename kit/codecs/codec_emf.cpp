// codec_emf.cpp: enhanced metafiles (EMF), read under format id 10 beside WMF, over libemf2svg
// (records to SVG) and librsvg with cairo (SVG to pixels).
//
//   ReadEmfHeader            the header record (emf_metafile.h): codec_signatures.cpp, which
//                            programs without this codec link too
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
//        object table (1 .. nHandles - 1) or, for select and delete, a stock object;
//     e. records that carry bitmaps (the blits, SETDIBITSTODEVICE, STRETCHDIBITS and the two
//        pattern brushes) are long enough for their bitmap fields, and each bitmap they name
//        lies inside the record: its header (at least 12 bytes, no longer than the space
//        given it) and colour table inside the header's space, its bits inside the bits'
//        space, at most the kit's pixel limit, and bits enough for its rows (run-length bits:
//        one byte per 512 pixels beyond the first million); other compressions are left to
//        the drawing limit (note 8). The library read beyond such records (a mono brush
//        record of 24 bytes made it copy from outside the file).
//     A stream that breaks one of these fails with a text that names the rule.
//  4. libemf2svg is given only the checked stream, with EMF+ records ignored (the EMF records
//     that such files carry beside them are drawn). Its calls are serialised by one lock:
//     the library does not say that it may run on several threads at once.
//  5. The SVG is drawn in tiles of at most kTile x kTile pixels (cairo's surfaces are limited
//     to 32767 pixels a side, and a tile bounds the drawing memory); progress is reported and
//     the abort flag read after each band of tiles.
//  6. Text is drawn with the fonts fontconfig finds; pictures inside the metafile are drawn
//     as the library converts them.
//  7. Drawing is bounded. A record of a few bytes can cost the renderer far more than its
//     size: every SVG element is walked once per tile, a fill touches its box, cairo's scan
//     converter steps every edge through every row it crosses (a polygon whose thousands of
//     edges all span the picture costs seconds, more when they cross), a dashed stroke is
//     one shape per dash, and an embedded picture is decoded whole at the size its own
//     header gives. Before librsvg sees the SVG, one pass over its text (SvgCost) costs each
//     element in pixels' worth of work: its box (padded by the pen, through the transforms
//     above it) clipped to the picture, plus the rows its edges cross there (curves and arcs
//     bounded by their control points; a row dearer when the outline turns up and down
//     often, since such edges may cross), plus one shape per dash, plus its clip path's
//     cost, plus the pixels of an embedded PNG or JPEG read from its own header. Drawing
//     offscreen (opacity, a pattern paint) or through a clip path not yet seen costs the
//     whole picture. What the library never writes is refused outright, so that nothing can
//     hide from the count: an element, a transform or path data the pass does not read,
//     styles, filters, masks, markers, a tag an XML reader would read otherwise; and so is
//     anything reaching 2^22 pixels beyond the picture (points, pens, fonts), where cairo's
//     fixed point wraps around (such a path took minutes). When the total passes 2^28 + 16
//     per picture pixel + 4096 per byte of the metafile (the WMF codec's limit), nothing is
//     drawn and the decode fails with "EMF: the metafile is too costly to draw". The file
//     decode and RenderEnhancedMetafile (the editor's paste) both go through it.
//  8. Bitmaps: the library itself refuses a bitmap whose header asks for more bits than its
//     record holds (the whole conversion fails, note 4), but passes a bitmap that carries a
//     PNG or JPEG on as it is, and librsvg decodes that at its own header's size. Such a
//     picture may have at most a million pixels or as many as its bytes can hold (deflate
//     packs at most about 1032 bytes into one, eight pixels to a byte); one whose size
//     cannot be read, or that is larger, makes the metafile too costly to draw.
//  9. libemf2svg ends every font look-up (text written as glyph indices, as office programs
//     write it) with FcFini(), which tears down fontconfig's global state under every other
//     user in the process (Qt's font database, pango inside librsvg): fontconfig then asserts
//     and the program aborts once text has been drawn. The kit defines its own FcFini, which
//     the dynamic linker finds before fontconfig's in a program linked with the kit, and
//     which leaves fontconfig as it is until the process ends.
#include "kit/codecs/codec_common.h"
#include "kit/codecs/emf_metafile.h"

#include <cairo.h>
#include <emf2svg.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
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

// Note 3e: one bitmap of a record (rec, length bytes): header at offBmi (cbBmi bytes), bits at
// offBits (cbBits bytes). No bitmap at all (both sizes zero) is fine.
bool BitmapFits(const uint8_t* rec, uint32_t length, uint32_t offBmi, uint32_t cbBmi, uint32_t offBits, uint32_t cbBits)
{
    if (cbBmi == 0 && cbBits == 0) return true;
    if (cbBmi < 12 || offBmi < 8 || uint64_t(offBmi) + cbBmi > length || uint64_t(offBits) + cbBits > length) return false;
    const uint8_t* p = rec + offBmi;
    const uint32_t headerBytes = GetLE32(p);
    if (headerBytes < 12 || headerBytes > cbBmi) return false;
    int64_t width, height;
    unsigned bpp;
    uint32_t compression = 0, colors = 0;
    uint64_t entryBytes = 4;
    if (headerBytes < 40) {  // the old core header
        if (headerBytes != 12) return false;
        width = GetLE16(p + 4);
        height = GetLE16(p + 6);
        bpp = GetLE16(p + 10);
        entryBytes = 3;
    } else {
        width = int32_t(GetLE32(p + 4));
        height = int32_t(GetLE32(p + 8));
        bpp = GetLE16(p + 14);
        compression = GetLE32(p + 16);
        colors = GetLE32(p + 32);
    }
    if (height < 0) height = -height;
    if (width < 0 || uint64_t(width) * uint64_t(height) > RasterImage::kMaxPixels) return false;
    uint64_t entries = colors;
    if (bpp >= 1 && bpp <= 8 && entries == 0) entries = uint64_t(1) << bpp;  // depth 0: PNG or JPEG
    const uint64_t masks = compression == 3 && headerBytes == 40 ? 12 : 0;  // BI_BITFIELDS
    if (entries > 65536 || headerBytes + masks + entries * entryBytes > cbBmi) return false;
    const uint64_t pixels = uint64_t(width) * uint64_t(height);
    switch (compression) {
    case 0:  // BI_RGB
    case 3:  // BI_BITFIELDS
        return (uint64_t(width) * bpp + 31) / 32 * 4 * uint64_t(height) <= cbBits;
    case 1:  // BI_RLE8
    case 2:  // BI_RLE4
        return pixels <= (uint64_t(1) << 20) + 512 * uint64_t(cbBits);
    default:  // PNG and JPEG: note 8
        return true;
    }
}

// Note 3e: every bitmap of a record that carries some.
bool BitmapsFit(const uint8_t* rec, uint32_t type, uint32_t length)
{
    auto at = [&](uint32_t offset) { return GetLE32(rec + offset); };
    auto one = [&](uint32_t fields) {  // offBmi, cbBmi, offBits, cbBits from fields on
        return length >= fields + 16 && BitmapFits(rec, length, at(fields), at(fields + 4), at(fields + 8), at(fields + 12));
    };
    switch (type) {
    case 76: case 77: case 114: case 116:  // BITBLT, STRETCHBLT, ALPHABLEND, TRANSPARENTBLT
        return one(84);
    case 78:  // MASKBLT: the source, then the mask
        return one(84) && one(112);
    case 79:  // PLGBLT
        return one(96) && one(124);
    case 80: case 81:  // SETDIBITSTODEVICE, STRETCHDIBITS
        return one(48);
    case kEmrCreateMonoBrush: case kEmrCreateDibPatternBrushPt:
        return one(16);
    default:
        return true;
    }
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
        if (!BitmapsFit(data + at, type, length))  // 3e
            return CodecFail(img, "EMF: record %llu has a bitmap that the record does not hold",
                             static_cast<unsigned long long>(count));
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

// Note 7: what librsvg and cairo will spend on the SVG, counted from its text before it is
// parsed. Units are pixels filled (cairo fills about a thousand million a second); each
// constant below is that many pixels' worth of measured work.
class SvgCost {
public:
    SvgCost(double width, double height)
        : m_width(width), m_height(height),
          m_columns(std::ceil(width / kTile)), m_tiles(m_columns * std::ceil(height / kTile))
    {
    }

    // The whole SVG's cost; infinity for a picture the scan refuses outright.
    double Of(std::string_view svg)
    {
        size_t at = 0;
        while (at < svg.size() && !m_refused) {
            const size_t open = svg.find('<', at);
            if (open == std::string_view::npos) break;
            if (svg.compare(open, 9, "<![CDATA[") == 0) {
                at = After(svg, open, "]]>");
            } else if (svg.compare(open, 4, "<!--") == 0) {
                at = After(svg, open, "-->");
            } else if (svg.compare(open, 2, "<?") == 0) {
                at = After(svg, open, "?>");
            } else if (svg.compare(open, 2, "<!") == 0) {
                m_refused = true;  // declarations (entities) are not followed
            } else if (svg.compare(open, 2, "</") == 0) {
                at = After(svg, open, ">");
                Close(Trim(svg.substr(open + 2, at - open - 3)));
            } else {
                at = Element(svg, open);
            }
        }
        if (!m_sized || m_refused) return std::numeric_limits<double>::infinity();
        return m_total;
    }

    // The root's size as the scan read it, which the costs were scaled by.
    double SvgWidth() const { return m_svgWidth; }
    double SvgHeight() const { return m_svgHeight; }

private:
    static constexpr double kPerElementTile = 8192;  // walking one element in one tile
    static constexpr double kPerPenPixel = 4;        // one pixel of a dash's square and its round caps
    static constexpr double kPerGlyphPixel = 2;      // one glyph drawn and laid on the picture
    static constexpr double kPerImagePixel = 4;      // decoding, converting and sampling an embedded picture
    static constexpr double kMaxEdgeRow = 16384;     // an edge's row where thousands of edges cross (above the worst seen)
    // Cairo holds coordinates in 24.8 fixed point (about 8 million pixels either way) and wraps
    // around beyond it: a path a few thousand million pixels long then took minutes. Nothing
    // drawn may reach past 2^22 pixels from the picture, pens and fonts included.
    static constexpr double kFar = double(1 << 22);

    struct Affine {
        double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;  // x' = a x + c y + e, y' = b x + d y + f
        Affine Then(const Affine& o) const  // this applied first, then o
        {
            return {o.a * a + o.c * b, o.b * a + o.d * b, o.a * c + o.c * d,
                    o.b * c + o.d * d, o.a * e + o.c * f + o.e, o.b * e + o.d * f + o.f};
        }
        double X(double x, double y) const { return a * x + c * y + e; }
        double Y(double x, double y) const { return b * x + d * y + f; }
        double Norm() const { return std::sqrt(a * a + b * b + c * c + d * d); }  // at least the largest stretch
    };
    enum class Kind { Group, Clip, Other };
    struct Level {
        std::string_view name;
        Kind kind;
        Affine transform;
        std::string clipId;
        bool defs = false;  // inside defs or a pattern: drawn only where referenced
    };
    // What the path or shape being costed crosses, in picture pixels.
    struct Shape {
        double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
        double rows = 0;      // the rows its edges cross, summed over the edges
        double edges = 0;     // edges, a curve counted as the few its flattening may cross a row with
        double chains = 0;    // runs one way up or down (edges that may share a row) or, when fewer,
                              // left or right (edges of one such run never cross)
        double length = 0;    // outline length in the SVG's own units, for dashes
        bool far = false;     // a point beyond what cairo's fixed point holds
        void Add(double x, double y)
        {
            if (!(std::fabs(x) <= kFar) || !(std::fabs(y) <= kFar)) far = true;
            x0 = std::min(x0, x); x1 = std::max(x1, x); y0 = std::min(y0, y); y1 = std::max(y1, y);
        }
    };

    static size_t After(std::string_view s, size_t from, std::string_view end)
    {
        const size_t at = s.find(end, from);
        return at == std::string_view::npos ? s.size() : at + end.size();
    }

    const Affine& Current() const { return m_levels.empty() ? m_root : m_levels.back().transform; }
    bool InDefs() const { return !m_levels.empty() && m_levels.back().defs; }
    bool InClip() const { return !m_levels.empty() && m_levels.back().kind == Kind::Clip; }

    // An end tag must close the element last opened, or the scan has lost its place.
    void Close(std::string_view name)
    {
        if (m_levels.empty()) {
            if (name != "svg") m_refused = true;
            return;
        }
        const Level& level = m_levels.back();
        if (level.name != name) {
            m_refused = true;
            return;
        }
        if (level.kind == Kind::Clip) m_clips[level.clipId] = m_clipCost;
        m_levels.pop_back();
    }

    void Spend(double cost)
    {
        if (InClip()) m_clipCost += cost;
        else m_total += cost;
    }
    double Whole() const { return m_tiles * kPerElementTile + m_width * m_height + m_height * kMaxEdgeRow * m_columns; }

    // Text content up to its end tag; returns where the end tag ends, or npos when there is
    // none or the text holds tags of its own (the library writes none; they could place
    // glyphs anywhere at any size).
    static size_t TextEnd(std::string_view svg, size_t at)
    {
        for (;;) {
            const size_t open = svg.find('<', at);
            if (open == std::string_view::npos) return open;
            if (svg.compare(open, 9, "<![CDATA[") == 0) {
                at = svg.find("]]>", open);
                if (at == std::string_view::npos) return at;
            } else if (svg.compare(open, 7, "</text>") == 0) {
                return open + 7;
            } else {
                return std::string_view::npos;
            }
        }
    }

    // One opening tag at open; returns where scanning goes on. A tag that an XML reader
    // would not read as this one does is refused, so nothing can hide from the count.
    size_t Element(std::string_view svg, size_t open)
    {
        auto isSpace = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; };
        auto nameEnd = [&](size_t from) {
            while (from < svg.size() && !isSpace(svg[from]) && svg[from] != '=' && svg[from] != '/' &&
                   svg[from] != '>' && svg[from] != '<' && svg[from] != '"' && svg[from] != '\'')
                ++from;
            return from;
        };
        size_t at = open + 1;
        const size_t afterName = nameEnd(at);
        const std::string_view name = svg.substr(at, afterName - at);
        if (name.empty()) { m_refused = true; return svg.size(); }
        std::map<std::string_view, std::string_view> attributes;
        at = afterName;
        bool selfClosing = false;
        for (;;) {
            const size_t gap = at;
            while (at < svg.size() && isSpace(svg[at])) ++at;
            if (at >= svg.size()) { m_refused = true; return at; }
            if (svg[at] == '>') { ++at; break; }
            if (svg.compare(at, 2, "/>") == 0) { at += 2; selfClosing = true; break; }
            const size_t keyEnd = nameEnd(at);
            if (at == gap || keyEnd == at) { m_refused = true; return at; }  // attributes stand apart
            const std::string_view key = svg.substr(at, keyEnd - at);
            at = keyEnd;
            while (at < svg.size() && isSpace(svg[at])) ++at;
            if (at >= svg.size() || svg[at] != '=') { m_refused = true; return at; }
            ++at;
            while (at < svg.size() && isSpace(svg[at])) ++at;
            if (at >= svg.size() || (svg[at] != '"' && svg[at] != '\'')) { m_refused = true; return at; }
            const size_t end = svg.find(svg[at], at + 1);
            if (end == std::string_view::npos) { m_refused = true; return svg.size(); }
            const std::string_view value = svg.substr(at + 1, end - at - 1);
            if (value.find('<') != std::string_view::npos) { m_refused = true; return end; }
            attributes[key] = value;
            at = end + 1;
        }
        // Declarations in a style attribute stand above the attributes of the same name.
        if (const auto style = attributes.find("style"); style != attributes.end()) {
            std::string_view rest = style->second;
            while (!rest.empty()) {
                const size_t semi = rest.find(';');
                const std::string_view item = rest.substr(0, semi);
                rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
                const size_t colon = item.find(':');
                if (colon == std::string_view::npos) continue;
                attributes[Trim(item.substr(0, colon))] = Trim(item.substr(colon + 1));
            }
        }
        auto attr = [&](std::string_view key) {
            const auto it = attributes.find(key);
            return it == attributes.end() ? std::string_view() : it->second;
        };

        if (name == "svg" && !m_sized) {  // the root: the picture's scale
            const double w = Length(attr("width")), h = Length(attr("height"));
            if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h)) { m_refused = true; return at; }
            m_root = Affine{m_width / w, 0, 0, m_height / h, 0, 0};
            m_svgWidth = w; m_svgHeight = h;
            m_sized = true;
            return at;
        }
        if (!m_sized) { m_refused = true; return at; }
        // Things that change how other elements are drawn, or draw one element many times
        // over: the library writes none of them.
        if (name == "svg" || name == "style" || name == "script" || name == "foreignObject" || name == "marker" ||
            name == "filter" || name == "mask" || !attr("filter").empty() || !attr("mask").empty() ||
            !attr("marker-start").empty() || !attr("marker-mid").empty() || !attr("marker-end").empty() ||
            !attr("marker").empty()) {
            m_refused = true;
            return at;
        }
        Affine local = Current();
        if (!attr("transform").empty() && !Transform(attr("transform"), local)) {
            m_refused = true;  // the library writes only transforms that Transform reads
            return at;
        }
        // Drawn offscreen over the whole tile, or through something this scan does not follow.
        const bool offscreen = (!attr("opacity").empty() && !(Number(attr("opacity")) >= 1)) ||
                               attr("fill").substr(0, 4) == "url(" || attr("stroke").substr(0, 4) == "url(";
        double cost = 0;
        if (const std::string_view clip = attr("clip-path"); !clip.empty()) {
            const auto it = clip.size() > 6 && clip.substr(0, 5) == "url(#" ? m_clips.find(std::string(clip.substr(5, clip.size() - 6))) : m_clips.end();
            cost += it != m_clips.end() ? it->second : Whole();
        }
        if (offscreen && !InDefs()) cost += Whole();
        if (name == "g" || name == "defs" || name == "clipPath" || name == "pattern") {
            if (name == "clipPath") {
                if (InClip()) {  // a clip inside a clip: not written by the library
                    m_refused = true;
                    return at;
                }
                m_clipCost = 0;
            }
            const Kind kind = name == "clipPath" ? Kind::Clip : Kind::Group;
            if (!InDefs()) Spend(cost);
            if (!selfClosing)
                m_levels.push_back({name, kind, local, std::string(attr("id")), InDefs() || name == "defs" || name == "pattern"});
            return at;
        }
        if (InDefs() && !InClip()) {  // never drawn by itself; an embedded picture may still be decoded
            if (name == "image") Spend(Picture(attr("xlink:href")) + Picture(attr("href")));
            if (name == "text" && !selfClosing) {
                at = TextEnd(svg, at);
                if (at == std::string_view::npos) m_refused = true;
            } else if (!selfClosing) {
                m_levels.push_back({name, Kind::Other, local, {}, true});
            }
            return at;
        }

        cost += m_tiles * kPerElementTile;
        const std::string_view strokeAttr = attr("stroke");
        const bool stroked = !strokeAttr.empty() && strokeAttr != "none";
        const bool filled = attr("fill") != "none";
        double strokeWidth = 0;
        if (stroked) {
            strokeWidth = std::fabs(Length(attr("stroke-width"), 1));
            if (!(strokeWidth < HUGE_VAL)) strokeWidth = HUGE_VAL;  // unreadable: as wide as can be
        }
        // The pen's reach in picture pixels; a pen wider than the picture's diagonal covers no more.
        const double pen = strokeWidth * local.Norm();
        if (!(pen <= kFar)) {
            m_refused = true;
            return at;
        }
        const double pad = std::min(pen, 2 * std::hypot(m_width, m_height));

        Shape shape;
        bool known = true;
        if (name == "path") {
            known = Path(attr("d"), local, shape);
        } else if (name == "rect" || name == "image") {
            const double x = Length(attr("x"), 0), y = Length(attr("y"), 0), w = Length(attr("width")), h = Length(attr("height"));
            known = Polygon({x, y, x + w, y, x + w, y + h, x, y + h}, local, shape);
            if (name == "image") cost += Picture(attr("xlink:href")) + Picture(attr("href"));
        } else if (name == "ellipse" || name == "circle") {
            const double cx = Length(attr("cx"), 0), cy = Length(attr("cy"), 0);
            const double rx = std::fabs(Length(name == "circle" ? attr("r") : attr("rx"))),
                         ry = std::fabs(Length(name == "circle" ? attr("r") : attr("ry")));
            known = Polygon({cx - rx, cy - ry, cx + rx, cy - ry, cx + rx, cy + ry, cx - rx, cy + ry}, local, shape);
        } else if (name == "line") {
            known = Polygon({Length(attr("x1"), 0), Length(attr("y1"), 0), Length(attr("x2"), 0), Length(attr("y2"), 0)}, local, shape);
        } else if (name == "polyline" || name == "polygon") {
            known = Path(std::string(attr("points")).insert(0, "M "), local, shape);
        } else if (name == "text") {
            // Glyphs: each as tall as the font and as wide as two; where the text is anchored
            // is not read, so the box reaches the text's length either way.
            const size_t end = selfClosing ? at : TextEnd(svg, at);
            if (end == std::string_view::npos) {
                m_refused = true;
                return svg.size();
            }
            const double chars = double(end - at);
            const double size = std::fabs(Length(attr("font-size"), 16));
            const double x = Length(attr("x"), 0), y = Length(attr("y"), 0), reach = 2 * size * (chars + 1);
            known = Polygon({x - reach, y - 2 * size, x + reach, y - 2 * size, x + reach, y + size, x - reach, y + size}, local, shape);
            // The box reaches further than any glyph can; only where the text stands and how
            // large its glyphs are must stay within cairo's range.
            const bool far = !(size * local.Norm() <= kFar) || !(std::fabs(local.X(x, y)) <= kFar) ||
                             !(std::fabs(local.Y(x, y)) <= kFar);
            shape.far = far;
            const double glyph = std::min(size * local.Norm(), m_height) + 1;  // picture pixels
            cost += chars * glyph * glyph * kPerGlyphPixel * m_columns;
            shape.rows = 0;  // the glyphs' rows are counted above
            at = end;
            selfClosing = true;
        } else {
            m_refused = true;  // the library writes no other element
            return at;
        }
        if (shape.far || !(pad <= kFar)) {
            m_refused = true;
            return at;
        }
        if (!known) {  // data the library would not write (librsvg draws a path up to its first fault)
            m_refused = true;
            return at;
        } else {
            cost += Draw(shape, filled, stroked, pad);
            if (stroked && !attr("stroke-dasharray").empty()) cost += Dashes(attr("stroke-dasharray"), shape, pad);
        }
        Spend(cost);
        if (!selfClosing) m_levels.push_back({name, Kind::Other, local, {}, InDefs()});
        return at;
    }

    // The box's area inside the picture and the rows the edges cross there.
    double Draw(const Shape& s, bool filled, bool stroked, double pad) const
    {
        if (!filled && !stroked) return 0;
        if (!(s.x0 <= s.x1)) return 0;
        const double x0 = std::max(0.0, s.x0 - pad - 1), x1 = std::min(m_width, s.x1 + pad + 1);
        const double y0 = std::max(0.0, s.y0 - pad - 1), y1 = std::min(m_height, s.y1 + pad + 1);
        if (x0 >= x1 || y0 >= y1) return 0;  // outside the picture: cairo passes it by
        double rows = std::min(s.rows, s.edges * m_height) + s.edges;
        if (stroked)  // both sides of the pen and a join at each point, each as tall as the pen
            rows = 2 * rows + s.edges * 2 * std::min(2 * pad + 1, m_height);
        const double columns = m_columns - std::floor(x0 / kTile);  // tiles right of it meet its edges too
        return (x1 - x0) * (y1 - y0) + rows * PerRow(s.chains) * columns;  // a pen's sides follow its runs
    }

    // One edge's step through one row of a path of `runs` runs (see Shape). Edges that do not
    // cross step in order; crossing ones are sorted again in each of the row's 15 or so passes,
    // so the step grows with how many runs may cross.
    static double PerRow(double runs)
    {
        if (runs <= 2) return 128;
        return std::min(kMaxEdgeRow, 64 + 640 * std::log2(runs));
    }

    double Dashes(std::string_view list, const Shape& s, double pad) const
    {
        std::vector<double> values;
        if (!Numbers(list, values)) return Whole();
        double period = 0;
        for (double v : values) {
            if (v < 0) return 0;  // not a dash pattern: drawn solid
            period += v;
        }
        if (!(period > 0)) return 0;
        // Each dash is a shape of its own with its own caps, walked in every tile.
        const double dashes = std::min(s.length / period, 1e15) * (values.size() % 2 ? 2 : 1) + s.edges + 1;
        const double pen = std::min(2 * pad + 1, m_width + m_height);
        return dashes * (kPerElementTile + kPerPenPixel * pen * pen) * m_tiles;
    }

    // Corners (x, y pairs) of a box or a line, through the transform.
    bool Polygon(std::initializer_list<double> xy, const Affine& t, Shape& s) const
    {
        std::string d = "M";
        char buffer[64];
        for (double v : xy) {
            if (!std::isfinite(v)) return false;
            std::snprintf(buffer, sizeof buffer, " %.17g", v);
            d += buffer;
        }
        if (xy.size() > 4) d += " Z";
        return Path(d, t, s);
    }

    // Counts the runs of an outline that go one way along one axis (a curve's control points
    // count as its points: the curve turns no more often than they do).
    struct Run {
        double runs = 0, last = 0, direction = 0;
        void Start(double v)
        {
            ++runs;
            last = v;
            direction = 0;
        }
        void Step(double v)
        {
            const double step = v > last ? 1 : v < last ? -1 : 0;
            if (step != 0 && direction != 0 && step != direction) ++runs;
            if (step != 0) direction = step;
            last = v;
        }
    };

    // A path's data: every command read, curves and arcs bounded by their control points.
    bool Path(std::string_view d, const Affine& t, Shape& s) const
    {
        std::vector<double> v;
        double cx = 0, cy = 0, sx = 0, sy = 0;  // current point, start of the subpath
        double px = 0, py = 0;                  // the current point in the picture
        Run down, across;  // the runs up or down, and left or right
        bool started = false;
        auto to = [&](double x, double y, double extraRows, double edges) {
            const double nx = t.X(x, y), ny = t.Y(x, y);
            if (!started) {
                down.Start(ny);
                across.Start(nx);
            }
            down.Step(ny);
            across.Step(nx);
            if (started) {
                s.rows += std::min(std::fabs(ny - py), m_height) + extraRows;
                s.length += std::hypot(x - cx, y - cy);
            }
            s.edges += edges;
            s.Add(nx, ny);
            px = nx; py = ny; cx = x; cy = y;
            started = true;
        };
        auto via = [&](double x, double y) {  // a control point: inside the box, rows to it and back
            const double nx = t.X(x, y), ny = t.Y(x, y);
            down.Step(ny);
            across.Step(nx);
            s.Add(nx, ny);
            s.rows += 2 * std::min(std::fabs(ny - py), m_height);
            s.length += 2 * std::hypot(x - cx, y - cy);
        };
        size_t at = 0;
        char command = 0;
        while (at < d.size()) {
            const char ch = d[at];
            if (std::isspace(static_cast<unsigned char>(ch)) || ch == ',') { ++at; continue; }
            if (std::isalpha(static_cast<unsigned char>(ch)) && ch != 'e' && ch != 'E') {
                command = ch;
                ++at;
                if (command == 'Z' || command == 'z') {
                    to(sx, sy, 1, 1);
                    command = 0;
                }
                continue;
            }
            const bool relative = std::islower(static_cast<unsigned char>(command));
            const char upper = char(std::toupper(static_cast<unsigned char>(command)));
            const size_t need = upper == 'M' || upper == 'L' || upper == 'T' ? 2 : upper == 'H' || upper == 'V' ? 1
                                : upper == 'C' ? 6 : upper == 'S' || upper == 'Q' ? 4 : upper == 'A' ? 7 : 0;
            if (need == 0) return false;
            v.clear();
            for (size_t i = 0; i < need; ++i) {
                while (at < d.size() && (std::isspace(static_cast<unsigned char>(d[at])) || d[at] == ',')) ++at;
                double value = 0;
                const size_t used = ParseNumber(d.substr(at), value);
                if (used == 0 || !std::isfinite(value)) return false;
                v.push_back(value);
                at += used;
            }
            const double ox = relative ? cx : 0, oy = relative ? cy : 0;
            switch (upper) {
            case 'M': sx = v[0] + ox; sy = v[1] + oy; started = false; to(sx, sy, 0, 0); command = relative ? 'l' : 'L'; break;
            case 'L': case 'T': to(v[0] + ox, v[1] + oy, 1, 1); break;
            case 'H': to(v[0] + ox, cy, 1, 1); break;
            case 'V': to(cx, v[0] + oy, 1, 1); break;
            case 'C': via(v[0] + ox, v[1] + oy); via(v[2] + ox, v[3] + oy); to(v[4] + ox, v[5] + oy, 3, 3); break;
            case 'S': case 'Q': via(v[0] + ox, v[1] + oy); to(v[2] + ox, v[3] + oy, 2, 2); break;
            case 'A': {
                // The arc stays within twice its larger radius (or half the chord, when the
                // radii are too small to reach) of either end.
                const double ex = v[5] + ox, ey = v[6] + oy;
                const double r = 2 * std::max({std::fabs(v[0]), std::fabs(v[1]), std::hypot(ex - cx, ey - cy) / 2});
                for (double x : {cx - r, cx + r}) for (double y : {cy - r, cy + r}) via(x, y);
                s.length += 4 * r;
                to(ex, ey, 4, 4);
                break;
            }
            }
        }
        s.chains += std::min(down.runs, across.runs);
        return true;
    }

    // Transform list: matrix, translate, scale and rotate; anything else is not understood.
    static bool Transform(std::string_view list, Affine& t)
    {
        Affine out = t;
        std::vector<Affine> parts;
        size_t at = 0;
        while (at < list.size()) {
            at = list.find_first_not_of(" \t\r\n,", at);
            if (at == std::string_view::npos) break;
            const size_t open = list.find('(', at), close = list.find(')', at);
            if (open == std::string_view::npos || close == std::string_view::npos || close < open) return false;
            std::string_view name = list.substr(at, open - at);
            while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.remove_suffix(1);
            std::vector<double> v;
            if (!Numbers(list.substr(open + 1, close - open - 1), v)) return false;
            Affine m;
            if (name == "matrix" && v.size() == 6) {
                m = {v[0], v[1], v[2], v[3], v[4], v[5]};
            } else if (name == "translate" && (v.size() == 1 || v.size() == 2)) {
                m.e = v[0];
                m.f = v.size() == 2 ? v[1] : 0;
            } else if (name == "scale" && (v.size() == 1 || v.size() == 2)) {
                m.a = v[0];
                m.d = v.size() == 2 ? v[1] : v[0];
            } else if (name == "rotate" && (v.size() == 1 || v.size() == 3)) {
                const double r = v[0] * M_PI / 180, cs = std::cos(r), sn = std::sin(r);
                const double x = v.size() == 3 ? v[1] : 0, y = v.size() == 3 ? v[2] : 0;
                m = {cs, sn, -sn, cs, x - cs * x + sn * y, y - sn * x - cs * y};
            } else {
                return false;
            }
            parts.push_back(m);
            at = close + 1;
        }
        // The list applies right to left: the last is nearest the element.
        for (auto it = parts.rbegin(); it != parts.rend(); ++it) out = it->Then(out);
        for (double v : {out.a, out.b, out.c, out.d, out.e, out.f})
            if (!std::isfinite(v)) return false;
        t = out;
        return true;
    }

    // An embedded picture's decoding: its pixels, read from its own header (note 8).
    double Picture(std::string_view href) const
    {
        if (href.empty()) return 0;
        const size_t comma = href.find(";base64,");
        if (href.substr(0, 5) != "data:" || comma == std::string_view::npos) return Refuse();
        const std::vector<uint8_t> bytes = Base64(href.substr(comma + 8));
        if (bytes.empty()) return 0;  // nothing to decode
        uint64_t width = 0, height = 0;
        if (!PictureSize(bytes, width, height)) return Refuse();
        // Note 8: decoded whole, whatever it draws.
        const double pixels = double(width) * double(height);
        if (pixels > double(1 << 20) + 8 * 1032 * double(bytes.size())) return Refuse();
        return pixels * kPerImagePixel + double(bytes.size());
    }
    static double Refuse() { return std::numeric_limits<double>::infinity(); }

    static std::vector<uint8_t> Base64(std::string_view text)
    {
        std::vector<uint8_t> out;
        out.reserve(text.size() / 4 * 3);
        uint32_t bits = 0;
        int count = 0;
        for (char ch : text) {
            int v;
            if (ch >= 'A' && ch <= 'Z') v = ch - 'A';
            else if (ch >= 'a' && ch <= 'z') v = ch - 'a' + 26;
            else if (ch >= '0' && ch <= '9') v = ch - '0' + 52;
            else if (ch == '+') v = 62;
            else if (ch == '/') v = 63;
            else if (ch == '=') break;
            else continue;
            bits = bits << 6 | uint32_t(v);
            count += 6;
            if (count >= 8) {
                count -= 8;
                out.push_back(uint8_t(bits >> count));
            }
        }
        return out;
    }

    // PNG (IHDR) or JPEG (the first start-of-frame marker).
    static bool PictureSize(const std::vector<uint8_t>& b, uint64_t& width, uint64_t& height)
    {
        auto be32 = [&](size_t at) { return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3]; };
        static const uint8_t png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
        if (b.size() >= 24 && std::memcmp(b.data(), png, 8) == 0 && std::memcmp(b.data() + 12, "IHDR", 4) == 0) {
            width = be32(16);
            height = be32(20);
            return true;
        }
        if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return false;
        size_t at = 2;
        while (at + 4 <= b.size()) {
            if (b[at] != 0xFF) return false;
            const uint8_t marker = b[at + 1];
            if (marker == 0xFF) { ++at; continue; }
            const size_t length = size_t(b[at + 2]) << 8 | b[at + 3];
            const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
            if (frame) {
                if (at + 9 > b.size()) return false;
                height = uint64_t(b[at + 5]) << 8 | b[at + 6];
                width = uint64_t(b[at + 7]) << 8 | b[at + 8];
                return true;
            }
            if (length < 2) return false;
            at += 2 + length;
        }
        return false;
    }

    static size_t ParseNumber(std::string_view s, double& value)
    {
        // The SVG's numbers: digits, a point, an exponent; strtod on a bounded copy.
        size_t n = 0;
        while (n < s.size() && n < 64 && (std::isdigit(static_cast<unsigned char>(s[n])) || s[n] == '.' || s[n] == '-' ||
                                          s[n] == '+' || s[n] == 'e' || s[n] == 'E'))
            ++n;
        if (n == 0) return 0;
        const std::string copy(s.substr(0, n));
        char* end = nullptr;
        value = std::strtod(copy.c_str(), &end);
        return size_t(end - copy.c_str());
    }
    static std::string_view Trim(std::string_view s)
    {
        while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
        while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
        return s;
    }
    // A length in user units: a number alone or in px; anything else (percentages, other
    // units, stray text) is not read. `absent` stands for a missing attribute.
    static double Length(std::string_view s, double absent = NAN)
    {
        s = Trim(s);
        if (s.empty()) return absent;
        double value = NAN;
        const size_t used = ParseNumber(s, value);
        if (used == 0) return NAN;
        const std::string_view unit = Trim(s.substr(used));
        return unit.empty() || unit == "px" ? value : NAN;
    }
    static double Number(std::string_view s, double missing = NAN)
    {
        while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
        double value = missing;
        if (s.empty() || ParseNumber(s, value) == 0) return missing;
        return value;
    }
    static bool Numbers(std::string_view s, std::vector<double>& out)
    {
        size_t at = 0;
        while (at < s.size()) {
            if (std::isspace(static_cast<unsigned char>(s[at])) || s[at] == ',') { ++at; continue; }
            double value = 0;
            const size_t used = ParseNumber(s.substr(at), value);
            if (used == 0 || !std::isfinite(value)) return false;
            out.push_back(value);
            at += used;
            if (at < s.size() && std::isalpha(static_cast<unsigned char>(s[at]))) {  // a unit such as px
                while (at < s.size() && std::isalpha(static_cast<unsigned char>(s[at]))) ++at;
            }
        }
        return true;
    }

    double m_width, m_height, m_columns, m_tiles;
    double m_svgWidth = 0, m_svgHeight = 0;  // the root's own size, as the scan read it
    Affine m_root;
    bool m_sized = false, m_refused = false;
    std::vector<Level> m_levels;
    std::map<std::string, double> m_clips;
    double m_clipCost = 0, m_total = 0;
};

// Note 7: the limit, in the same units.
double DrawLimit(int32_t width, int32_t height, size_t fileBytes)
{
    return double(1 << 28) + 16 * double(width) * double(height) + 4096 * double(fileBytes);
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

// Note 9: no teardown of fontconfig while the process runs.
extern "C" __attribute__((visibility("default"))) void FcFini(void) {}

using namespace kitcodec;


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
    SvgCost cost(width, height);  // note 7
    if (!(cost.Of(std::string_view(svg.data(), svg.size())) <= DrawLimit(width, height, size)))
        return img.Fail("EMF: the metafile is too costly to draw");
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
    if (svgWidth != cost.SvgWidth() || svgHeight != cost.SvgHeight())  // note 7: scaled as librsvg scales
        return img.Fail("EMF: the metafile cannot be drawn");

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
