// alpha_ops.cpp: alpha, transparency and selection operations (rules in alpha_ops.h).
#include "kit/alpha_ops.h"

#include "kit/channels.h"
#include "kit/row_ops.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace kitops;

namespace {

// The grey levels of src sampled at w x h (nearest pixel, centres matched) into plane.
void SampleGrey(const RasterImage& src, int32_t w, int32_t h, uint8_t* plane)
{
    // Each output pixel takes the grey level of the source pixel whose centre lies nearest, so
    // shrinking and enlarging use the same rule.
    const int32_t sw = src.Width(), sh = src.Height();
    std::vector<uint8_t> row(static_cast<size_t>(sw));
    std::vector<int32_t> xs(static_cast<size_t>(w));
    // Source column ((2x + 1) * sw) / (2w), at most sw - 1, in 64 bits so large sizes cannot
    // overflow. Example: sw 10, w 4 gives columns 1, 3, 6 and 8.
    for (int32_t x = 0; x < w; ++x)
        xs[size_t(x)] = int32_t(std::min<int64_t>((int64_t(2 * x + 1) * sw) / (2 * int64_t(w)), sw - 1));
    // Holds the source row already in row, so output rows that map to the same source row
    // (enlarging) convert it only once; -1 matches no row.
    int32_t lastRow = -1;
    for (int32_t y = 0; y < h; ++y) {
        // Same rule for rows. Example: sh 2, h 4 gives source rows 0, 0, 1 and 1.
        const int32_t sy = int32_t(std::min<int64_t>((int64_t(2 * y + 1) * sh) / (2 * int64_t(h)), sh - 1));
        if (sy != lastRow) {
            GreyRow(src, sy, row.data());
            lastRow = sy;
        }
        uint8_t* out = plane + size_t(y) * size_t(w);
        // With equal widths the column map is the identity ((2x + 1) * w / 2w = x), so the row is
        // copied whole.
        if (sw == w) std::memcpy(out, row.data(), size_t(w));
        else
            for (int32_t x = 0; x < w; ++x) out[x] = row[size_t(xs[size_t(x)])];
    }
}

// The identity grey palette makes each index equal its grey level. On failure the text stays on
// out for the caller to forward.
bool MakeGreyImage(RasterImage& out, int32_t w, int32_t h)
{
    if (!out.Create(w, h, 8)) return false;
    out.SetGrayscalePalette();
    return true;
}

}  // namespace

bool StripAlpha(RasterImage& img)
{
    if (!img.HasImage()) return img.Fail("StripAlpha: no image");
    // Every depth other than 24 is handled as a palette image.
    const bool paletted = img.BitsPerPixel() != 24;
    const bool palAlpha = paletted && img.IsPaletteAlphaEnabled() && img.HasPaletteAlpha();
    const int opacity = img.Opacity();
    // With nothing to flatten the image keeps its depth, planes and pixels.
    if (!img.HasAlpha() && opacity == 255 && !palAlpha) return true;

    const RgbQuad t = img.Info().transparentColor;  // the stored colour, not the index's entry
    const int32_t w = img.Width(), h = img.Height();
    RasterImage out(img, false, true, false);  // record, palette and selection; pixels below
    if (!out.HasImage()) return img.Fail("StripAlpha: not enough memory");
    // The copy of a palette image is widened to 24 bits so each destination row holds three bytes
    // per pixel. All of them are overwritten below.
    if (paletted && !out.IncreaseBpp(24)) return img.Fail("StripAlpha: not enough memory");
    const uint8_t* alpha = img.AlphaPlane();
    const RgbQuad* pal = img.PaletteData();
    // When RunRows returns false, out is dropped and img keeps its alpha and pixels.
    const bool ok = RunRows(img, 0, h, int64_t(w) * 3, [&](int32_t y) {
        const uint8_t* a = alpha ? alpha + size_t(y) * size_t(w) : nullptr;
        const uint8_t* src = img.Row(y);
        uint8_t* dst = out.Row(y);
        for (int32_t x = 0; x < w; ++x) {
            // Example: alpha 128 with opacity 255 gives e 128, and alpha 255 with opacity 128
            // gives e 128 too.
            int e = a ? a[x] * opacity / 255 : opacity;
            RgbQuad c;
            if (paletted) {
                const uint8_t idx = img.PixelIndexAtFast(x, y);
                c = pal[idx];
                // Palette alpha scales e again. Example: e 255 with an entry byte of 128 gives
                // 128.
                if (palAlpha) e = e * pal[idx].rgbReserved / 255;
            } else {
                // 24-bit rows store blue, green, red.
                c = RgbQuad{src[3 * x], src[3 * x + 1], src[3 * x + 2], 0};
            }
            // Example: T white (255), v 0, e 128 gives (255 * 128) >> 8 = 127.
            dst[3 * x] = uint8_t((t.rgbBlue * (256 - e) + c.rgbBlue * e) >> 8);
            dst[3 * x + 1] = uint8_t((t.rgbGreen * (256 - e) + c.rgbGreen * e) >> 8);
            dst[3 * x + 2] = uint8_t((t.rgbRed * (256 - e) + c.rgbRed * e) >> 8);
        }
    });
    if (!ok) return false;
    // The alpha plane and opacity are reset only after every pixel has been blended. MoveFrom then
    // gives img the 24-bit pixels together with the copied record and selection.
    out.RemoveAlpha();
    out.SetOpacity(255);
    img.MoveFrom(out, false);
    return true;
}

bool FlattenTransparentKey(RasterImage& img, RgbQuad colour)
{
    if (!img.HasImage()) return img.Fail("FlattenTransparentKey: no image");
    const int32_t key = img.TransparentIndex();
    // A negative index means no colour is keyed.
    if (key < 0) return true;
    if (img.BitsPerPixel() != 24) {
        // An index past the palette's entries changes no entry, but the key is still cleared
        // below.
        if (uint32_t(key) < img.PaletteColorCount()) {
            RgbQuad entry = colour;
            entry.rgbReserved = img.PaletteEntry(uint32_t(key)).rgbReserved;
            img.SetPaletteEntryQuad(uint32_t(key), entry);
        }
    } else {
        // A 24-bit image has no index entry to change, so each pixel equal to the stored colour is
        // rewritten, compared in stored blue, green, red order.
        const RgbQuad t = img.Info().transparentColor;
        const int32_t w = img.Width();
        for (int32_t y = 0; y < img.Height(); ++y) {
            uint8_t* p = img.Row(y);
            for (int32_t x = 0; x < w; ++x, p += 3)
                if (p[0] == t.rgbBlue && p[1] == t.rgbGreen && p[2] == t.rgbRed) {
                    p[0] = colour.rgbBlue;
                    p[1] = colour.rgbGreen;
                    p[2] = colour.rgbRed;
                }
        }
    }
    img.SetTransparentIndex(-1);
    return true;
}

bool AlphaFromImage(RasterImage& img, const RasterImage& grey)
{
    if (!img.HasImage()) return img.Fail("AlphaFromImage: no image");
    if (!grey.HasImage()) return img.Fail("AlphaFromImage: the grey image has no pixels");
    // An existing plane is reused and overwritten whole by SampleGrey.
    if (!img.HasAlpha() && !img.AlphaAllocate()) return img.Fail("AlphaFromImage: not enough memory");
    SampleGrey(grey, img.Width(), img.Height(), img.AlphaPlane());
    return true;
}

bool AlphaToImage(RasterImage& img, RasterImage& dest)
{
    if (!img.HasImage()) return img.Fail("AlphaToImage: no image");
    if (!img.HasAlpha()) return img.Fail("AlphaToImage: the image has no alpha channel");
    RasterImage out;
    // The image is built apart, so dest stays as it was when creation fails.
    if (!MakeGreyImage(out, img.Width(), img.Height())) return img.Fail(out.LastErrorText());
    const int32_t w = img.Width();
    // Copied row by row: the alpha plane holds w bytes per row, while out's rows are reached
    // through Row.
    for (int32_t y = 0; y < img.Height(); ++y) std::memcpy(out.Row(y), img.AlphaPlane() + size_t(y) * size_t(w), size_t(w));
    dest.MoveFrom(out, false);
    return true;
}

bool GetTransparencyMask(RasterImage& img, RasterImage& dest)
{
    if (!img.HasImage()) return img.Fail("GetTransparencyMask: no image");
    const int32_t w = img.Width(), h = img.Height();
    RasterImage out;
    // Only transparent pixels are written below, with index 1.
    if (!out.Create(w, h, 1)) return img.Fail(out.LastErrorText());
    out.SetPaletteEntry(0, 0, 0, 0);
    out.SetPaletteEntry(1, 255, 255, 255);
    const bool keyed = img.HasTransparency();
    const bool is24 = img.BitsPerPixel() == 24;
    const RgbQuad key = img.TransparentColor();
    const int32_t keyIndex = img.TransparentIndex();
    const uint8_t* alpha = img.AlphaPlane();
    const bool ok = RunRows(img, 0, h, int64_t(w) * 3, [&](int32_t y) {
        const uint8_t* p = img.Row(y);
        for (int32_t x = 0; x < w; ++x) {
            // Only alpha exactly 0 counts as transparent; partial alpha does not.
            bool t = alpha && alpha[size_t(y) * size_t(w) + size_t(x)] == 0;
            // The key is tested only for pixels that the alpha plane has not already marked.
            if (!t && keyed) {
                t = is24 ? (p[3 * x] == key.rgbBlue && p[3 * x + 1] == key.rgbGreen && p[3 * x + 2] == key.rgbRed)
                         : img.PixelIndexAtFast(x, y) == keyIndex;
            }
            if (t) out.SetPixelIndexFast(x, y, 1);
        }
    });
    if (!ok) return false;
    dest.MoveFrom(out, false);
    return true;
}

bool SelectionToImage(RasterImage& img, RasterImage* dest)
{
    if (!img.HasImage()) return img.Fail("SelectionToImage: no image");
    if (!img.HasSelection()) return img.Fail("SelectionToImage: the image has no selection");
    const int32_t w = img.Width(), h = img.Height();
    // With dest, img is not changed; the new image takes only img's resolution.
    if (dest) {
        RasterImage out;
        if (!MakeGreyImage(out, w, h)) return img.Fail(out.LastErrorText());
        for (int32_t y = 0; y < h; ++y)
            std::memcpy(out.Row(y), img.SelectionPlane() + size_t(y) * size_t(w), size_t(w));
        out.SetResolutionX(img.ResolutionX());
        out.SetResolutionY(img.ResolutionY());
        dest->MoveFrom(out, false);
        return true;
    }
    // In place: keep the record and the alpha plane, replace the pixels.
    RasterImage out(img, false, false, true);
    // Create gives the copy an 8-bit w x h pixel buffer in place of img's pixels.
    if (!out.HasImage() || !out.Create(w, h, 8)) return img.Fail("SelectionToImage: not enough memory");
    out.SetGrayscalePalette();
    // After Create, the alpha plane is copied from img explicitly.
    if (img.HasAlpha() && !out.AlphaCopyFrom(img)) return img.Fail("SelectionToImage: not enough memory");
    for (int32_t y = 0; y < h; ++y) std::memcpy(out.Row(y), img.SelectionPlane() + size_t(y) * size_t(w), size_t(w));
    img.MoveFrom(out, false);
    return true;
}

bool SelectionSet(RasterImage& img, const RasterImage& grey)
{
    if (!img.HasImage()) return img.Fail("SelectionSet: no image");
    if (!grey.HasImage()) return img.Fail("SelectionSet: the grey image has no pixels");
    // When grey is img itself, the call recurses with a separate copy, so SampleGrey reads a
    // different object from the one whose selection plane it writes.
    if (&grey == &img) {
        RasterImage copy(img, true, false, false);
        if (!copy.HasImage()) return img.Fail("SelectionSet: not enough memory");
        return SelectionSet(img, copy);
    }
    if (!img.HasSelection() && !img.SelectionAllocate()) return img.Fail("SelectionSet: not enough memory");
    SampleGrey(grey, img.Width(), img.Height(), img.SelectionPlane());
    // The selection box is derived from the new plane bytes.
    img.SelectionRecomputeBounds();
    return true;
}

bool SelectionFillMatchingColor(RasterImage& img, RgbQuad colour, uint8_t level)
{
    if (!img.HasImage()) return img.Fail("SelectionFillMatchingColor: no image");
    if (!img.HasSelection() && !img.SelectionAllocate())
        return img.Fail("SelectionFillMatchingColor: not enough memory");
    const int32_t w = img.Width();
    const bool is24 = img.BitsPerPixel() == 24;
    uint8_t* plane = img.SelectionPlane();
    // Palette images: which indices match.
    bool match[256] = {};
    if (!is24) {
        const RgbQuad* pal = img.PaletteData();
        for (uint32_t i = 0; i < img.PaletteColorCount() && i < 256; ++i)
            match[i] = pal[i].rgbRed == colour.rgbRed && pal[i].rgbGreen == colour.rgbGreen && pal[i].rgbBlue == colour.rgbBlue;
    }
    const bool ok = RunRows(img, 0, img.Height(), int64_t(w) * 3, [&](int32_t y) {
        const uint8_t* p = img.Row(y);
        uint8_t* s = plane + size_t(y) * size_t(w);
        for (int32_t x = 0; x < w; ++x) {
            const bool m = is24 ? (p[3 * x] == colour.rgbBlue && p[3 * x + 1] == colour.rgbGreen && p[3 * x + 2] == colour.rgbRed)
                                : match[img.PixelIndexAtFast(x, y)];
            // Matching pixels take level; all other bytes keep their earlier value, so repeated
            // calls accumulate.
            if (m) s[x] = level;
        }
    });
    // Recomputed even when RunRows returns false, because the rows already processed have changed.
    img.SelectionRecomputeBounds();
    return ok;
}
