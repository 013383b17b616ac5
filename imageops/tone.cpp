// tone.cpp: brightness, contrast, saturation and gamma (rules in tone.h).
#include "imageops/tone.h"

#include "kit/color_ops.h"
#include "kit/row_ops.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace kitops;

namespace {

// Note 1: the tables of BrightnessContrast and of Saturate's YUV path use the single-precision
// constant 0.01, widened to double: 0.009999999776482582. (100 + 10) * it = 1.0999999754130840,
// so contrast 10 maps 133 to trunc(133.4999987...) = 133, not 134.
constexpr double kC01 = double(0.01f);

uint8_t TruncClamp(double v)
{
    if (v > 255.0) return 255;
    if (v < 0.0) return 0;
    return uint8_t(v);  // toward zero
}

// Rows bottom..top-1 of the box, each selected pixel of a row through f(x, y). Progress
// (y - bottom) * (100.0 / (top - bottom)) truncated is written as rows finish; with
// checkAbort the abort flag stops the loop. Rows run in parallel (each pixel depends only on
// itself).
template <class F>
bool ForSelectedPixels(RasterImage& img, const Region& r, bool checkAbort, F f)
{
    const bool sel = img.HasSelection();
    return RunRows(img, r.bottom, r.top, int64_t(r.Width()) * 3 * (checkAbort ? 8 : 1),
                   [&](int32_t y) {
                       for (int32_t x = r.left; x < r.right; ++x)
                           if (!sel || img.SelectionContainsFast(x, y)) f(x, y);
                   },
                   RunOptions{true, checkAbort, 0});
}

void GammaTable(double g, uint8_t* t)
{
    const double inv = 1.0 / g;
    const double scale = std::pow(255.0, inv) / 255.0;
    if (std::isfinite(scale)) {
        for (int i = 0; i < 256; ++i) t[i] = TruncClamp(std::pow(double(i), inv) / scale);
    } else {
        // Below a correction of about 0.0078, 255^(1/g) passes the largest double: the same
        // 255 * (i / 255)^(1/g) through logarithms, which cannot overflow.
        const double top = std::log(255.0);
        for (int i = 1; i < 256; ++i) t[i] = TruncClamp(255.0 * std::exp(inv * (std::log(double(i)) - top)));
    }
    // Note 2: the table is 255 x (i / 255)^(1/g), so its ends are 0 and 255 for every positive g.
    // The quotient above comes out as 254.99999... for about one correction in eight (2.3, 2.4,
    // 4.0, ...) and would truncate white to 254; 0^(1/g) is 0, where for an infinite g pow would
    // give 0^0 = 1. Both ends are therefore set exactly.
    t[0] = 0;
    t[255] = 255;
}

}  // namespace

bool BrightnessContrast(RasterImage& img, int32_t brightness, int32_t contrast)
{
    if (!img.HasImage()) return false;
    uint8_t table[256];
    const double k = double(100 + int64_t(contrast)) * kC01;
    for (int i = 0; i < 256; ++i) table[i] = TruncClamp(k * double(i - 128) + (double(brightness) + 128.0) + 0.5);
    return ApplyLookupTable(img, table);
}

bool ApplyLookupTable(RasterImage& img, const uint8_t* table)
{
    if (!img.HasImage() || !table) return false;
    if (img.BitsPerPixel() != 24) {
        if (img.HasSelection() && img.BitsPerPixel() == 8 && img.HasGrayPalette()) {
            const Region r = RegionOf(img);
            if (r.Empty()) return false;
            ForSelectedPixels(img, r, false, [&](int32_t x, int32_t y) {
                uint8_t* p = img.Row(y) + x;
                *p = table[*p];
            });
            return true;
        }
        const bool wasGrey = img.HasGrayPalette();
        const RgbQuad* pal = img.PaletteData();
        for (uint32_t i = 0; i < img.PaletteColorCount(); ++i)
            img.SetPaletteEntry(i, table[pal[i].rgbRed], table[pal[i].rgbGreen], table[pal[i].rgbBlue], pal[i].rgbReserved);
        if (wasGrey) img.GrayScale();
        return true;
    }
    if (img.HasSelection()) {
        const Region r = RegionOf(img);
        if (r.Empty()) return false;
        ForSelectedPixels(img, r, false, [&](int32_t x, int32_t y) {
            uint8_t* p = img.Row(y) + size_t(x) * 3;
            p[0] = table[p[0]];
            p[1] = table[p[1]];
            p[2] = table[p[2]];
        });
        return true;
    }
    // Every byte of the pixel area, padding included: no progress.
    const size_t stride = img.Stride();
    RunRows(img, 0, img.Height(), int64_t(stride),
            [&](int32_t y) {
                uint8_t* p = img.Row(y);
                for (size_t i = 0; i < stride; ++i) p[i] = table[p[i]];
            },
            RunOptions{false, false, 0});
    return true;
}

bool Saturate(RasterImage& img, int32_t amount, int32_t colourSpace)
{
    if (!img.HasImage()) return false;
    const Region r = RegionOf(img);
    if (r.Empty()) return false;
    uint8_t table[256];
    if (colourSpace == 1) {
        for (int i = 0; i < 256; ++i) table[i] = uint8_t(std::clamp<int64_t>(int64_t(i) + amount, 0, 255));
    } else if (colourSpace == 2) {
        for (int i = 0; i < 256; ++i)
            table[i] = TruncClamp(double((100 + int64_t(amount)) * (i - 128)) * kC01 + 128.5);
    } else {
        return img.Fail("Saturate: wrong colorspace");
    }
    const bool is24 = img.BitsPerPixel() == 24;
    auto convert = [&](RgbQuad c) {
        if (colourSpace == 1) {
            RgbQuad hsl = RasterImage::RgbToHsl(c);
            hsl.rgbGreen = table[hsl.rgbGreen];
            return RasterImage::HslToRgb(hsl);
        }
        RgbQuad yuv = RasterImage::RgbToYuv(c);
        yuv.rgbGreen = table[yuv.rgbGreen];
        yuv.rgbBlue = table[yuv.rgbBlue];
        return RasterImage::YuvToRgb(yuv);
    };
    const bool sel = img.HasSelection();
    RunRows(img, r.bottom, r.top, int64_t(r.Width()) * 24, [&](int32_t y) {
        uint8_t* row = img.Row(y);
        PaletteMapper map(img);
        RgbQuad lastIn{}, lastOut{};
        bool memo = false;
        for (int32_t x = r.left; x < r.right; ++x) {
            if (sel && !img.SelectionContainsFast(x, y)) continue;
            if (is24) {
                uint8_t* p = row + size_t(x) * 3;
                const RgbQuad c{p[0], p[1], p[2], 0};
                if (!memo || !(c == lastIn)) {
                    lastIn = c;
                    lastOut = convert(c);
                    memo = true;
                }
                p[0] = lastOut.rgbBlue;
                p[1] = lastOut.rgbGreen;
                p[2] = lastOut.rgbRed;
            } else {
                RgbQuad c = img.PixelColorAtFast(x, y);
                c.rgbReserved = 0;
                img.SetPixelIndexFast(x, y, map(convert(c)));
            }
        }
    });
    return true;  // also after an escape
}

// The correction's check (tone.h).
static bool CheckGamma(RasterImage& img, float g)
{
    if (!(g > 0.0f)) return img.Fail("Gamma: the correction must be greater than 0");
    return true;
}

bool Gamma(RasterImage& img, float gamma)
{
    if (!img.HasImage()) return img.Fail("Gamma: no image");
    if (!CheckGamma(img, gamma)) return false;
    uint8_t t[256];
    GammaTable(double(gamma), t);
    return ApplyLookupTable(img, t);
}

bool GammaPerChannel(RasterImage& img, float gammaRed, float gammaGreen, float gammaBlue)
{
    if (!img.HasImage()) return img.Fail("Gamma: no image");
    if (!CheckGamma(img, gammaRed) || !CheckGamma(img, gammaGreen) || !CheckGamma(img, gammaBlue)) return false;
    uint8_t tr[256], tg[256], tb[256];
    GammaTable(double(gammaRed), tr);
    GammaTable(double(gammaGreen), tg);
    GammaTable(double(gammaBlue), tb);
    return ApplyChannelTables(img, tr, tg, tb);
}
