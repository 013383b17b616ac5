// edge_map.cpp: the Shen-Castan edge detector.
//
//   ToGreyWork, ShenCastanEdges, ShenCastanEdgesGrey
//   (inside) EmbedWithWrap, IsefSmoothColumns, IsefSmoothRows (with the sign map), RowCandidates,
//            WindowGradient, ColumnWindowGradients;
//            the levels, walk and output in ShenCastanEdgesGrey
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
//  6a. The histogram counts every zone cell once, so its bins add up to the zone's cells: when
//     those are fewer than the target, the walk adds every bin without reaching it and ends at
//     k = -1 whatever the gradients are, and the histogram is not built.
//  6b. When every nonzero gradient lies above high (always at k = -1: high is then min less
//     (max - min + 1) / 256, below every gradient) and there is no thinning, every nonzero cell
//     is a seed, and one not taken by an earlier walk starts its own: each ends labelled, 1
//     exactly when its gradient is above low. The walks decide only the order in which cells are
//     labelled, so the output is read from the gradients directly.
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
// 11. Vectors: the row pass runs 32 rows side by side, their cells interleaved, four rows to a
//     vector (the last group filled up with spare rows of zeros); each lane is the same double
//     arithmetic on the same floats as note 3's loop along one row, rounded to float where it
//     stores, so the values are those of note 3. The hot loops have an AVX2 copy (no fused
//     multiply-add), taken where the processor has it and the kit allows. The magnitudes of note
//     5a are compared as the integers of their bits (non-negative floats order as their bit
//     patterns do), which vectorises where float comparisons would not.
// 11a. The candidate scan's AVX2 copy takes 32 cells a step: each sign test of note 5 is a bit
//     mask over the 32 cells (bytes compared with 0) and each value test another (the same float
//     comparison as the plain loop's, false on a NaN as there); masks pick the first test whose
//     sign condition holds. The same candidates in the same order. Their columns are written
//     eight bits of the mask at a time from a table of set-bit places, without a loop whose
//     length varies (the list has room for eight more).
// 11b. Where a row's sums are exact, the AVX2 copy weighs four candidates a step for windows of
//     7: a window's seven column sums are added as two vectors of four (the fourth of the second
//     set to zero) and then across, an order note 5a allows; the counts, divisions and zero
//     means are those of the plain loop, lane by lane.
// 11c. The rolling column sums' AVX2 copy takes eight columns a step, a value times s being the
//     value kept or cleared by a mask; it may give a zero of the other sign, which no reader
//     tells apart (note 5b: zero sums give means of 0, and a nonzero sum is unchanged).
// 12. Tried and not kept (no faster on an A4 page): the column pass in strips of 128 columns; the
//     candidate tests worked out without branches (slower: the tests mostly go the same way); the
//     window's column sums added in pairs; the walk's open neighbours gathered into a bit mask
//     (slower: the first neighbour tried is usually open); the downward half of the column pass
//     done 32 rows at a time just before the row pass takes those rows, while they are in the
//     cache (no faster on a Letter G4 page: the passes are bound by their arithmetic); the row
//     pass keeping b2 x and the causal component as doubles for the anti-causal half, which then
//     converts two values fewer a step (slower: twice the memory per step); the column sums kept
//     by blocks of 32 columns, each brought to a row only where a window of the row needs it
//     (slower: most blocks are needed in most rows of a page of text, and the calls per block
//     cost more); in
//     the row pass, the steps over the eight groups of rows unrolled so that the recursions'
//     states stay in registers, the rows' addresses of its copies held in locals, and the sum
//     A(c) + B(c + 1) taken as a float sum (equal to the double sum rounded, as 53 >= 2 x 24 + 2)
//     to save two conversions a step (each no change: the row pass is bound neither by those
//     loads nor by its conversions alone).
// 13. Measured on the Letter G4 page's 637 x 824 work picture (best of 300 in one process, this
//     8-core virtual machine shared with other work; noisy to some 0.1 ms): 2.99 ms before
//     notes 6a, 6b, 11a-11c; about 2.05-2.2 ms after. Per call then (profile samples): row pass
//     0.64 ms, column pass 0.44, rolling sums 0.25, candidate scan 0.15, list and levels and
//     output 0.25, gradients 0.11, sign map and facts 0.1, the padded copy 0.05, and the first
//     touch of the two huge pages of the work block about 0.15.
#include "deskew/edge_map.h"

#include "deskew/row_ranges.h"
#include "kit/row_ops.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace dorvane {

namespace {

constexpr int32_t kBorder = 25;
constexpr int32_t kFrame = kBorder + 2;  // note 2

struct Padded {
    int32_t rows = 0;     // Hp
    int32_t cols = 0;     // Wp
    size_t At(int32_t r, int32_t c) const { return size_t(r) * size_t(cols) + size_t(c); }
};

// Note 2: the padded grey in bytes (note 9).
void EmbedWithWrap(const GreyRaster& grey, const Padded& P, uint8_t* m)
{
    const int32_t W = grey.width, H = grey.height;
    std::vector<int32_t> colMap(static_cast<size_t>(P.cols));
    for (int32_t c = 0; c < P.cols; ++c) {
        int32_t v = (c - kFrame) % W;
        colMap[size_t(c)] = v < 0 ? v + W : v;
    }
    ForRows(P.rows, [&](int64_t r0, int64_t r1) {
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

// Four floats and four doubles as one value each: the compiler's vector types, which it maps to
// the processor's vector registers (a Double4 is two 16-byte halves without AVX) and to plain
// operations where there are none. Each lane is computed exactly as a lone value would be.
typedef float Float4 __attribute__((vector_size(16)));
typedef double Double4 __attribute__((vector_size(32)));

// The hot loops are written once as bodies inlined into two copies: a plain one and, on x86, one
// built for AVX2 (256-bit vectors; no fused multiply-add), taken when kitops::HasAvx2() says so.
#define EDGE_BODY __attribute__((always_inline)) inline
#if defined(__x86_64__) || defined(__i386__)
#define EDGE_AVX2 __attribute__((target("avx2")))
constexpr bool kAvx2Copies = true;
#else
#define EDGE_AVX2
constexpr bool kAvx2Copies = false;
#endif

EDGE_BODY Float4 Load4(const float* p)
{
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
EDGE_BODY void Store4(float* p, Float4 v) { std::memcpy(p, &v, sizeof v); }
// Widening is written lane by lane: the compiler turns that into one conversion of four floats
// (with AVX), where a vector conversion builtin comes out as two halves joined. The 32-byte
// vectors go by reference: passed by value they would draw the compiler's warning about the
// calling convention without AVX (never met, as these are always inlined).
EDGE_BODY void Wide(Float4 v, Double4& out) { out = Double4{double(v[0]), double(v[1]), double(v[2]), double(v[3])}; }
EDGE_BODY void LoadWide(const float* p, Double4& out) { out = Double4{double(p[0]), double(p[1]), double(p[2]), double(p[3])}; }
EDGE_BODY Float4 Narrow(const Double4& v) { return __builtin_convertvector(v, Float4); }

// Four rows of four cells become four columns of four cells (its own inverse).
EDGE_BODY void Transpose4(Float4& a, Float4& b, Float4& c, Float4& d)
{
    const Float4 ab0 = __builtin_shufflevector(a, b, 0, 4, 1, 5), ab1 = __builtin_shufflevector(a, b, 2, 6, 3, 7);
    const Float4 cd0 = __builtin_shufflevector(c, d, 0, 4, 1, 5), cd1 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
    a = __builtin_shufflevector(ab0, cd0, 0, 1, 4, 5);
    b = __builtin_shufflevector(ab0, cd0, 2, 3, 6, 7);
    c = __builtin_shufflevector(ab1, cd1, 0, 1, 4, 5);
    d = __builtin_shufflevector(ab1, cd1, 2, 3, 6, 7);
}

// Note 3, horizontal pass: y -> y, row by row. The recursions of one row wait on their previous
// cell; kGroupRows rows go through them side by side, their cells interleaved (a column's cells
// of those rows next to each other in T), so that a step is a few vector operations on
// independent lanes. T holds the interleaved rows and then the results, A the causal component;
// the anti-causal one is only needed one column back.
constexpr int kGroupRows = 32;

EDGE_BODY void SmoothRowGroupBody(float* const* rows, int32_t Wp, double b, double b1, double b2, float* T, float* A)
{
    constexpr int K = kGroupRows, V = kGroupRows / 4;
    const int32_t whole = Wp & ~3;
    for (int v = 0; v < V; ++v) {
        float* const* r4 = rows + 4 * v;
        for (int32_t c = 0; c < whole; c += 4) {
            Float4 q0 = Load4(r4[0] + c), q1 = Load4(r4[1] + c), q2 = Load4(r4[2] + c), q3 = Load4(r4[3] + c);
            Transpose4(q0, q1, q2, q3);
            Store4(T + size_t(c) * K + 4 * v, q0);
            Store4(T + size_t(c + 1) * K + 4 * v, q1);
            Store4(T + size_t(c + 2) * K + 4 * v, q2);
            Store4(T + size_t(c + 3) * K + 4 * v, q3);
        }
    }
    for (int32_t c = whole; c < Wp; ++c)
        for (int k = 0; k < K; ++k) T[size_t(c) * K + k] = rows[k][c];
    const Double4 vb = {b, b, b, b}, vb1 = {b1, b1, b1, b1}, vb2 = {b2, b2, b2, b2};
    Float4 prev[V];
    Double4 t, p, a;
    for (int v = 0; v < V; ++v) {
        LoadWide(T + 4 * v, t);
        prev[v] = Narrow(vb1 * t);
        Store4(A + 4 * v, prev[v]);
    }
    for (int32_t c = 1; c < Wp; ++c)
        for (int v = 0; v < V; ++v) {
            const size_t at = size_t(c) * K + size_t(4 * v);
            LoadWide(T + at, t);
            Wide(prev[v], p);
            prev[v] = Narrow(vb1 * t + vb * p);
            Store4(A + at, prev[v]);
        }
    // prev becomes B(c + 1); the result of column c, A(c) + B(c + 1), replaces T(c) once read.
    for (int v = 0; v < V; ++v) {
        const size_t at = size_t(Wp - 1) * K + size_t(4 * v);
        LoadWide(T + at, t);
        prev[v] = Narrow(vb2 * t);
        Store4(T + at, Load4(A + at));
    }
    for (int32_t c = Wp - 2; c >= 0; --c)
        for (int v = 0; v < V; ++v) {
            const size_t at = size_t(c) * K + size_t(4 * v);
            LoadWide(T + at, t);
            LoadWide(A + at, a);
            Wide(prev[v], p);
            Store4(T + at, Narrow(a + p));
            prev[v] = Narrow(vb2 * t + vb * p);
        }
    for (int v = 0; v < V; ++v) {
        float* const* r4 = rows + 4 * v;
        for (int32_t c = 0; c < whole; c += 4) {
            Float4 q0 = Load4(T + size_t(c) * K + 4 * v), q1 = Load4(T + size_t(c + 1) * K + 4 * v);
            Float4 q2 = Load4(T + size_t(c + 2) * K + 4 * v), q3 = Load4(T + size_t(c + 3) * K + 4 * v);
            Transpose4(q0, q1, q2, q3);
            Store4(r4[0] + c, q0), Store4(r4[1] + c, q1), Store4(r4[2] + c, q2), Store4(r4[3] + c, q3);
        }
    }
    for (int32_t c = whole; c < Wp; ++c)
        for (int k = 0; k < K; ++k) rows[k][c] = T[size_t(c) * K + k];
}

void SmoothRowGroupPlain(float* const* rows, int32_t Wp, double b, double b1, double b2, float* T, float* A)
{
    SmoothRowGroupBody(rows, Wp, b, b1, b2, T, A);
}
EDGE_AVX2 void SmoothRowGroupAvx2(float* const* rows, int32_t Wp, double b, double b1, double b2, float* T, float* A)
{
    SmoothRowGroupBody(rows, Wp, b, b1, b2, T, A);
}

// Note 3, vertical pass: x -> y. B is computed upwards first, into y itself; A rolls downwards
// one row at a time, and row r of the result, A(r) + B(r + 1), overwrites B(r), which no later
// row reads. So no extra raster is needed.
EDGE_BODY void SmoothColumnsBody(const uint8_t* x, float* y, const Padded& P, double b, double b1, double b2,
                                 int32_t ca, int32_t cb, float* a)
{
    const int32_t Hp = P.rows;
    float* B = y;
    a -= ca;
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
}

void SmoothColumnsPlain(const uint8_t* x, float* y, const Padded& P, double b, double b1, double b2, int32_t ca,
                        int32_t cb, float* a)
{
    SmoothColumnsBody(x, y, P, b, b1, b2, ca, cb, a);
}
EDGE_AVX2 void SmoothColumnsAvx2(const uint8_t* x, float* y, const Padded& P, double b, double b1, double b2,
                                 int32_t ca, int32_t cb, float* a)
{
    SmoothColumnsBody(x, y, P, b, b1, b2, ca, cb, a);
}

void IsefSmoothColumns(const uint8_t* x, float* y, const Padded& P, double b, double b1, double b2, bool avx2)
{
    const auto smooth = avx2 ? SmoothColumnsAvx2 : SmoothColumnsPlain;
    ForRows(P.cols, [&](int64_t c0, int64_t c1) {
        std::vector<float> a(static_cast<size_t>(c1 - c0));
        smooth(x, y, P, b, b1, b2, int32_t(c0), int32_t(c1), a.data());
    });
}

// What the rows of the smoothed picture give as soon as they are final, while they are at hand:
// the sign map (note 4), written over the row's padded grey, which nothing reads any more, and the
// row's smallest nonzero and largest magnitude (note 5a).
struct RowFacts {
    std::vector<float> small, large;
};

EDGE_BODY void FinishRowBody(const float* yr, uint8_t* xs, int32_t r, const Padded& P, RowFacts& facts)
{
    const int32_t Wp = P.cols;
    if (r >= kBorder && r <= P.rows - kBorder - 1) {
        for (int32_t c = 0; c < kBorder; ++c) xs[c] = 0;
        for (int32_t c = kBorder; c <= Wp - kBorder - 1; ++c) xs[c] = yr[c] > float(xs[c]) ? 1 : 0;
        for (int32_t c = Wp - kBorder; c < Wp; ++c) xs[c] = 0;
    } else {
        std::memset(xs, 0, size_t(Wp));
    }
    // Magnitudes compared as the integers of their bits, which order them as their values do
    // (the smoothed values are finite; a NaN would count as the largest, which keeps the plain
    // order of note 5a). The smallest nonzero is the smallest of bits - 1 taken in 31 bits,
    // where a zero wraps round to the top.
    int32_t below = 0x7FFFFFFF, large = 0;
    for (int32_t c = 0; c < Wp; ++c) {
        int32_t v;
        std::memcpy(&v, yr + c, sizeof v);
        v &= 0x7FFFFFFF;
        below = std::min(below, (v - 1) & 0x7FFFFFFF);
        large = std::max(large, v);
    }
    float fs = std::numeric_limits<float>::infinity(), fl;
    if (below != 0x7FFFFFFF) {
        const int32_t small = below + 1;
        std::memcpy(&fs, &small, sizeof fs);
    }
    std::memcpy(&fl, &large, sizeof fl);
    facts.small[size_t(r)] = fs;
    facts.large[size_t(r)] = fl;
}

void FinishRowPlain(const float* yr, uint8_t* xs, int32_t r, const Padded& P, RowFacts& facts)
{
    FinishRowBody(yr, xs, r, P, facts);
}
EDGE_AVX2 void FinishRowAvx2(const float* yr, uint8_t* xs, int32_t r, const Padded& P, RowFacts& facts)
{
    FinishRowBody(yr, xs, r, P, facts);
}

void IsefSmoothRows(float* y, uint8_t* xs, const Padded& P, double b, double b1, double b2, RowFacts& facts, bool avx2)
{
    const auto smoothGroup = avx2 ? SmoothRowGroupAvx2 : SmoothRowGroupPlain;
    const auto finishRow = avx2 ? FinishRowAvx2 : FinishRowPlain;
    const int32_t Wp = P.cols;
    ForRows(P.rows, [&](int64_t r0, int64_t r1) {
        std::vector<float> T(static_cast<size_t>(Wp) * kGroupRows), A(static_cast<size_t>(Wp) * kGroupRows);
        int32_t r = int32_t(r0);
        for (; r + kGroupRows <= int32_t(r1); r += kGroupRows) {
            float* rows[kGroupRows];
            for (int k = 0; k < kGroupRows; ++k) rows[k] = y + P.At(r + k, 0);
            smoothGroup(rows, Wp, b, b1, b2, T.data(), A.data());
            for (int k = 0; k < kGroupRows; ++k) finishRow(rows[k], xs + P.At(r + k, 0), r + k, P, facts);
        }
        if (r < int32_t(r1)) {
            // The rows left over make one more group, filled up with rows of zeros that are
            // smoothed and thrown away (far cheaper than a row alone, whose steps all wait).
            const int32_t left = int32_t(r1) - r;
            std::vector<float> spare(static_cast<size_t>(Wp) * size_t(kGroupRows - left), 0.0f);
            float* rows[kGroupRows];
            for (int k = 0; k < kGroupRows; ++k) rows[k] = k < left ? y + P.At(r + k, 0) : spare.data() + size_t(k - left) * size_t(Wp);
            smoothGroup(rows, Wp, b, b1, b2, T.data(), A.data());
            for (int k = 0; k < left; ++k) finishRow(rows[k], xs + P.At(r + k, 0), r + k, P, facts);
        }
    });
}

// Note 5b: the column sums of the window rows, rolled down by one row (the top row's cells yo,
// so leave, the new bottom row's yn, sn join) or summed afresh over the side rows from y0, s0.
// s is 0 or 1: a value times s is the value or zero (the sign of a zero sum is never looked at).
EDGE_BODY void RollColumnSumsBody(const float* yo, const uint8_t* so, const float* yn, const uint8_t* sn, int32_t j0,
                                  int32_t j1, double* colAll, double* colOn, int32_t* colN)
{
    for (int32_t j = j0; j <= j1; ++j) {
        const double vo = double(yo[j]), vn = double(yn[j]);
        colAll[j] = (colAll[j] - vo) + vn;
        colOn[j] = (colOn[j] - vo * double(so[j])) + vn * double(sn[j]);
        colN[j] += int32_t(sn[j]) - int32_t(so[j]);
    }
}

EDGE_BODY void FreshColumnSumsBody(const float* y0, const uint8_t* s0, int32_t Wp, int32_t side, int32_t j0, int32_t j1,
                                   double* colAll, double* colOn, int32_t* colN)
{
    for (int32_t j = j0; j <= j1; ++j) colAll[j] = 0, colOn[j] = 0, colN[j] = 0;
    for (int32_t i = 0; i < side; ++i) {
        const float* yi = y0 + size_t(i) * size_t(Wp);
        const uint8_t* si = s0 + size_t(i) * size_t(Wp);
        for (int32_t j = j0; j <= j1; ++j) {
            const double v = double(yi[j]);
            colAll[j] += v;
            colOn[j] += v * double(si[j]);
            colN[j] += si[j];
        }
    }
}

void RollColumnSumsPlain(const float* yo, const uint8_t* so, const float* yn, const uint8_t* sn, int32_t j0, int32_t j1,
                         double* colAll, double* colOn, int32_t* colN)
{
    RollColumnSumsBody(yo, so, yn, sn, j0, j1, colAll, colOn, colN);
}
#if defined(__x86_64__) || defined(__i386__)
// The same eight columns a step (note 11c): a value times s is the value kept or cleared by a
// mask, a zero of either sign.
EDGE_AVX2 __m256d OnSide(__m128 v, const uint8_t* s)
{
    const __m256i bytes = _mm256_cvtepu8_epi64(_mm_cvtsi32_si128(int32_t(uint32_t(s[0]) | uint32_t(s[1]) << 8 | uint32_t(s[2]) << 16 | uint32_t(s[3]) << 24)));
    return _mm256_andnot_pd(_mm256_castsi256_pd(_mm256_cmpeq_epi64(bytes, _mm256_setzero_si256())), _mm256_cvtps_pd(v));
}
EDGE_AVX2 void RollColumnSumsAvx2(const float* yo, const uint8_t* so, const float* yn, const uint8_t* sn, int32_t j0,
                                  int32_t j1, double* colAll, double* colOn, int32_t* colN)
{
    int32_t j = j0;
    for (; j + 7 <= j1; j += 8) {
        const __m256i n = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colN + j));
        const __m256i in = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(sn + j)));
        const __m256i out = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(so + j)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(colN + j), _mm256_sub_epi32(_mm256_add_epi32(n, in), out));
        for (int q = 0; q < 8; q += 4) {
            const __m128 o = _mm_loadu_ps(yo + j + q), w = _mm_loadu_ps(yn + j + q);
            const __m256d all = _mm256_loadu_pd(colAll + j + q), on = _mm256_loadu_pd(colOn + j + q);
            _mm256_storeu_pd(colAll + j + q, _mm256_add_pd(_mm256_sub_pd(all, _mm256_cvtps_pd(o)), _mm256_cvtps_pd(w)));
            _mm256_storeu_pd(colOn + j + q, _mm256_add_pd(_mm256_sub_pd(on, OnSide(o, so + j + q)), OnSide(w, sn + j + q)));
        }
    }
    RollColumnSumsBody(yo, so, yn, sn, j, j1, colAll, colOn, colN);
}
#else
void RollColumnSumsAvx2(const float* yo, const uint8_t* so, const float* yn, const uint8_t* sn, int32_t j0, int32_t j1,
                        double* colAll, double* colOn, int32_t* colN)
{
    RollColumnSumsBody(yo, so, yn, sn, j0, j1, colAll, colOn, colN);
}
#endif
void FreshColumnSumsPlain(const float* y0, const uint8_t* s0, int32_t Wp, int32_t side, int32_t j0, int32_t j1,
                          double* colAll, double* colOn, int32_t* colN)
{
    FreshColumnSumsBody(y0, s0, Wp, side, j0, j1, colAll, colOn, colN);
}
EDGE_AVX2 void FreshColumnSumsAvx2(const float* y0, const uint8_t* s0, int32_t Wp, int32_t side, int32_t j0, int32_t j1,
                                   double* colAll, double* colOn, int32_t* colN)
{
    FreshColumnSumsBody(y0, s0, Wp, side, j0, j1, colAll, colOn, colN);
}

// Note 5b: the gradients at the candidates c[0 .. n - 1] of a row whose sums are exact, from the
// sums of its columns over the window rows: a window adds up those of its columns.
void ColumnWindowGradientsPlain(const double* colAll, const double* colOn, const int32_t* colN, int32_t h,
                                const int32_t* c, int32_t n, float* out)
{
    const int32_t cells = (2 * h + 1) * (2 * h + 1);
    for (int32_t i = 0; i < n; ++i) {
        double sumAll = 0, sumOn = 0;
        int32_t nOn = 0;
        for (int32_t j = c[i] - h; j <= c[i] + h; ++j) sumAll += colAll[j], sumOn += colOn[j], nOn += colN[j];
        const double sumOff = sumAll - sumOn;  // exact: both are exact sums of the same cells
        const double meanOn = sumOn == 0.0 ? 0.0 : sumOn / double(nOn);
        const double meanOff = sumOff == 0.0 ? 0.0 : sumOff / double(cells - nOn);
        out[i] = float(meanOff - meanOn);
    }
}

#if defined(__x86_64__) || defined(__i386__)
// The same for windows of 7, four candidates a step (note 11b). A window's seven columns are the
// four from c - 3 and the three from c + 1, the fourth of those (c + 4, read from the spare column
// at the end) set to zero.
EDGE_AVX2 __m256d WindowSums7(const double* col, const int32_t* c)
{
    __m256d part[4];
    for (int k = 0; k < 4; ++k)
        part[k] = _mm256_add_pd(_mm256_loadu_pd(col + c[k] - 3), _mm256_blend_pd(_mm256_loadu_pd(col + c[k] + 1), _mm256_setzero_pd(), 8));
    const __m256d ab = _mm256_hadd_pd(part[0], part[1]), cd = _mm256_hadd_pd(part[2], part[3]);
    return _mm256_add_pd(_mm256_permute2f128_pd(ab, cd, 0x20), _mm256_permute2f128_pd(ab, cd, 0x31));
}
EDGE_AVX2 __m128i WindowCounts7(const int32_t* col, const int32_t* c)
{
    __m128i part[4];
    for (int k = 0; k < 4; ++k)
        part[k] = _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(col + c[k] - 3)),
                                _mm_blend_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(col + c[k] + 1)), _mm_setzero_si128(), 8));
    return _mm_hadd_epi32(_mm_hadd_epi32(part[0], part[1]), _mm_hadd_epi32(part[2], part[3]));
}
// A mean of a side: its sum over its count, or 0 where the sum is 0 (a 0 / 0 there is dropped).
EDGE_AVX2 __m256d SideMeans(__m256d sum, __m256d count)
{
    return _mm256_and_pd(_mm256_div_pd(sum, count), _mm256_cmp_pd(sum, _mm256_setzero_pd(), _CMP_NEQ_UQ));
}
EDGE_AVX2 void ColumnWindowGradients7Avx2(const double* colAll, const double* colOn, const int32_t* colN, int32_t,
                                          const int32_t* c, int32_t n, float* out)
{
    for (int32_t i = 0; i < n; i += 4) {
        int32_t at[4];
        for (int k = 0; k < 4; ++k) at[k] = c[std::min(i + k, n - 1)];  // the last step repeats its last
        const __m256d sumAll = WindowSums7(colAll, at), sumOn = WindowSums7(colOn, at);
        const __m256d sumOff = _mm256_sub_pd(sumAll, sumOn);
        const __m256d nOn = _mm256_cvtepi32_pd(WindowCounts7(colN, at));
        const __m256d nOff = _mm256_sub_pd(_mm256_set1_pd(49.0), nOn);
        const __m128 v = _mm256_cvtpd_ps(_mm256_sub_pd(SideMeans(sumOff, nOff), SideMeans(sumOn, nOn)));
        _mm_storeu_ps(out + i, v);
    }
}
#else
void ColumnWindowGradients7Avx2(const double* colAll, const double* colOn, const int32_t* colN, int32_t h,
                                const int32_t* c, int32_t n, float* out)
{
    ColumnWindowGradientsPlain(colAll, colOn, colN, h, c, n, out);
}
#endif

// Eight cells of a byte raster as one word, the first cell in the lowest byte. The zone's last
// word may read up to seven cells past it, still inside the padded row (the frame is wider).
inline uint64_t Lanes(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
}

// Note 5c: the candidates of zone row r (sign rows sr, su, sd of rows r, r - 1, r + 1; smoothed
// rows yr, yu, yd), columns c0 .. c1, into list in order; returns how many.
int32_t RowCandidatesPlain(const uint8_t* sr, const uint8_t* su, const uint8_t* sd, const float* yr, const float* yu,
                           const float* yd, int32_t c0, int32_t c1, int32_t* list)
{
    int32_t n = 0;
    for (int32_t cw = c0; cw <= c1; cw += 8) {
        uint64_t open = Lanes(sr + cw) & ~(Lanes(sd + cw) & Lanes(su + cw) & Lanes(sr + cw + 1) & Lanes(sr + cw - 1));
        if (c1 + 1 - cw < 8) open &= (uint64_t(1) << (8 * (c1 + 1 - cw))) - 1;
        for (; open != 0; open &= open - 1) {
            const int32_t c = cw + std::countr_zero(open) / 8;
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
            list[n] = c;
            n += candidate;
        }
    }
    return n;
}

#if defined(__x86_64__) || defined(__i386__)
// The same 32 cells a step, each test worked out for all of them as a bit mask (note 11a): bit i
// of a mask stands for cell cw + i. The last step may read up to 32 cells past the zone, which
// the padded row and the rows below it still hold; its bits are cleared.
// Per byte, the places of its set bits from the lowest, in order.
constexpr auto kSetBitPlaces = [] {
    std::array<std::array<uint8_t, 8>, 256> t{};
    for (int v = 0; v < 256; ++v)
        for (int i = 0, n = 0; i < 8; ++i)
            if (v >> i & 1) t[size_t(v)][size_t(n++)] = uint8_t(i);
    return t;
}();
EDGE_AVX2 uint32_t FloatsAbove(const float* a, const float* b)
{
    uint32_t bits = 0;
    for (int q = 0; q < 4; ++q)
        bits |= uint32_t(_mm256_movemask_ps(_mm256_cmp_ps(_mm256_loadu_ps(a + 8 * q), _mm256_loadu_ps(b + 8 * q), _CMP_GT_OQ))) << (8 * q);
    return bits;
}
EDGE_AVX2 uint32_t ZeroBytes(const uint8_t* p)
{
    return uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), _mm256_setzero_si256())));
}
EDGE_AVX2 int32_t RowCandidatesAvx2(const uint8_t* sr, const uint8_t* su, const uint8_t* sd, const float* yr,
                                    const float* yu, const float* yd, int32_t c0, int32_t c1, int32_t* list)
{
    int32_t n = 0;
    for (int32_t cw = c0; cw <= c1; cw += 32) {
        // s is 0 or 1: open where s is 1 and a neighbour 0.
        const uint32_t off = ZeroBytes(sr + cw), downOff = ZeroBytes(sd + cw), rightOff = ZeroBytes(sr + cw + 1);
        const uint32_t upOff = ZeroBytes(su + cw), leftOff = ZeroBytes(sr + cw - 1);
        uint32_t open = ~off & (downOff | rightOff | upOff | leftOff);
        if (c1 + 1 - cw < 32) open &= (uint32_t(1) << (c1 + 1 - cw)) - 1;
        if (open == 0) continue;
        const uint32_t down = downOff, right = ~downOff & rightOff, up = ~downOff & ~rightOff & upOff;
        const uint32_t left = ~downOff & ~rightOff & ~upOff & leftOff;
        const uint32_t candidate = open & ((down & FloatsAbove(yd + cw, yu + cw)) | (right & FloatsAbove(yr + cw + 1, yr + cw - 1)) |
                                           (up & FloatsAbove(yu + cw, yd + cw)) | (left & FloatsAbove(yr + cw - 1, yr + cw + 1)));
        // Without a loop whose length varies: eight columns at a time, the set bits' places
        // from a table, written whole (the list has room for eight more) and counted.
        for (int q = 0; q < 4; ++q) {
            const uint32_t byte = (candidate >> (8 * q)) & 0xFF;
            const __m256i at = _mm256_add_epi32(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(kSetBitPlaces[byte].data()))),
                                                _mm256_set1_epi32(cw + 8 * q));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(list + n), at);
            n += std::popcount(byte);
        }
    }
    return n;
}
#else
int32_t RowCandidatesAvx2(const uint8_t* sr, const uint8_t* su, const uint8_t* sd, const float* yr, const float* yu,
                          const float* yd, int32_t c0, int32_t c1, int32_t* list)
{
    return RowCandidatesPlain(sr, su, sd, yr, yu, yd, c0, c1, list);
}
#endif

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
    if (!rgb24.IsRgb24() && !rgb24.IsGrey8()) throw PictureError("edge map: the picture is not 24-bit");
    GreyRaster g;
    g.width = rgb24.width;
    g.height = rgb24.height;
    g.cells.resize(size_t(g.width) * size_t(g.height));
    ForRows(g.height, [&](int64_t r0, int64_t r1) {
        for (int32_t y = int32_t(r0); y < int32_t(r1); ++y) {
            const uint8_t* s = rgb24.Row(y);
            uint8_t* d = g.Row(y);
            if (rgb24.IsGrey8()) {  // the grey of (v, v, v) is v
                std::memcpy(d, s, size_t(g.width));
                continue;
            }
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
    const bool avx2 = kAvx2Copies && kitops::HasAvx2();
    IsefSmoothColumns(m, y, P, b, b1, b2, avx2);
    IsefSmoothRows(y, m, P, b, b1, b2, facts, avx2);  // m is the sign map s from here on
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
    // Per band, the smallest and the largest of its listed gradients (note 6).
    std::vector<float> bandLowest(bandCells.size(), std::numeric_limits<float>::infinity()), bandLargest(bandCells.size(), 0.0f);
    ForRows(int64_t(bandCells.size()), [&](int64_t b0, int64_t b1) {
        // Where a row's sums are exact (note 5a), the sums of every column over the row's window
        // rows are kept, rolled down from the row above (note 5b); a window adds its columns'.
        const int32_t j0 = z0c - h, j1 = z1c + h;
        // One spare column on the right for the vector copy of the window sums (note 11b).
        std::vector<double> allStore(static_cast<size_t>(j1 - j0 + 2)), onStore(allStore.size());
        std::vector<int32_t> nStore(allStore.size());
        double* const colAll = allStore.data() - j0;
        double* const colOn = onStore.data() - j0;
        int32_t* const colN = nStore.data() - j0;
        std::vector<int32_t> candidates(static_cast<size_t>(Wp) + 8);  // note 11a: eight to spare
        const auto scan = avx2 ? RowCandidatesAvx2 : RowCandidatesPlain;
        int32_t held = -1;  // the row whose window rows the column sums hold
        const auto roll = avx2 ? RollColumnSumsAvx2 : RollColumnSumsPlain;
        const auto fresh = avx2 ? FreshColumnSumsAvx2 : FreshColumnSumsPlain;
        const auto weigh = avx2 && h == 3 ? ColumnWindowGradients7Avx2 : ColumnWindowGradientsPlain;
        std::vector<float> weights(static_cast<size_t>(Wp) + 3);
        const auto holdRow = [&](int32_t r) {
            if (held == r - 1)
                roll(y + P.At(r - 1 - h, 0), s + P.At(r - 1 - h, 0), y + P.At(r + h, 0), s + P.At(r + h, 0), j0, j1, colAll, colOn, colN);
            else
                fresh(y + P.At(r - h, 0), s + P.At(r - h, 0), Wp, side, j0, j1, colAll, colOn, colN);
            held = r;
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
                // Note 5c. The candidates of the row are gathered first and weighed after, so
                // that the weighing runs without the scan's unpredictable branches in between.
                const int32_t n = scan(sr, su, sd, yr, yu, yd, z0c, z1c, candidates.data());
                if (fast) {
                    weigh(colAll, colOn, colN, h, candidates.data(), n, weights.data());
                } else {
                    for (int32_t i = 0; i < n; ++i) weights[size_t(i)] = WindowGradient(s, y, P, r, candidates[size_t(i)], h);
                }
                // The nonzero ones join the list (each written, kept by moving on), and the band's
                // smallest and largest; zeros leave the largest alone (it starts at 0). The two are
                // taken in registers: held across the calls that size the list, the compiler
                // would keep them in memory.
                const size_t base = list.size();
                list.resize(base + size_t(n));
                Gradient* const to = list.data() + base;
                size_t kept = 0;
                float lowest = std::numeric_limits<float>::infinity(), largest = 0.0f;
                for (int32_t i = 0; i < n; ++i) {
                    const float v = weights[size_t(i)];
                    to[kept] = {uint32_t(P.At(r, candidates[size_t(i)])), v};
                    kept += v != 0.0f;
                    const float nonzero = v == 0.0f ? std::numeric_limits<float>::infinity() : v;
                    lowest = nonzero < lowest ? nonzero : lowest;
                    largest = largest < v ? v : largest;
                }
                bandLowest[size_t(band)] = std::min(bandLowest[size_t(band)], lowest);
                bandLargest[size_t(band)] = std::max(bandLargest[size_t(band)], largest);
                list.resize(base + kept);
            }
        }
    });

    // Note 6. Zero cells leave min and max (both starting at |g(20, 20)| = 0) alone and all fall
    // in one bin.
    double lowest = std::numeric_limits<double>::infinity();  // the smallest listed gradient
    double mx = 0.0;
    size_t nonzero = 0;
    for (size_t band = 0; band < bandCells.size(); ++band) {
        lowest = std::min(lowest, double(bandLowest[band]));
        mx = std::max(mx, double(bandLargest[band]));
        nonzero += bandCells[band].size();
    }
    const double mn = std::min(0.0, lowest);
    const double scale = 256.0 / (mx - mn + 1.0);
    const int64_t zoneCells = int64_t(zoneRows) * int64_t(z1c - z0c + 1);
    const int64_t target = int64_t(std::trunc(double(Hp) * params.ratio * double(Wp)));
    int32_t k = -1;
    if (zoneCells >= target) {  // note 6a: otherwise the walk passes every bin and ends at -1
        int64_t hist[256] = {};
        const auto binOf = [&](double v) {
            const int64_t bin = int64_t(std::trunc((v - mn) * scale));
            return std::clamp<int64_t>(bin, 0, 255);  // (g - min) x scale < 256 always; guard only
        };
        hist[binOf(0.0)] += zoneCells - int64_t(nonzero);
        for (const auto& list : bandCells)
            for (const Gradient& e : list) ++hist[binOf(double(e.g))];
        k = 255;
        int64_t count = hist[255];
        while (count < target) {
            --k;
            if (k < 0) {
                k = -1;
                break;
            }
            count += hist[k];
        }
    }
    ShenCastanLevels lv;
    lv.high = double(k) / scale + mn;
    lv.low = params.hysteresis ? lv.high / 2.0 : lv.high;
    if (levelsOut) *levelsOut = lv;

    // Note 8: white everywhere but at the cells labelled 1 (255s count as cleared), within rows
    // 0..H-2 and columns 1..W-1. Only cells with a nonzero gradient can be labelled.
    Picture out = MakeBilevel(W, H);
    FillPicture(out, 255, 255, 255);
    // The lists are in row order: the row is followed as it grows instead of divided out. A cell
    // is black where edge(cell) says so.
    const auto paint = [&](auto&& edge) {
        int32_t row = 0;
        size_t rowStart = 0;
        for (const auto& list : bandCells)
            for (const Gradient& e : list) {
                while (e.at >= rowStart + size_t(Wp)) ++row, rowStart += size_t(Wp);
                const int32_t yy = row - kFrame, xx = int32_t(e.at - rowStart) - kFrame;
                if (yy < 0 || yy > H - 2 || xx < 1 || xx > W - 1) continue;
                // Without a branch on the cell's own test, which goes either way.
                out.Row(yy)[xx >> 3] &= uint8_t(~(unsigned(edge(e)) << (7 - (xx & 7))));
            }
    };
    if (params.thinning == 0 && lowest > lv.high) {
        // Note 6b: every nonzero cell is a seed and ends labelled by its own gradient alone.
        const double low = lv.low;
        paint([low](const Gradient& e) { return double(e.g) > low; });
        return out;
    }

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
    paint([label](const Gradient& e) { return label[e.at] == kEdge; });
    return out;
}

}  // namespace dorvane
