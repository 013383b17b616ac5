// edge_map.cpp: the Shen-Castan edge detector.
//
//   ToGreyWork, ShenCastanEdges, ShenCastanEdgesGrey
//   (inside) EmbedWithWrap, IsefSmoothColumns, IsefSmoothRows (with the sign map), WindowGradient;
//            the candidates, levels, walk and output in ShenCastanEdgesGrey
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
//     Where they are exact, a window adds up the sums of its columns over the window rows.
//  5b. Those column sums (of all cells, and of the on side) roll from row to row: the sum for row
//     r - 1, less its top cell, plus the cell below the window of row r. When both rows are exact
//     in the sense of 5a, every step is exact: the sum less the top cell is the exact sum of cells
//     that row r's window rows hold, so it is a multiple of row r's last place and within 5a's
//     bound, hence a double; adding the new cell gives row r's exact sum. A row after one that was
//     not exact sums its columns afresh.
//  5c. A cell can be a candidate only where s is 1 and one of its four neighbours 0; the scan tests
//     eight cells at a time with word operations on the bytes of s and visits only those.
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
//  9. Storage: two padded rasters in one block, y in floats and one of bytes, which holds the
//     padded grey (the float copy x of the grey is never stored: every reader converts the byte,
//     the same float), then the sign map (each row's signs overwrite its grey as soon as the row's
//     smoothing is final; nothing reads the grey after that), then the labels. The gradient map
//     is kept as the list of its nonzero cells with their values, in row order: the levels, the
//     seeds and the walk's tests need nothing else, since every other cell holds 0.
// 10. Labels: before the walk every cell it may take (a nonzero gradient) holds 0, or 1 when its
//     gradient is above low, and every other cell has the closed bit set; taken cells become
//     closed too (label 1 or 255). Nonzero gradients lie in the zone, 25 cells from every side,
//     so a cell's eight neighbours are always inside the raster and the walk tests one byte each.
#include "deskew/edge_map.h"

#include "deskew/parallel.h"

#include <algorithm>
#include <bit>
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

// Note 2: the padded grey in bytes (note 9).
void EmbedWithWrap(const GreyRaster& grey, const Padded& P, uint8_t* m)
{
    const int32_t W = grey.width, H = grey.height;
    std::vector<int32_t> colMap(static_cast<size_t>(P.cols));
    for (int32_t c = 0; c < P.cols; ++c) {
        int32_t v = (c - kFrame) % W;
        colMap[size_t(c)] = v < 0 ? v + W : v;
    }
    ParallelRows(P.rows, MinLines(P.cols, kCheapCellsPerThread), [&](int64_t r0, int64_t r1) {
        for (int32_t r = int32_t(r0); r < int32_t(r1); ++r) {
            int32_t sr = (r - kFrame) % H;
            if (sr < 0) sr += H;
            const uint8_t* src = grey.Row(sr);
            uint8_t* dst = m + P.At(r, 0);
            // Columns kFrame .. kFrame + W - 1 are the source row as it stands.
            for (int32_t c = 0; c < kFrame; ++c) dst[c] = src[colMap[size_t(c)]];
            std::memcpy(dst + kFrame, src, size_t(W));
            for (int32_t c = kFrame + W; c < P.cols; ++c) dst[c] = src[colMap[size_t(c)]];
        }
    });
}

// Note 3, vertical pass: x -> y. B is computed upwards first, into y itself; A rolls downwards
// one row at a time, and row r of the result, A(r) + B(r + 1), overwrites B(r), which no later
// row reads. So no extra raster is needed. Columns are independent: split them among threads.
void IsefSmoothColumns(const uint8_t* x, float* y, const Padded& P, double b, double b1, double b2)
{
    const int32_t Hp = P.rows, Wp = P.cols;
    float* B = y;
    ParallelRows(Wp, MinLines(Hp, kCostlyCellsPerThread), [&](int64_t c0, int64_t c1) {
        const int32_t ca = int32_t(c0), cb = int32_t(c1);
        {
            const uint8_t* xr = x + P.At(Hp - 1, 0);
            float* br = B + P.At(Hp - 1, 0);
            for (int32_t c = ca; c < cb; ++c) br[c] = float(b2 * double(xr[c]));
        }
        for (int32_t r = Hp - 2; r >= 0; --r) {
            const uint8_t* xr = x + P.At(r, 0);
            const float* bn = B + P.At(r + 1, 0);
            float* br = B + P.At(r, 0);
            for (int32_t c = ca; c < cb; ++c) br[c] = float(b2 * double(xr[c]) + b * double(bn[c]));
        }
        std::vector<float> A(static_cast<size_t>(cb - ca));
        float* a = A.data() - ca;
        for (int32_t r = 0; r < Hp; ++r) {
            const uint8_t* xr = x + P.At(r, 0);
            float* yr = y + P.At(r, 0);
            if (r == 0) {
                for (int32_t c = ca; c < cb; ++c) a[c] = float(b1 * double(xr[c]));
            } else {
                for (int32_t c = ca; c < cb; ++c) a[c] = float(b1 * double(xr[c]) + b * double(a[c]));
            }
            if (r < Hp - 1) {
                const float* bn = B + P.At(r + 1, 0);  // B(r + 1), still unchanged
                for (int32_t c = ca; c < cb; ++c) yr[c] = float(double(a[c]) + double(bn[c]));
            } else {
                for (int32_t c = ca; c < cb; ++c) yr[c] = a[c];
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

// What the rows of the smoothed picture give as soon as they are final, while they are at hand:
// the sign map (note 4), written over the row's padded grey, which nothing reads any more, and the
// row's smallest nonzero and largest magnitude (note 5a).
struct RowFacts {
    std::vector<float> small, large;
};

void FinishRow(const float* yr, uint8_t* xs, int32_t r, const Padded& P, RowFacts& facts)
{
    const int32_t Wp = P.cols;
    if (r >= kBorder && r <= P.rows - kBorder - 1) {
        for (int32_t c = 0; c < kBorder; ++c) xs[c] = 0;
        for (int32_t c = kBorder; c <= Wp - kBorder - 1; ++c) xs[c] = yr[c] > float(xs[c]) ? 1 : 0;
        for (int32_t c = Wp - kBorder; c < Wp; ++c) xs[c] = 0;
    } else {
        std::memset(xs, 0, size_t(Wp));
    }
    float small = std::numeric_limits<float>::infinity(), large = 0.0f;
    for (int32_t c = 0; c < Wp; ++c) {
        const float v = std::fabs(yr[c]);
        small = v > 0.0f && v < small ? v : small;
        large = v > large ? v : large;
    }
    facts.small[size_t(r)] = small;
    facts.large[size_t(r)] = large;
}

void IsefSmoothRows(float* y, uint8_t* xs, const Padded& P, double b, double b1, double b2, RowFacts& facts)
{
    const int32_t Wp = P.cols;
    constexpr int kGroup = 8;
    ParallelRows(P.rows, MinLines(Wp, kCostlyCellsPerThread), [&](int64_t r0, int64_t r1) {
        std::vector<float> A(static_cast<size_t>(Wp) * kGroup), B(static_cast<size_t>(Wp) * kGroup);
        int32_t r = int32_t(r0);
        for (; r + kGroup <= int32_t(r1); r += kGroup) {
            float* rows[kGroup];
            for (int k = 0; k < kGroup; ++k) rows[k] = y + P.At(r + k, 0);
            IsefSmoothRowGroup<kGroup>(rows, Wp, b, b1, b2, A.data(), B.data());
            for (int k = 0; k < kGroup; ++k) FinishRow(rows[k], xs + P.At(r + k, 0), r + k, P, facts);
        }
        for (; r < int32_t(r1); ++r) {
            float* rows[1] = {y + P.At(r, 0)};
            IsefSmoothRowGroup<1>(rows, Wp, b, b1, b2, A.data(), B.data());
            FinishRow(rows[0], xs + P.At(r, 0), r, P, facts);
        }
    });
}

// Eight cells of a byte raster as one word, the first cell in the lowest byte. The zone's last
// word may read up to seven cells past it, still inside the padded row (the frame is wider).
inline uint64_t Lanes(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
}

// Note 5: the windowed gradient at a candidate.
float WindowGradient(const uint8_t* s, const float* y, const Padded& P, int32_t r, int32_t c, int32_t h)
{
    // Without branches: each side adds either the value or +0.0, which leaves a sum of
    // non-negative values exactly as it was, so the two sums are those of the plain loop.
    double sumOn = 0, sumOff = 0;
    int32_t nOn = 0;
    for (int32_t i = r - h; i <= r + h; ++i) {
        const uint8_t* sr = s + P.At(i, 0);
        const float* yr = y + P.At(i, 0);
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

    // Note 9: y and the byte raster m (padded grey, sign map, labels) in one block.
    PageBlock work(size_t(cells) * (sizeof(float) + 1));
    float* const y = static_cast<float*>(work.data());
    uint8_t* const m = reinterpret_cast<uint8_t*>(y + cells);
    EmbedWithWrap(grey, P, m);

    const double b = params.smoothing;
    const double b1 = (1.0 - b) / (1.0 + b);
    const double b2 = b * b1;
    RowFacts facts;
    facts.small.resize(size_t(Hp));
    facts.large.resize(size_t(Hp));
    IsefSmoothColumns(m, y, P, b, b1, b2);
    IsefSmoothRows(y, m, P, b, b1, b2, facts);  // m is the sign map s from here on
    const uint8_t* const s = m;

    // Note 5a: a zone row whose window rows give exact sums takes the gradient from column sums.
    const int32_t h = params.window / 2;
    const int32_t side = 2 * h + 1;
    std::vector<uint8_t> anyOrder(static_cast<size_t>(Hp), 0);
    for (int32_t r = z0r; r <= z1r; ++r) {
        double small = std::numeric_limits<double>::infinity(), large = 0.0;
        for (int32_t i = r - h; i <= r + h; ++i) {
            small = std::min(small, double(facts.small[size_t(i)]));
            large = std::max(large, double(facts.large[size_t(i)]));
        }
        // A large value that is not finite (never from a finite picture) keeps the plain order.
        anyOrder[size_t(r)] = std::isfinite(large) && BandSumsExact(small, large, side * side);
    }

    // Note 5: the gradient map g is zero but at the candidates; only its nonzero cells are kept,
    // with their values, listed in row order per band of rows (the bands in order give row order).
    struct Gradient {
        uint32_t at;
        float g;
    };
    constexpr int32_t kBandRows = 32;
    const int32_t zoneRows = z1r - z0r + 1;
    std::vector<std::vector<Gradient>> bandCells(static_cast<size_t>((zoneRows + kBandRows - 1) / kBandRows));
    ParallelRows(int64_t(bandCells.size()), std::max<int64_t>(1, MinLines(Wp, kCostlyCellsPerThread) / kBandRows), [&](int64_t b0, int64_t b1) {
        // Where a row's sums are exact (note 5a), the sums of every column over the row's window
        // rows are kept, rolled down from the row above (note 5b); a window adds its columns'.
        const int32_t j0 = z0c - h, j1 = z1c + h;
        std::vector<double> allStore(static_cast<size_t>(j1 - j0 + 1)), onStore(allStore.size());
        std::vector<int32_t> nStore(allStore.size());
        double* const colAll = allStore.data() - j0;
        double* const colOn = onStore.data() - j0;
        int32_t* const colN = nStore.data() - j0;
        int32_t held = -1;  // the row whose window rows the column sums hold
        const auto holdRow = [&](int32_t r) {
            if (held == r - 1) {
                const float* yo = y + P.At(r - 1 - h, 0);
                const float* yn = y + P.At(r + h, 0);
                const uint8_t* so = s + P.At(r - 1 - h, 0);
                const uint8_t* sn = s + P.At(r + h, 0);
                // s is 0 or 1: a value times s is the value or zero (the sign of a zero sum is
                // never looked at).
                for (int32_t j = j0; j <= j1; ++j) {
                    const double vo = double(yo[j]), vn = double(yn[j]);
                    colAll[j] = (colAll[j] - vo) + vn;
                    colOn[j] = (colOn[j] - vo * double(so[j])) + vn * double(sn[j]);
                    colN[j] += int32_t(sn[j]) - int32_t(so[j]);
                }
            } else {
                for (int32_t j = j0; j <= j1; ++j) colAll[j] = 0, colOn[j] = 0, colN[j] = 0;
                for (int32_t i = r - h; i <= r + h; ++i) {
                    const float* yi = y + P.At(i, 0);
                    const uint8_t* si = s + P.At(i, 0);
                    for (int32_t j = j0; j <= j1; ++j) {
                        const double v = double(yi[j]);
                        colAll[j] += v;
                        colOn[j] += v * double(si[j]);
                        colN[j] += si[j];
                    }
                }
            }
            held = r;
        };
        const auto columnGradient = [&](int32_t c) {
            double sumAll = 0, sumOn = 0;
            int32_t nOn = 0;
            for (int32_t j = c - h; j <= c + h; ++j) sumAll += colAll[j], sumOn += colOn[j], nOn += colN[j];
            const double sumOff = sumAll - sumOn;  // exact: both are exact sums of the same cells
            const int32_t nOff = side * side - nOn;
            const double meanOn = sumOn == 0.0 ? 0.0 : sumOn / double(nOn);
            const double meanOff = sumOff == 0.0 ? 0.0 : sumOff / double(nOff);
            return float(meanOff - meanOn);
        };
        for (int64_t band = b0; band < b1; ++band) {
            std::vector<Gradient>& list = bandCells[size_t(band)];
            const int32_t ra = z0r + int32_t(band) * kBandRows, rb = std::min(z1r + 1, ra + kBandRows);
            for (int32_t r = ra; r < rb; ++r) {
                const uint8_t* sr = s + P.At(r, 0);
                const uint8_t* su = s + P.At(r - 1, 0);
                const uint8_t* sd = s + P.At(r + 1, 0);
                const float* yr = y + P.At(r, 0);
                const float* yu = y + P.At(r - 1, 0);
                const float* yd = y + P.At(r + 1, 0);
                const bool fast = anyOrder[size_t(r)] != 0;
                if (fast) holdRow(r);
                // Note 5c.
                for (int32_t c0 = z0c; c0 <= z1c; c0 += 8) {
                    uint64_t open = Lanes(sr + c0) & ~(Lanes(sd + c0) & Lanes(su + c0) & Lanes(sr + c0 + 1) & Lanes(sr + c0 - 1));
                    if (z1c + 1 - c0 < 8) open &= (uint64_t(1) << (8 * (z1c + 1 - c0))) - 1;
                    for (; open != 0; open &= open - 1) {
                    const int32_t c = c0 + std::countr_zero(open) / 8;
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
                    const float v = fast ? columnGradient(c) : WindowGradient(s, y, P, r, c, h);
                    if (v != 0.0f) list.push_back({uint32_t(P.At(r, c)), v});
                    }
                }
            }
        }
    });

    // Note 6. Zero cells leave min and max (both starting at |g(20, 20)| = 0) alone and all fall
    // in one bin.
    double mn = 0.0;
    double mx = mn;
    size_t nonzero = 0;
    for (const auto& list : bandCells)
        for (const Gradient& e : list) {
            const double v = e.g;
            if (v < mn) mn = v;
            if (v > mx) mx = v;
            ++nonzero;
        }
    const double scale = 256.0 / (mx - mn + 1.0);
    int64_t hist[256] = {};
    const auto binOf = [&](double v) {
        const int64_t bin = int64_t(std::trunc((v - mn) * scale));
        return std::clamp<int64_t>(bin, 0, 255);  // (g - min) x scale < 256 always; guard only
    };
    const int64_t zoneCells = int64_t(zoneRows) * int64_t(z1c - z0c + 1);
    hist[binOf(0.0)] += zoneCells - int64_t(nonzero);
    for (const auto& list : bandCells)
        for (const Gradient& e : list) ++hist[binOf(double(e.g))];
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

    // Notes 7 and 10, over the byte raster (the sign map is no longer needed).
    constexpr uint8_t kClosed = 0x80, kAboveLow = 0x01;
    constexpr uint8_t kEdge = kClosed | 1, kFaint = 0xFF;  // labels 1 and 255
    uint8_t* const label = m;
    std::memset(label, kClosed, size_t(cells));
    for (const auto& list : bandCells)
        for (const Gradient& e : list) label[e.at] = double(e.g) > lv.low ? kAboveLow : 0;
    const ptrdiff_t step[8] = {1, -1, ptrdiff_t(Wp) + 1, ptrdiff_t(Wp), ptrdiff_t(Wp) - 1,
                               -ptrdiff_t(Wp) - 1, -ptrdiff_t(Wp), -ptrdiff_t(Wp) + 1};  // E W SE S SW NW N NE
    std::vector<size_t> path;
    for (const auto& list : bandCells)
        for (const Gradient& seed : list) {
            if (!(double(seed.g) > lv.high) || (label[seed.at] & kClosed) != 0) continue;
            size_t i = seed.at;
            path.clear();
            for (;;) {
                label[i] = label[i] == kAboveLow ? kEdge : kFaint;
                if (params.thinning > 0) path.push_back(i);
                int d = 0;
                while (d < 8 && (label[i + step[d]] & kClosed) != 0) ++d;
                if (d == 8) break;
                i += step[d];
            }
            if (params.thinning > 0) {
                // Cells at depth d > 0 with a successor and d mod t != 0 are thinned away.
                for (size_t dpt = 1; dpt + 1 < path.size(); ++dpt)
                    if (dpt % size_t(params.thinning) != 0) label[path[dpt]] = kFaint;
            }
        }

    // Note 8: white everywhere but at the cells labelled 1 (255s count as cleared), within rows
    // 0..H-2 and columns 1..W-1. Only cells with a nonzero gradient can be labelled.
    Picture out = MakeBilevel(W, H);
    const size_t usedBytes = size_t(W + 7) / 8;
    const uint8_t lastMask = uint8_t(0xFF00u >> (((W - 1) & 7) + 1));
    for (int32_t yy = 0; yy < H; ++yy) {
        uint8_t* row = out.Row(yy);
        std::memset(row, 0xFF, usedBytes);
        row[usedBytes - 1] = lastMask;
    }
    for (const auto& list : bandCells)
        for (const Gradient& e : list) {
            if (label[e.at] != kEdge) continue;
            const int32_t yy = int32_t(e.at / uint32_t(Wp)) - kFrame, xx = int32_t(e.at % uint32_t(Wp)) - kFrame;
            if (yy < 0 || yy > H - 2 || xx < 1 || xx > W - 1) continue;
            out.Row(yy)[xx >> 3] &= uint8_t(~(0x80u >> (xx & 7)));
        }
    return out;
}

}  // namespace dorvane
