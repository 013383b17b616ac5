// color_ops.cpp: colour operations (rules in color_ops.h).
#include "kit/color_ops.h"

#include "kit/channels.h"
#include "kit/row_ops.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

using namespace kitops;

namespace {

// Builds the text "<name>: no image" and returns what Fail returns, so each operation can end its
// missing-image check in a single return.
bool NoImage(RasterImage& img, const char* name)
{
    std::string text = std::string(name) + ": no image";
    return img.Fail(text.c_str());
}

inline uint8_t Grey(RgbQuad c)
{
    // The weights 306 + 601 + 117 sum to 1024, so >> 10 divides by the total and white stays 255.
    // For example, (R 100, G 50, B 200) gives 30600 + 30050 + 23400 = 84050, and 84050 >> 10 = 82.
    return uint8_t((c.rgbRed * 306 + c.rgbGreen * 601 + c.rgbBlue * 117) >> 10);
}

}  // namespace

bool ApplyChannelTables(RasterImage& img, const uint8_t* red, const uint8_t* green, const uint8_t* blue)
{
    if (!img.HasImage()) return NoImage(img, "ApplyChannelTables");
    if (!red || !green || !blue) return img.Fail("ApplyChannelTables: no table");
    // An 8-bit grey index stands for a colour with R = G = B. It can therefore be remapped
    // directly only when all three 256-byte tables agree.
    const bool same = std::memcmp(red, green, 256) == 0 && std::memcmp(red, blue, 256) == 0;
    // Index path: each pixel of the region whose value passes the selection test is replaced
    // through the red table. The palette is not touched.
    if (IsGrey8(img) && same) {
        const Region r = RegionOf(img);
        const bool sel = img.HasSelection();
        // The work hint is the region's width in pixels. Each row only reads and writes its own
        // bytes.
        return RunRows(img, r.bottom, r.top, r.Width(), [&](int32_t y) {
            uint8_t* p = img.Row(y);
            for (int32_t x = r.left; x < r.right; ++x)
                if (!sel || img.SelectionContainsFast(x, y)) p[x] = red[p[x]];
        });
    }
    // Fast path for 24-bit pixels with no selection plane: every pixel of the picture is remapped.
    // Bytes are stored blue, green, red, so p[0] goes through the blue table.
    if (img.BitsPerPixel() == 24 && !img.HasSelection()) {
        const int32_t w = img.Width();
        return RunRows(img, 0, img.Height(), int64_t(w) * 3, [&](int32_t y) {
            uint8_t* p = img.Row(y);
            for (int32_t x = 0; x < w; ++x, p += 3) {
                p[0] = blue[p[0]];
                p[1] = green[p[1]];
                p[2] = red[p[2]];
            }
        });
    }
    // Every other case reaches here: 24-bit with a selection, palette images, and grey images
    // whose three tables differ.
    return MapColours(img, [&](RgbQuad c) {
        return RgbQuad{blue[c.rgbBlue], green[c.rgbGreen], red[c.rgbRed], 0};
    });
}

bool ConvertColorSpace(RasterImage& img, int to, int from)
{
    if (!img.HasImage()) return NoImage(img, "ConvertColorSpace");
    // Both spaces are range-checked before anything else, so a bad pair fails even when to equals
    // from.
    if (to < kSpaceRgb || to > kSpaceXyz || from < kSpaceRgb || from > kSpaceXyz)
        return img.Fail("ConvertColorSpace: unknown colour space");
    // Equal spaces return true without visiting a pixel.
    if (to == from) return true;
    // Each colour is first taken to RGB from `from`, then from RGB into `to`.
    return MapColours(img, [&](RgbQuad c) { return RgbToSpace(SpaceToRgb(c, from), to); }, false);
}

bool Colorize(RasterImage& img, uint8_t hue, uint8_t saturation, float blend)
{
    if (!img.HasImage()) return NoImage(img, "Colorize");
    // NaN is tested first because std::clamp would pass a NaN through unchanged. A NaN blend
    // therefore acts as 0, which leaves the image as it was.
    const float b = std::isnan(blend) ? 0.0f : std::clamp(blend, 0.0f, 1.0f);
    // In the HSL quad, red holds hue, green holds saturation and blue holds lightness. The same
    // layout is used when the tint table is built.
    if (b > 0.999f) {
        return MapColours(img, [&](RgbQuad c) {
            RgbQuad hsl = RasterImage::RgbToHsl(c);
            hsl.rgbRed = hue;
            hsl.rgbGreen = saturation;
            return RasterImage::HslToRgb(hsl);
        });
    }
    // Examples: blend 0.5 gives bi = 128, an even mix; 0.999 gives 255 (255.74 truncated); 0 gives
    // bi = 0, and (v * 256) >> 8 returns v unchanged.
    const int bi = int(b * 256.0f);
    RgbQuad tint[256];
    // The tint depends only on grey level, so 256 HslToRgb calls cover every colour. The blend
    // then needs no HSL work per pixel.
    for (int l = 0; l < 256; ++l) tint[l] = RasterImage::HslToRgb(RgbQuad{uint8_t(l), saturation, hue, 0});
    return MapColours(img, [&](RgbQuad c) {
        const RgbQuad t = tint[Grey(c)];
        // The largest sum is 255 * bi + 255 * (256 - bi) = 255 * 256, and >> 8 brings it back to
        // 255, so no channel overflows a byte.
        return RgbQuad{uint8_t((t.rgbBlue * bi + c.rgbBlue * (256 - bi)) >> 8),
                       uint8_t((t.rgbGreen * bi + c.rgbGreen * (256 - bi)) >> 8),
                       uint8_t((t.rgbRed * bi + c.rgbRed * (256 - bi)) >> 8), 0};
    });
}

bool Solarize(RasterImage& img, uint8_t level, bool linked)
{
    if (!img.HasImage()) return NoImage(img, "Solarize");
    uint8_t t[256];
    // With level 200: 200 stays 200, 201 becomes 54 and 255 becomes 0. Level 255 makes the table
    // the identity.
    for (int v = 0; v < 256; ++v) t[v] = uint8_t(v > level ? 255 - v : v);
    // On a grey colour the linked test (grey > level) is the per-channel one, so the identity
    // grey image takes the index path either way.
    if (!linked || IsGrey8(img)) return ApplyChannelTables(img, t, t, t);
    // Linked mode decides once per colour from its grey level. Either all three channels invert or
    // none do.
    return MapColours(img, [&](RgbQuad c) {
        if (Grey(c) <= level) return c;
        return RgbQuad{uint8_t(255 - c.rgbBlue), uint8_t(255 - c.rgbGreen), uint8_t(255 - c.rgbRed), 0};
    });
}

bool ShiftChannels(RasterImage& img, int32_t red, int32_t green, int32_t blue)
{
    if (!img.HasImage()) return NoImage(img, "ShiftChannels");
    uint8_t tr[256], tg[256], tb[256];
    for (int v = 0; v < 256; ++v) {
        // The sum is widened to 64 bits so offsets near the int32 limits cannot overflow. For
        // example, red +300 sends every value to 255, and red -20 turns 10 into 0 and 100 into 80.
        tr[v] = uint8_t(std::clamp<int64_t>(int64_t(v) + red, 0, 255));
        tg[v] = uint8_t(std::clamp<int64_t>(int64_t(v) + green, 0, 255));
        tb[v] = uint8_t(std::clamp<int64_t>(int64_t(v) + blue, 0, 255));
    }
    // Equal offsets give three identical tables, so an identity-grey 8-bit image takes the index
    // path.
    return ApplyChannelTables(img, tr, tg, tb);
}

bool PseudoColorPalette(RasterImage& img, float correction)
{
    if (!img.HasImage()) return NoImage(img, "PseudoColorPalette");
    const uint32_t n = img.PaletteColorCount();
    // At least two entries are required, because step divides by n - 1. A 24-bit image is rejected
    // whatever count it reports.
    if (n < 2 || img.BitsPerPixel() == 24) return img.Fail("PseudoColorPalette: the image has no palette");
    // Integer division comes first: 16 entries give step 17, 256 entries give 1, and 3 entries
    // give 127.
    const int64_t step = 255 / int64_t(n - 1);
    const RgbQuad* pal = img.PaletteData();
    for (uint32_t i = 0; i < n; ++i) {
        // Example with 16 entries: correction 1 takes i = 15 to 255, and correction 2 takes it to
        // 510, which the next step wraps to 254.
        const double h = std::trunc(double(step) * double(i) * double(correction));
        // fmod keeps the sign, so a negative h is folded up: -17 stays -17 after both remainders,
        // +256 gives 239, and % 256 leaves 239. An infinite or NaN product gives hue 0.
        const int64_t hue = std::isfinite(h) ? ((int64_t(std::fmod(h, 256.0)) % 256) + 256) % 256 : 0;
        // The fields here are lightness 120 in blue, saturation 240 in green and the hue in red.
        const RgbQuad c = RasterImage::HslToRgb(RgbQuad{120, 240, uint8_t(hue), 0});
        // The entry's fourth byte is read back from the palette and written again unchanged.
        img.SetPaletteEntry(i, c.rgbRed, c.rgbGreen, c.rgbBlue, pal[i].rgbReserved);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Repair

namespace {

// Separable Gaussian of sigma over a w x h float plane (edges clamped). Rows in parallel; the
// abort flag of img stops it (false). sigma is at most kMaxRepairRadius, so the kernel has at
// most 121 taps.
bool GaussianPlane(RasterImage& img, const std::vector<float>& in, std::vector<float>& out, int32_t w, int32_t h,
                   double sigma, std::vector<float>& tmp)
{
    // Examples: sigma 0.1 gives half 1 (3 taps), sigma 0.5 gives ceil(1.5) = 2, and sigma 20 gives
    // 60. Repair calls this only with sigma >= 0.1, so the exponent never divides by zero.
    const int half = std::max(1, int(std::ceil(3 * sigma)));
    std::vector<double> k(size_t(2 * half + 1));
    double sum = 0;
    for (int i = -half; i <= half; ++i) sum += k[size_t(i + half)] = std::exp(-(i * i) / (2 * sigma * sigma));
    // Normalising to a total of 1 keeps a flat plane flat and the mean level unchanged.
    for (double& v : k) v /= sum;
    tmp.resize(in.size());
    out.resize(in.size());
    const int64_t rowWork = int64_t(w) * (2 * half + 1) * 8;
    const RunOptions quiet{false, true, 0};
    // Horizontal pass into tmp. Clamping x + i to 0..w - 1 repeats the edge pixel for taps that
    // fall outside the row.
    if (!RunRows(img, 0, h, rowWork, [&](int32_t y) {
            for (int32_t x = 0; x < w; ++x) {
                double s = 0;
                for (int i = -half; i <= half; ++i)
                    s += k[size_t(i + half)] * in[size_t(y) * size_t(w) + size_t(std::clamp(x + i, 0, w - 1))];
                tmp[size_t(y) * size_t(w) + size_t(x)] = float(s);
            }
        }, quiet))
        return false;
    // Vertical pass: each output row reads up to half rows of tmp above and below it. It therefore
    // starts only after the horizontal RunRows has returned true.
    return RunRows(img, 0, h, rowWork, [&](int32_t y) {
        for (int32_t x = 0; x < w; ++x) {
            double s = 0;
            for (int i = -half; i <= half; ++i)
                s += k[size_t(i + half)] * tmp[size_t(std::clamp(y + i, 0, h - 1)) * size_t(w) + size_t(x)];
            out[size_t(y) * size_t(w) + size_t(x)] = float(s);
        }
    }, quiet);
}

inline float CircularDiff(float d)
{
    // Into -128..128 for the hue circle of 256 steps.
    d = std::fmod(d, 256.0f);
    // fmod keeps the sign, so d arrives in (-256, 256) and is folded once. For example, 200
    // becomes -56, -200 becomes 56 and 128 becomes -128.
    if (d >= 128.0f) d -= 256.0f;
    else if (d < -128.0f) d += 256.0f;
    return d;
}

}  // namespace

bool Repair(RasterImage& img, float radius, int iterations, int space)
{
    if (!img.HasImage()) return NoImage(img, "Repair");
    if (iterations < 1 || iterations > 50) return img.Fail("Repair: iterations must be 1 to 50");
    if (space < kSpaceRgb || space > kSpaceXyz) return img.Fail("Repair: unknown colour space");
    // The test is written negated so that a NaN radius fails as well.
    if (!(radius >= 0.0f && radius <= kMaxRepairRadius)) return img.Fail("Repair: the radius must be 0 to 20");
    const double sigma = double(radius);
    constexpr double kEdge = 15.0;   // gradient, in levels, at which the conductance halves
    constexpr double kStep = 0.25;   // the stable step for four neighbours

    const int32_t w = img.Width(), h = img.Height();
    const size_t n = size_t(w) * size_t(h);
    std::vector<float> plane[3], next, smooth, tmp;
    // Every buffer is allocated before any pixel is read, so running out of memory fails with the
    // image untouched. smooth and tmp are needed only under the same sigma >= 0.1 test used below.
    try {
        for (auto& p : plane) p.resize(n);
        next.resize(n);
        if (sigma >= 0.1) {
            smooth.resize(n);
            tmp.resize(n);
        }
    } catch (const std::bad_alloc&) {
        return img.Fail("Repair: not enough memory");
    }
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // Serial conversion: the red, green and blue bytes of the converted quad become planes
            // 0, 1 and 2 as floats, which keeps fractions between iterations.
            const RgbQuad c = RgbToSpace(img.PixelColorAtFast(x, y), space);
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            plane[0][i] = c.rgbRed;
            plane[1][i] = c.rgbGreen;
            plane[2][i] = c.rgbBlue;
        }

    // Progress counts rows over every pass. For example, 10 iterations on 100 rows make 3000, and
    // each finished iteration adds h.
    const int64_t totalRows = int64_t(3) * iterations * h;
    int64_t doneRows = 0;
    for (int ch = 0; ch < 3; ++ch) {
        // Only the first plane of HSL (hue) wraps around.
        const bool circular = space == kSpaceHsl && ch == 0;
        for (int it = 0; it < iterations; ++it) {
            const std::vector<float>* g = &plane[ch];
            // The hue plane is not blurred; its conductance uses the circular difference of the
            // raw values instead.
            if (sigma >= 0.1 && !circular) {
                if (!GaussianPlane(img, plane[ch], smooth, w, h, sigma, tmp)) return false;
                g = &smooth;
            }
            const std::vector<float>& cur = plane[ch];
            // Every row reads only cur and writes only next, so the order in which rows run cannot
            // change the result.
            const bool ok = RunRows(img, 0, h, int64_t(w) * 40, [&](int32_t y) {
                for (int32_t x = 0; x < w; ++x) {
                    const size_t i = size_t(y) * size_t(w) + size_t(x);
                    // A neighbour outside the picture is replaced by the pixel itself, and the
                    // loop skips it, so no flow crosses a border.
                    const size_t nb[4] = {x > 0 ? i - 1 : i, x + 1 < w ? i + 1 : i, y > 0 ? i - size_t(w) : i,
                                          y + 1 < h ? i + size_t(w) : i};
                    double flow = 0;
                    for (size_t j : nb) {
                        if (j == i) continue;
                        double d = cur[j] - cur[i], dg = (*g)[j] - (*g)[i];
                        if (circular) {
                            d = CircularDiff(float(d));
                            dg = d;
                        }
                        // Conductance falls with the smoothed gradient: dg 0 gives 1, dg 15 gives
                        // 0.5 and dg 45 gives 0.1.
                        flow += d / (1.0 + (dg / kEdge) * (dg / kEdge));
                    }
                    // Each of the four weights is at most 1, so 0.25 times their sum keeps the new
                    // value a weighted mean of the pixel and its neighbours.
                    double v = cur[i] + kStep * flow;
                    // Each circular difference is at most 128 in size, so the step moves v by at
                    // most 128 and v + 256 stays positive. For example, -3 becomes 253.
                    if (circular) v = std::fmod(v + 256.0, 256.0);
                    next[i] = float(v);
                }
            }, RunOptions{false, true, 0});
            if (!ok) return false;
            // After the swap, next holds the old plane and serves as scratch for the following
            // iteration.
            plane[ch].swap(next);
            doneRows += h;
            img.SetProgressPercent(int32_t(doneRows * 100 / totalRows));
        }
    }

    RasterImage out(img, false, true, true);
    // The output is built apart from img and raised to 24 bits if needed. Any failure here still
    // leaves img unchanged.
    if (!out.HasImage() || (out.BitsPerPixel() != 24 && !out.IncreaseBpp(24)))
        return img.Fail("Repair: not enough memory");
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* p = out.Row(y);
        for (int32_t x = 0; x < w; ++x) {
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            uint8_t v[3];
            for (int ch = 0; ch < 3; ++ch) {
                // Rounds half up (127.5 becomes 128). Hue wraps before clamping, so 255.6 rounds
                // to 256 and becomes 0, while other channels clamp to 0..255.
                double f = std::floor(double(plane[ch][i]) + 0.5);
                if (space == kSpaceHsl && ch == 0) f = std::fmod(f, 256.0);
                v[ch] = uint8_t(std::clamp(f, 0.0, 255.0));
            }
            const RgbQuad c = SpaceToRgb(MakeRgbQuad(v[0], v[1], v[2]), space);
            // Stored in the file's byte order: blue, green, red.
            p[3 * x] = c.rgbBlue;
            p[3 * x + 1] = c.rgbGreen;
            p[3 * x + 2] = c.rgbRed;
        }
    }
    // img is replaced only after every plane has been written, so an abort or failure earlier
    // leaves it as it was.
    img.MoveFrom(out, false);
    return true;
}
