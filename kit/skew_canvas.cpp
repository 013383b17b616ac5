// skew_canvas.cpp: shear, canvas growth and the turned-rectangle crop.
//
//   Skew           shear about a pivot inside the selection, same size
//   ExpandCanvas   margins around the picture, filled with a colour
//   CropRotated    cut out a turned rectangle and straighten it
#include "kit/geometry.h"
#include "kit/geometry_internal.h"

#include "kit/row_ops.h"

#include <cmath>
#include <cstring>

using namespace kitgeo;

// Notes:
//  1. Source position of (x, y): sx = x + slopeX * (y - pivotY), sy = y + slopeY * (x - pivotX),
//     in double precision from the float slopes.
//  2. interpolate: bilinear on the picture extended by the background (G3, G4): a position
//     beyond the border fades into the background over one pixel. Otherwise the position is
//     truncated toward zero (a C cast), and a pixel outside the picture gives the background.
//  3. Every result is computed from the unchanged picture first and written only when all rows
//     are done, so an abort leaves the image as it was; palette images get new indices only for
//     the pixels inside the selection.
bool Skew(RasterImage& img, float slopeX, float slopeY, int32_t pivotX, int32_t pivotY, bool interpolate)
{
    if (!img.HasImage()) return img.Fail("No image");
    // A slope that is not a finite number would send every position to the background: refused
    // with "Skew: invalid slope" and the image unchanged, as RotateByAngle refuses such an angle.
    if (!std::isfinite(slopeX) || !std::isfinite(slopeY)) return img.Fail("Skew: invalid slope");
    const kitops::Region r = kitops::RegionOf(img);
    if (r.Empty()) return true;
    const int method = interpolate ? kInterpBilinear : kInterpNearest;
    const Layout layout = LayoutFor(img, method);
    const bool withAlpha = img.HasAlpha();
    Channels src;
    if (!LoadChannels(img, layout, withAlpha, src, false)) return img.Fail("Not enough memory to skew");
    const int ch = src.ch;
    const Background bg = BackgroundFor(img, nullptr);
    uint8_t bgSample[4];
    BackgroundSample(bg, layout, ch, bgSample);
    Channels res;
    if (!res.Allocate(r.Width(), r.Height(), ch)) return img.Fail("Not enough memory to skew");

    const SampleSource source(src, kOverflowBackground, bgSample);
    const double sxSlope = slopeX, sySlope = slopeY;
    const int32_t w = img.Width(), h = img.Height();
    img.SetProgressPercent(0);
    const bool ok = ForRows(img, r.Height(), ThreadsFor(r.Height(), int64_t(r.Width()) * ch * 4), 0, 100,
                            [&](int32_t row, int) {
        const int32_t y = r.bottom + row;
        uint8_t* out = res.Row(row);
        for (int32_t x = r.left; x < r.right; ++x, out += ch) {
            if (!img.SelectionContainsFast(x, y)) continue;
            const double fx = ClampPosition(x + sxSlope * (double(y) - pivotY));
            const double fy = ClampPosition(y + sySlope * (double(x) - pivotX));
            if (interpolate) {
                SampleBilinearAny(source, fx, fy, out);
            } else {
                const int64_t ix = int64_t(fx), iy = int64_t(fy);  // toward zero
                const uint8_t* p = (ix >= 0 && iy >= 0 && ix < w && iy < h)
                                       ? src.Row(int32_t(iy)) + size_t(ix) * ch
                                       : bgSample;
                std::memcpy(out, p, size_t(ch));
            }
        }
    });
    if (!ok) return false;

    const int bpp = img.BitsPerPixel();
    uint8_t* alpha = img.AlphaPlane();
    RasterImage quiet;
    const int storeThreads = ThreadsFor(r.Height(), int64_t(r.Width()) * ch);
    std::vector<PaletteCache> caches;
    try {
        if (layout == Layout::Colour && bpp != 24) caches.assign(size_t(storeThreads), PaletteCache(img));
    } catch (const std::bad_alloc&) {
        return img.Fail("Not enough memory to skew");
    }
    ForRows(quiet, r.Height(), storeThreads, 0, 0, [&](int32_t row, int worker) {
        const int32_t y = r.bottom + row;
        const uint8_t* in = res.Row(row);
        uint8_t* pix = img.Row(y);
        PaletteCache* map = caches.empty() ? nullptr : &caches[size_t(worker)];
        for (int32_t x = r.left; x < r.right; ++x, in += ch) {
            if (!img.SelectionContainsFast(x, y)) continue;
            if (bpp == 24) {
                std::memcpy(pix + size_t(x) * 3, in, 3);
            } else if (layout == Layout::Index) {
                img.SetPixelIndexFast(x, y, in[0]);
            } else {
                const RgbQuad q{in[0], in[1], in[2], 0};
                img.SetPixelIndexFast(x, y, q == bg.colour ? uint8_t(bg.index) : (*map)(in[0], in[1], in[2]));
            }
            if (alpha) alpha[size_t(y) * size_t(w) + size_t(x)] = in[ch - 1];
        }
    });
    return true;
}

// Notes:
//  1. Kit rows count from the bottom, so the picture's row y lands on row y + bottom and its
//     column x on column x + left.
//  2. The fill index of a palette image is the nearest entry to the colour (lowest on ties).
//  3. The selection box moves with the picture; the empty box stays the empty box of the new
//     size.
bool ExpandCanvas(RasterImage& img, int32_t left, int32_t top, int32_t right, int32_t bottom,
                  RgbQuad fill, RasterImage* dest)
{
    if (left < 0 || top < 0 || right < 0 || bottom < 0) return false;  // no text, as callers expect
    if (!img.HasImage()) return img.Fail("No image");
    if (left == 0 && top == 0 && right == 0 && bottom == 0) {
        if (dest && dest != &img && !dest->CopyFrom(img)) return img.Fail(dest->LastErrorText());
        return true;
    }
    const int32_t w = img.Width();
    const int32_t h = img.Height();
    const int64_t nw = int64_t(w) + left + right;
    const int64_t nh = int64_t(h) + top + bottom;
    if (nw > INT32_MAX || nh > INT32_MAX || uint64_t(nw) * uint64_t(nh) > RasterImage::kMaxPixels)
        return img.Fail("Image too large");
    const int bpp = img.BitsPerPixel();
    RasterImage out;
    if (!NewLike(img, int32_t(nw), int32_t(nh), bpp, out)) return img.Fail(out.LastErrorText());
    if (img.HasAlpha() && !out.AlphaAllocate()) return img.Fail(out.LastErrorText());
    if (img.HasSelection() && !out.SelectionAllocate()) return img.Fail(out.LastErrorText());
    const uint8_t fillIndex = bpp == 24 ? 0 : img.NearestPaletteIndexUncached(RgbQuad{fill.rgbBlue, fill.rgbGreen, fill.rgbRed, 0});

    const uint8_t* alpha = img.AlphaPlane();
    const uint8_t* sel = img.SelectionPlane();
    uint8_t* outAlpha = out.AlphaPlane();
    uint8_t* outSel = out.SelectionPlane();
    img.SetProgressPercent(0);
    const bool ok = ForRows(img, int32_t(nh), ThreadsFor(nh, nw * 4), 0, 100, [&](int32_t y, int) {
        const int32_t sy = y - bottom;  // source row, when inside
        const bool inside = sy >= 0 && sy < h;
        uint8_t* row = out.Row(y);
        auto fillRange = [&](int32_t x0, int32_t x1) {
            if (bpp == 24) {
                for (int32_t x = x0; x < x1; ++x) {
                    row[3 * x] = fill.rgbBlue;
                    row[3 * x + 1] = fill.rgbGreen;
                    row[3 * x + 2] = fill.rgbRed;
                }
            } else if (bpp == 8) {
                std::memset(row + x0, fillIndex, size_t(x1 - x0));
            } else {
                for (int32_t x = x0; x < x1; ++x) out.SetPixelIndexFast(x, y, fillIndex);
            }
        };
        if (!inside) {
            fillRange(0, int32_t(nw));
        } else {
            fillRange(0, left);
            fillRange(left + w, int32_t(nw));
            const uint8_t* s = img.Row(sy);
            if (bpp == 24) std::memcpy(row + size_t(left) * 3, s, size_t(w) * 3);
            else if (bpp == 8) std::memcpy(row + left, s, size_t(w));
            else
                for (int32_t x = 0; x < w; ++x) out.SetPixelIndexFast(left + x, y, img.PixelIndexAtFast(x, sy));
        }
        if (outAlpha) {
            uint8_t* a = outAlpha + size_t(y) * size_t(nw);
            std::memset(a, fill.rgbReserved, size_t(nw));
            if (inside) std::memcpy(a + left, alpha + size_t(sy) * size_t(w), size_t(w));
        }
        if (outSel && inside) std::memcpy(outSel + size_t(y) * size_t(nw) + left, sel + size_t(sy) * size_t(w), size_t(w));
    });
    if (!ok) return false;
    if (sel) {
        const SelectionBox b = img.SelectionBounds();
        if (b.IsEmpty()) out.SetSelectionBounds(out.EmptySelectionBox());
        else out.SetSelectionBounds(SelectionBox{b.left + left, b.top + bottom, b.right + left, b.bottom + bottom});
    }
    return Commit(img, out, dest);
}

// Notes:
//  1. On screen (y down) the first side runs along d = (cos a, sin a) and the second along
//     n = (-sin a, cos a), a quarter turn clockwise from d, as the points of a rectangle drawn
//     clockwise run. Result pixel (u, v), v counted from the top, is the screen point
//     (x, y) + u d + v n, i.e. kit point (sx, H - 1 - sy) (G1).
//  2. The four corner pixels of the result must sample points inside the picture
//     ([-0.5, W - 0.5] x [-0.5, H - 0.5], with 1e-6 of slack); otherwise nothing is cut.
//  3. Bilinear samples with the edge repeated, so the border pixels do not fade into a
//     background. The alpha plane is sampled with the colours, the selection by the nearest
//     pixel.
bool CropRotated(RasterImage& img, int32_t x, int32_t y, int32_t width, int32_t height,
                 float angleRadians, RasterImage* dest)
{
    if (!img.HasImage()) return img.Fail("No image");
    if (std::fabs(angleRadians) < 0.0002f)
        return img.Crop(x, y, int32_t(int64_t(x) + width), int32_t(int64_t(y) + height), dest);
    if (width <= 0 || height <= 0) return img.Fail("CropRotated: empty rectangle");
    if (!std::isfinite(angleRadians)) return img.Fail("CropRotated: invalid angle");
    if (uint64_t(width) * uint64_t(height) > RasterImage::kMaxPixels) return img.Fail("Image too large");

    const int32_t W = img.Width();
    const int32_t H = img.Height();
    const double a = angleRadians;
    const double dx = std::cos(a), dy = std::sin(a);
    const double nx = -dy, ny = dx;
    auto screenX = [&](double u, double v) { return x + u * dx + v * nx; };
    auto screenY = [&](double u, double v) { return y + u * dy + v * ny; };
    const double us[2] = {0.0, double(width) - 1}, vs[2] = {0.0, double(height) - 1};
    constexpr double kSlack = 1e-6;
    for (double u : us) {
        for (double v : vs) {
            const double px = screenX(u, v), py = screenY(u, v);
            if (px < -0.5 - kSlack || py < -0.5 - kSlack || px > W - 0.5 + kSlack || py > H - 0.5 + kSlack)
                return img.Fail("CropRotated: the rectangle leaves the picture");
        }
    }

    const Layout layout = LayoutFor(img, kInterpBilinear);
    const bool withAlpha = img.HasAlpha();
    Channels src;
    if (!LoadChannels(img, layout, withAlpha, src)) return img.Fail("Not enough memory to crop");
    const int ch = src.ch;
    uint8_t bgSample[4] = {};
    RasterImage out;
    if (!NewLike(img, width, height, img.BitsPerPixel(), out)) return img.Fail(out.LastErrorText());
    if (withAlpha && !out.AlphaAllocate()) return img.Fail(out.LastErrorText());
    Channels dst;
    if (img.BitsPerPixel() == 24 && ch == 3) dst.Borrow(out);
    else if (!dst.Allocate(width, height, ch)) return img.Fail("Not enough memory to crop");

    const SampleSource source(src, kOverflowRepeat, bgSample);
    img.SetProgressPercent(0);
    const bool ok = ForRows(img, height, ThreadsFor(height, int64_t(width) * ch * 4), 0, 100, [&](int32_t row, int) {
        const double v = double(height - 1 - row);
        uint8_t* o = dst.Row(row);
        for (int32_t u = 0; u < width; ++u, o += ch)
            SampleBilinearAny(source, screenX(u, v), double(H - 1) - screenY(u, v), o);
    });
    if (!ok) return false;
    if (!ResultSelection(img, out, [&](int32_t u, int32_t row, int32_t& sx, int32_t& sy) {
            const double v = double(height - 1 - row);
            const int64_t fx = NearestIndex(screenX(u, v));
            const int64_t fy = NearestIndex(double(H - 1) - screenY(u, v));
            sx = int32_t(std::clamp<int64_t>(fx, 0, W - 1));
            sy = int32_t(std::clamp<int64_t>(fy, 0, H - 1));
            return true;
        }))
        return img.Fail(out.LastErrorText());
    if (!StoreChannels(dst, layout, out)) return img.Fail("Not enough memory to crop");
    return Commit(img, out, dest);
}
