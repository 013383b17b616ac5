// channels.cpp: colour spaces, channel splits and Combine (rules in channels.h).
#include "kit/channels.h"

#include "kit/row_ops.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using namespace kitops;

namespace {

using Mat3 = std::array<double, 9>;

// Returns the adjugate divided by the determinant (cofactor expansion along the first row), with
// entries in row-major order.
Mat3 Invert(const Mat3& m)
{
    const double a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5], g = m[6], h = m[7], i = m[8];
    const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    return {(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det,
            (f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det,
            (d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det};
}

// A linear space: bytes = M * rgb * scale + offset, per component.
struct LinearSpace {
    // m is a row-major 3x3 matrix and inv its inverse. scale and offset map each output component
    // into a byte.
    Mat3 m, inv;
    double scale[3], offset[3];
};

const LinearSpace& Yiq()
{
    // Built once, on the first call, by the static initialiser.
    static const LinearSpace s = [] {
        LinearSpace l;
        l.m = {0.299, 0.587, 0.114, 0.595716, -0.274453, -0.321263, 0.211456, -0.522591, 0.311135};
        l.inv = Invert(l.m);
        l.scale[0] = 1.0;
        // The largest I, 0.595716 * 255, maps to 127, plus offset 128 gives 255; the smallest maps
        // to 1.
        l.scale[1] = 127.0 / (0.595716 * 255.0);
        l.scale[2] = 127.0 / (0.522591 * 255.0);
        l.offset[0] = 0.0;
        l.offset[1] = l.offset[2] = 128.0;
        return l;
    }();
    return s;
}

const LinearSpace& Xyz()
{
    static const LinearSpace s = [] {
        LinearSpace l;
        // Inputs are 0..255, not 0..1. White gives X = 0.9505 * 255, Y = 255 and Z = 1.089 * 255,
        // and the scales below bring all three to 255.
        l.m = {0.4124, 0.3576, 0.1805, 0.2126, 0.7152, 0.0722, 0.0193, 0.1192, 0.9505};
        l.inv = Invert(l.m);
        l.scale[0] = 1.0 / 0.9505;
        l.scale[1] = 1.0;
        l.scale[2] = 1.0 / 1.089;
        l.offset[0] = l.offset[1] = l.offset[2] = 0.0;
        return l;
    }();
    return s;
}

uint8_t RoundByte(double v)
{
    // Halves round up, and the result is clamped. Examples: 127.5 gives 128, -0.3 gives 0, 255.6
    // gives 255.
    return uint8_t(std::clamp(std::floor(v + 0.5), 0.0, 255.0));
}

RgbQuad Forward(const LinearSpace& s, RgbQuad rgb)
{
    // Components are taken as red, green, blue, and output component k is packed by MakeRgbQuad
    // into red, green, blue in turn.
    const double in[3] = {double(rgb.rgbRed), double(rgb.rgbGreen), double(rgb.rgbBlue)};
    uint8_t o[3];
    for (int k = 0; k < 3; ++k)
        o[k] = RoundByte((s.m[size_t(3 * k)] * in[0] + s.m[size_t(3 * k + 1)] * in[1] + s.m[size_t(3 * k + 2)] * in[2]) *
                             s.scale[k] + s.offset[k]);
    return MakeRgbQuad(o[0], o[1], o[2]);
}

RgbQuad Backward(const LinearSpace& s, RgbQuad c)
{
    const double q[3] = {double(c.rgbRed), double(c.rgbGreen), double(c.rgbBlue)};
    double u[3];
    // Offset and scale are undone first so the inverse matrix sees the unscaled components.
    for (int k = 0; k < 3; ++k) u[k] = (q[k] - s.offset[k]) / s.scale[k];
    uint8_t o[3];
    for (int k = 0; k < 3; ++k)
        o[k] = RoundByte(s.inv[size_t(3 * k)] * u[0] + s.inv[size_t(3 * k + 1)] * u[1] + s.inv[size_t(3 * k + 2)] * u[2]);
    return MakeRgbQuad(o[0], o[1], o[2]);
}

// Makes an 8-bit grey image of w x h with src's resolution.
bool MakeGrey(RasterImage& out, const RasterImage& src)
{
    if (!out.Create(src.Width(), src.Height(), 8)) return false;
    out.SetGrayscalePalette();
    out.SetResolutionX(src.ResolutionX());
    out.SetResolutionY(src.ResolutionY());
    return true;
}

// Shared body of the splits: conv(colour, out[4]) gives the channel bytes of one pixel.
template <class Conv>
bool SplitInto(RasterImage& src, const char* name, RasterImage* const* dest, int count, Conv conv)
{
    // Without source pixels every given destination is emptied before the failure is reported.
    if (!src.HasImage()) {
        for (int i = 0; i < count; ++i)
            if (dest[i]) dest[i]->Destroy();
        std::string text = std::string(name) + ": no image";
        return src.Fail(text.c_str());
    }
    // Destinations are filled through temporaries, so one may be src itself. If creating a
    // temporary fails, no destination has changed.
    std::unique_ptr<RasterImage> tmp[4];
    for (int i = 0; i < count; ++i) {
        if (!dest[i]) continue;
        tmp[i] = std::make_unique<RasterImage>();
        if (!MakeGrey(*tmp[i], src)) return src.Fail(tmp[i]->LastErrorText());
    }
    const int32_t w = src.Width();
    const bool direct = src.BitsPerPixel() == 24;
    const bool ok = RunRows(src, 0, src.Height(), int64_t(w) * 3, [&](int32_t y) {
        uint8_t* rows[4] = {};
        for (int i = 0; i < count; ++i)
            if (tmp[i]) rows[i] = tmp[i]->Row(y);
        const uint8_t* p = src.Row(y);
        uint8_t o[4] = {};
        for (int32_t x = 0; x < w; ++x) {
            // 24-bit rows are read directly as blue, green, red; other depths through
            // PixelColorAtFast.
            const RgbQuad c = direct ? RgbQuad{p[3 * x], p[3 * x + 1], p[3 * x + 2], 0} : src.PixelColorAtFast(x, y);
            conv(c, o);
            for (int i = 0; i < count; ++i)
                if (rows[i]) rows[i][x] = o[i];
        }
    });
    if (!ok) return false;
    // Destinations are replaced only after all rows succeed, so an abort leaves them as they were.
    for (int i = 0; i < count; ++i)
        if (dest[i]) dest[i]->MoveFrom(*tmp[i], false);
    return true;
}

// Nearest-pixel column and row maps from dst size to src size, centres matched.
std::vector<int32_t> NearestMap(int32_t dstLen, int32_t srcLen)
{
    std::vector<int32_t> map(static_cast<size_t>(dstLen));
    // Same centre-matched nearest rule as the column map of SampleGrey. Example: dstLen 4, srcLen
    // 10 gives 1, 3, 6 and 8.
    for (int32_t i = 0; i < dstLen; ++i)
        map[size_t(i)] = int32_t(std::min<int64_t>((int64_t(2 * i + 1) * srcLen) / (2 * int64_t(dstLen)), srcLen - 1));
    return map;
}

}  // namespace

RgbQuad RgbToYiq(RgbQuad rgb) { return Forward(Yiq(), rgb); }
RgbQuad YiqToRgb(RgbQuad yiq) { return Backward(Yiq(), yiq); }
RgbQuad RgbToXyz(RgbQuad rgb) { return Forward(Xyz(), rgb); }
RgbQuad XyzToRgb(RgbQuad xyz) { return Backward(Xyz(), xyz); }

RgbQuad RgbToSpace(RgbQuad rgb, int space)
{
    switch (space) {
    case kSpaceHsl: return RasterImage::RgbToHsl(rgb);
    case kSpaceYuv: return RasterImage::RgbToYuv(rgb);
    case kSpaceYiq: return RgbToYiq(rgb);
    case kSpaceXyz: return RgbToXyz(rgb);
    // Unknown spaces pass the colour through unchanged, with only the fourth byte cleared.
    default: rgb.rgbReserved = 0; return rgb;
    }
}

RgbQuad SpaceToRgb(RgbQuad c, int space)
{
    switch (space) {
    case kSpaceHsl: return RasterImage::HslToRgb(c);
    case kSpaceYuv: return RasterImage::YuvToRgb(c);
    case kSpaceYiq: return YiqToRgb(c);
    case kSpaceXyz: return XyzToRgb(c);
    default: c.rgbReserved = 0; return c;
    }
}

void GreyRow(const RasterImage& img, int32_t y, uint8_t* out)
{
    const int32_t w = img.Width();
    const uint8_t* p = img.Row(y);
    if (img.BitsPerPixel() == 24) {
        // The weights sum to 1024, so white gives (255 * 1024) >> 10 = 255 and greys keep their
        // level.
        for (int32_t x = 0; x < w; ++x) out[x] = uint8_t((p[3 * x + 2] * 306 + p[3 * x + 1] * 601 + p[3 * x] * 117) >> 10);
        return;
    }
    // In an 8-bit identity-grey image each index is already the grey level.
    if (img.BitsPerPixel() == 8 && img.HasGrayPalette()) {
        std::memcpy(out, p, size_t(w));
        return;
    }
    // For other palette images each entry's grey is computed once; indices past the palette count
    // read 0.
    uint8_t grey[256] = {};
    const RgbQuad* pal = img.PaletteData();
    for (uint32_t i = 0; i < img.PaletteColorCount() && i < 256; ++i)
        grey[i] = uint8_t((pal[i].rgbRed * 306 + pal[i].rgbGreen * 601 + pal[i].rgbBlue * 117) >> 10);
    for (int32_t x = 0; x < w; ++x) out[x] = grey[img.PixelIndexAtFast(x, y)];
}

bool SplitRGB(RasterImage& src, RasterImage* red, RasterImage* green, RasterImage* blue)
{
    RasterImage* d[3] = {red, green, blue};
    return SplitInto(src, "SplitRGB", d, 3, [](RgbQuad c, uint8_t* o) {
        o[0] = c.rgbRed;
        o[1] = c.rgbGreen;
        o[2] = c.rgbBlue;
    });
}

namespace {
template <RgbQuad (*F)(RgbQuad)>
void Packed(RgbQuad c, uint8_t* o)
{
    const RgbQuad q = F(c);
    o[0] = q.rgbRed;
    o[1] = q.rgbGreen;
    o[2] = q.rgbBlue;
}
}  // namespace

bool SplitYUV(RasterImage& src, RasterImage* y, RasterImage* u, RasterImage* v)
{
    RasterImage* d[3] = {y, u, v};
    return SplitInto(src, "SplitYUV", d, 3, Packed<&RasterImage::RgbToYuv>);
}

bool SplitHSL(RasterImage& src, RasterImage* h, RasterImage* s, RasterImage* l)
{
    RasterImage* d[3] = {h, s, l};
    return SplitInto(src, "SplitHSL", d, 3, Packed<&RasterImage::RgbToHsl>);
}

bool SplitYIQ(RasterImage& src, RasterImage* y, RasterImage* i, RasterImage* q)
{
    RasterImage* d[3] = {y, i, q};
    return SplitInto(src, "SplitYIQ", d, 3, Packed<&RgbToYiq>);
}

bool SplitXYZ(RasterImage& src, RasterImage* x, RasterImage* y, RasterImage* z)
{
    RasterImage* d[3] = {x, y, z};
    return SplitInto(src, "SplitXYZ", d, 3, Packed<&RgbToXyz>);
}

bool SplitCMYK(RasterImage& src, RasterImage* c, RasterImage* m, RasterImage* y, RasterImage* k)
{
    RasterImage* d[4] = {c, m, y, k};
    return SplitInto(src, "SplitCMYK", d, 4, [](RgbQuad q, uint8_t* o) {
        o[0] = uint8_t(255 - q.rgbRed);
        o[1] = uint8_t(255 - q.rgbGreen);
        o[2] = uint8_t(255 - q.rgbBlue);
        // K is the grey level itself, not 255 minus it: white gives K 255.
        o[3] = uint8_t((q.rgbRed * 306 + q.rgbGreen * 601 + q.rgbBlue * 117) >> 10);
    });
}

bool Combine(RasterImage& dst, const RasterImage* c1, const RasterImage* c2, const RasterImage* c3,
             const RasterImage* alpha, int space)
{
    if (!c1 || !c2 || !c3) return dst.Fail("Combine: a channel image is missing");
    if (!c1->HasImage() || !c2->HasImage() || !c3->HasImage() || (alpha && !alpha->HasImage()))
        return dst.Fail("Combine: a channel image has no pixels");
    // Only spaces 0 to 4 are accepted.
    if (space < kSpaceRgb || space > kSpaceXyz) return dst.Fail("Combine: unknown colour space");
    // c1 fixes the output size; the other channels are sampled to it.
    const int32_t w = c1->Width(), h = c1->Height();
    RasterImage out;
    if (!out.Create(w, h, 24)) return dst.Fail(out.LastErrorText());
    out.SetResolutionX(c1->ResolutionX());
    out.SetResolutionY(c1->ResolutionY());
    if (alpha && !out.AlphaAllocate()) return dst.Fail("Combine: not enough memory for the alpha channel");

    const RasterImage* ch[4] = {c1, c2, c3, alpha};
    // A null alpha gets no maps and is skipped below.
    std::vector<int32_t> xmap[4], ymap[4];
    for (int i = 0; i < 4; ++i) {
        if (!ch[i]) continue;
        xmap[i] = NearestMap(w, ch[i]->Width());
        ymap[i] = NearestMap(h, ch[i]->Height());
    }
    const bool ok = RunRows(dst, 0, h, int64_t(w) * 4, [&](int32_t y) {
        // Per-thread buffers are reused across rows and resized to each channel's width.
        thread_local std::vector<uint8_t> grey[4];
        uint8_t* rows[4] = {};
        for (int i = 0; i < 4; ++i) {
            if (!ch[i]) continue;
            grey[i].resize(size_t(ch[i]->Width()));
            // ymap picks the source row of each channel for output row y.
            GreyRow(*ch[i], ymap[i][size_t(y)], grey[i].data());
            rows[i] = grey[i].data();
        }
        uint8_t* p = out.Row(y);
        uint8_t* a = alpha ? out.AlphaPlane() + size_t(y) * size_t(w) : nullptr;
        for (int32_t x = 0; x < w; ++x) {
            // The three grey levels become the packed components (first in red), and SpaceToRgb
            // turns them into a colour.
            const RgbQuad c = MakeRgbQuad(rows[0][xmap[0][size_t(x)]], rows[1][xmap[1][size_t(x)]],
                                          rows[2][xmap[2][size_t(x)]]);
            const RgbQuad rgb = SpaceToRgb(c, space);
            p[3 * x] = rgb.rgbBlue;
            p[3 * x + 1] = rgb.rgbGreen;
            p[3 * x + 2] = rgb.rgbRed;
            if (a) a[x] = rows[3][xmap[3][size_t(x)]];
        }
    });
    if (!ok) return false;
    // dst is replaced only after every row has been read, so dst may be one of the channel images.
    dst.MoveFrom(out, false);
    return true;
}
