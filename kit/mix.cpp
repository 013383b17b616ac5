// mix.cpp: Mix (rules in mix.h).
#include "kit/mix.h"

#include "kit/row_ops.h"

#include <algorithm>
#include <memory>

using namespace kitops;

namespace {

// Per-channel rule for the operations that Mix passes to its default case: a is dst, b is src, and
// as is the source alpha, which only SrcBlend uses. SrcBlend with a = 200, b = 100, as = 51 gives
// (5100 + 40800) / 255 = 180. Screen with a = b = 128 gives 255 - 127 * 127 / 255 = 255 - 63 =
// 192. Mix also calls this on the two alpha bytes, as (ad, as).
inline int Combine(int op, int a, int b, int as)
{
    switch (op) {
    case kOpAdd: return std::min(255, a + b);
    case kOpAnd: return a & b;
    case kOpXor: return a ^ b;
    case kOpOr: return a | b;
    case kOpSub: return std::max(0, a - b);
    case kOpSrcBlend: return (b * as + a * (255 - as)) / 255;
    case kOpScreen: return 255 - (255 - a) * (255 - b) / 255;
    case kOpAvg: return (a + b) / 2;
    default: return a;
    }
}

}  // namespace

// Runs in a fixed order: the checks, a snapshot when src is dst, the alpha plane, then the rows.
// DstCopy returns before the alpha plane is made, so with mixAlpha it still adds no plane to dst.
bool Mix(RasterImage& dst, const RasterImage& srcIn, int op, int32_t dx, int32_t dy, bool mixAlpha)
{
    if (!dst.HasImage()) return dst.Fail("Mix: no destination image");
    if (!srcIn.HasImage()) return dst.Fail("Mix: no source image");
    // The range check relies on the enum running without gaps from kOpAdd (0) to kOpBlendAlpha
    // (11).
    if (op < kOpAdd || op > kOpBlendAlpha) return dst.Fail("Mix: unknown operation");
    if (op == kOpDstCopy) return true;

    // Mixing an image with itself reads the unchanged copy.
    std::unique_ptr<RasterImage> own;
    if (&srcIn == &dst) {
        // The copy holds the pixels and the alpha plane but not the selection. With an offset, a
        // row reads src rows that other rows of dst are writing, so reads must come from this copy
        // and not from the live pixels.
        own = std::make_unique<RasterImage>(dst, true, false, true);
        if (!own->HasImage()) return dst.Fail("Mix: not enough memory");
    }
    const RasterImage& src = own ? *own : srcIn;

    // Alpha is written only when src has a plane to give. Without one, dst's plane stays as it
    // was, even for operations that compute ao.
    const bool alphaOut = mixAlpha && src.HasAlpha();
    // AlphaAllocate is called only when dst has no plane yet, because it fills the whole plane
    // with 255 and would wipe an existing one.
    if (alphaOut && !dst.HasAlpha() && !dst.AlphaAllocate()) return dst.Fail("Mix: not enough memory for the alpha channel");

    const Region r = RegionOf(dst);
    const bool sel = dst.HasSelection();
    const int32_t sw = src.Width(), sh = src.Height();
    const int32_t dw = dst.Width();
    const bool dst24 = dst.BitsPerPixel() == 24;
    // True only for a palette in which entry i is grey level i, so that a grey result can be
    // stored as its own index.
    const bool dstGrey = !dst24 && dst.BitsPerPixel() == 8 && dst.HasGrayPalette();
    const bool src24 = src.BitsPerPixel() == 24;
    const bool keyed = dst.HasTransparency();
    const RgbQuad key = dst.TransparentColor();
    const int32_t keyIndex = dst.TransparentIndex();
    const uint8_t* srcAlpha = src.AlphaPlane();
    // Read after the possible AlphaAllocate, so the pointer refers to the plane just created.
    uint8_t* dstAlpha = dst.AlphaPlane();

    return RunRows(dst, r.bottom, r.top, int64_t(r.Width()) * 4, [&](int32_t y) {
        // Offsets may be anything an int holds: positions are formed in 64 bits.
        const int64_t syWide = int64_t(y) + dy;
        // A dst row with no matching src row is left whole. For example, with dy = -5, row 3 maps
        // to source row -2 and is skipped.
        if (syWide < 0 || syWide >= sh) return;
        const int32_t sy = int32_t(syWide);
        // Built inside the row function, so each row call has its own mapper.
        PaletteMapper map(dst);
        uint8_t* drow = dst.Row(y);
        const uint8_t* srow = src.Row(sy);
        for (int32_t x = r.left; x < r.right; ++x) {
            const int64_t sxWide = int64_t(x) + dx;
            if (sxWide < 0 || sxWide >= sw) continue;
            const int32_t sx = int32_t(sxWide);
            if (sel && !dst.SelectionContainsFast(x, y)) continue;
            // A 24-bit row is read as raw B, G, R bytes, which is the order of the RgbQuad fields.
            // Other depths go through the palette.
            const RgbQuad d = dst24 ? RgbQuad{drow[3 * x], drow[3 * x + 1], drow[3 * x + 2], 0} : dst.PixelColorAtFast(x, y);
            const RgbQuad s = src24 ? RgbQuad{srow[3 * sx], srow[3 * sx + 1], srow[3 * sx + 2], 0} : src.PixelColorAtFast(sx, sy);
            // The alpha planes are row-major with the image's width, the same layout RasterImage
            // uses: y * width + x. The source plane is indexed with src's width.
            const size_t di = size_t(y) * size_t(dw) + size_t(x);
            const int as = srcAlpha ? srcAlpha[size_t(sy) * size_t(sw) + size_t(sx)] : 255;
            const int ad = dstAlpha ? dstAlpha[di] : 255;
            RgbQuad o = d;
            int ao = ad;
            switch (op) {
            case kOpMask:
                if (s.rgbRed == 255 && s.rgbGreen == 255 && s.rgbBlue == 255) {
                    o = s;
                    ao = as;
                }
                break;
            case kOpSrcCopy: {
                // An alpha of 0 marks a transparent pixel before the key is tested, and this holds
                // for 24-bit and palette images alike.
                bool transparent = dstAlpha && ad == 0;
                if (!transparent && keyed) {
                    transparent = dst24 ? (d.rgbRed == key.rgbRed && d.rgbGreen == key.rgbGreen && d.rgbBlue == key.rgbBlue)
                                        : dst.PixelIndexAtFast(x, y) == keyIndex;
                }
                // Opaque pixels skip both the colour store and the alpha store.
                if (!transparent) continue;
                o = s;
                ao = as;
                break;
            }
            case kOpBlendAlpha: {
                // For as = 128 and ad = 255: ao = 128 + 255 * 127 / 255 = 255, w2 = 127, and each
                // channel is (s * 128 + d * 127) / 255.
                ao = as + ad * (255 - as) / 255;
                // ao is 0 only when both alpha bytes are 0. The colour then stays d, and the
                // division below is never reached.
                if (ao == 0) break;
                const int w2 = ad * (255 - as) / 255;
                o.rgbBlue = uint8_t((s.rgbBlue * as + d.rgbBlue * w2) / ao);
                o.rgbGreen = uint8_t((s.rgbGreen * as + d.rgbGreen * w2) / ao);
                o.rgbRed = uint8_t((s.rgbRed * as + d.rgbRed * w2) / ao);
                break;
            }
            default:
                o.rgbBlue = uint8_t(Combine(op, d.rgbBlue, s.rgbBlue, as));
                o.rgbGreen = uint8_t(Combine(op, d.rgbGreen, s.rgbGreen, as));
                o.rgbRed = uint8_t(Combine(op, d.rgbRed, s.rgbRed, as));
                // SrcBlend alpha uses the over formula. The other operations apply their channel
                // rule to the alpha bytes; Add, for instance, gives min(255, ad + as).
                ao = op == kOpSrcBlend ? as + ad * (255 - as) / 255 : Combine(op, ad, as, as);
                break;
            }
            o.rgbReserved = 0;
            if (dst24) {
                drow[3 * x] = o.rgbBlue;
                drow[3 * x + 1] = o.rgbGreen;
                drow[3 * x + 2] = o.rgbRed;
            } else if (dstGrey && o.rgbRed == o.rgbGreen && o.rgbRed == o.rgbBlue) {
                drow[x] = o.rgbRed;
            } else {
                dst.SetPixelIndexFast(x, y, map(o));
            }
            // Written only with alphaOut, so a dst plane that already existed is untouched when
            // src has no alpha.
            if (alphaOut) dstAlpha[di] = uint8_t(std::clamp(ao, 0, 255));
        }
    });
}
