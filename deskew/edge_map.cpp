// edge_map.cpp: the Shen-Castan edge detector.
//
//   ToGreyWork, ShenCastanEdges, ShenCastanEdgesGrey
//   (inside) EmbedWithWrap, IsefSmooth, BuildSignMap, FindSignChanges, PickHysteresisLevels,
//            HysteresisEdges, FollowEdgeChain, EdgeMapToBilevel
//
// Notes (the numbers are referred to in the code):
//  1. Grey = (21 R + 71 G + 8 B) div 100 in integers. A pixel with R = G = B = v gives v, which is
//     why a grey raster can stand in for a 24-bit grey picture.
//  2. The padded raster is (W + 54) x (H + 54): a frame of 27 on every side, cell (r, c) taking grey
//     ((r - 27) mod H, (c - 27) mod W) with the remainder in 0..H-1 (0..W-1), so the picture wraps
//     and a small picture repeats. Only the zone, rows 25..Hp-26 and columns 25..Wp-26, is examined.
//  3. Smoothing: b1 = (1 - b)/(1 + b), b2 = b b1. Causal A and anti-causal B per column, then per
//     row (the row pass reads y and writes y only after A and B of the row are complete). Every cell
//     is computed in double from the stored float neighbours and rounded to float when stored; no
//     fused multiply-add (the target is built with -ffp-contract=off).
//  4. Sign map: 1 where smoothed > unsmoothed, inside the zone only.
//  5. Candidate: the first of four tests whose sign condition holds decides (down, right, up, left);
//     its gradient is mean(off side) - mean(on side) over a window x window block, sums in double in
//     row order, a mean of 0 when its sum is exactly 0. Stored as float; it may be negative.
//  5a. Where the window rows' values span few enough binary places (the smallest nonzero magnitude's
//     last place times 2^53 covers window^2 times the largest), every partial sum is a double and
//     every addition exact, so the sums may be taken in any order with the same result; elsewhere
//     (deep inside wide dark fields, where values shrink towards the smallest floats) row order.
//     Where they are exact, a window adds up the sums of its columns, each summed once per row.
//  6. Levels: min and max start at |g(20, 20)| = 0; scale = 256 / (max - min + 1); the histogram
//     counts the zone only (the zero cells, most of it, in one go: they share a bin and leave min and
//     max alone), the target Trunc(Hp x ratio x Wp) the whole padded raster; the walk from
//     bin 255 downwards ends at k = -1 when it never reaches the target (always, below some ten
//     thousand pixels a side: every nonzero candidate then seeds). high = k / scale + min,
//     low = high / 2 (= high without hysteresis).
//  7. Chain walk: one path, never a tree: from a cell the walk takes the first neighbour in the
//     order E, W, SE, S, SW, NW, N, NE that is inside, unlabelled and has a nonzero gradient. A loop,
//     so rules thousands of cells long cannot exhaust the stack. Label 1 above low, else 255; 255s
//     are cleared at the end.
//  8. Output: rows 0..H-2, columns 1..W-1 black where the label at (y + 27, x + 27) is set; column 0
//     and the last row are always white.
#include "deskew/edge_map.h"

#include "deskew/parallel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace dorvane {

namespace {

constexpr int32_t kBorder = 25;
constexpr int32_t kFrame = kBorder + 2;  // note 2

struct Padded {
    int32_t rows = 0;     // Hp
    int32_t cols = 0;     // Wp
    size_t At(int32_t r, int32_t c) const { return size_t(r) * size_t(cols) + size_t(c); }
};

// Threads pay off only for a good share of work each: at least this many cells per thread for
// the cheap steps (a copy, a comparison) and for the costly ones (recursions, windows).
constexpr int64_t kCheapCellsPerThread = 1 << 20;
constexpr int64_t kCostlyCellsPerThread = 1 << 18;

int64_t MinLines(int64_t cellsPerLine, int64_t cellsPerThread) { return std::max<int64_t>(1, cellsPerThread / std::max<int64_t>(cellsPerLine, 1)); }

// Note 2, with the float copy of step 3 folded in.
void EmbedWithWrap(const GreyRaster& grey, const Padded& P, PageVector<float>& x)
{
    const int32_t W = grey.width, H = grey.height;
    std::vector<int32_t> colMap(static_cast<size_t>(P.cols));
    for (int32_t c = 0; c < P.cols; ++c) {
        int32_t m = (c - kFrame) % W;
        colMap[size_t(c)] = m < 0 ? m + W : m;
    }
    ParallelRows(P.rows, MinLines(P.cols, kCheapCellsPerThread), [&](int64_t r0, int64_t r1) {
        for (int32_t r = int32_t(r0); r < int32_t(r1); ++r) {
            int32_t sr = (r - kFrame) % H;
            if (sr < 0) sr += H;
            const uint8_t* src = grey.Row(sr);
            float* dst = &x[P.At(r, 0)];
            for (int32_t c = 0; c < P.cols; ++c) dst[c] = float(src[colMap[size_t(c)]]);
        }
    });
}

// Note 3, vertical pass: x -> y. B is computed upwards first, into y itself; A rolls downwards
// one row at a time, and row r of the result, A(r) + B(r + 1), overwrites B(r), which no later
// row reads. So no extra raster is needed. Columns are independent: split them among threads.
void IsefSmoothColumns(const PageVector<float>& x, PageVector<float>& y, const Padded& P, double b,
                       double b1, double b2)
{
    const int32_t Hp = P.rows, Wp = P.cols;
    PageVector<float>& B = y;
    ParallelRows(Wp, MinLines(Hp, kCostlyCellsPerThread), [&](int64_t c0, int64_t c1) {
        const int32_t ca = int32_t(c0), cb = int32_t(c1);
        for (int32_t c = ca; c < cb; ++c) B[P.At(Hp - 1, c)] = float(b2 * double(x[P.At(Hp - 1, c)]));
        for (int32_t r = Hp - 2; r >= 0; --r) {
            const float* xr = &x[P.At(r, 0)];
            const float* bn = &B[P.At(r + 1, 0)];
            float* br = &B[P.At(r, 0)];
            for (int32_t c = ca; c < cb; ++c) br[c] = float(b2 * double(xr[c]) + b * double(bn[c]));
        }
        PageVector<float> A(static_cast<size_t>(cb - ca));
        for (int32_t r = 0; r < Hp; ++r) {
            const float* xr = &x[P.At(r, 0)];
            float* yr = &y[P.At(r, 0)];
            for (int32_t c = ca; c < cb; ++c) {
                float& a = A[size_t(c - ca)];
                a = r == 0 ? float(b1 * double(xr[c])) : float(b1 * double(xr[c]) + b * double(a));
            }
            if (r < Hp - 1) {
                const float* bn = &B[P.At(r + 1, 0)];  // B(r + 1), still unchanged
                for (int32_t c = ca; c < cb; ++c) yr[c] = float(double(A[size_t(c - ca)]) + double(bn[c]));
            } else {
                for (int32_t c = ca; c < cb; ++c) yr[c] = A[size_t(c - ca)];
            }
        }
    });
}

// Note 3, horizontal pass: y -> y, row by row. The recursions of one row depend on their previous
// cell; eight rows go through the loops together so that their chains overlap in the processor.
template <int K>
void IsefSmoothRowGroup(float* const* rows, int32_t Wp, double b, double b1, double b2, float* A, float* B)
{
    for (int k = 0; k < K; ++k) A[k] = float(b1 * double(rows[k][0]));
    for (int32_t c = 1; c < Wp; ++c)
        for (int k = 0; k < K; ++k)
            A[size_t(c) * K + k] = float(b1 * double(rows[k][c]) + b * double(A[size_t(c - 1) * K + k]));
    for (int k = 0; k < K; ++k) B[size_t(Wp - 1) * K + k] = float(b2 * double(rows[k][Wp - 1]));
    for (int32_t c = Wp - 2; c >= 0; --c)
        for (int k = 0; k < K; ++k)
            B[size_t(c) * K + k] = float(b2 * double(rows[k][c]) + b * double(B[size_t(c + 1) * K + k]));
    for (int k = 0; k < K; ++k) {
        float* yr = rows[k];
        yr[Wp - 1] = A[size_t(Wp - 1) * K + k];
        for (int32_t c = 0; c < Wp - 1; ++c) yr[c] = float(double(A[size_t(c) * K + k]) + double(B[size_t(c + 1) * K + k]));
    }
}

void IsefSmoothRows(PageVector<float>& y, const Padded& P, double b, double b1, double b2)
{
    const int32_t Wp = P.cols;
    constexpr int kGroup = 8;
    ParallelRows(P.rows, MinLines(Wp, kCostlyCellsPerThread), [&](int64_t r0, int64_t r1) {
        PageVector<float> A(static_cast<size_t>(Wp) * kGroup), B(static_cast<size_t>(Wp) * kGroup);
        int32_t r = int32_t(r0);
        for (; r + kGroup <= int32_t(r1); r += kGroup) {
            float* rows[kGroup];
            for (int k = 0; k < kGroup; ++k) rows[k] = &y[P.At(r + k, 0)];
            IsefSmoothRowGroup<kGroup>(rows, Wp, b, b1, b2, A.data(), B.data());
        }
        for (; r < int32_t(r1); ++r) {
            float* rows[1] = {&y[P.At(r, 0)]};
            IsefSmoothRowGroup<1>(rows, Wp, b, b1, b2, A.data(), B.data());
        }
    });
}

// Note 5: the windowed gradient at a candidate.
float WindowGradient(const PageVector<uint8_t>& s, const PageVector<float>& y, const Padded& P,
                     int32_t r, int32_t c, int32_t h)
{
    // Without branches: each side adds either the value or +0.0, which leaves a sum of
    // non-negative values exactly as it was, so the two sums are those of the plain loop.
    double sumOn = 0, sumOff = 0;
    int32_t nOn = 0;
    for (int32_t i = r - h; i <= r + h; ++i) {
        const uint8_t* sr = &s[P.At(i, 0)];
        const float* yr = &y[P.At(i, 0)];
        for (int32_t j = c - h; j <= c + h; ++j) {
            const double on = sr[j] != 0 ? 1.0 : 0.0;
            const double v = double(yr[j]);
            sumOn += v * on;
            sumOff += v * (1.0 - on);
            nOn += sr[j] != 0;
        }
    }
    const int32_t nOff = (2 * h + 1) * (2 * h + 1) - nOn;
    const double meanOn = sumOn == 0.0 ? 0.0 : sumOn / double(nOn);
    const double meanOff = sumOff == 0.0 ? 0.0 : sumOff / double(nOff);
    return float(meanOff - meanOn);
}

// Note 5a: whether sums of up to cells values of a band of rows are exact in double whatever
// their order. Every nonzero float of magnitude at least m is a multiple of m's unit in the last
// place u, so every partial sum is a multiple of u; when no partial sum can pass 2^53 u (cells x
// the largest magnitude), each is a double and every addition exact.
bool BandSumsExact(double smallestNonzero, double largest, int32_t cells)
{
    if (largest == 0.0) return true;
    int e = 0;
    std::frexp(smallestNonzero, &e);             // smallestNonzero in [2^(e-1), 2^e)
    const int ulpExp = std::max(e - 1 - 23, -149);  // float: 24 significant bits; subnormals 2^-149
    return double(cells) * largest <= std::ldexp(1.0, 53 + ulpExp);
}

}  // namespace

GreyRaster ToGreyWork(const Picture& rgb24)
{
    if (!rgb24.IsRgb24()) throw PictureError("edge map: the picture is not 24-bit");
    GreyRaster g;
    g.width = rgb24.width;
    g.height = rgb24.height;
    g.cells.resize(size_t(g.width) * size_t(g.height));
    ParallelRows(g.height, MinLines(g.width, kCheapCellsPerThread), [&](int64_t r0, int64_t r1) {
        for (int32_t y = int32_t(r0); y < int32_t(r1); ++y) {
            const uint8_t* s = rgb24.Row(y);
            uint8_t* d = g.Row(y);
            for (int32_t x = 0; x < g.width; ++x, s += 3) d[x] = GreyOfBgr(s);  // note 1
        }
    });
    return g;
}

Picture ShenCastanEdges(const Picture& rgb24, const ShenCastanParams& params)
{
    if (rgb24.width < 1 || rgb24.height < 1)
        throw PictureError("edge map: the picture has no rows or no columns");
    return ShenCastanEdgesGrey(ToGreyWork(rgb24), params, nullptr);
}

Picture ShenCastanEdgesGrey(const GreyRaster& grey, const ShenCastanParams& params)
{
    return ShenCastanEdgesGrey(grey, params, nullptr);
}

Picture ShenCastanEdgesGrey(const GreyRaster& grey, const ShenCastanParams& params, ShenCastanLevels* levelsOut)
{
    const int32_t W = grey.width, H = grey.height;
    if (W < 1 || H < 1) throw PictureError("edge map: the picture has no rows or no columns");
    if (params.window < 1 || params.window / 2 > kBorder)
        throw PictureError("edge map: gradient window out of range");
    if (!(params.smoothing > 0.0 && params.smoothing < 1.0))
        throw PictureError("edge map: smoothing factor out of range");
    const uint64_t cells = (uint64_t(W) + 2 * kFrame) * (uint64_t(H) + 2 * kFrame);
    if (cells > kMaxPicturePixels) throw PictureError("edge map: picture too large");

    Padded P;
    P.cols = W + 2 * kFrame;
    P.rows = H + 2 * kFrame;
    const int32_t Hp = P.rows, Wp = P.cols;
    const int32_t z0r = kBorder, z1r = Hp - kBorder - 1;  // zone rows, inclusive
    const int32_t z0c = kBorder, z1c = Wp - kBorder - 1;  // zone columns, inclusive

    PageVector<float> x(static_cast<size_t>(cells)), y(static_cast<size_t>(cells));
    EmbedWithWrap(grey, P, x);

    const double b = params.smoothing;
    const double b1 = (1.0 - b) / (1.0 + b);
    const double b2 = b * b1;
    IsefSmoothColumns(x, y, P, b, b1, b2);
    IsefSmoothRows(y, P, b, b1, b2);

    // Note 4.
    PageVector<uint8_t> s(size_t(cells), 0);
    ParallelRows(z1r - z0r + 1, MinLines(Wp, kCheapCellsPerThread), [&](int64_t i0, int64_t i1) {
        for (int32_t r = z0r + int32_t(i0); r < z0r + int32_t(i1); ++r) {
            const float* xr = &x[P.At(r, 0)];
            const float* yr = &y[P.At(r, 0)];
            uint8_t* sr = &s[P.At(r, 0)];
            for (int32_t c = z0c; c <= z1c; ++c) sr[c] = yr[c] > xr[c] ? 1 : 0;
        }
    });

    // Note 5a: per padded row, the smallest nonzero and the largest magnitude of y; a zone row
    // whose window rows give exact sums takes the gradient with its sums side by side.
    const int32_t h = params.window / 2;
    std::vector<uint8_t> anyOrder(static_cast<size_t>(Hp), 0);
    {
        std::vector<double> rowSmall(static_cast<size_t>(Hp)), rowLarge(static_cast<size_t>(Hp));
        ParallelRows(Hp, MinLines(Wp, kCheapCellsPerThread), [&](int64_t r0, int64_t r1) {
            for (int32_t r = int32_t(r0); r < int32_t(r1); ++r) {
                const float* yr = &y[P.At(r, 0)];
                float small = std::numeric_limits<float>::infinity(), large = 0.0f;
                for (int32_t c = 0; c < Wp; ++c) {
                    const float v = std::fabs(yr[c]);
                    small = v > 0.0f && v < small ? v : small;
                    large = v > large ? v : large;
                }
                rowSmall[size_t(r)] = small;
                rowLarge[size_t(r)] = large;
            }
        });
        const int32_t side = 2 * h + 1;
        for (int32_t r = z0r; r <= z1r; ++r) {
            double small = std::numeric_limits<double>::infinity(), large = 0.0;
            for (int32_t i = r - h; i <= r + h; ++i) {
                small = std::min(small, rowSmall[size_t(i)]);
                large = std::max(large, rowLarge[size_t(i)]);
            }
            // A large value that is not finite (never from a finite picture) keeps the plain order.
            anyOrder[size_t(r)] = std::isfinite(large) && BandSumsExact(small, large, side * side);
        }
    }

    // Note 5: x becomes the gradient map g. The cells with a nonzero gradient are listed in row
    // order (per band of rows, joined in order): the levels and the seeds only need those, since
    // every other zone cell holds 0.
    PageVector<float>& g = x;
    std::fill(g.begin(), g.end(), 0.0f);
    constexpr int32_t kBandRows = 32;
    const int32_t zoneRows = z1r - z0r + 1;
    std::vector<std::vector<uint32_t>> bandCells(static_cast<size_t>((zoneRows + kBandRows - 1) / kBandRows));
    ParallelRows(int64_t(bandCells.size()), std::max<int64_t>(1, MinLines(Wp, kCostlyCellsPerThread) / kBandRows), [&](int64_t b0, int64_t b1) {
        // Where a row's sums are exact (note 5a), a window adds the sums of its 2h + 1 columns,
        // each column summed once per row when a window first needs it and kept for the windows
        // that overlap it: the same exact sums as cell by cell.
        std::vector<double> colAll(static_cast<size_t>(Wp)), colOn(static_cast<size_t>(Wp));
        std::vector<int32_t> colN(static_cast<size_t>(Wp)), colRow(static_cast<size_t>(Wp), -1);
        const auto columnGradient = [&](int32_t r, int32_t c) {
            double sumAll = 0, sumOn = 0;
            int32_t nOn = 0;
            for (int32_t j = c - h; j <= c + h; ++j) {
                if (colRow[size_t(j)] != r) {
                    double all = 0, on = 0;
                    int32_t n = 0;
                    for (int32_t i = r - h; i <= r + h; ++i) {
                        const size_t at = P.At(i, j);
                        const double v = double(y[at]);
                        all += v;
                        on += v * double(s[at] != 0);
                        n += s[at] != 0;
                    }
                    colAll[size_t(j)] = all, colOn[size_t(j)] = on, colN[size_t(j)] = n, colRow[size_t(j)] = r;
                }
                sumAll += colAll[size_t(j)], sumOn += colOn[size_t(j)], nOn += colN[size_t(j)];
            }
            const double sumOff = sumAll - sumOn;  // exact: both are exact sums of the same cells
            const int32_t nOff = (2 * h + 1) * (2 * h + 1) - nOn;
            const double meanOn = sumOn == 0.0 ? 0.0 : sumOn / double(nOn);
            const double meanOff = sumOff == 0.0 ? 0.0 : sumOff / double(nOff);
            return float(meanOff - meanOn);
        };
        for (int64_t band = b0; band < b1; ++band) {
            std::vector<uint32_t>& list = bandCells[size_t(band)];
            const int32_t ra = z0r + int32_t(band) * kBandRows, rb = std::min(z1r + 1, ra + kBandRows);
            for (int32_t r = ra; r < rb; ++r) {
                const uint8_t* sr = &s[P.At(r, 0)];
                const uint8_t* su = &s[P.At(r - 1, 0)];
                const uint8_t* sd = &s[P.At(r + 1, 0)];
                const float* yr = &y[P.At(r, 0)];
                const float* yu = &y[P.At(r - 1, 0)];
                const float* yd = &y[P.At(r + 1, 0)];
                float* gr = &g[P.At(r, 0)];
                const bool fast = anyOrder[size_t(r)] != 0;
                for (int32_t c = z0c; c <= z1c; ++c) {
                    if (sr[c] != 1) continue;
                    bool candidate;
                    if (sd[c] == 0)
                        candidate = yd[c] > yu[c];
                    else if (sr[c + 1] == 0)
                        candidate = yr[c + 1] > yr[c - 1];
                    else if (su[c] == 0)
                        candidate = yd[c] < yu[c];
                    else if (sr[c - 1] == 0)
                        candidate = yr[c + 1] < yr[c - 1];
                    else
                        candidate = false;
                    if (!candidate) continue;
                    const float v = fast ? columnGradient(r, c) : WindowGradient(s, y, P, r, c, h);
                    gr[c] = v;
                    if (v != 0.0f) list.push_back(uint32_t(P.At(r, c)));
                }
            }
        }
    });
    y.clear();
    y.shrink_to_fit();
    std::vector<uint32_t> nonzero;
    {
        size_t total = 0;
        for (const auto& list : bandCells) total += list.size();
        nonzero.reserve(total);
        for (auto& list : bandCells) {
            nonzero.insert(nonzero.end(), list.begin(), list.end());
            std::vector<uint32_t>().swap(list);
        }
    }

    // Note 6. Zero cells leave min and max (both starting at 0) alone and all fall in one bin.
    double mn = std::fabs(double(g[P.At(20, 20)]));
    double mx = mn;
    for (const uint32_t i : nonzero) {
        const double v = g[i];
        if (v < mn) mn = v;
        if (v > mx) mx = v;
    }
    const double scale = 256.0 / (mx - mn + 1.0);
    int64_t hist[256] = {};
    const auto binOf = [&](double v) {
        const int64_t bin = int64_t(std::trunc((v - mn) * scale));
        return std::clamp<int64_t>(bin, 0, 255);  // (g - min) x scale < 256 always; guard only
    };
    const int64_t zoneCells = int64_t(zoneRows) * int64_t(z1c - z0c + 1);
    hist[binOf(0.0)] += zoneCells - int64_t(nonzero.size());
    for (const uint32_t i : nonzero) ++hist[binOf(double(g[i]))];
    const int64_t target = int64_t(std::trunc(double(Hp) * params.ratio * double(Wp)));
    int32_t k = 255;
    int64_t count = hist[255];
    while (count < target) {
        --k;
        if (k < 0) {
            k = -1;
            break;
        }
        count += hist[k];
    }
    ShenCastanLevels lv;
    lv.high = double(k) / scale + mn;
    lv.low = params.hysteresis ? lv.high / 2.0 : lv.high;
    if (levelsOut) *levelsOut = lv;

    // Notes 7 and 8: labels, walk, clean-up. Seeds are nonzero cells (a zero one is refused), met
    // in row order through the list.
    PageVector<uint8_t>& label = s;  // the sign map is no longer needed
    std::fill(label.begin(), label.end(), uint8_t(0));
    const int32_t dr[8] = {0, 0, 1, 1, 1, -1, -1, -1};
    const int32_t dc[8] = {1, -1, 1, 0, -1, -1, 0, 1};
    const auto refused = [&](int32_t r, int32_t c) {
        if (r < 0 || r >= Hp || c < 0 || c >= Wp) return true;
        const size_t i = P.At(r, c);
        return label[i] != 0 || g[i] == 0.0f;
    };
    std::vector<size_t> path;
    std::vector<uint32_t> walked;  // every cell a walk labelled
    for (const uint32_t seed : nonzero) {
        if (!(double(g[seed]) > lv.high) || label[seed] != 0) continue;
        int32_t cr = int32_t(seed / uint32_t(Wp)), cc = int32_t(seed % uint32_t(Wp));
        path.clear();
        for (;;) {
            const size_t i = P.At(cr, cc);
            label[i] = double(g[i]) > lv.low ? 1 : 255;
            walked.push_back(uint32_t(i));
            if (params.thinning > 0) path.push_back(i);
            int d = 0;
            while (d < 8 && refused(cr + dr[d], cc + dc[d])) ++d;
            if (d == 8) break;
            cr += dr[d];
            cc += dc[d];
        }
        if (params.thinning > 0) {
            // Cells at depth d > 0 with a successor and d mod t != 0 are thinned away.
            for (size_t dpt = 1; dpt + 1 < path.size(); ++dpt)
                if (dpt % size_t(params.thinning) != 0) label[path[dpt]] = 255;
        }
    }

    // Note 8: white everywhere but at the cells labelled 1 (255s count as cleared), within rows
    // 0..H-2 and columns 1..W-1.
    Picture out = MakeBilevel(W, H);
    const size_t usedBytes = size_t(W + 7) / 8;
    const uint8_t lastMask = uint8_t(0xFF00u >> (((W - 1) & 7) + 1));
    for (int32_t yy = 0; yy < H; ++yy) {
        uint8_t* row = out.Row(yy);
        std::memset(row, 0xFF, usedBytes);
        row[usedBytes - 1] = lastMask;
    }
    for (const uint32_t i : walked) {
        if (label[i] != 1) continue;
        const int32_t yy = int32_t(i / uint32_t(Wp)) - kFrame, xx = int32_t(i % uint32_t(Wp)) - kFrame;
        if (yy < 0 || yy > H - 2 || xx < 1 || xx > W - 1) continue;
        out.Row(yy)[xx >> 3] &= uint8_t(~(0x80u >> (xx & 7)));
    }
    return out;
}

}  // namespace dorvane
