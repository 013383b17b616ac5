// skew_search.cpp: preparation of the page and the Hough-style angle search.
//
//   DetectSkewAngle, PrepareSkewBitmap, PreparedSkewBitmap, HoughSkewSearch
//
// Notes on the search (numbers referred to in the code):
//  1. b = Trunc(step x 10) / 10; refused unless 0.1 <= b <= 1 and 0 <= span <= 180.
//  2. h = Round(1 / b), ties to even; row step s = (1 / h) x 0.017453292519444445 rad.
//  3. f = Trunc(sqrt(W^2 + H^2) / 2); a row holds 2f + 1 counters, column k standing for the
//     distance k - f from the centre (W div 2, H div 2). 64-bit sums and products throughout.
//  4. Tables: t starts at 0 and grows by s after each entry (a running sum, not l x s);
//     sin[l] = Trunc(sin t x 2^17), cos[l] = Trunc(cos t x 2^17).
//  5. Vote of a black pixel (x, y) in row l: k = R(sin[l] (y - H div 2)) + f + R(cos[l] (x - W div 2)),
//     R dividing by 2^17 and rounding half away from zero, each term on its own. Near the corners k
//     can fall one outside 0..2f: such a vote is dropped. R(c u) = sign(c u) x ((|c| |u| + 2^16) >> 17),
//     and along a row or a column |c| |u| + 2^16 grows by |c| per step away from the centre: the
//     terms of a line are taken from that running sum, the same integers as the products give.
//  6. Only the 2n - 1 voting rows are voted in and scanned, a few at a time; the scanned row c + n - 1
//     never holds a vote, so it cannot hold a peak (a peak must be strictly above 0).
//  7. Peak: rows ascending, columns ascending, the first counter strictly greater than the best so
//     far; result l / h - 90, or 0.0 when no counter is above 0. Only the row is kept, so a row
//     takes the peak exactly when its largest counter beats the best so far: a row is scanned for
//     its largest counter alone, which vectorises (any order of the maximum gives the same value).
//  8. Tried and left out: voting first in every third row and passing over the rows whose counts
//     are bounded below the best count found (a vote moves between neighbouring rows by at most
//     the change of its two terms, so a row's counter is at most a window sum of its neighbour's).
//     Over whole rows the bound never falls below the peak: rounding alone moves votes by one, and
//     three neighbouring counters of an ordinary row hold more than the peak (291 against about
//     115 a counter on an A4 G4 page). Bounding by bands of 16 pixel rows and the two column
//     halves passes over about half the rows of text pages, but the bands and bounds cost nearly
//     what they save: 8-11% off the search on A4 and Letter G4 pages, up to 27% on top of it on
//     pages without a clear peak (JPEG noise), whose rows nearly all reach the best count.
//     Also tried: the four rows' column terms of an x packed in one 64-bit word (one table read a
//     pixel instead of four): no change, the increments themselves set the pace.
#include "deskew/skew_search.h"

#include "deskew/edge_map.h"
#include "deskew/parallel.h"
#include "deskew/resample.h"
#include "kit/row_ops.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace dorvane {

namespace {

constexpr double kRowStepRadiansPerDegree = 0.017453292519444445;
constexpr int32_t kTableSize = 1800;

struct SearchGeometry {
    bool refused = true;
    int32_t h = 0;   // rows per degree
    int32_t n = 0;   // half the voting rows
    int32_t c = 0;   // the level row
};

SearchGeometry Geometry(int32_t angleSpan, double angleStep)
{
    SearchGeometry g;
    const double b = std::trunc(angleStep * 10.0) / 10.0;  // note 1
    if (!(b >= 0.1 && b <= 1.0) || angleSpan < 0 || angleSpan > 180) return g;
    g.refused = false;
    g.h = int32_t(std::nearbyint(1.0 / b));  // note 2 (the default rounding mode is to even)
    g.n = int32_t((int64_t(angleSpan) * g.h) / 2);
    g.c = (180 * g.h) / 2;
    return g;
}

// Note 5 for a whole line of coordinates without a product per entry: fn(i, R(c (i - centre)))
// for i = 0..count - 1. With a = |c| and u = i - centre, R(c u) is (a |u| + 2^16) >> 17 with the
// sign of c u, and a |u| + 2^16 grows by a from one entry to the next on each side of the centre.
template <class Fn>
inline void RoundedTerms(int64_t c, int64_t centre, int64_t count, Fn&& fn)
{
    const int64_t a = c < 0 ? -c : c;
    int64_t v = 65536;
    for (int64_t i = centre; i < count; ++i, v += a) fn(i, c < 0 ? -(v >> 17) : v >> 17);
    v = a + 65536;
    for (int64_t i = centre - 1; i >= 0; --i, v += a) fn(i, c < 0 ? v >> 17 : -(v >> 17));
}

// The set bits of each byte. Built for processors that may lack a popcount instruction, the
// compiler makes __builtin_popcount a call into its support library, dearer than this lookup.
constexpr auto kBlackPixels = [] {
    std::array<uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v)
        for (int b = 0; b < 8; ++b) t[size_t(v)] += uint8_t((v >> b) & 1);
    return t;
}();

// Note 7: the largest counter of an accumulator row, each counter held in four partial counts
// side by side (their sum, in 32 bits as everywhere).
uint32_t LargestCount(const uint32_t* row, int64_t cols)
{
    uint32_t m = 0;
    for (int64_t k = 0; k < cols; ++k) {
        const uint32_t* lanes = row + k * 4;
        m = std::max(m, lanes[0] + lanes[1] + lanes[2] + lanes[3]);
    }
    return m;
}

#if defined(__x86_64__) || defined(__i386__)
// The same with AVX2, eight counters a step: two rounds of pairwise sums turn four vectors of
// partial counts into the eight counters' totals.
__attribute__((target("avx2"))) uint32_t LargestCountAvx2(const uint32_t* row, int64_t cols)
{
    __m256i m = _mm256_setzero_si256();
    int64_t k = 0;
    for (; k + 8 <= cols; k += 8) {
        const __m256i* p = reinterpret_cast<const __m256i*>(row + k * 4);
        const __m256i ab = _mm256_hadd_epi32(_mm256_loadu_si256(p), _mm256_loadu_si256(p + 1));
        const __m256i cd = _mm256_hadd_epi32(_mm256_loadu_si256(p + 2), _mm256_loadu_si256(p + 3));
        m = _mm256_max_epu32(m, _mm256_hadd_epi32(ab, cd));
    }
    __m128i h = _mm_max_epu32(_mm256_castsi256_si128(m), _mm256_extracti128_si256(m, 1));
    h = _mm_max_epu32(h, _mm_shuffle_epi32(h, 0x4E));
    h = _mm_max_epu32(h, _mm_shuffle_epi32(h, 0xB1));
    return std::max(uint32_t(_mm_cvtsi128_si32(h)), LargestCount(row + k * 4, cols - k));
}
#endif

uint32_t RowLargestCount(const uint32_t* row, int64_t cols)
{
#if defined(__x86_64__) || defined(__i386__)
    if (kitops::HasAvx2()) return LargestCountAvx2(row, cols);
#endif
    return LargestCount(row, cols);
}

// The work height of a shrunk page, 64-bit, truncating.
int32_t WorkHeight(const Picture& page, int32_t workWidth)
{
    return int32_t((int64_t(page.height) * int64_t(workWidth)) / int64_t(page.width));
}

bool ShrinkWanted(const Picture& page, int32_t workWidth)
{
    return !(workWidth < 1 || workWidth == page.width);
}

}  // namespace

Picture PreparedSkewBitmap(const Picture& page, int32_t workWidth, bool findEdges)
{
    if (page.format == PixelFormat::None) throw PictureError("skew: no picture");
    const ShenCastanParams params;  // window 7, ratio 0.99, smoothing 0.9, no thinning, hysteresis
    if (!ShrinkWanted(page, workWidth)) {
        if (page.IsBilevel()) {
            if (!findEdges) return page;
            if (page.width < 1 || page.height < 1) throw PictureError("edge map: the picture has no rows or no columns");
            // A 24-bit copy with black 0 and white 255 has grey 0 and 255 (exact, see the edge map).
            GreyRaster grey;
            grey.width = page.width;
            grey.height = page.height;
            grey.cells.resize(size_t(page.width) * size_t(page.height));
            for (int32_t y = 0; y < page.height; ++y)
                for (int32_t x = 0; x < page.width; ++x) grey.Row(y)[x] = page.BitAt(x, y) ? 255 : 0;
            return ShenCastanEdgesGrey(grey, params);
        }
        return ShenCastanEdges(page, params);
    }
    if (page.width < 1) throw PictureError("skew: picture without columns");
    const int32_t workHeight = WorkHeight(page, workWidth);
    if (page.IsBilevel() && !findEdges) return ShrinkBilevelPointSampled(page, workWidth, workHeight);
    // Bilevel with edges, and every 24-bit page (see the header on the latter).
    return ShenCastanEdgesGrey(ResampleToGrey(page, workWidth, workHeight), params);
}

double HoughSkewSearch(const Picture& bmp, int32_t angleSpan, double angleStep)
{
    if (!bmp.IsBilevel()) return 0.0;
    const SearchGeometry geo = Geometry(angleSpan, angleStep);
    if (geo.refused || geo.n == 0) return 0.0;

    const int64_t W = bmp.width, H = bmp.height;
    const int64_t f = int64_t(std::trunc(std::sqrt(double(W * W + H * H)) / 2.0));  // note 3
    const int64_t cols = 2 * f + 1;
    const int32_t firstRow = geo.c - geo.n;
    const int32_t voteRows = 2 * geo.n - 1;  // note 6

    // Note 4: the running sum goes through every entry, the sine and the cosine are taken only
    // for the voting rows.
    const double s = (1.0 / double(geo.h)) * kRowStepRadiansPerDegree;
    std::vector<int32_t> sinT(kTableSize), cosT(kTableSize);
    double t = 0.0;
    for (int32_t l = 0; l < firstRow + voteRows; ++l) {
        if (l >= firstRow) {
            sinT[size_t(l)] = int32_t(std::trunc(std::sin(t) * 131072.0));
            cosT[size_t(l)] = int32_t(std::trunc(std::cos(t) * 131072.0));
        }
        t += s;
    }

    // The black pixels, row by row: their columns, and where each row's run starts. Whole white
    // bytes are passed over at once. Counted first, so the lists are allocated once.
    const int32_t cx = int32_t(W / 2), cy = int32_t(H / 2);
    const int32_t bytes = (bmp.width + 7) >> 3;
    const uint8_t lastMask = uint8_t(0xFF00u >> (((bmp.width - 1) & 7) + 1));  // the pixels of the last byte
    size_t count = 0;
    for (int32_t y = 0; y < bmp.height; ++y) {
        const uint8_t* row = bmp.Row(y);
        for (int32_t i = 0; i + 1 < bytes; ++i) count += kBlackPixels[uint8_t(~row[i])];
        count += kBlackPixels[uint8_t(~row[bytes - 1] & lastMask)];
    }
    if (count == 0) return 0.0;
    PageVector<int32_t> px(count);
    std::vector<size_t> rowStart(size_t(H) + 1);
    size_t n = 0;
    for (int32_t y = 0; y < bmp.height; ++y) {
        rowStart[size_t(y)] = n;
        const uint8_t* row = bmp.Row(y);
        for (int32_t i = 0; i < bytes; ++i) {
            uint32_t v = uint8_t(~row[i]) & (i + 1 < bytes ? 0xFFu : lastMask);
            while (v) {  // black pixels of the byte, left to right
                const int b = __builtin_clz(v) - 24;
                px[n++] = i * 8 + b;
                v &= ~(0x80u >> b);
            }
        }
    }
    rowStart[size_t(H)] = n;

    // Each accumulator row has one guard counter on each side, so that a vote one outside 0..2f
    // (note 5) lands in a guard instead of being tested for; rows whose votes could fall further
    // out (not seen with these tables, but not excluded either) take the tested loop.
    //
    // Every counter is kept in kLanes partial counts side by side, its votes dealt out among them
    // by the pixel's place in the list, and the peak scan adds them up. Neighbouring black pixels
    // of a row mostly vote for the same counter (near level the column term changes only every
    // 1 / |cos| columns), and one count taking each of their votes in turn makes every increment
    // wait for the one before; dealt among four counts, the increments overlap. The totals are
    // the same whole numbers.
    //
    // Only the rows being voted in are held: a range of rows votes group after group in a few
    // rows of its own and scans each group for its peak before the next (note 7 within the
    // range); the ranges' peaks are then taken in ascending order.
    constexpr int kLanes = 4;
    const int64_t stride = (cols + 2) * kLanes;
    struct Peak {
        uint32_t count = 0;
        int32_t row = -1;
    };
    std::vector<Peak> rangePeak(static_cast<size_t>(voteRows));  // at the index of each range's first row
    const int64_t perThread = std::max<int64_t>(1, int64_t(200000 / count));
    ParallelRows(voteRows, perThread, [&](int64_t i0, int64_t i1) {
        // Per row, both rounded terms of every coordinate in advance (note 5): a vote is then two
        // table reads and an addition. Rows go in fours, so one pass over the pixels votes in
        // all four (their counters are independent, which keeps the processor's increments
        // overlapping); a row whose votes could leave its guards goes alone through the tested loop.
        constexpr int kRows = 4;
        std::vector<uint32_t> acc(size_t(kRows) * size_t(stride));
        Peak peak;
        std::vector<int32_t> rowTerm[kRows];
        std::vector<ptrdiff_t> colTerm[kRows];  // pointer-sized, to index the counters directly
        for (int j = 0; j < kRows; ++j) rowTerm[j].resize(size_t(H) + 1), colTerm[j].resize(size_t(W) + 1);
        const int32_t* xs = px.data();
        const auto terms = [&](int64_t i, int j) {  // fills the tables; true when no vote can pass a guard
            const int64_t sl = sinT[size_t(firstRow + i)], cl = cosT[size_t(firstRow + i)];
            int32_t rMin = INT32_MAX, rMax = INT32_MIN, cMin = INT32_MAX, cMax = INT32_MIN;
            RoundedTerms(sl, cy, H, [&](int64_t y, int64_t r) {
                const int32_t v = int32_t(r + f);
                rowTerm[j][size_t(y)] = v * kLanes;
                if (rowStart[size_t(y)] != rowStart[size_t(y) + 1]) rMin = std::min(rMin, v), rMax = std::max(rMax, v);
            });
            RoundedTerms(cl, cx, W, [&](int64_t x, int64_t r) {
                const int32_t v = int32_t(r);
                colTerm[j][size_t(x)] = ptrdiff_t(v) * kLanes;
                cMin = std::min(cMin, v), cMax = std::max(cMax, v);
            });
            return int64_t(rMin) + cMin >= -1 && int64_t(rMax) + cMax <= cols;
        };
        // Group row j's counters (the tables hold kLanes x the terms): lane 0 of counter k is at
        // rowOf(j)[kLanes x k], the guards' lanes at -kLanes..-1 and kLanes x cols onwards.
        const auto rowOf = [&](int j) { return &acc[size_t(j) * size_t(stride) + kLanes]; };
        const auto tested = [&](int j) {
            uint32_t* row = rowOf(j);
            const ptrdiff_t* ct = colTerm[j].data();
            for (int64_t y = 0; y < H; ++y) {
                const int64_t r = rowTerm[j][size_t(y)];
                for (size_t p = rowStart[size_t(y)], e = rowStart[size_t(y) + 1]; p < e; ++p) {
                    const int64_t k = r + ct[xs[p]];
                    if (uint64_t(k) < uint64_t(cols * kLanes)) ++row[k];  // note 5: a vote outside is dropped
                }
            }
        };
        const auto single = [&](int j) {
            uint32_t* row = rowOf(j);
            const ptrdiff_t* ct = colTerm[j].data();
            for (int64_t y = 0; y < H; ++y) {
                uint32_t* base = row + rowTerm[j][size_t(y)];
                for (size_t p = rowStart[size_t(y)], e = rowStart[size_t(y) + 1]; p < e; ++p) ++base[ct[xs[p]]];
            }
        };
        for (int64_t i = i0; i < i1; i += kRows) {
            const int count = int(std::min<int64_t>(kRows, i1 - i));
            bool fast[kRows] = {};
            bool allFast = count == kRows;
            for (int j = 0; j < count; ++j) allFast &= (fast[j] = terms(i + j, j));
            std::fill(acc.begin(), acc.end(), 0u);
            if (allFast) {
                uint32_t* rows[kRows];
                const ptrdiff_t* cts[kRows];
                for (int j = 0; j < kRows; ++j) rows[j] = rowOf(j), cts[j] = colTerm[j].data();
                for (int64_t y = 0; y < H; ++y) {
                    uint32_t* bases[kRows];
                    for (int j = 0; j < kRows; ++j) bases[j] = rows[j] + rowTerm[j][size_t(y)];
                    size_t p = rowStart[size_t(y)];
                    const size_t e = rowStart[size_t(y) + 1];
                    for (; p + kLanes <= e; p += kLanes) {  // pixel p + q votes in lane q
#pragma GCC unroll 4
                        for (int q = 0; q < kLanes; ++q) {
                            const int32_t x = xs[p + q];
#pragma GCC unroll 4
                            for (int j = 0; j < kRows; ++j) ++(bases[j] + q)[cts[j][x]];
                        }
                    }
                    for (; p < e; ++p) {  // the rest in lane 0
                        const int32_t x = xs[p];
#pragma GCC unroll 4
                        for (int j = 0; j < kRows; ++j) ++bases[j][cts[j][x]];
                    }
                }
            } else {
                for (int j = 0; j < count; ++j) {
                    if (fast[j])
                        single(j);
                    else
                        tested(j);
                }
            }
            // Note 7 over the group's rows; the guards hold dropped votes and are not scanned.
            static_assert(kLanes == 4);
            for (int j = 0; j < count; ++j) {
                const uint32_t v = RowLargestCount(rowOf(j), cols);
                if (v > peak.count) peak = {v, int32_t(firstRow + i + j)};
            }
        }
        rangePeak[size_t(i0)] = peak;
    });

    // Note 7 across the ranges, which ParallelRows cuts in ascending order from row 0: a later
    // range's peak wins only when strictly greater.
    Peak best;
    for (const Peak& p : rangePeak)
        if (p.count > best.count) best = p;
    if (best.row < 0) return 0.0;
    return double(best.row) / double(geo.h) - 90.0;
}

double PrepareSkewBitmap(const Picture& page, int32_t workWidth, int32_t angleSpan, double angleStep,
                         bool findEdges)
{
    const SearchGeometry geo = Geometry(angleSpan, angleStep);
    if (geo.refused || geo.n == 0) {
        // The search will not vote, so the angle is 0.0 whatever the preparation gives; only its
        // failure can still matter. The edge detector fails exactly on a picture with no rows or
        // columns, so that case is checked without running it.
        const bool edges = page.IsRgb24() || findEdges;
        if (page.width < 1) {
            if (edges || ShrinkWanted(page, workWidth)) throw PictureError("skew: picture without columns");
            return 0.0;
        }
        const bool shrink = ShrinkWanted(page, workWidth);
        const int32_t w = shrink ? workWidth : page.width;
        const int32_t h = shrink ? WorkHeight(page, workWidth) : page.height;
        if (edges && (w < 1 || h < 1)) throw PictureError("edge map: the picture has no rows or no columns");
        return 0.0;
    }
    return HoughSkewSearch(PreparedSkewBitmap(page, workWidth, findEdges), angleSpan, angleStep);
}

double DetectSkewAngle(const Picture& page, int32_t workWidth, int32_t angleSpan, double angleStep,
                       bool findEdges)
{
    if (page.format == PixelFormat::None) return 0.0;  // nothing to analyse
    return PrepareSkewBitmap(page, workWidth, angleSpan, angleStep, findEdges);
}

}  // namespace dorvane
