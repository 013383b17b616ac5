// flood_fill.cpp: FloodFill (interface in flood_fill.h).
//
// Notes:
//  1. Promotion: when tolerance is not 0 or opacity is not 255, an image that is neither
//     24-bit nor on the identity grey palette is filled at 24 bits and reduced back afterwards.
//  2. Index path (palette images left as they are): reference = the start pixel's index;
//     range = [max(0, ref - tolerance), min(255, ref + tolerance)] on indices; fill index =
//     the nearest entry to the fill colour (lowest index on ties). A pixel is painted with the
//     fill index at opacity 255, else ((255 - opacity) * index + fill index * opacity) >> 8.
//  3. Colour path (24 bits): one range per channel around the start colour, all three must
//     hold (the fourth byte is not compared). Painted: the fill colour at opacity 255, else per
//     channel (fill * opacity + old * (255 - opacity)) >> 8. The blend divides by 256: white
//     over white at 128 gives 254.
//  4. A neighbour (left, below, right, above) joins when it is inside, selected, not yet
//     filled and in range; it is painted as it joins. The start pixel is in range of itself, so
//     it joins through a neighbour (and is painted by note 2 or 3) whenever one of its four
//     neighbours belongs to the region; otherwise it is painted alone through the colour rule:
//     note 3's colour, stored as the nearest entry on a palette image. The region does not
//     depend on the visiting order, so a depth-first stack serves as well as a queue.
#include "imageops/flood_fill.h"

#include "imageops/decrease_bpp.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

namespace {

inline uint8_t Blend(uint8_t fill, uint8_t old, uint8_t opacity)
{
    return uint8_t((uint32_t(fill) * opacity + uint32_t(old) * (255u - opacity)) >> 8);  // note 3
}

}  // namespace

bool FloodFill(RasterImage& img, int32_t x, int32_t y, RgbQuad fill, uint8_t tolerance, uint8_t opacity, bool select,
               uint8_t level)
{
    if (!img.HasImage()) return false;
    if (!img.ContainsPoint(x, y)) return true;
    if (!img.SelectionContainsFast(x, y)) return true;

    // Note 1.
    const int depth = img.BitsPerPixel();
    std::vector<RgbQuad> kept;
    if ((tolerance != 0 || opacity != 255) && depth != 24 && !img.HasGrayPalette()) {
        kept.assign(img.PaletteData(), img.PaletteData() + img.PaletteColorCount());
        if (!img.IncreaseBpp(24)) return false;
    }

    const int32_t w = img.Width(), h = img.Height();
    const size_t pixels = size_t(w) * size_t(h);
    std::unique_ptr<uint8_t[]> mask(new (std::nothrow) uint8_t[pixels]());
    if (!mask) return false;
    const bool rgb = img.BitsPerPixel() == 24;
    const bool sel = img.HasSelection();

    // Reference values and ranges.
    const RgbQuad start = img.PixelColorAtFast(x, y);
    const uint8_t ref = rgb ? 0 : img.PixelIndexAtFast(x, y);
    const uint8_t fillIndex = rgb ? 0 : img.NearestPaletteIndex(fill);
    auto lowOf = [&](uint8_t v) { return uint8_t(std::max(0, int(v) - int(tolerance))); };
    auto highOf = [&](uint8_t v) { return uint8_t(std::min(255, int(v) + int(tolerance))); };
    const uint8_t lo[3] = {lowOf(start.rgbBlue), lowOf(start.rgbGreen), lowOf(start.rgbRed)};
    const uint8_t hi[3] = {highOf(start.rgbBlue), highOf(start.rgbGreen), highOf(start.rgbRed)};
    const uint8_t loIndex = lowOf(ref), hiIndex = highOf(ref);

    auto inRange = [&](int32_t px, int32_t py) {
        if (rgb) {
            const uint8_t* p = img.Row(py) + size_t(px) * 3;
            for (int c = 0; c < 3; ++c)
                if (p[c] < lo[c] || p[c] > hi[c]) return false;
            return true;
        }
        const uint8_t i = img.PixelIndexAtFast(px, py);
        return i >= loIndex && i <= hiIndex;
    };
    auto paint = [&](int32_t px, int32_t py) {
        if (opacity == 0) return;
        if (rgb) {
            uint8_t* p = img.Row(py) + size_t(px) * 3;
            if (opacity == 255) {
                p[0] = fill.rgbBlue;
                p[1] = fill.rgbGreen;
                p[2] = fill.rgbRed;
            } else {
                p[0] = Blend(fill.rgbBlue, p[0], opacity);
                p[1] = Blend(fill.rgbGreen, p[1], opacity);
                p[2] = Blend(fill.rgbRed, p[2], opacity);
            }
            return;
        }
        const uint8_t i = img.PixelIndexAtFast(px, py);
        img.SetPixelIndexFast(px, py,
                              opacity == 255 ? fillIndex
                                             : uint8_t(((255u - opacity) * i + uint32_t(fillIndex) * opacity) >> 8));
    };

    // Note 4.
    try {
        std::vector<uint32_t> todo;
        todo.push_back(uint32_t(size_t(y) * size_t(w) + size_t(x)));
        while (!todo.empty()) {
            const uint32_t at = todo.back();
            todo.pop_back();
            const int32_t cx = int32_t(at % uint32_t(w)), cy = int32_t(at / uint32_t(w));
            const int32_t nx[4] = {cx - 1, cx, cx + 1, cx};
            const int32_t ny[4] = {cy, cy - 1, cy, cy + 1};
            for (int k = 0; k < 4; ++k) {
                const int32_t px = nx[k], py = ny[k];
                if (!img.ContainsPoint(px, py)) continue;
                const size_t i = size_t(py) * size_t(w) + size_t(px);
                if (mask[i] || (sel && !img.SelectionContainsFast(px, py)) || !inRange(px, py)) continue;
                paint(px, py);
                mask[i] = 1;
                todo.push_back(uint32_t(i));
            }
        }
    } catch (const std::bad_alloc&) {
        if (!kept.empty()) DecreaseBpp(img, uint32_t(depth), false, kept.data());
        return false;
    }

    const size_t startAt = size_t(y) * size_t(w) + size_t(x);
    if (!mask[startAt]) {
        if (opacity > 0) {
            const RgbQuad c = opacity == 255 ? fill
                                             : MakeRgbQuad(Blend(fill.rgbRed, start.rgbRed, opacity),
                                                           Blend(fill.rgbGreen, start.rgbGreen, opacity),
                                                           Blend(fill.rgbBlue, start.rgbBlue, opacity));
            if (rgb) {
                uint8_t* p = img.Row(y) + size_t(x) * 3;
                p[0] = c.rgbBlue;
                p[1] = c.rgbGreen;
                p[2] = c.rgbRed;
            } else {
                img.SetPixelIndexFast(x, y, img.NearestPaletteIndex(c));
            }
        }
        mask[startAt] = 1;
    }

    if (!kept.empty()) DecreaseBpp(img, uint32_t(depth), false, kept.data());

    if (select) {
        if (!img.HasSelection()) {
            if (!img.SelectionAllocate()) return false;
            img.SetSelectionBounds(img.WholeImageBox());
        }
        const SelectionBox b = img.SelectionBounds();
        const int32_t x0 = std::max(b.left, 0), x1 = std::min(b.right, w);
        const int32_t y0 = std::max(b.bottom, 0), y1 = std::min(b.top, h);
        uint8_t* plane = img.SelectionPlane();
        for (int32_t py = y0; py < y1; ++py)
            for (int32_t px = x0; px < x1; ++px) {
                const size_t i = size_t(py) * size_t(w) + size_t(px);
                if (mask[i]) plane[i] = level;
            }
        img.SelectionRecomputeBounds();
    }
    return true;
}
