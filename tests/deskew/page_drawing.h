// page_drawing.h: synthetic pages for Dorvane's tests, drawn in memory.
//
//   Lcg                 a small deterministic random generator (same numbers everywhere)
//   PageContent         text-like lines, a table, a picture block, specks of noise
//   DrawLevelPage       the content, level, as a bilevel page
//   TiltBilevel         the level page turned clockwise by an angle (lines descend to the right)
//   TiltGrey, TiltColour  the same as 24-bit pages (ink and paper colours, bilinear, noise)
//   MeasureSkew         the tilt of a page's ink by projection profiles (0.01-degree steps)
//   DrawLine            a straight black line on a bilevel or 24-bit page
//   PixelSum            a checksum of every pixel (exact comparisons of results)
#pragma once

#include "deskew/picture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace pagetest {

using dorvane::Picture;

struct Lcg {
    uint64_t s;
    explicit Lcg(uint64_t seed) : s(seed * 6364136223846793005ull + 1442695040888963407ull) {}
    uint32_t Next()
    {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t(s >> 33);
    }
    int Range(int lo, int hi) { return lo + int(Next() % uint32_t(hi - lo + 1)); }  // inclusive
};

struct PageContent {
    bool text = true;
    bool table = false;
    bool picture = false;
    bool noise = false;
    double scale = 1.0;  // 1 = 300 dpi
};

inline void FillRect(Picture& p, int x0, int y0, int x1, int y1)  // black, right/bottom excluded
{
    for (int y = std::max(0, y0); y < std::min(p.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(p.width, x1); ++x) p.SetBit(x, y, false);
}

// A white page with black content, level.
inline Picture DrawLevelPage(int w, int h, const PageContent& c, uint64_t seed)
{
    Picture p = dorvane::MakeBilevel(w, h);
    dorvane::FillPicture(p, 255, 255, 255);
    Lcg rng(seed);
    const auto S = [&](double v) { return int(std::lround(v * c.scale)); };
    const int margin = S(220);
    int y = margin;
    if (c.picture) {
        // A dithered picture block: a blob of black pixels of varying density.
        const int bw = (w - 2 * margin) / 2, bh = S(500);
        for (int yy = 0; yy < bh; ++yy)
            for (int xx = 0; xx < bw; ++xx) {
                const double d = 0.5 + 0.45 * std::sin(xx * 0.02) * std::cos(yy * 0.03);
                if (rng.Next() % 1000 < uint32_t(d * 1000)) p.SetBit(margin + xx, y + yy, false);
            }
        y += bh + S(60);
    }
    if (c.table) {
        const int rows = 8, cols = 5, rh = S(70);
        const int tw = w - 2 * margin;
        for (int r = 0; r <= rows; ++r) FillRect(p, margin, y + r * rh, margin + tw, y + r * rh + S(4));
        for (int k = 0; k <= cols; ++k)
            FillRect(p, margin + k * tw / cols, y, margin + k * tw / cols + S(4), y + rows * rh + S(4));
        for (int r = 0; r < rows; ++r)
            for (int k = 0; k < cols; ++k) {
                const int x0 = margin + k * tw / cols + S(20);
                FillRect(p, x0, y + r * rh + S(25), x0 + S(rng.Range(60, 200)), y + r * rh + S(50));
            }
        y += rows * rh + S(80);
    }
    if (c.text) {
        const int lineH = S(60), xh = S(26);
        while (y + lineH < h - margin) {
            int x = margin + (rng.Next() % 4 == 0 ? S(80) : 0);
            const int end = w - margin - (rng.Next() % 5 == 0 ? S(rng.Range(200, 900)) : 0);
            while (x < end) {
                const int ww = S(rng.Range(40, 260));
                const int x1 = std::min(x + ww, end);
                // Letters: strokes of the x-height with small gaps, some ascenders.
                for (int lx = x; lx < x1; lx += S(16)) {
                    const int asc = rng.Next() % 3 == 0 ? S(10) : 0;
                    FillRect(p, lx, y - asc, lx + S(11), y + xh);
                }
                x = x1 + S(28);
            }
            y += lineH;
        }
    }
    if (c.noise)
        for (int i = 0; i < w * h / 2000; ++i) p.SetBit(rng.Range(0, w - 1), rng.Range(0, h - 1), false);
    return p;
}

// Source position of target (x, y) when the level page is turned clockwise by angle degrees
// about the centre (same canvas).
struct TiltMap {
    double c, s, cx, cy;
    TiltMap(const Picture& p, double angle)
        : c(std::cos(angle * std::numbers::pi / 180)), s(std::sin(angle * std::numbers::pi / 180)),
          cx((p.width - 1) / 2.0), cy((p.height - 1) / 2.0)
    {
    }
    void Source(int x, int y, double& sx, double& sy) const
    {
        const double dx = x - cx, dy = y - cy;
        sx = cx + dx * c + dy * s;
        sy = cy - dx * s + dy * c;
    }
};

inline Picture TiltBilevel(const Picture& level, double angle)
{
    Picture out = dorvane::MakeBilevel(level.width, level.height);
    const TiltMap m(level, angle);
    for (int y = 0; y < level.height; ++y)
        for (int x = 0; x < level.width; ++x) {
            double sx, sy;
            m.Source(x, y, sx, sy);
            const int ix = int(std::floor(sx + 0.5)), iy = int(std::floor(sy + 0.5));
            const bool white = ix < 0 || iy < 0 || ix >= level.width || iy >= level.height || level.BitAt(ix, iy);
            if (white) out.SetBit(x, y, true);
        }
    return out;
}

// ink/paper colours as R, G, B; noise amplitude in grey levels.
inline Picture TiltColour(const Picture& level, double angle, const uint8_t ink[3], const uint8_t paper[3], int noise,
                          uint64_t seed)
{
    Picture out = dorvane::MakeRgb24(level.width, level.height);
    const TiltMap m(level, angle);
    Lcg rng(seed);
    const auto inkAt = [&](int x, int y) {
        return (x < 0 || y < 0 || x >= level.width || y >= level.height || level.BitAt(x, y)) ? 0.0 : 1.0;
    };
    for (int y = 0; y < level.height; ++y) {
        uint8_t* d = out.Row(y);
        for (int x = 0; x < level.width; ++x, d += 3) {
            double sx, sy;
            m.Source(x, y, sx, sy);
            const int x0 = int(std::floor(sx)), y0 = int(std::floor(sy));
            const double fx = sx - x0, fy = sy - y0;
            const double a = (inkAt(x0, y0) * (1 - fx) + inkAt(x0 + 1, y0) * fx) * (1 - fy) +
                             (inkAt(x0, y0 + 1) * (1 - fx) + inkAt(x0 + 1, y0 + 1) * fx) * fy;
            const int n = noise ? rng.Range(-noise, noise) : 0;
            for (int ch = 0; ch < 3; ++ch) {
                const double v = paper[2 - ch] * (1 - a) + ink[2 - ch] * a + n;
                d[ch] = uint8_t(std::clamp(std::lround(v), 0l, 255l));
            }
        }
    }
    return out;
}

inline Picture TiltGrey(const Picture& level, double angle, uint64_t seed)
{
    const uint8_t ink[3] = {35, 35, 35}, paper[3] = {225, 225, 225};
    Picture p = TiltColour(level, angle, ink, paper, 12, seed);
    p.wasGrey = true;
    return p;
}

// The tilt of the ink (pixels darker than 128), positive when lines descend to the right:
// the angle a that makes the projection y - x tan a sharpest (sum of squared row counts), found in
// 0.1-degree steps over -range..range and then in 0.01-degree steps around the best.
// Only the central part is looked at: inset is the share of width and height left out on each side.
inline double MeasureSkew(const Picture& p, double range = 1.0, double inset = 0.15)
{
    std::vector<int> xs, ys;
    const int x0 = int(p.width * inset), x1 = p.width - x0, y0 = int(p.height * inset), y1 = p.height - y0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const bool ink = p.IsBilevel() ? !p.BitAt(x, y) : dorvane::GreyOfBgr(p.Row(y) + 3 * x) < 128;
            if (ink) {
                xs.push_back(x);
                ys.push_back(y);
            }
        }
    const size_t stride = std::max<size_t>(1, xs.size() / 200000);
    std::vector<int64_t> hist;
    const auto score = [&](double a) {
        const double t = std::tan(a * std::numbers::pi / 180);
        const int off = p.width + 2;
        hist.assign(size_t(p.height + 2 * off), 0);
        for (size_t j = 0; j < xs.size(); j += stride) {
            const int b = int(std::lround(ys[j] - (xs[j] - p.width / 2) * t)) + off;
            if (b >= 0 && b < int(hist.size())) ++hist[size_t(b)];
        }
        double sc = 0;
        for (int64_t v : hist) sc += double(v) * double(v);
        return sc;
    };
    double best = -1, bestA = 0;
    for (int i = -int(std::lround(range * 10)); i <= int(std::lround(range * 10)); ++i)
        if (const double sc = score(i / 10.0); sc > best) best = sc, bestA = i / 10.0;
    const double centre = bestA;
    for (int i = -15; i <= 15; ++i)
        if (const double sc = score(centre + i / 100.0); sc > best) best = sc, bestA = centre + i / 100.0;
    return bestA;
}

// A black line from (x0, y0) at angle degrees (positive descends to the right), length len, thickness t.
inline void DrawLine(Picture& p, double x0, double y0, double angle, double len, int t = 2)
{
    const double c = std::cos(angle * std::numbers::pi / 180), s = std::sin(angle * std::numbers::pi / 180);
    for (double d = 0; d <= len; d += 0.25)
        for (int k = 0; k < t; ++k) {
            const int x = int(std::lround(x0 + d * c)), y = int(std::lround(y0 + d * s)) + k;
            if (x < 0 || y < 0 || x >= p.width || y >= p.height) continue;
            if (p.IsBilevel())
                p.SetBit(x, y, false);
            else
                std::fill(p.Row(y) + 3 * x, p.Row(y) + 3 * x + 3, uint8_t(0));
        }
}

// FNV-1a over the size, the format and the meaningful bytes of every row (padding left out): a
// checksum of a picture's pixels for comparing results exactly.
inline uint64_t PixelSum(const Picture& p)
{
    uint64_t h = 1469598103934665603ull;
    const auto add = [&](uint8_t v) { h = (h ^ v) * 1099511628211ull; };
    // A grey picture sums as the 24-bit picture it stands for (its byte in every channel).
    const auto format = p.IsGrey8() ? dorvane::PixelFormat::Rgb24 : p.format;
    for (int32_t v : {p.width, p.height, int32_t(format)})
        for (int i = 0; i < 4; ++i) add(uint8_t(uint32_t(v) >> (8 * i)));
    for (int32_t y = 0; y < p.height; ++y) {
        const uint8_t* row = p.Row(y);
        if (p.IsGrey8()) {
            for (int32_t x = 0; x < p.width; ++x) add(row[x]), add(row[x]), add(row[x]);
            continue;
        }
        const size_t bytes = p.IsBilevel() ? size_t(p.width) / 8 : size_t(p.width) * 3;
        for (size_t i = 0; i < bytes; ++i) add(row[i]);
        if (p.IsBilevel() && (p.width & 7)) add(uint8_t(row[p.width / 8] & uint8_t(0xFF00u >> (p.width & 7))));
    }
    return h;
}

}  // namespace pagetest
