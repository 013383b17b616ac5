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
//  9. Votes by bands of columns. Along a pixel row the column term of row l is constant over
//     bands of about 1 / |cos| columns and moves by one from band to band (|cos[l]| <= 2^17), its
//     breaks in closed form: x = cx + w_t and cx + 1 - w_t, w_t = ceil((t 2^17 - 2^16) / |cos|),
//     t = 1, 2, ... The black pixels of band xa..xb - 1 in pixel row y all vote for counter
//     rowTerm(y) + v: Q(xb, y) - Q(xa, y) votes, Q(x, y) the black pixels of row y left of x, kept
//     column by column and modulo 256 (half the bytes to read): a band is cut to at most 255
//     columns, so its count is below 256 and the difference modulo 256 is the count itself. The row term moves by 0 or 1 from a pixel row to the next (0 <= sin <=
//     2^17) and stalls at u_j = floor(((j - 1) 2^17 + 2^16) / (2^17 - sin)) + 1 rows below the
//     centre and 1 - u_j above it, so a band's counter m (from pixel row 0's) takes row m plus the
//     stalls before it, and two rows where a stall falls: a band adds a few column differences
//     to 16 counters at a time, and a vector holding a stall blends two reads one row apart.
//     Counters of 16 bits: with at most one stall in 16 rows a counter takes at most two rows of
//     a column, 2W < 65536 votes for W < 32768. A row votes by bands when bands x vectors is
//     below its black pixels (about a cycle each), else by its pixels (also with two stalls in
//     one vector, a negative sine or 32768 columns and more); both give the same whole numbers.
//     A Letter G4 page votes every row by bands: 4.3 -> 1.1 ms (counts of 16 bits: 1.2 ms; two
//     vectors a step: no change, the loop already runs at about a vector a cycle).
#include "deskew/skew_search.h"

#include "deskew/edge_map.h"
#include "deskew/row_ranges.h"
#include "deskew/resample.h"
#include "kit/row_ops.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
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

namespace {

// ---- Votes by column bands (note 9) ----

constexpr int64_t kBandMaxWidth = 32768;  // counts and counters of such pages fit in 16 bits
constexpr int kBandLanes = 16;            // counters of a vector
constexpr int64_t kBandMaxColumns = 255;  // a band's count fits in 8 bits

// Entry (x, y) at x * rowsPadded + y counts the black pixels of row y left of column x, for
// x = 0..W; the rows from H to rowsPadded - 1 count nothing, so that a vector of rows read past
// the page's last row adds nothing.
struct ColumnCounts {
    int64_t rowsPadded = 0;
    PageVector<uint8_t> q;  // modulo 256: see note 9
    const uint8_t* Column(int64_t x) const { return q.data() + x * rowsPadded; }
};

constexpr int kCountTile = 16;  // pixel rows counted side by side

// The counts of rows y0 .. y0 + rows - 1 (rows <= kCountTile), out pointing at (1, y0).
void CountTile(const Picture& bmp, int64_t y0, int rows, uint8_t* out, int64_t outStride)
{
    const int64_t W = bmp.width, bytes = (W + 7) >> 3;
    const uint8_t* src[kCountTile];
    for (int j = 0; j < kCountTile; ++j) src[j] = bmp.Row(int32_t(y0 + std::min(j, rows - 1)));
    uint8_t run[kCountTile] = {};
    for (int64_t i = 0; i < bytes; ++i) {
        uint8_t black[kCountTile];
        for (int j = 0; j < kCountTile; ++j) black[j] = j < rows ? uint8_t(~src[j][i]) : 0;
        const int bits = int(std::min<int64_t>(8, W - 8 * i));
        for (int b = 0; b < bits; ++b, out += outStride) {
            for (int j = 0; j < kCountTile; ++j) run[j] = uint8_t(run[j] + ((black[j] >> (7 - b)) & 1));
            std::memcpy(out, run, sizeof run);
        }
    }
}

#if defined(__x86_64__) || defined(__i386__)
// The same for a whole tile with AVX2: eight bytes of each of the 16 rows, turned into eight
// vectors of one byte column each, widened to 16-bit lanes; a pixel's lane is all ones when
// black, and subtracting it counts it.
__attribute__((target("avx2"))) void CountTileAvx2(const Picture& bmp, int64_t y0, uint8_t* out, int64_t outStride)
{
    const int64_t W = bmp.width, bytes = (W + 7) >> 3;
    const uint8_t* src[kCountTile];
    for (int j = 0; j < kCountTile; ++j) src[j] = bmp.Row(int32_t(y0 + j));
    __m128i run = _mm_setzero_si128();
    const auto column = [&](__m128i black, int bits) __attribute__((target("avx2"))) {
        for (int b = 0; b < bits; ++b, out += outStride) {
            const __m128i bit = _mm_set1_epi8(char(0x80 >> b));
            run = _mm_sub_epi8(run, _mm_cmpeq_epi8(_mm_and_si128(black, bit), bit));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), run);
        }
    };
    int64_t i = 0;
    for (; 8 * (i + 8) <= W; i += 8) {  // whole bytes only
        __m128i r[kCountTile];
        for (int j = 0; j < kCountTile; ++j) r[j] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src[j] + i));
        // 16 rows of 8 bytes to 8 columns of 16 bytes: interleave bytes, then pairs, then fours.
        __m128i a[8], b[8];
        for (int j = 0; j < 8; ++j) a[j] = _mm_unpacklo_epi8(r[2 * j], r[2 * j + 1]);       // bytes 0-7 of rows 2j, 2j+1
        for (int j = 0; j < 4; ++j) {
            b[2 * j] = _mm_unpacklo_epi16(a[2 * j], a[2 * j + 1]);                          // bytes 0-3 of 4 rows
            b[2 * j + 1] = _mm_unpackhi_epi16(a[2 * j], a[2 * j + 1]);                      // bytes 4-7
        }
        for (int h = 0; h < 2; ++h) {
            // b[h], b[2 + h], b[4 + h], b[6 + h]: rows 0-3, 4-7, 8-11, 12-15, four bytes each
            const __m128i lo01 = _mm_unpacklo_epi32(b[h], b[2 + h]), hi01 = _mm_unpackhi_epi32(b[h], b[2 + h]);
            const __m128i lo23 = _mm_unpacklo_epi32(b[4 + h], b[6 + h]), hi23 = _mm_unpackhi_epi32(b[4 + h], b[6 + h]);
            const __m128i ones = _mm_set1_epi8(-1);
            column(_mm_xor_si128(_mm_unpacklo_epi64(lo01, lo23), ones), 8);
            column(_mm_xor_si128(_mm_unpackhi_epi64(lo01, lo23), ones), 8);
            column(_mm_xor_si128(_mm_unpacklo_epi64(hi01, hi23), ones), 8);
            column(_mm_xor_si128(_mm_unpackhi_epi64(hi01, hi23), ones), 8);
        }
    }
    for (; i < bytes; ++i) {
        alignas(16) uint8_t black[kCountTile];
        for (int j = 0; j < kCountTile; ++j) black[j] = uint8_t(~src[j][i]);
        column(_mm_load_si128(reinterpret_cast<const __m128i*>(black)), int(std::min<int64_t>(8, W - 8 * i)));
    }
}
#endif

ColumnCounts CountColumns(const Picture& bmp)
{
    ColumnCounts cc;
    const int64_t W = bmp.width, H = bmp.height;
    cc.rowsPadded = (H + kBandLanes + 1 + kCountTile - 1) / kCountTile * kCountTile;
    cc.q.assign(size_t((W + 1) * cc.rowsPadded), 0);
    for (int64_t y0 = 0; y0 < H; y0 += kCountTile) {
        const int rows = int(std::min<int64_t>(kCountTile, H - y0));
        uint8_t* out = cc.q.data() + cc.rowsPadded + y0;
#if defined(__x86_64__) || defined(__i386__)
        if (rows == kCountTile && kitops::HasAvx2()) {
            CountTileAvx2(bmp, y0, out, cc.rowsPadded);
            continue;
        }
#endif
        CountTile(bmp, y0, rows, out, cc.rowsPadded);
    }
    return cc;
}

// One voting row by bands. Counter m (of the row term less that of pixel row 0) takes pixel row
// m + j, j the rows before it whose row term repeats the one before ("repeats"). Vectors of
// kBandLanes counters; a vector holding a repeat is a pair vector, the others go in runs.
struct BandPlan {
    struct Band {
        int32_t xa, xb;  // columns xa .. xb - 1
        int32_t v;       // their column term
    };
    struct Pair {
        int32_t vector;  // its index
        int32_t ys;      // the row of its lane 0
        int32_t p;       // lane p - 1 takes rows ys + p - 1 and ys + p; the lanes after it ys + j + 1
    };
    std::vector<Band> bands;
    std::vector<Pair> pairs;
    int64_t vectors = 0;
    int64_t r0 = 0;  // the row term (with f) of pixel row 0
};

// acc[k] += qb[k] - qa[k], k < n: a run of vectors, each counter one row.
void AddRun(const uint8_t* qa, const uint8_t* qb, int64_t n, uint16_t* acc)
{
    for (int64_t k = 0; k < n; ++k) acc[k] = uint16_t(acc[k] + uint8_t(qb[k] - qa[k]));
}

// One pair vector, qa and qb at its row ys.
void AddPair(const uint8_t* qa, const uint8_t* qb, int p, uint16_t* acc)
{
    for (int j = 0; j < kBandLanes; ++j) {
        const uint16_t d0 = uint8_t(qb[j] - qa[j]), d1 = uint8_t(qb[j + 1] - qa[j + 1]);
        acc[j] = uint16_t(acc[j] + (j < p ? d0 : 0) + (j >= p - 1 ? d1 : 0));
    }
}

void AddBand(const BandPlan& plan, const uint8_t* qa, const uint8_t* qb, uint16_t* acc)
{
    int64_t i = 0, ys = 0;
    for (const BandPlan::Pair& pr : plan.pairs) {
        AddRun(qa + ys, qb + ys, (pr.vector - i) * kBandLanes, acc + i * kBandLanes);
        AddPair(qa + pr.ys, qb + pr.ys, pr.p, acc + int64_t(pr.vector) * kBandLanes);
        i = pr.vector + 1, ys = pr.ys + kBandLanes + 1;
    }
    AddRun(qa + ys, qb + ys, (plan.vectors - i) * kBandLanes, acc + i * kBandLanes);
}

#if defined(__x86_64__) || defined(__i386__)
// The differences of 16 counts, widened to 16 bits.
__attribute__((target("avx2"))) inline __m256i Differences(const uint8_t* a, const uint8_t* b)
{
    return _mm256_cvtepu8_epi16(_mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b)),
                                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(a))));
}

__attribute__((target("avx2"))) void AddBandAvx2(const BandPlan& plan, const uint8_t* qa, const uint8_t* qb, uint16_t* acc)
{
    const auto run = [&](int64_t ys, int64_t i, int64_t end) __attribute__((target("avx2"))) {
        const uint8_t* a = qa + ys;
        const uint8_t* b = qb + ys;
        for (__m256i* out = reinterpret_cast<__m256i*>(acc + i * kBandLanes); i < end; ++i, ++out, a += kBandLanes, b += kBandLanes)
            _mm256_storeu_si256(out, _mm256_add_epi16(_mm256_loadu_si256(out), Differences(a, b)));
    };
    const __m256i lane = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    int64_t i = 0, ys = 0;
    for (const BandPlan::Pair& pr : plan.pairs) {
        run(ys, i, pr.vector);
        const __m256i p = _mm256_set1_epi16(int16_t(pr.p));
        const __m256i d0 = Differences(qa + pr.ys, qb + pr.ys);
        const __m256i d1 = Differences(qa + pr.ys + 1, qb + pr.ys + 1);
        const __m256i first = _mm256_cmpgt_epi16(p, lane);                                              // j < p
        const __m256i second = _mm256_cmpgt_epi16(lane, _mm256_sub_epi16(p, _mm256_set1_epi16(2)));  // j >= p - 1
        __m256i* out = reinterpret_cast<__m256i*>(acc + int64_t(pr.vector) * kBandLanes);
        const __m256i d = _mm256_add_epi16(_mm256_and_si256(d0, first), _mm256_and_si256(d1, second));
        _mm256_storeu_si256(out, _mm256_add_epi16(_mm256_loadu_si256(out), d));
        i = pr.vector + 1, ys = pr.ys + kBandLanes + 1;
    }
    run(ys, i, plan.vectors);
}
#endif

// Note 7 on plain 16-bit counters.
uint32_t LargestPlain(const uint16_t* row, int64_t cols)
{
    uint32_t m = 0;
    for (int64_t k = 0; k < cols; ++k) m = std::max<uint32_t>(m, row[k]);
    return m;
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) uint32_t LargestPlainAvx2(const uint16_t* row, int64_t cols)
{
    __m256i m = _mm256_setzero_si256();
    int64_t k = 0;
    for (; k + 16 <= cols; k += 16) m = _mm256_max_epu16(m, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + k)));
    __m128i h = _mm_max_epu16(_mm256_castsi256_si128(m), _mm256_extracti128_si256(m, 1));
    h = _mm_max_epu16(h, _mm_shuffle_epi32(h, 0x4E));
    h = _mm_max_epu16(h, _mm_shuffle_epi32(h, 0xB1));
    h = _mm_max_epu16(h, _mm_shufflelo_epi16(_mm_shufflehi_epi16(h, 0xB1), 0xB1));
    return std::max(uint32_t(_mm_extract_epi16(h, 0)), LargestPlain(row + k, cols - k));
}
#endif

uint32_t PlainLargestCount(const uint16_t* row, int64_t cols)
{
#if defined(__x86_64__) || defined(__i386__)
    if (kitops::HasAvx2()) return LargestPlainAvx2(row, cols);
#endif
    return LargestPlain(row, cols);
}

// R(c u) of note 5 for one product.
inline int64_t Rounded(int64_t c, int64_t u)
{
    const int64_t v = ((c < 0 ? -c : c) * (u < 0 ? -u : u) + 65536) >> 17;
    return (c < 0) != (u < 0) ? -v : v;
}

// The smallest w >= 0 with (a w + 2^16) >> 17 >= t, for a > 0 and t >= 1.
inline int64_t FirstReaching(int64_t a, int64_t t)
{
    return (t * 131072 - 65536 + a - 1) / a;
}

// The geometry and tables of one search (notes 3 to 5), shared by the votes of every row.
struct HoughVotes {
    const Picture& bmp;
    int64_t W = 0, H = 0, f = 0, cols = 0;
    int32_t firstRow = 0, voteRows = 0, cx = 0, cy = 0;
    std::vector<int32_t> sinT, cosT;
    size_t count = 0;             // black pixels
    PageVector<int32_t> px;       // their columns, row after row (made when a row votes by pixels)
    std::vector<size_t> rowStart;
    ColumnCounts columns;         // made when a row votes by bands

    HoughVotes(const Picture& b, const SearchGeometry& geo) : bmp(b)
    {
        W = bmp.width, H = bmp.height;
        f = int64_t(std::trunc(std::sqrt(double(W * W + H * H)) / 2.0));  // note 3
        cols = 2 * f + 1;
        firstRow = geo.c - geo.n;
        voteRows = 2 * geo.n - 1;  // note 6
        cx = int32_t(W / 2), cy = int32_t(H / 2);
        // Note 4: the running sum goes through every entry, the sine and the cosine are taken
        // only for the voting rows.
        const double s = (1.0 / double(geo.h)) * kRowStepRadiansPerDegree;
        sinT.resize(kTableSize), cosT.resize(kTableSize);
        double t = 0.0;
        for (int32_t l = 0; l < firstRow + voteRows; ++l) {
            if (l >= firstRow) {
                sinT[size_t(l)] = int32_t(std::trunc(std::sin(t) * 131072.0));
                cosT[size_t(l)] = int32_t(std::trunc(std::cos(t) * 131072.0));
            }
            t += s;
        }
        const int32_t bytes = (bmp.width + 7) >> 3;
        for (int32_t y = 0; y < bmp.height; ++y) {
            const uint8_t* row = bmp.Row(y);
            for (int32_t i = 0; i + 1 < bytes; ++i) count += kBlackPixels[uint8_t(~row[i])];
            count += kBlackPixels[uint8_t(~row[bytes - 1] & LastByteMask())];
        }
    }

    uint8_t LastByteMask() const { return uint8_t(0xFF00u >> (((bmp.width - 1) & 7) + 1)); }

    // The black pixels, row by row: their columns, and where each row's run starts. Whole white
    // bytes are passed over at once.
    void ListPixels()
    {
        const int32_t bytes = (bmp.width + 7) >> 3;
        const uint8_t lastMask = LastByteMask();
        px.resize(count);
        rowStart.resize(size_t(H) + 1);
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
    }

    // Note 9: the plan of voting row i by bands, when the row can vote so and that is the
    // cheaper way.
    bool PlanBands(int64_t i, BandPlan& plan, bool always) const
    {
        if (W >= kBandMaxWidth) return false;
        const int64_t sl = sinT[size_t(firstRow + i)], cl = cosT[size_t(firstRow + i)];
        if (sl < 0) return false;
        const int64_t a = cl < 0 ? -cl : cl, d = 131072 - sl;
        const auto g = [a](int64_t w) { return (a * w + 65536) >> 17; };
        // The work of each way, about a cycle a unit: a vote, or a vector of a band (at most
        // H / 16 of them, fewer where rows repeat).
        const int64_t bandCount = g(cx) + g(W - 1 - cx) + 1 + W / kBandMaxColumns;
        if (!always && bandCount * ((H + kBandLanes - 1) / kBandLanes * 2 + 10) >= int64_t(count)) return false;
        // Repeats: pixel row cy + u repeats the row term of the row above it where u is one of
        // u_j = floor(((j - 1) 2^17 + 2^16) / d) + 1, j = 1, 2, ..., and likewise row cy + 1 - u_j
        // above the centre (the terms are odd in u).
        std::vector<int64_t> repeats;
        if (d > 0)
            for (int64_t j = 1;; ++j) {
                const int64_t u = ((j - 1) * 131072 + 65536) / d + 1;
                if (u > std::max<int64_t>(cy, H - 1 - cy)) break;
                repeats.push_back(u);
            }
        std::vector<int64_t> rows;  // the repeating rows, ascending
        for (auto it = repeats.rbegin(); it != repeats.rend(); ++it)
            if (*it <= cy) rows.push_back(cy + 1 - *it);
        for (int64_t u : repeats)
            if (u <= H - 1 - cy) rows.push_back(cy + u);
        plan.pairs.clear();
        for (size_t j = 0; j < rows.size(); ++j) {
            const int64_t m = rows[j] - int64_t(j) - 1;  // the counter it shares with the row above
            const int32_t vector = int32_t(m / kBandLanes);
            if (!plan.pairs.empty() && plan.pairs.back().vector == vector) return false;  // two in one vector
            plan.pairs.push_back({vector, int32_t(kBandLanes * int64_t(vector) + int64_t(j)), int32_t(m % kBandLanes) + 1});
        }
        plan.vectors = (H - int64_t(rows.size()) + kBandLanes - 1) / kBandLanes;
        plan.r0 = Rounded(sl, -cy) + f;
        // The bands: the column term starts at R(cl (0 - cx)) and moves by one towards the sign of
        // cl at each x = cx + 1 - w_t (t = g(cx) .. 1) and x = cx + w_t (t = 1 .. g(W - 1 - cx)),
        // w_t the first w with g(w) >= t.
        plan.bands.clear();
        const int64_t dir = cl < 0 ? -1 : 1;
        int64_t start = 0, v = Rounded(cl, -cx);
        const auto add = [&](int64_t x) {  // at most kBandMaxColumns columns a band, see above
            for (; start < x; start = std::min(start + kBandMaxColumns, x))
                plan.bands.push_back({int32_t(start), int32_t(std::min(start + kBandMaxColumns, x)), int32_t(v)});
        };
        const auto boundary = [&](int64_t x) {
            add(x);
            v += dir;
        };
        if (a > 0) {
            for (int64_t t = g(cx); t >= 1; --t) boundary(cx + 1 - FirstReaching(a, t));
            for (int64_t t = 1; t <= g(W - 1 - cx); ++t) boundary(cx + FirstReaching(a, t));
        }
        add(W);
        return true;
    }
};

}  // namespace

namespace {

// The search; with counters set, every voting row's counters 0..2f are also kept there.
double Search(const Picture& bmp, int32_t angleSpan, double angleStep, HoughVoting voting,
              std::vector<std::vector<uint32_t>>* counters)
{
    if (!bmp.IsBilevel()) return 0.0;
    const SearchGeometry geo = Geometry(angleSpan, angleStep);
    if (geo.refused || geo.n == 0) return 0.0;
    HoughVotes hv(bmp, geo);
    if (counters) counters->assign(size_t(hv.voteRows), std::vector<uint32_t>(size_t(hv.cols)));
    if (hv.count == 0) return 0.0;
    const int64_t W = hv.W, H = hv.H, f = hv.f, cols = hv.cols;
    const int32_t firstRow = hv.firstRow, voteRows = hv.voteRows, cx = hv.cx, cy = hv.cy;

    // Note 9: the rows that vote by bands are planned first, so that the column counts or the
    // pixel lists are made once, and only when some row needs them.
    std::vector<BandPlan> plans(static_cast<size_t>(voteRows));
    std::vector<char> byBands(static_cast<size_t>(voteRows));
    int64_t bandRows = 0;
    for (int64_t i = 0; i < voteRows; ++i)
        if (voting != HoughVoting::ByPixels) bandRows += (byBands[size_t(i)] = hv.PlanBands(i, plans[size_t(i)], voting == HoughVoting::ByBands) ? 1 : 0);
    if (bandRows > 0) hv.columns = CountColumns(bmp);
    if (bandRows < voteRows) hv.ListPixels();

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
    // rows of its own and notes each row's largest counter; the peak is then taken over the rows
    // in ascending order (note 7).
    constexpr int kLanes = 4;
    const int64_t stride = (cols + 2) * kLanes;
    std::vector<uint32_t> rowLargest(static_cast<size_t>(voteRows));
    ForRows(voteRows, [&](int64_t i0, int64_t i1) {
        // Per row, both rounded terms of every coordinate in advance (note 5): a vote is then two
        // table reads and an addition. Rows go in fours, so one pass over the pixels votes in
        // all four (their counters are independent, which keeps the processor's increments
        // overlapping); a row whose votes could leave its guards goes alone through the tested loop.
        constexpr int kRows = 4;
        std::vector<uint32_t> acc;
        std::vector<uint16_t> plain;
        std::vector<int32_t> rowTerm[kRows];
        std::vector<ptrdiff_t> colTerm[kRows];  // pointer-sized, to index the counters directly
        const int32_t* xs = hv.px.data();
        const size_t* rowStart = hv.rowStart.data();
        int64_t group[kRows];
        const auto terms = [&](int64_t i, int j) {  // fills the tables; true when no vote can pass a guard
            const int64_t sl = hv.sinT[size_t(firstRow + i)], cl = hv.cosT[size_t(firstRow + i)];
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
        const auto votePixels = [&](int rowCount) {
            if (acc.empty()) {
                acc.resize(size_t(kRows) * size_t(stride));
                for (int j = 0; j < kRows; ++j) rowTerm[j].resize(size_t(H) + 1), colTerm[j].resize(size_t(W) + 1);
            }
            bool fast[kRows] = {};
            bool allFast = rowCount == kRows;
            for (int j = 0; j < rowCount; ++j) allFast &= (fast[j] = terms(group[j], j));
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
                for (int j = 0; j < rowCount; ++j) {
                    if (fast[j])
                        single(j);
                    else
                        tested(j);
                }
            }
            // Note 7 over the group's rows; the guards hold dropped votes and are not scanned.
            static_assert(kLanes == 4);
            for (int j = 0; j < rowCount; ++j) {
                rowLargest[size_t(group[j])] = RowLargestCount(rowOf(j), cols);
                if (counters)
                    for (int64_t k = 0; k < cols; ++k) {
                        const uint32_t* lanes = rowOf(j) + k * kLanes;
                        (*counters)[size_t(group[j])][size_t(k)] = lanes[0] + lanes[1] + lanes[2] + lanes[3];
                    }
            }
        };
        // Note 9: a row's votes by its bands, into plain counters wide enough for every vector;
        // only 0..2f is scanned, the counters outside it hold dropped votes.
        const auto voteBands = [&](int64_t i) {
            const BandPlan& plan = plans[size_t(i)];
            int64_t lo = 0, hi = cols;
            for (const BandPlan::Band& b : plan.bands)
                lo = std::min(lo, plan.r0 + b.v), hi = std::max(hi, plan.r0 + b.v + plan.vectors * kBandLanes);
            plain.assign(size_t(hi - lo), 0);
#if defined(__x86_64__) || defined(__i386__)
            const bool avx2 = kitops::HasAvx2();
#endif
            for (const BandPlan::Band& b : plan.bands) {
                const uint8_t* qa = hv.columns.Column(b.xa);
                const uint8_t* qb = hv.columns.Column(b.xb);
                uint16_t* out = plain.data() + (plan.r0 + b.v - lo);
#if defined(__x86_64__) || defined(__i386__)
                if (avx2) {
                    AddBandAvx2(plan, qa, qb, out);
                    continue;
                }
#endif
                AddBand(plan, qa, qb, out);
            }
            rowLargest[size_t(i)] = PlainLargestCount(plain.data() - lo, cols);
            if (counters) std::copy(plain.data() - lo, plain.data() - lo + cols, (*counters)[size_t(i)].begin());
        };
        int pending = 0;
        for (int64_t i = i0; i < i1; ++i) {
            if (byBands[size_t(i)]) {
                voteBands(i);
                continue;
            }
            group[pending++] = i;
            if (pending == kRows) votePixels(pending), pending = 0;
        }
        if (pending) votePixels(pending);
    });

    // Note 7: rows ascending, a later row's largest counter wins only when strictly greater.
    uint32_t bestCount = 0;
    int32_t bestRow = -1;
    for (int64_t i = 0; i < voteRows; ++i)
        if (rowLargest[size_t(i)] > bestCount) bestCount = rowLargest[size_t(i)], bestRow = int32_t(firstRow + i);
    if (bestRow < 0) return 0.0;
    return double(bestRow) / double(geo.h) - 90.0;
}

}  // namespace

double HoughSkewSearch(const Picture& bmp, int32_t angleSpan, double angleStep)
{
    return Search(bmp, angleSpan, angleStep, HoughVoting::Cheaper, nullptr);
}

std::vector<std::vector<uint32_t>> HoughCounters(const Picture& bilevel, int32_t angleSpan, double angleStep,
                                                 HoughVoting voting)
{
    std::vector<std::vector<uint32_t>> counters;
    Search(bilevel, angleSpan, angleStep, voting, &counters);
    return counters;
}

double PrepareSkewBitmap(const Picture& page, int32_t workWidth, int32_t angleSpan, double angleStep,
                         bool findEdges)
{
    const SearchGeometry geo = Geometry(angleSpan, angleStep);
    if (geo.refused || geo.n == 0) {
        // The search will not vote, so the angle is 0.0 whatever the preparation gives; only its
        // failure can still matter. The edge detector fails exactly on a picture with no rows or
        // columns, so that case is checked without running it.
        const bool edges = !page.IsBilevel() || findEdges;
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
