// threshold.cpp: the threshold family (interfaces in threshold.h).
//
// Notes on OptimalThreshold:
//  1. Histogram p[0..255] in double. gmin = first g in 0..254 with p[g] != 0 (255 when none),
//     gmax = last g in 255..1 with p[g] != 0 (0 when none). gmin > gmax: -1. gmin == gmax: 0
//     when gmin is 0, else gmax - 1.
//  2. For each candidate k = gmin .. gmax - 1, over g <= k: w1 = sum p, m1 = sum g p,
//     q1 = sum g^2 p (g^2 as an integer); w2, m2, q2 the rest; s1 = q1 / w1 - m1 * m1 / w1 / w1,
//     s2 likewise. Every criterion keeps a best value (start 0) and a level (start -1) and takes
//     k when its value is greater than the best or when it has no level yet, so equal values
//     keep the smaller k.
//     1: -(s1 w1 + s2 w2).
//     2: only when s1 > 0 and s2 > 0: w1 ln(w1 / sqrt s1) + w2 ln(w2 / sqrt s2).
//     3: -(sum over g <= k, p > 0 of p ln(p / w1) / w1) - (sum over g > k, p > 0 of p ln(p / w2) / w2).
//     4: V1 = sum over g <= k of p (g - k)^2, V2 = sum over g > k of p (g - k)^2;
//        -|(V1 - V2) / (V1 + V2)| when V1 + V2 > 0, else 0.
//  3. Methods 1..4 take that criterion's level; any other the integer mean of the levels that
//     are not negative, or (gmin + gmax) / 2 when none is.
//  4. A level <= gmin or >= gmax becomes (gmin + gmax) / 2.
//
// Notes on AdaptiveThreshold:
//  5. Cells: mw = ceil(width / B), mh = ceil(height / B); cell (cx, cy) covers the box
//     {cx B, (cy + 1) B, (cx + 1) B, cy B} clipped to the image.
//  6. The mask is the cell image enlarged bilinearly to mw B x mh B (cell value at the lower
//     left pixel of its box; between cells i and min(i + 1, mw - 1) with weights B - x mod B and
//     x mod B, the same along y; exact integers, truncated at the end), then cut to the image by
//     keeping its left `width` columns and its upper `height` rows: image row y reads enlarged
//     row y + (mh B - height). We compute exactly those pixels of the enlarged mask and no
//     others, which gives the values the kit's bilinear Resample and crop give without making a
//     mask of up to (width + B) x (height + B) pixels.
//  7. A box size at or above both sides of the image gives one cell whatever its size, so it is
//     cut to the larger side (no overflow in mw B).
#include "imageops/threshold.h"

#include "imageops/op_support.h"
#include "kit/row_ops.h"

#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using kitops::Region;
using kitops::RunRows;

namespace {

constexpr char kInvalidThresholdMask[] = "invalid ThresholdMask";
constexpr char kOptimalNot8Bit[] = "OptimalThreshold works only on 8 bit images";
constexpr char kOptimalInvalidMask[] = "OptimalThreshold invalid ContrastMask";
constexpr char kAdaptiveInvalidMask[] = "AdaptiveThreshold invalid ContrastMask";

// Grey levels of row y (see threshold.h).
void GreyRow(const RasterImage& img, int32_t y, uint8_t* out)
{
    const int32_t w = img.Width();
    const uint8_t* row = img.Row(y);
    if (img.BitsPerPixel() == 24) {
        for (int32_t x = 0; x < w; ++x, row += 3) out[x] = uint8_t((row[2] * 306 + row[1] * 601 + row[0] * 117) >> 10);
        return;
    }
    uint8_t table[256] = {};
    const RgbQuad* pal = img.PaletteData();
    for (uint32_t i = 0; i < img.PaletteColorCount() && i < 256; ++i)
        table[i] = uint8_t((pal[i].rgbRed * 306 + pal[i].rgbGreen * 601 + pal[i].rgbBlue * 117) >> 10);
    for (int32_t x = 0; x < w; ++x) out[x] = table[img.PixelIndexAtFast(x, y)];
}

bool UsableGreyMask(const RasterImage* m, const RasterImage& img)
{
    return m->HasImage() && m->HasGrayPalette() && m->Width() == img.Width() && m->Height() == img.Height();
}

// Bit-reversed bytes: a compare mask has pixel 0 in its lowest bit, a 1-bit row in its highest.
struct ReversedBits {
    uint8_t v[256];
    constexpr ReversedBits() : v()
    {
        for (int i = 0; i < 256; ++i) {
            int r = 0;
            for (int b = 0; b < 8; ++b)
                if (i & (1 << b)) r |= 0x80 >> b;
            v[i] = uint8_t(r);
        }
    }
};
constexpr ReversedBits kReversed;

// One 1-bit row: bit x is set where grey[x] > level[x] (levels from the mask row, or the
// constant `level` when levels is null). Sixteen pixels at a time are compared at once; the
// bytes written are the ones the pixel-by-pixel rule gives, the unused bits of the last byte 0.
void PackRow(const uint8_t* grey, const uint8_t* levels, uint8_t level, int32_t w, uint8_t* out)
{
    int32_t x = 0;
#if defined(__SSE2__)
    const __m128i flip = _mm_set1_epi8(char(0x80));  // unsigned order through the signed compare
    const __m128i constant = _mm_xor_si128(_mm_set1_epi8(char(level)), flip);
    for (; x + 16 <= w; x += 16) {
        const __m128i g = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(grey + x)), flip);
        const __m128i l = levels ? _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(levels + x)), flip)
                                 : constant;
        const int m = _mm_movemask_epi8(_mm_cmpgt_epi8(g, l));
        out[x >> 3] = kReversed.v[m & 0xFF];
        out[(x >> 3) + 1] = kReversed.v[(m >> 8) & 0xFF];
    }
#endif
    for (; x < w; ++x) {
        const uint8_t lv = levels ? levels[x] : level;
        if (grey[x] > lv) out[x >> 3] = uint8_t(out[x >> 3] | (0x80 >> (x & 7)));
    }
}

// The common part of ThresholdLevel and ThresholdByMask: grey conversion, the 1-bit image, the
// take-over. mask is null for the constant level.
bool Binarise(RasterImage& img, uint8_t level, const RasterImage* mask)
{
    // Whatever GrayScale returns (an abort stops it): the grey levels are the same either way.
    img.GrayScale();
    const int32_t w = img.Width(), h = img.Height();
    RasterImage bw(w, h, 1, 0);
    if (!bw.HasImage()) return img.Fail(bw.LastErrorText());
    const bool grey8 = img.BitsPerPixel() == 8 && img.HasGrayPalette();
    const bool mask8 = mask && mask->BitsPerPixel() == 8;
    RunRows(img, 0, h, int64_t(w) * 2, [&](int32_t y) {
        thread_local std::vector<uint8_t> greys, levels;
        const uint8_t* g = img.Row(y);
        if (!grey8) {
            greys.resize(size_t(w));
            GreyRow(img, y, greys.data());
            g = greys.data();
        }
        const uint8_t* lv = nullptr;
        if (mask8) {
            lv = mask->Row(y);
        } else if (mask) {
            levels.resize(size_t(w));
            for (int32_t x = 0; x < w; ++x) levels[size_t(x)] = mask->PixelIndexAtFast(x, y);
            lv = levels.data();
        }
        PackRow(g, lv, level, w, bw.Row(y));
    });
    bw.SetPaletteEntry(0, 0, 0, 0, 0);
    bw.SetPaletteEntry(1, 255, 255, 255, 0);
    imageops::TakeOver(img, bw);
    return true;
}

}  // namespace

bool ThresholdLevel(RasterImage& img, uint8_t level)
{
    if (!img.HasImage()) return false;
    if (img.BitsPerPixel() == 1) return true;
    return Binarise(img, level, nullptr);
}

bool ThresholdByMask(RasterImage& img, const RasterImage* mask)
{
    if (!img.HasImage()) return false;
    if (img.BitsPerPixel() == 1) return true;
    if (!mask) return false;
    if (!UsableGreyMask(mask, img)) return img.Fail(kInvalidThresholdMask);
    return Binarise(img, 0, mask);
}

bool ThresholdRecolor(RasterImage& img, uint8_t level, bool direction, RgbQuad colour, bool setAlpha)
{
    if (!img.HasImage()) return false;
    if (img.BitsPerPixel() == 1) return true;
    const Region r = kitops::RegionOf(img);
    if (r.Empty()) return true;
    const int32_t w = img.Width();
    const bool sel = img.HasSelection();
    const bool alpha = setAlpha && img.HasAlpha();
    const bool rgb = img.BitsPerPixel() == 24;
    // One colour: its palette entry is found once, before the rows run on several threads.
    const uint8_t index = rgb ? 0 : img.NearestPaletteIndex(colour);
    uint8_t* alphaPlane = img.AlphaPlane();
    RunRows(img, r.bottom, r.top, int64_t(r.Width()) * 2, [&](int32_t y) {
        std::vector<uint8_t> grey(static_cast<size_t>(w));
        GreyRow(img, y, grey.data());
        uint8_t* row = img.Row(y);
        for (int32_t x = r.left; x < r.right; ++x) {
            if (sel && !img.SelectionContainsFast(x, y)) continue;
            const uint8_t g = grey[size_t(x)];
            if (direction ? g < level : g >= level) continue;
            if (rgb) {
                row[3 * x] = colour.rgbBlue;
                row[3 * x + 1] = colour.rgbGreen;
                row[3 * x + 2] = colour.rgbRed;
            } else {
                img.SetPixelIndexFast(x, y, index);
            }
            if (alpha) alphaPlane[size_t(y) * size_t(w) + size_t(x)] = colour.rgbReserved;
        }
    });
    return true;
}

float MeanGray(RasterImage& img)
{
    if (!img.HasImage()) return 0.0f;
    const Region r = kitops::RegionOf(img);
    if (r.Empty()) return 0.0f;
    std::vector<uint64_t> rowSums(size_t(r.Height()), 0);
    RunRows(img, r.bottom, r.top, int64_t(img.Width()) * 2, [&](int32_t y) {
        std::vector<uint8_t> grey(static_cast<size_t>(img.Width()));
        GreyRow(img, y, grey.data());
        uint64_t s = 0;
        for (int32_t x = r.left; x < r.right; ++x) s += grey[size_t(x)];
        rowSums[size_t(y - r.bottom)] = s;
    }, kitops::RunOptions{true, false, 0});
    double sum = 0.0;  // exact: integers far below 2^53
    for (uint64_t s : rowSums) sum += double(s);
    return float(sum / double(r.Width()) / double(r.Height()));
}

int32_t OptimalThreshold(RasterImage& img, int32_t method, const SelectionBox* box, const RasterImage* mask)
{
    if (!img.HasImage()) return 0;
    if (img.BitsPerPixel() != 8) {
        img.Fail(kOptimalNot8Bit);
        return -1;
    }
    if (mask && (!UsableGreyMask(mask, img) || mask->BitsPerPixel() != 8)) {
        img.Fail(kOptimalInvalidMask);
        return -1;
    }
    int32_t xmin = 0, xmax = img.Width(), ymin = 0, ymax = img.Height();
    if (box) {
        xmin = std::max(box->left, 0);
        xmax = std::min(box->right, img.Width());
        ymin = std::max(box->bottom, 0);
        ymax = std::min(box->top, img.Height());
    }
    if (xmin >= xmax || ymin >= ymax) return -1;

    uint64_t counts[256] = {};
    for (int32_t y = ymin; y < ymax; ++y) {
        const uint8_t* row = img.Row(y);
        const uint8_t* m = mask ? mask->Row(y) : nullptr;
        for (int32_t x = xmin; x < xmax; ++x)
            if (!m || m[x]) ++counts[row[x]];
    }
    double p[256];
    for (int g = 0; g < 256; ++g) p[g] = double(counts[g]);

    // Note 1.
    int gmin = 255, gmax = 0;
    for (int g = 0; g < 255; ++g)
        if (p[g] != 0) {
            gmin = g;
            break;
        }
    for (int g = 255; g > 0; --g)
        if (p[g] != 0) {
            gmax = g;
            break;
        }
    if (gmin > gmax) return -1;
    if (gmin == gmax) return gmin == 0 ? 0 : gmax - 1;

    double W = 0, M = 0, Q = 0;
    for (int g = gmin; g <= gmax; ++g) {
        W += p[g];
        M += double(g) * p[g];
        Q += double(g * g) * p[g];
    }

    // Note 2.
    double best[5] = {0, 0, 0, 0, 0};
    int level[5] = {-1, -1, -1, -1, -1};
    auto offer = [&](int c, double value, int k) {
        if (value > best[c] || level[c] == -1) {
            best[c] = value;
            level[c] = k;
        }
    };
    double w1 = 0, m1 = 0, q1 = 0;
    for (int k = gmin; k < gmax; ++k) {
        w1 += p[k];
        m1 += double(k) * p[k];
        q1 += double(k * k) * p[k];
        const double w2 = W - w1, m2 = M - m1, q2 = Q - q1;
        const double s1 = q1 / w1 - m1 * m1 / w1 / w1;
        const double s2 = q2 / w2 - m2 * m2 / w2 / w2;

        offer(1, -(s1 * w1 + s2 * w2), k);
        if (s1 > 0 && s2 > 0) offer(2, w1 * std::log(w1 / std::sqrt(s1)) + w2 * std::log(w2 / std::sqrt(s2)), k);

        double e1 = 0, e2 = 0;
        for (int g = gmin; g <= k; ++g)
            if (p[g] > 0) e1 += p[g] * std::log(p[g] / w1) / w1;
        for (int g = k + 1; g <= gmax; ++g)
            if (p[g] > 0) e2 += p[g] * std::log(p[g] / w2) / w2;
        offer(3, -e1 - e2, k);

        double v1 = 0, v2 = 0;
        for (int g = gmin; g <= k; ++g) v1 += p[g] * double((g - k) * (g - k));
        for (int g = k + 1; g <= gmax; ++g) v2 += p[g] * double((g - k) * (g - k));
        offer(4, v1 + v2 > 0 ? -std::fabs((v1 - v2) / (v1 + v2)) : 0.0, k);
    }

    // Note 3.
    int result;
    if (method >= 1 && method <= 4) {
        result = level[method];
    } else {
        int sum = 0, n = 0;
        for (int c = 1; c <= 4; ++c)
            if (level[c] >= 0) {
                sum += level[c];
                ++n;
            }
        result = n ? sum / n : (gmin + gmax) / 2;
    }
    // Note 4.
    if (result <= gmin || result >= gmax) return (gmin + gmax) / 2;
    return result;
}

bool AdaptiveThreshold(RasterImage& img, int32_t method, int32_t boxSize, const RasterImage* mask, int32_t bias,
                       float balance)
{
    if (!img.HasImage()) return false;
    if (mask && !UsableGreyMask(mask, img)) return img.Fail(kAdaptiveInvalidMask);
    const int32_t w = img.Width(), h = img.Height();
    int64_t B = std::max<int64_t>(boxSize, 8);
    B = std::min<int64_t>(B, std::max<int64_t>({w, h, 8}));  // note 7
    const double bal = std::isnan(balance) || balance < 0.0f ? 0.0 : (balance > 1.0f ? 1.0 : double(balance));
    const int64_t mw = (w + B - 1) / B, mh = (h + B - 1) / B;

    // The zeroed cell image with a grey palette: what GrayScale makes of it, without the abort
    // check that could make GrayScale fail here.
    RasterImage cells(int32_t(mw), int32_t(mh), 8, 0);
    if (!cells.HasImage()) return img.Fail(cells.LastErrorText());
    cells.SetGrayscalePalette();
    if (!img.GrayScale()) return false;

    const int32_t global = OptimalThreshold(img, method, nullptr, mask);
    if (global < 0) return false;

    const int64_t ncells = mw * mh;
    for (int64_t cy = 0; cy < mh; ++cy) {
        for (int64_t cx = 0; cx < mw; ++cx) {
            img.SetProgressPercent(int32_t((cy * mw + cx) * 100 / ncells));
            if (img.AbortFlag() != 0) break;
            const SelectionBox cell{int32_t(cx * B), int32_t(std::min<int64_t>((cy + 1) * B, INT32_MAX)),
                                    int32_t(std::min<int64_t>((cx + 1) * B, INT32_MAX)), int32_t(cy * B)};
            const int32_t local = OptimalThreshold(img, method, &cell, mask);
            if (local < 0) return false;
            const double v = (1.0 - bal) * double(local) + bal * double(global) + double(bias);
            cells.SetPixelIndexAt(int32_t(cx), int32_t(cy), imageops::TruncClampByte(v));
        }
    }

    // Note 6.
    RasterImage levels(w, h, 8, 0);
    if (!levels.HasImage()) return img.Fail(levels.LastErrorText());
    levels.SetGrayscalePalette();
    const int64_t shift = mh * B - h;
    const uint64_t denom = uint64_t(B) * uint64_t(B);
    RunRows(img, 0, h, int64_t(w) * 4, [&](int32_t y) {
        const int64_t Y = y + shift;
        const int64_t j = Y / B, fy = Y % B;
        const int64_t j1 = std::min(j + 1, mh - 1);
        const uint8_t* c0 = cells.Row(int32_t(j));
        const uint8_t* c1 = cells.Row(int32_t(j1));
        uint8_t* out = levels.Row(y);
        for (int32_t x = 0; x < w; ++x) {
            const int64_t i = x / B, fx = x % B;
            const int64_t i1 = std::min(i + 1, mw - 1);
            const uint64_t bottom = uint64_t(c0[i]) * uint64_t(B - fx) + uint64_t(c0[i1]) * uint64_t(fx);
            const uint64_t top = uint64_t(c1[i]) * uint64_t(B - fx) + uint64_t(c1[i1]) * uint64_t(fx);
            out[x] = uint8_t((bottom * uint64_t(B - fy) + top * uint64_t(fy)) / denom);
        }
    }, kitops::RunOptions{false, false, 0});
    return ThresholdByMask(img, &levels);
}
