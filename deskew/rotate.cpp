// rotate.cpp: plain and antialiased rotation, the crop search and the centred resize.
//
//   RotatedCanvasSize, RotatePlain, RotateAntialiased, FindCropSize, FindCropSizeBruteForce,
//   ImageResizeCentred, RotateAndCrop
//
// Notes:
//  1. Radians = degrees x pi / 180 evaluated in extended precision (long double) and then rounded
//     once to double.
//  2. Inverse mapping: target (X, Y) relative to the canvas centre ((Wn - 1)/2, (Hn - 1)/2) is
//     (dx, dy); its source is (cx + dx cos a - dy sin a, cy + dx sin a + dy cos a) about the page
//     centre ((W - 1)/2, (H - 1)/2). This turns the picture counter-clockwise as displayed.
//  3. Plain rotation picks the source pixel floor(s + 0.5) in each axis.
//  4. Crop search: a pair (i, m) can only match where v = m C + i S (up to a rounding error far
//     below the margin used) lies in [H - 1, H + 2), which confines m to a few values per i when
//     C is not tiny. Those candidates are checked with the exact expressions, in the same order as
//     the double loop, so the first match is the same; near 90 degrees the double loop runs.
//  5. The rotations walk each target row in 32.32 fixed point from a start computed in double for
//     that row; the error over a row of 100 000 pixels stays below 10^-4 pixel.
//  6. Antialiased: bilinear with 8-bit weights (the top 8 bits of the fraction); a source pixel
//     outside the page counts as the background, so the page edge blends into it.
//  7. RotateAndCrop renders only the window the crop keeps (same pixels as turning the whole
//     canvas and cutting it), unless the crop would widen the canvas.
//  8. Antialiased bilevel: a target is white exactly when the white corners' weights reach half,
//     so one whose four neighbours are all white (all black) is white (black) whatever its weights.
//     Along a target row the source position moves by (cos, sin): over a run of targets that read
//     one pair of source rows, with ix advancing by one each step, the four neighbours of every
//     target come from a few word operations on the two rows, and the all-white and all-black
//     targets need nothing more; only targets with mixed neighbours are decided one by one. Run
//     ends (iy changing, ix staying put for a step) follow arithmetic progressions with a
//     fractional step, stepped exactly in integers.
//  9. A mixed target's white corners (code bits c00, c01, c10, c11 for top left, top right, bottom
//     left, bottom right) weigh S = c00 (256 - fx)(256 - fy) + c01 fx (256 - fy) + c10 (256 - fx) fy
//     + c11 fx fy. For one code and fy this is alpha + beta fx with alpha = 256 (c00 (256 - fy) +
//     c10 fy) and beta = (c01 - c00)(256 - fy) + (c11 - c10) fy, linear in fx: the fx with
//     S >= 32768 are fx >= ceil((32768 - alpha) / beta) when beta > 0, fx <= floor((alpha - 32768) /
//     -beta) when beta < 0, all or none when beta = 0. A table of 16 x 256 thresholds (clamped to
//     0..256, integers only) thus gives exactly the decision of the weighted sum.
// 10. With AVX2 a word of 64 targets with any mixed one is decided whole, eight targets a vector,
//     from the same sum: A = c00 (256 - fx) + c01 fx and B = c10 (256 - fx) + c11 fx are each at
//     most 256, so the two halves of a lane hold them as 16-bit products and sums, and one
//     multiply-add of the 16-bit pairs (256 - fy, fy) and (A, B) gives S = (256 - fy) A + fy B
//     <= 65536 exactly; the target is white iff S > 32767. All-white and all-black targets come
//     out right too (S = 65536 and 0). The fractions of the eight lanes are stepped by adding
//     eight steps to their 32-bit values, which wrap alike. Deciding only the words with many
//     mixed targets this way and the rest one by one measured slower than every word with any:
//     4.2 against 4.3 ms for the turn of a Letter G4 page at five degrees (four or more mixed),
//     and one by one throughout 4.5 ms; A and B from two 32-bit multiply-adds instead of the
//     16-bit products cost 0.2 ms more, and deciding only the groups of eight with a mixed
//     target (a loop of varying length) 0.15 ms more. A loop over the words of a row built for
//     AVX2, so that the vectors' constants are set up once a row instead of a call per word,
//     measured from 2.5% faster to the same, as the layout of the rest of the walk changed: left out.
// 11. Of the turn of that page (about 3.9 ms) the runs take about 2.4 ms, the decisions of mixed
//     targets 0.55 and the set-up and stores of the rows and the new picture's memory the rest; a
//     run costs some 25 operations per change of row, about what any loop over single words
//     needs. Tried on the runs and left out, as they did not pay: deciding each word as soon as
//     its last run is done, with the corner bits kept in registers instead of the four rows of
//     words (4.3 against 4.2 ms: the test for a finished word costs what the stores saved); the
//     choice of q or q + 1 in the progressions without a branch, and runs cut after a fixed count
//     of row changes so that the inner loop's count repeats (both no change); the whole walk built
//     for BMI2 shifts (1 to 2%); skipping runs whose source rows are white in the two blocks of 64
//     columns they read, from running counts of inked rows per block (4.4 against 3.9 ms: on a
//     page with specks one run in five qualifies on Letter, one in eighteen on A4, and the rest
//     pay the test). Not tried: reading 128 bits to make runs twice as long, which would halve the
//     runs but double the words that each change of row handles, the larger share of the work.
// 12. Antialiased 24-bit, eight targets at a time: the sum a w00 + b w01 + c w10 + d w11 (a, b the
//     top row's left and right neighbours, c, d the bottom row's) is (256 - fx) L + fx R with
//     L = a (256 - fy) + c fy = 256 a + (c - a) fy and R = 256 b + (d - b) fy, both in 0..65280.
//     A value below 2^16 is fixed by its residue modulo 2^16, so L and R come out exactly from
//     16-bit lanes whose products keep only their low 16 bits.
// 13. Then L ^ 0x8000 read as a signed 16-bit number is L - 32768, so one multiply-add of the pairs
//     (L ^ 0x8000, R ^ 0x8000) with (256 - fx, fx) gives (256 - fx) L + fx R - 32768 x 256 (the
//     weights add up to 256); every term stays within 2^23, far from overflow. Adding 2^23 + 32768
//     and shifting right by 16 gives the rounded result of the plain rule.
// 14. A target row crosses about w |sin| source rows, a few pixels on each; the next row rendered
//     reads the same source rows 1/|sin| pixels along, to the right when the rows go bottom up
//     for a positive sine (top down for a negative one), to the left otherwise. The plain loop
//     missed the cache far more often on reads that move to the left (a positive angle took 1.5
//     to 2 times as long as a negative one on the same page), so with a positive sine the rows
//     are rendered bottom up. The groups also ask for the source bytes two rows ahead, which
//     halves their time for a positive sine; a negative sine still takes about 1.7 times as long
//     with them, whatever the order. Tried and no faster: strips of 128 to 1024 columns rendered
//     row by row, bottom-up rows for a negative sine, the groups of a row taken right to left,
//     asking for more bytes (two lines per row, the last target's, 16 to 64 targets along the
//     row, 1 to 32 rows ahead), and the groups of all rows taken one call each in a sheared order
//     that walks along the source rows (each group a target row off the last, so that its source
//     row stays level): 18 ms for an A4 page at either sign, against 11 (positive) and 19 (negative).
// 15. A grey page (Grey8) is turned as its 24-bit picture would be, one channel instead of three:
//     the same sums give the same bytes. With AVX2 eight targets at a time gather their two
//     neighbours of each row as one 32-bit read each (the targets with ix <= W - 4, so the read
//     stays in the row); (256 - fx) L + fx R of note 12 is below 2^24 and needs no 16-bit tricks.
// 16. Every turn here replaces its source, so the source rows that no target row still to come
//     reads are given back to the system while the rows are rendered in their known order: the
//     new page grows as the old one shrinks, and a page is not held twice (16000 x 16000 grey:
//     256 MB instead of 512 MB at the peak of the turn). The rows still read are bounded from
//     the exact mapping of note 2 at the ends of the rows to come (its rows are linear in the
//     target row, so the two ends of the range bound it), widened by two rows for the bottom
//     neighbour and the walk's error. The rows go back in whole 2 MB spans
//     (kitmem::UsedUpSpans: part of a huge page given back would split it). A turn that fails
//     half-way leaves the source with rows of zeros; the call fails then anyway.
#include "deskew/rotate.h"

#include "deskew/row_ranges.h"
#include "kit/huge_pages.h"
#include "kit/row_ops.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>
#include <type_traits>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace dorvane {

namespace {

double Radians(double degrees)  // note 1
{
    return double((long double)degrees * std::numbers::pi_v<long double> / 180.0L);
}

struct Mapping {
    double ca, sa;        // cos, sin of the angle
    double cxs, cys;      // source centre
    double cxd, cyd;      // target centre
};

Mapping MakeMapping(const Picture& pic, const CanvasSize& canvas, double angleDegrees)
{
    const double a = Radians(angleDegrees);
    Mapping m;
    m.ca = std::cos(a);
    m.sa = std::sin(a);
    m.cxs = (double(pic.width) - 1.0) / 2.0;
    m.cys = (double(pic.height) - 1.0) / 2.0;
    m.cxd = (double(canvas.width) - 1.0) / 2.0;
    m.cyd = (double(canvas.height) - 1.0) / 2.0;
    return m;
}

// Copies count bits from src (starting at bit srcBit) to dst (starting at bit dstBit).
void CopyBits(const uint8_t* src, int64_t srcBit, uint8_t* dst, int64_t dstBit, int64_t count)
{
    if (((srcBit | dstBit) & 7) == 0) {
        std::memcpy(dst + (dstBit >> 3), src + (srcBit >> 3), size_t(count >> 3));
        srcBit += count & ~int64_t(7);
        dstBit += count & ~int64_t(7);
        count &= 7;
    }
    for (int64_t i = 0; i < count; ++i) {
        const int64_t s = srcBit + i, d = dstBit + i;
        const uint8_t mask = uint8_t(0x80u >> (d & 7));
        if ((src[s >> 3] >> (7 - (s & 7))) & 1)
            dst[d >> 3] |= mask;
        else
            dst[d >> 3] &= uint8_t(~mask);
    }
}

inline bool CropPairMatches(int64_t i, int64_t m, double C, double S, int64_t W, int64_t H)
{
    const double r = double(i) / double(m);
    const double u = std::trunc(double(i) * C + (double(i) / r) * S);
    if (u < double(W - 1) || u > double(W + 1)) return false;
    const double v = std::trunc(double(m) * C + (double(m) * r) * S);
    return v >= double(H - 1) && v <= double(H + 1);
}

void CropAngle(double angleDegrees, double& C, double& S)
{
    const double e = std::fabs(Radians(angleDegrees));
    C = std::cos(e);
    S = std::sin(e);
}

int64_t CropBound(int32_t width, int32_t height)
{
    const int64_t sq = int64_t(width) * width + int64_t(height) * height;
    return int64_t(std::trunc(std::sqrt(double(sq))));
}

}  // namespace

CanvasSize RotatedCanvasSize(int32_t width, int32_t height, double angleDegrees)
{
    const double a = Radians(angleDegrees);
    const double c = std::fabs(std::cos(a)), s = std::fabs(std::sin(a));
    CanvasSize cs;
    cs.width = int32_t(std::nearbyint(c * width + s * height));
    cs.height = int32_t(std::nearbyint(s * width + c * height));
    return cs;
}

namespace {

// Note 5: source positions in 32.32 fixed point, stepped along a row from a start computed in
// double for that row alone, so every row comes out the same whatever rows came before it.
struct RowWalk {
    int64_t sx, sy, stepX, stepY;
};

constexpr double kFixedOne = 4294967296.0;  // 2^32

// The walk of canvas row canvasY, advanced to column canvasX. The start is always taken at
// column 0 and then stepped in integers, so a window of the canvas gets exactly the positions
// the whole canvas would.
RowWalk StartRow(const Mapping& mp, int32_t canvasX, int32_t canvasY)
{
    const double dy = double(canvasY) - mp.cyd, dx = -mp.cxd;
    RowWalk w;
    w.sx = std::llround((mp.cxs + dx * mp.ca - dy * mp.sa) * kFixedOne);
    w.sy = std::llround((mp.cys + dx * mp.sa + dy * mp.ca) * kFixedOne);
    w.stepX = std::llround(mp.ca * kFixedOne);
    w.stepY = std::llround(mp.sa * kFixedOne);
    w.sx += int64_t(canvasX) * w.stepX;
    w.sy += int64_t(canvasX) * w.stepY;
    return w;
}

// Note 16: gives back the source rows that no target row still to be rendered reads, while the
// turn runs; rows go top down (or bottom up with upward).
class SourceRelease {
public:
    SourceRelease(const Picture& src, const Mapping& mp, int32_t x0, int32_t y0, int32_t w, int32_t h, bool upward)
        : src_(src), mp_(mp), x0_(x0), y0_(y0), w_(w), h_(h), upward_(upward)
    {
        if (w > 0 && h > 0 && src.bits.size() >= kLeast)
            usedUp_.emplace(src.bits.data(), src.bits.data() + src.bits.size(), upward);
    }
    // After target row Y.
    void Done(int32_t Y)
    {
        if (!usedUp_ || ++rows_ < kEvery) return;
        rows_ = 0;
        if (!upward_) {
            if (Y + 1 >= h_) return;
            const double lo = std::min(Least(Y + 1), Least(h_ - 1));
            const int64_t keep = std::clamp<int64_t>(int64_t(std::floor(lo)) - kMargin, 0, src_.height);
            usedUp_->ReachedAt(src_.bits.data() + size_t(keep) * src_.stride);
        } else {
            if (Y <= 0) return;
            const double hi = std::max(Most(Y - 1), Most(0));
            const int64_t keep = std::clamp<int64_t>(int64_t(std::floor(hi)) + 1 + kMargin, 0, src_.height);
            usedUp_->ReachedAt(src_.bits.data() + size_t(keep) * src_.stride);
        }
    }

private:
    static constexpr size_t kLeast = size_t(4) << 20;  // smaller pages gain nothing worth a system call
    static constexpr int kEvery = 32;                  // target rows between two looks
    static constexpr int64_t kMargin = 2;              // rows: a neighbour below, rounding, the walk's error
    double SourceY(int32_t Y, int32_t X) const
    {
        return mp_.cys + (double(x0_ + X) - mp_.cxd) * mp_.sa + (double(y0_ + Y) - mp_.cyd) * mp_.ca;
    }
    double Least(int32_t Y) const { return std::min(SourceY(Y, 0), SourceY(Y, w_ - 1)); }
    double Most(int32_t Y) const { return std::max(SourceY(Y, 0), SourceY(Y, w_ - 1)); }

    const Picture& src_;
    const Mapping& mp_;
    int32_t x0_, y0_, w_, h_;
    bool upward_;
    std::optional<kitmem::UsedUpSpans> usedUp_;  // with a page worth it
    int rows_ = 0;
};

// Renders target rows 0 .. h - 1 with renderRow(Y), bottom up when upward
// (note 14), giving back the source rows used up on the way (note 16).
template <class RenderRow>
void RenderRowsInOrder(const Picture& pic, const Mapping& mp, int32_t x0, int32_t y0, int32_t w, int32_t h, bool upward,
                       const RenderRow& renderRow)
{
    SourceRelease release(pic, mp, x0, y0, w, h, upward);
    ForRows(h, [&](int64_t r0, int64_t r1) {
        for (int64_t i = r0; i < r1; ++i) {
            const int32_t Y = int32_t(upward ? r0 + r1 - 1 - i : i);
            renderRow(Y);
            release.Done(Y);
        }
    });
}

// Renders the window (x0, y0, w, h) of the turned canvas into a new picture.
Picture RenderPlain(const Picture& pic, const CanvasSize& cs, double angleDegrees, int32_t x0, int32_t y0, int32_t w, int32_t h)
{
    Picture out = MakePicture(pic.format, w, h);
    out.CopyAttributes(pic);
    const Mapping mp = MakeMapping(pic, cs, angleDegrees);
    const uint64_t W = uint64_t(pic.width), H = uint64_t(pic.height);
    const bool bilevel = pic.IsBilevel();
    constexpr int64_t kHalf = int64_t(1) << 31;
    SourceRelease release(pic, mp, x0, y0, w, h, false);
    ForRows(h, [&](int64_t r0, int64_t r1) {
        for (int32_t Y = int32_t(r0); Y < int32_t(r1); release.Done(Y), ++Y) {
            RowWalk rw = StartRow(mp, x0, y0 + Y);
            uint8_t* d = out.Row(Y);
            if (bilevel) {
                // Fill is black: only white source pixels set bits.
                uint32_t acc = 0;
                for (int32_t X = 0; X < w; ++X, rw.sx += rw.stepX, rw.sy += rw.stepY) {
                    const uint64_t ix = uint64_t((rw.sx + kHalf) >> 32), iy = uint64_t((rw.sy + kHalf) >> 32);  // note 3
                    acc <<= 1;
                    if (ix < W && iy < H) acc |= (pic.Row(int32_t(iy))[ix >> 3] >> (7 - (ix & 7))) & 1u;
                    if ((X & 7) == 7) d[X >> 3] = uint8_t(acc), acc = 0;
                }
                if (w & 7) d[w >> 3] = uint8_t(acc << (8 - (w & 7)));
            } else if (pic.IsGrey8()) {
                for (int32_t X = 0; X < w; ++X, rw.sx += rw.stepX, rw.sy += rw.stepY) {
                    const uint64_t ix = uint64_t((rw.sx + kHalf) >> 32), iy = uint64_t((rw.sy + kHalf) >> 32);
                    d[X] = ix < W && iy < H ? pic.Row(int32_t(iy))[ix] : kBackgroundGrey;
                }
            } else {
                for (int32_t X = 0; X < w; ++X, rw.sx += rw.stepX, rw.sy += rw.stepY, d += 3) {
                    const uint64_t ix = uint64_t((rw.sx + kHalf) >> 32), iy = uint64_t((rw.sy + kHalf) >> 32);
                    if (ix < W && iy < H) {
                        const uint8_t* q = pic.Row(int32_t(iy)) + ix * 3;
                        d[0] = q[0];
                        d[1] = q[1];
                        d[2] = q[2];
                    } else {
                        d[0] = d[1] = d[2] = kBackgroundGrey;
                    }
                }
            }
        }
    });
    return out;
}

inline uint32_t Lerp2(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t fx, uint32_t fy)
{
    const uint32_t top = a * (256 - fx) + b * fx;
    const uint32_t bottom = c * (256 - fx) + d * fx;
    return (top * (256 - fy) + bottom * fy + 32768) >> 16;
}

// The same sum with the four corner weights multiplied out once per pixel (integers: exact).
struct Weights {
    uint32_t w00, w01, w10, w11;
    Weights(uint32_t fx, uint32_t fy)
        : w00((256 - fx) * (256 - fy)), w01(fx * (256 - fy)), w10((256 - fx) * fy), w11(fx * fy)
    {
    }
    uint32_t operator()(uint32_t a, uint32_t b, uint32_t c, uint32_t d) const
    {
        return (a * w00 + b * w01 + c * w10 + d * w11 + 32768) >> 16;
    }
};

inline int64_t FloorDiv(int64_t a, int64_t b)  // b > 0
{
    const int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

// Narrows [a, b) to the X with lo <= v0 + X s < hi (exact integers).
void NarrowToSpan(int64_t v0, int64_t s, int64_t lo, int64_t hi, int64_t& a, int64_t& b)
{
    if (s == 0) {
        if (!(v0 >= lo && v0 < hi)) b = a;
        return;
    }
    if (s > 0) {
        a = std::max(a, -FloorDiv(v0 - lo, s));  // ceil((lo - v0) / s)
        b = std::min(b, -FloorDiv(v0 - hi, s));  // ceil((hi - v0) / s)
    } else {
        a = std::max(a, FloorDiv(v0 - hi, -s) + 1);
        b = std::min(b, FloorDiv(v0 - lo, -s) + 1);
    }
    if (b < a) b = a;
}

// ---- The antialiased rotation of a 24-bit page, eight targets at a time (notes 12-14) ----

#if defined(__x86_64__) || defined(__i386__)
constexpr bool kAvx2Groups = true;

// The walk (sx, sy) + k (stepX, stepY) eight targets a step, kept as targets (0, 1, 4, 5) and
// (2, 3, 6, 7) in 64-bit lanes: picking the high (low) halves of both gives the integer parts
// (fractions) of the eight in order, 32 bits each.
struct EightTargetWalk {
    __m256i x0, x1, y0, y1, stepX8, stepY8;

    __attribute__((target("avx2"), always_inline)) inline EightTargetWalk(int64_t sx, int64_t sy, int64_t stepX,
                                                                          int64_t stepY)
        : x0(_mm256_setr_epi64x(sx, sx + stepX, sx + 4 * stepX, sx + 5 * stepX)),
          x1(_mm256_setr_epi64x(sx + 2 * stepX, sx + 3 * stepX, sx + 6 * stepX, sx + 7 * stepX)),
          y0(_mm256_setr_epi64x(sy, sy + stepY, sy + 4 * stepY, sy + 5 * stepY)),
          y1(_mm256_setr_epi64x(sy + 2 * stepY, sy + 3 * stepY, sy + 6 * stepY, sy + 7 * stepY)),
          stepX8(_mm256_set1_epi64x(8 * stepX)),
          stepY8(_mm256_set1_epi64x(8 * stepY))
    {
    }

    // The eight targets' integer parts and 8-bit fractions, then on to the next eight.
    __attribute__((target("avx2"), always_inline)) inline void Next(__m256i& ix, __m256i& iy, __m256i& fx, __m256i& fy)
    {
        ix = _mm256_castps_si256(
            _mm256_shuffle_ps(_mm256_castsi256_ps(x0), _mm256_castsi256_ps(x1), _MM_SHUFFLE(3, 1, 3, 1)));
        iy = _mm256_castps_si256(
            _mm256_shuffle_ps(_mm256_castsi256_ps(y0), _mm256_castsi256_ps(y1), _MM_SHUFFLE(3, 1, 3, 1)));
        fx = _mm256_srli_epi32(
            _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(x0), _mm256_castsi256_ps(x1), _MM_SHUFFLE(2, 0, 2, 0))), 24);
        fy = _mm256_srli_epi32(
            _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(y0), _mm256_castsi256_ps(y1), _MM_SHUFFLE(2, 0, 2, 0))), 24);
        x0 = _mm256_add_epi64(x0, stepX8), x1 = _mm256_add_epi64(x1, stepX8);
        y0 = _mm256_add_epi64(y0, stepY8), y1 = _mm256_add_epi64(y1, stepY8);
    }
};

// Targets 0 .. n - 1 of the walk (sx, sy) + k (stepX, stepY), written as RGB from q on; every one
// has its four neighbours inside the page and ix <= W - 6, so the 16 bytes read from each of its
// two source rows lie inside the row. Renders only whole groups of eight and writes up to 4 bytes
// past the last group's 24 (the caller rewrites them); returns the number of targets rendered.
__attribute__((target("avx2"))) int64_t BilinearGroupsAvx2(const uint8_t* base, size_t stride, int64_t sx, int64_t sy,
                                                           int64_t stepX, int64_t stepY, int64_t n, uint8_t* q, int64_t ahead)
{
    EightTargetWalk walk(sx, sy, stepX, stepY);
    const __m256i strideV = _mm256_set1_epi32(int32_t(stride));
    const __m256i k256 = _mm256_set1_epi32(256), flip = _mm256_set1_epi16(int16_t(0x8000));
    const __m256i round = _mm256_set1_epi32((128 << 16) + 32768);  // note 13
    // A target's 16 source bytes (its two neighbours' RGB first) as 16-bit pairs (left, right) per
    // channel, the fourth pair zero.
    const __m256i pairs = _mm256_setr_epi8(0, -1, 3, -1, 1, -1, 4, -1, 2, -1, 5, -1, -1, -1, -1, -1,  //
                                           0, -1, 3, -1, 1, -1, 4, -1, 2, -1, 5, -1, -1, -1, -1, -1);
    // Four targets' 4 bytes each (the fourth zero) down to 12 bytes of RGB.
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,  //
                                          0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const uint8_t* const base1 = base + stride;
    alignas(32) int32_t off[8];
    int64_t k = 0;
    for (; k + 8 <= n; k += 8, q += 24) {
        __m256i ix, iy, fx, fy;
        walk.Next(ix, iy, fx, fy);
        _mm256_store_si256(reinterpret_cast<__m256i*>(off),
                           _mm256_add_epi32(_mm256_mullo_epi32(iy, strideV), _mm256_add_epi32(ix, _mm256_add_epi32(ix, ix))));
        // Per target (one 32-bit lane): fy in both 16-bit halves; the pair (256 - fx, fx).
        const __m256i wy = _mm256_or_si256(fy, _mm256_slli_epi32(fy, 16));
        const __m256i wx = _mm256_or_si256(_mm256_sub_epi32(k256, fx), _mm256_slli_epi32(fx, 16));
        // Register j holds targets j (low half) and j + 4 (high half).
        const auto target = [&](int j, __m256i wyj, __m256i wxj) __attribute__((target("avx2"))) {
            const auto load = [&](const uint8_t* row) __attribute__((target("avx2"))) {
                const __m256i v = _mm256_inserti128_si256(
                    _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + off[j]))),
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + off[j + 4])), 1);
                return _mm256_shuffle_epi8(v, pairs);
            };
            const __m256i top = load(base), bottom = load(base1);
            // note 12: left and right columns, top (256 - fy) + bottom fy, exact modulo 2^16
            const __m256i v = _mm256_add_epi16(_mm256_slli_epi16(top, 8), _mm256_mullo_epi16(_mm256_sub_epi16(bottom, top), wyj));
            const __m256i s = _mm256_madd_epi16(_mm256_xor_si256(v, flip), wxj);  // note 13
            return _mm256_srli_epi32(_mm256_add_epi32(s, round), 16);
        };
        _mm_prefetch(reinterpret_cast<const char*>(uintptr_t(base) + uintptr_t(int64_t(off[0]) + ahead)), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(uintptr_t(base1) + uintptr_t(int64_t(off[0]) + ahead)), _MM_HINT_T0);
        const __m256i r0 = target(0, _mm256_shuffle_epi32(wy, 0x00), _mm256_shuffle_epi32(wx, 0x00));
        const __m256i r1 = target(1, _mm256_shuffle_epi32(wy, 0x55), _mm256_shuffle_epi32(wx, 0x55));
        const __m256i r2 = target(2, _mm256_shuffle_epi32(wy, 0xAA), _mm256_shuffle_epi32(wx, 0xAA));
        const __m256i r3 = target(3, _mm256_shuffle_epi32(wy, 0xFF), _mm256_shuffle_epi32(wx, 0xFF));
        // Bytes: targets 0-3 in the low half, 4-7 in the high half, 4 bytes each.
        const __m256i bytes = _mm256_shuffle_epi8(_mm256_packus_epi16(_mm256_packus_epi32(r0, r1), _mm256_packus_epi32(r2, r3)), pack);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(q), _mm256_castsi256_si128(bytes));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(q + 12), _mm256_extracti128_si256(bytes, 1));
    }
    return k;
}
#else
constexpr bool kAvx2Groups = false;
int64_t BilinearGroupsAvx2(const uint8_t*, size_t, int64_t, int64_t, int64_t, int64_t, int64_t, uint8_t*, int64_t) { return 0; }
#endif


// ---- The antialiased rotation of a bilevel page, run by run (note 8) ----

inline void StoreBe64(uint8_t* p, uint64_t v)
{
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    std::memcpy(p, &v, 8);
}

// Whether the interpolation of the four neighbours (ix, iy) .. (ix + 1, iy + 1), all inside the
// page, reaches 128. With corners of 0 or 255 it is (255 S + 32768) >> 16, S the sum of the white
// corners' weights (of 65536 in all), and that reaches 128 exactly when S reaches 32768.
inline uint32_t InsideWhite(const Picture& pic, int64_t ix, int64_t iy, uint32_t fx, uint32_t fy)
{
    const uint8_t* r0p = pic.Row(int32_t(iy));
    const uint8_t* r1p = r0p + pic.stride;
    const int64_t b0 = ix >> 3, b1 = (ix + 1) >> 3;
    const int s0 = 7 - int(ix & 7), s1 = 7 - int((ix + 1) & 7);
    const auto pair = [&](const uint8_t* row) { return ((uint32_t(row[b0]) >> s0 & 1u) << 1) | (uint32_t(row[b1]) >> s1 & 1u); };
    const uint32_t code = (pair(r0p) << 2) | pair(r1p);
    const uint32_t w01 = fx * (256 - fy), w10 = (256 - fx) * fy, w11 = fx * fy;
    const uint32_t w00 = 65536 - w01 - w10 - w11;
    const uint32_t sum = (code >> 3 & 1) * w00 + (code >> 2 & 1) * w01 + (code >> 1 & 1) * w10 + (code & 1) * w11;
    return sum >= 32768 ? 1u : 0u;
}

// One target pixel of the bilevel rotation from its source position (32.32): 1 = white.
inline uint32_t BilevelSmoothPixel(const Picture& pic, int64_t sx, int64_t sy)
{
    const int64_t W = pic.width, H = pic.height;
    const int64_t ix = sx >> 32, iy = sy >> 32;  // floor
    const uint32_t fx = uint32_t(sx >> 24) & 0xFF, fy = uint32_t(sy >> 24) & 0xFF;  // note 6
    if (uint64_t(ix) < uint64_t(W - 1) && uint64_t(iy) < uint64_t(H - 1)) return InsideWhite(pic, ix, iy, fx, fy);
    if (ix < -1 || iy < -1 || ix >= W || iy >= H) return 1;  // the background, light: white
    const auto bit = [&](int64_t x, int64_t y) -> uint32_t {
        if (x < 0 || y < 0 || x >= W || y >= H) return kBackgroundGrey;
        return ((pic.Row(int32_t(y))[x >> 3] >> (7 - (x & 7))) & 1) ? 255u : 0u;
    };
    return Lerp2(bit(ix, iy), bit(ix + 1, iy), bit(ix, iy + 1), bit(ix + 1, iy + 1), fx, fy) >= 128 ? 1u : 0u;
}

// floor(a / s) for 0 <= a < 2^62 and 1 <= s < 2^33 (the quotient below 2^31), from a floating
// estimate corrected in integers.
inline int64_t FloorDivEstimated(int64_t a, int64_t s, double inv)
{
    int64_t q = int64_t(double(a) * inv);
    while (q > 0 && q * s > a) --q;
    while ((q + 1) * s <= a) ++q;
    return q;
}

// ORs v (the first pixel in bit 63) into a row of 64-bit words (most significant bit first) at
// pixel x; the word after x's may be touched.
inline void OrTopBits(uint64_t* words, int64_t x, uint64_t v)
{
    const int o = int(x & 63);
    uint64_t* w = words + (x >> 6);
    w[0] |= v >> o;
    w[1] |= (v << 1) << (63 - o);  // two shifts: o = 0 must give 0, not a shift by 64
}

// Note 9: the white fx of each corner code and fy, as thresholds.
class MixedThresholds {
public:
    static const MixedThresholds& Get()
    {
        static const MixedThresholds table;
        return table;
    }
    // 1 when the target is white; code: top left, top right, bottom left, bottom right in bits 3..0.
    uint32_t White(uint32_t code, uint32_t fx, uint32_t fy) const
    {
        const int32_t e = t_[code * 256 + fy];
        const int32_t flip = e >> 15;  // 0: white from t on; -1: white below t, e = -1 - t
        return uint32_t(~((int32_t(fx) - (e ^ flip)) ^ flip)) >> 31;
    }

private:
    MixedThresholds()
    {
        for (int64_t code = 0; code < 16; ++code)
            for (int64_t fy = 0; fy < 256; ++fy) {
                const int64_t c00 = code >> 3 & 1, c01 = code >> 2 & 1, c10 = code >> 1 & 1, c11 = code & 1;
                const int64_t alpha = 256 * (c00 * (256 - fy) + c10 * fy);
                const int64_t beta = (c01 - c00) * (256 - fy) + (c11 - c10) * fy;
                int64_t e;
                if (beta > 0)
                    e = std::clamp<int64_t>(-FloorDiv(alpha - 32768, beta), 0, 256);
                else if (beta < 0)
                    e = -1 - std::clamp<int64_t>(FloorDiv(alpha - 32768, -beta) + 1, 0, 256);
                else
                    e = alpha >= 32768 ? 0 : 256;
                t_[size_t(code * 256 + fy)] = int16_t(e);
            }
    }
    std::array<int16_t, 16 * 256> t_{};
};

#if defined(__x86_64__) || defined(__i386__)
constexpr bool kAvx2Words = true;

// Note 10: the 64 targets of word i (X = 64 i .. 64 i + 63) decided from their corner words, eight
// a vector; fx0 and fy0 are the 32-bit fractions of target 64 i, stX and stY their steps. Lane l
// holds target 8 j + 7 - l of the group j, whose corner bits are bit l of byte j (from the top) of
// each corner word, so that the movemask of a group is its byte of the result as it stands.
__attribute__((target("avx2"))) uint64_t DecideWordAvx2(uint64_t tl, uint64_t tr, uint64_t bl, uint64_t br,
                                                       uint32_t fx0, uint32_t fy0, uint32_t stX, uint32_t stY)
{
    // Dword j of t: byte j of tl, tr, bl, br (from the top). The top bytes of each word are its
    // high dword: those of all four go to the low half, the low dwords to the high half, and a
    // byte shuffle within each half puts them in place.
    const __m256i corners = _mm256_set_epi64x(int64_t(br), int64_t(bl), int64_t(tr), int64_t(tl));
    const __m256i halves = _mm256_permutevar8x32_epi32(corners, _mm256_setr_epi32(1, 3, 5, 7, 0, 2, 4, 6));
    const __m256i order = _mm256_setr_epi8(3, 7, 11, 15, 2, 6, 10, 14, 1, 5, 9, 13, 0, 4, 8, 12,  //
                                           3, 7, 11, 15, 2, 6, 10, 14, 1, 5, 9, 13, 0, 4, 8, 12);
    const __m256i t = _mm256_shuffle_epi8(halves, order);
    const __m256i lane = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);  // target 8 j + 7 - l
    const __m256i bitOf = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i ones16 = _mm256_set1_epi32(0x00010001);
    const __m256i c256 = _mm256_set1_epi16(256), half = _mm256_set1_epi32(32767);
    // the top byte of each lane (its fraction) into both of its 16-bit halves
    const __m256i dupTop = _mm256_setr_epi8(3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1,  //
                                            3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1);
    __m256i vx = _mm256_add_epi32(_mm256_set1_epi32(int32_t(fx0)), _mm256_mullo_epi32(lane, _mm256_set1_epi32(int32_t(stX))));
    __m256i vy = _mm256_add_epi32(_mm256_set1_epi32(int32_t(fy0)), _mm256_mullo_epi32(lane, _mm256_set1_epi32(int32_t(stY))));
    const __m256i stepX8 = _mm256_set1_epi32(int32_t(8 * stX)), stepY8 = _mm256_set1_epi32(int32_t(8 * stY));
    uint64_t white = 0;
    for (int j = 0; j < 8; ++j) {
        const __m256i fx = _mm256_shuffle_epi8(vx, dupTop), fy = _mm256_shuffle_epi8(vy, dupTop);  // (f, f)
        // bit 0 of each byte: c00, c01, c10, c11; then (c00, c10) and (c01, c11) as 16-bit halves
        const __m256i c = _mm256_srlv_epi32(_mm256_permutevar8x32_epi32(t, _mm256_set1_epi32(j)), bitOf);
        const __m256i k0 = _mm256_and_si256(c, ones16), k1 = _mm256_and_si256(_mm256_srli_epi16(c, 8), ones16);
        // (A, B) from 16-bit products, then S from one multiply-add with (256 - fy, fy)
        const __m256i ab = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(c256, fx), k0), _mm256_mullo_epi16(fx, k1));
        const __m256i py = _mm256_blend_epi16(_mm256_sub_epi16(c256, fy), fy, 0xAA);
        const __m256i sum = _mm256_madd_epi16(py, ab);
        const uint32_t bits = uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(sum, half))));
        white |= uint64_t(bits) << (56 - 8 * j);
        vx = _mm256_add_epi32(vx, stepX8);
        vy = _mm256_add_epi32(vy, stepY8);
    }
    return white;
}
#else
constexpr bool kAvx2Words = false;
uint64_t DecideWordAvx2(uint64_t, uint64_t, uint64_t, uint64_t, uint32_t, uint32_t, uint32_t, uint32_t) { return 0; }
#endif

// The white targets of a word of 64 from their four corner words (the first target in the top
// bits); fx0 and fy0 are the 32-bit fractions of the first target, stX and stY their steps.
inline uint64_t DecideWord(uint64_t tl, uint64_t tr, uint64_t bl, uint64_t br, uint32_t fx0, uint32_t fy0,
                           uint32_t stX, uint32_t stY, bool avx2)
{
    uint64_t white = tl & tr & bl & br;
    const uint64_t mixed = (tl | tr | bl | br) & ~white;
    if (mixed == 0) return white;
    if (avx2) return DecideWordAvx2(tl, tr, bl, br, fx0, fy0, stX, stY);  // whatever the count of mixed targets
    const MixedThresholds& thresholds = MixedThresholds::Get();
    for (uint64_t m = mixed; m; m &= m - 1) {
        const int bit = __builtin_ctzll(m);
        const uint32_t X = uint32_t(63 - bit);
        const uint32_t code = uint32_t((tl >> bit & 1) << 3 | (tr >> bit & 1) << 2 | (bl >> bit & 1) << 1 | (br >> bit & 1));
        white |= uint64_t(thresholds.White(code, (fx0 + X * stX) >> 24, (fy0 + X * stY) >> 24)) << bit;
    }
    return white;
}

// Scratch of the turn: a row of result bits, and the corner bits of the row's targets (four
// rows of words, one per corner).
struct BilevelRowScratch {
    std::vector<uint64_t> words, corners;
    bool avx2 = false;  // decide words of mixed targets with DecideWordAvx2
};

// Note 8: one target row of the antialiased bilevel rotation, w pixels from the walk rw, into
// s.words (zeroed, (w + 63) / 64 + 1 of them).
void RenderBilevelRow(const Picture& pic, const RowWalk& rw, int64_t w, BilevelRowScratch& s)
{
    const int64_t W = pic.width, H = pic.height;
    const int64_t stepX = rw.stepX, stepY = rw.stepY;
    uint64_t* const words = s.words.data();
    // The runs below read 8 bytes of a row at a time: pages of fewer than 33 columns (rows of 4
    // bytes) take every target one by one.
    int64_t inA = 0, inB = 0;
    if (W > 1 && H > 1 && stepX > 0 && pic.stride >= 8) {
        inB = w;
        NarrowToSpan(rw.sx, stepX, 0, (W - 1) << 32, inA, inB);
        NarrowToSpan(rw.sy, stepY, 0, (H - 1) << 32, inA, inB);
        inA = std::min(inA, w);  // an empty span may lie past the row's end
        inB = std::max(inA, std::min(inB, w));
    }
    const auto setWhite = [&](int64_t X) { words[X >> 6] |= uint64_t(1) << (63 - (X & 63)); };
    for (int64_t X = 0; X < inA; ++X)
        if (BilevelSmoothPixel(pic, rw.sx + X * stepX, rw.sy + X * stepY)) setWhite(X);
    for (int64_t X = inB; X < w; ++X)
        if (BilevelSmoothPixel(pic, rw.sx + X * stepX, rw.sy + X * stepY)) setWhite(X);
    if (inB <= inA) return;

    // Inside the span every target's four neighbours lie in the page. The span splits into runs
    // of at most 63 targets with ix advancing by one per target; a run crosses one pair of source
    // rows after another as iy changes, reading the same columns in each. Word operations on the
    // two rows give the run's four corner bits of every target; whole words of targets then come
    // out white where all four are white, black where none is, and only the mixed ones are decided
    // one by one.
    constexpr int64_t kOne = int64_t(1) << 32;
    const int64_t n = inB - inA;
    const int64_t sxA = rw.sx + inA * stepX, syA = rw.sy + inA * stepY;
    // Break points come in arithmetic progressions with a fractional step: the k-th is the
    // smallest u with u s > f0 + (k - 1) 2^32 (strict: rows upwards, stalls) or u s >= f0 + k 2^32
    // (rows downwards). Each is q or q + 1 after the previous (q = 2^32 div s), the choice made
    // exactly by the overshoot u s - target, kept in integers.
    struct Progression {
        int64_t next = 0, over = 0, s = 1, q = 0, strict = 0;
        void Start(int64_t target, int64_t step, bool isStrict)  // the first u with u s > target (or >=)
        {
            s = step;
            q = kOne / step;
            strict = isStrict;
            next = FloorDivEstimated(target - (isStrict ? 0 : 1), step, 1.0 / double(step)) + 1;
            over = next * step - target;
        }
        void Advance()  // the choice of q or q + 1 made from the overshoot alone
        {
            const int64_t t = over + q * s - kOne;
            const bool ok = t >= strict;
            next += ok ? q : q + 1;
            over = ok ? t : t + s;
        }
    };
    // ix stays put after step u when ix(u + 1) = ix(u): the k-th such u + 1 is the smallest with
    // u' stall > fx + (k - 1) 2^32.
    const int64_t stall = kOne - stepX;  // 0 <= stall < 2^32
    Progression stalls;
    if (stall)
        stalls.Start(int64_t(uint32_t(sxA)), stall, true);
    else
        stalls.next = int64_t(1) << 62, stalls.q = 0;
    Progression rows;
    const int64_t fy = int64_t(uint32_t(syA));
    if (stepY > 0)
        rows.Start(kOne - fy, stepY, false);
    else if (stepY < 0)
        rows.Start(fy, -stepY, true);
    else
        rows.next = n;
    // Each target's four neighbours, one row of bits per corner: top left, top right, bottom left,
    // bottom right.
    uint64_t* const cTL = s.corners.data();
    uint64_t* const cTR = cTL + s.words.size();
    uint64_t* const cBL = cTR + s.words.size();
    uint64_t* const cBR = cBL + s.words.size();
    const int64_t stride = pic.stride;
    const uint8_t* const base = pic.Row(0);
    // A run reads its rows 64 bits at a time from the byte holding ix, or from the row's last 8
    // bytes near its end; ix's bit is then bit 63 after the shift sh and the run keeps
    // len <= 63 - sh, so that the right neighbour of its last target is among the bits read.
    const auto runs = [&](auto dirTag) {
        constexpr int64_t dir = decltype(dirTag)::value;
        int64_t iy = syA >> 32;
        for (int64_t c = 0; c < n;) {
            if (stalls.next <= c) stalls.Advance();  // a run starts at each step where ix stays put
            if (rows.next <= c) rows.Advance(), iy += dir;
            const int64_t ix = (sxA + c * stepX) >> 32;
            const int64_t byte = std::min(ix >> 3, stride - 8);
            const int sh = int(ix - 8 * byte);
            const int64_t e = std::min({n, c + 63 - sh, stalls.next});
            const uint8_t* p = base + iy * stride + byte;
            uint64_t top = PixelWord(p) << sh, bottom = PixelWord(p + stride) << sh;
            const uint8_t* q = dir > 0 ? p + 2 * stride : p - stride;  // the row a change of row brings in
            // target c + k: columns ix + k and ix + k + 1 in bits 63 - k and 62 - k
            uint64_t tl = 0, tr = 0, bl = 0, br = 0, rest = ~uint64_t(0);
            for (;;) {
                const int64_t b = std::min(rows.next, e);  // targets up to b - 1 read rows iy and iy + 1
                const uint64_t after = ~uint64_t(0) >> (b - c);
                const uint64_t part = rest & ~after;
                tl |= top & part;
                tr |= (top << 1) & part;
                bl |= bottom & part;
                br |= (bottom << 1) & part;
                if (b == e) break;
                rows.Advance();
                iy += dir;
                rest = after;
                const uint64_t next = PixelWord(q) << sh;
                q += dir * stride;
                if constexpr (dir > 0)
                    top = bottom, bottom = next;
                else
                    bottom = top, top = next;
            }
            OrTopBits(cTL, inA + c, tl);
            OrTopBits(cTR, inA + c, tr);
            OrTopBits(cBL, inA + c, bl);
            OrTopBits(cBR, inA + c, br);
            c = e;
        }
    };
    if (stepY < 0)
        runs(std::integral_constant<int64_t, -1>{});
    else
        runs(std::integral_constant<int64_t, 1>{});
    // The mixed targets, decided from their corner codes (notes 9 and 10). Only the fractions are
    // needed, the low 32 bits of the walk, which wrap alike.
    const uint32_t sxLo = uint32_t(rw.sx), syLo = uint32_t(rw.sy), stX = uint32_t(stepX), stY = uint32_t(stepY);
    for (int64_t i = inA >> 6; i <= (inB - 1) >> 6; ++i) {
        const uint64_t tl = cTL[i], tr = cTR[i], bl = cBL[i], br = cBR[i];
        cTL[i] = cTR[i] = cBL[i] = cBR[i] = 0;
        const uint32_t X0 = uint32_t(64 * i);
        words[i] |= DecideWord(tl, tr, bl, br, sxLo + X0 * stX, syLo + X0 * stY, stX, stY, s.avx2);
    }
}

Picture RenderAntialiasedBilevel(const Picture& pic, const CanvasSize& cs, double angleDegrees, int32_t x0, int32_t y0,
                                 int32_t w, int32_t h)
{
    Picture out = MakePicture(pic.format, w, h);
    out.CopyAttributes(pic);
    const Mapping mp = MakeMapping(pic, cs, angleDegrees);
    const size_t rowWords = size_t(w + 63) / 64 + 1;
    const size_t rowBytes = size_t(w + 7) / 8;
    SourceRelease release(pic, mp, x0, y0, w, h, false);
    ForRows(h, [&](int64_t r0, int64_t r1) {
        BilevelRowScratch scratch;
        scratch.words.resize(rowWords);
        scratch.corners.resize(4 * rowWords);
        scratch.avx2 = kAvx2Words && kitops::HasAvx2();
        for (int32_t Y = int32_t(r0); Y < int32_t(r1); release.Done(Y), ++Y) {
            std::fill(scratch.words.begin(), scratch.words.end(), 0);
            RenderBilevelRow(pic, StartRow(mp, x0, y0 + Y), w, scratch);
            uint8_t* d = out.Row(Y);
            size_t i = 0;
            for (; 8 * i + 8 <= rowBytes; ++i) StoreBe64(d + 8 * i, scratch.words[i]);
            for (size_t b = 8 * i; b < rowBytes; ++b) d[b] = uint8_t(scratch.words[i] >> (56 - 8 * (b - 8 * i)));
        }
    });
    return out;
}

// ---- The antialiased rotation of a grey page (note 15) ----

#if defined(__x86_64__) || defined(__i386__)
// Targets 0 .. n - 1 of the walk, one byte each from q on; every one has its four neighbours
// inside the page and ix <= W - 4, so the 4 bytes read at ix from each of its two source rows lie
// inside the row. Renders only whole groups of eight; returns the number of targets rendered.
__attribute__((target("avx2"))) int64_t BilinearGreyGroupsAvx2(const uint8_t* base, size_t stride, int64_t sx, int64_t sy,
                                                               int64_t stepX, int64_t stepY, int64_t n, uint8_t* q,
                                                               int64_t ahead)
{
    EightTargetWalk walk(sx, sy, stepX, stepY);
    const __m256i strideV = _mm256_set1_epi32(int32_t(stride));
    const __m256i k256 = _mm256_set1_epi32(256), low = _mm256_set1_epi32(0xFF), round = _mm256_set1_epi32(32768);
    const int* const top = reinterpret_cast<const int*>(base);
    const int* const bottom = reinterpret_cast<const int*>(base + stride);
    int64_t k = 0;
    for (; k + 8 <= n; k += 8, q += 8) {
        __m256i ix, iy, fx, fy;
        walk.Next(ix, iy, fx, fy);
        const __m256i off = _mm256_add_epi32(_mm256_mullo_epi32(iy, strideV), ix);
        _mm_prefetch(reinterpret_cast<const char*>(uintptr_t(base) + uintptr_t(int64_t(_mm256_cvtsi256_si32(off)) + ahead)),
                     _MM_HINT_T0);
        const __m256i t = _mm256_i32gather_epi32(top, off, 1), b = _mm256_i32gather_epi32(bottom, off, 1);
        const __m256i a = _mm256_and_si256(t, low), bb = _mm256_and_si256(_mm256_srli_epi32(t, 8), low);
        const __m256i c = _mm256_and_si256(b, low), d = _mm256_and_si256(_mm256_srli_epi32(b, 8), low);
        // L = 256 a + (c - a) fy and R = 256 b + (d - b) fy, then (256 - fx) L + fx R: exact in 32 bits.
        const __m256i L = _mm256_add_epi32(_mm256_slli_epi32(a, 8), _mm256_mullo_epi32(_mm256_sub_epi32(c, a), fy));
        const __m256i R = _mm256_add_epi32(_mm256_slli_epi32(bb, 8), _mm256_mullo_epi32(_mm256_sub_epi32(d, bb), fy));
        const __m256i s = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(k256, fx), L), _mm256_mullo_epi32(fx, R));
        const __m256i v = _mm256_srli_epi32(_mm256_add_epi32(s, round), 16);
        const __m128i v16 = _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(q), _mm_packus_epi16(v16, v16));
    }
    return k;
}
#else
int64_t BilinearGreyGroupsAvx2(const uint8_t*, size_t, int64_t, int64_t, int64_t, int64_t, int64_t, uint8_t*, int64_t)
{
    return 0;
}
#endif

Picture RenderAntialiasedGrey(const Picture& pic, const CanvasSize& cs, double angleDegrees, int32_t x0, int32_t y0,
                              int32_t w, int32_t h)
{
    Picture out = MakePicture(pic.format, w, h);
    out.CopyAttributes(pic);
    const Mapping mp = MakeMapping(pic, cs, angleDegrees);
    const int64_t W = pic.width, H = pic.height;
    const bool vectors = kAvx2Groups && kitops::HasAvx2() && W >= 4 && uint64_t(H) * pic.stride < (uint64_t(1) << 31);
    const auto cell = [&](int64_t x, int64_t y) -> uint32_t {
        if (x < 0 || y < 0 || x >= W || y >= H) return kBackgroundGrey;
        return pic.Row(int32_t(y))[x];
    };
    constexpr int64_t kAheadRows = 2;  // note 14, as for 24-bit pages
    const bool upward = mp.sa > 0;
    const double rowDir = upward ? -1.0 : 1.0;
    const int64_t ahead = std::llround(double(kAheadRows) * rowDir * (mp.ca * double(pic.stride) - mp.sa));
    const auto renderRow = [&](int32_t Y) {
        RowWalk rw = StartRow(mp, x0, y0 + Y);
        uint8_t* const d = out.Row(Y);
        int64_t inA = 0, inB = 0;  // the stretch whose four neighbours all lie inside the page
        if (W > 1 && H > 1) {
            inB = w;
            NarrowToSpan(rw.sx, rw.stepX, 0, (W - 1) << 32, inA, inB);
            NarrowToSpan(rw.sy, rw.stepY, 0, (H - 1) << 32, inA, inB);
            int64_t sx = rw.sx + inA * rw.stepX, sy = rw.sy + inA * rw.stepY;
            const uint8_t* const base = pic.Row(0);
            const size_t stride = pic.stride;
            const auto plain = [&](int64_t from, int64_t to) {
                for (int64_t X = from; X < to; ++X, sx += rw.stepX, sy += rw.stepY) {
                    const uint8_t* p0 = base + size_t(sy >> 32) * stride + size_t(sx >> 32);
                    const uint8_t* p1 = p0 + stride;
                    const Weights wt(uint32_t(sx >> 24) & 0xFF, uint32_t(sy >> 24) & 0xFF);
                    d[X] = uint8_t(wt(p0[0], p0[1], p1[0], p1[1]));
                }
            };
            int64_t vA = inA, vB = inB;
            if (vectors) NarrowToSpan(rw.sx, rw.stepX, 0, (W - 3) << 32, vA, vB);  // ix <= W - 4
            int64_t X = inA;
            if (vectors && vB - vA >= 8) {
                plain(X, vA);
                const int64_t k = BilinearGreyGroupsAvx2(base, stride, sx, sy, rw.stepX, rw.stepY, vB - vA, d + vA, ahead);
                X = vA + k, sx += k * rw.stepX, sy += k * rw.stepY;
            }
            plain(X, inB);
        }
        for (int64_t X = 0; X < w; ++X, rw.sx += rw.stepX, rw.sy += rw.stepY) {
            if (X == inA && inB > inA) {  // done above
                rw.sx += (inB - inA - 1) * rw.stepX;
                rw.sy += (inB - inA - 1) * rw.stepY;
                X = inB - 1;
                continue;
            }
            const int64_t ix = rw.sx >> 32, iy = rw.sy >> 32;
            const uint32_t fx = uint32_t(rw.sx >> 24) & 0xFF, fy = uint32_t(rw.sy >> 24) & 0xFF;
            if (ix < -1 || iy < -1 || ix >= W || iy >= H)
                d[X] = kBackgroundGrey;
            else
                d[X] = uint8_t(Lerp2(cell(ix, iy), cell(ix + 1, iy), cell(ix, iy + 1), cell(ix + 1, iy + 1), fx, fy));
        }
    };
    RenderRowsInOrder(pic, mp, x0, y0, w, h, upward, renderRow);
    return out;
}

Picture RenderAntialiased(const Picture& pic, const CanvasSize& cs, double angleDegrees, int32_t x0, int32_t y0, int32_t w,
                          int32_t h)
{
    if (pic.IsBilevel()) return RenderAntialiasedBilevel(pic, cs, angleDegrees, x0, y0, w, h);
    if (pic.IsGrey8()) return RenderAntialiasedGrey(pic, cs, angleDegrees, x0, y0, w, h);
    Picture out = MakePicture(pic.format, w, h);
    out.CopyAttributes(pic);
    const Mapping mp = MakeMapping(pic, cs, angleDegrees);
    const int64_t W = pic.width, H = pic.height;
    // The eight-at-a-time loop keeps byte offsets in 32 bits.
    const bool vectors = kAvx2Groups && kitops::HasAvx2() && W >= 6 && uint64_t(H) * pic.stride < (uint64_t(1) << 31);
    const auto channel = [&](int64_t x, int64_t y, int ch) -> uint32_t {
        if (x < 0 || y < 0 || x >= W || y >= H) return kBackgroundGrey;
        return pic.Row(int32_t(y))[x * 3 + ch];
    };
    // Note 14: the rows go bottom up when the sine is positive; the groups ask for the source
    // bytes of a row kAheadRows further on (a hint only: the address need not lie in the page).
    constexpr int64_t kAheadRows = 2;
    const bool upward = mp.sa > 0;
    const double rowDir = upward ? -1.0 : 1.0;
    const int64_t ahead = std::llround(double(kAheadRows) * rowDir * (mp.ca * double(pic.stride) - mp.sa * 3.0));
    const auto renderRow = [&](int32_t Y) {
        RowWalk rw = StartRow(mp, x0, y0 + Y);
        uint8_t* const d = out.Row(Y);
        // The targets whose four neighbours all lie inside the page form one stretch of the row;
        // it runs without the edge tests, the rest below with them.
        int64_t inA = 0, inB = 0;
        if (W > 1 && H > 1) {
            inB = w;
            NarrowToSpan(rw.sx, rw.stepX, 0, (W - 1) << 32, inA, inB);
            NarrowToSpan(rw.sy, rw.stepY, 0, (H - 1) << 32, inA, inB);
            int64_t sx = rw.sx + inA * rw.stepX, sy = rw.sy + inA * rw.stepY;
            uint8_t* q = d + size_t(inA) * 3;
            const uint8_t* const base = pic.Row(0);
            const size_t stride = pic.stride;
            const auto plain = [&](int64_t from, int64_t to) {
                for (int64_t X = from; X < to; ++X, sx += rw.stepX, sy += rw.stepY, q += 3) {
                    const uint8_t* p0 = base + size_t(sy >> 32) * stride + size_t(sx >> 32) * 3;
                    const uint8_t* p1 = p0 + stride;
                    const Weights wt(uint32_t(sx >> 24) & 0xFF, uint32_t(sy >> 24) & 0xFF);
                    q[0] = uint8_t(wt(p0[0], p0[3], p1[0], p1[3]));
                    q[1] = uint8_t(wt(p0[1], p0[4], p1[1], p1[4]));
                    q[2] = uint8_t(wt(p0[2], p0[5], p1[2], p1[5]));
                }
            };
            // Eight at a time (notes 12-13) over the targets that also read their 16 bytes per
            // row inside the row (ix <= W - 6), leaving the row's last two to the plain loops so
            // the groups' extra bytes land on targets written after them.
            int64_t vA = inA, vB = inB;
            if (vectors) NarrowToSpan(rw.sx, rw.stepX, 0, (W - 5) << 32, vA, vB);
            vB = std::min<int64_t>(vB, w - 2);
            int64_t X = inA;
            if (vectors && vB - vA >= 8) {
                plain(X, vA);
                const int64_t k = BilinearGroupsAvx2(base, stride, sx, sy, rw.stepX, rw.stepY, vB - vA, q, ahead);
                X = vA + k, sx += k * rw.stepX, sy += k * rw.stepY, q += 3 * k;
            }
            plain(X, inB);
        }
        for (int64_t X = 0; X < w; ++X, rw.sx += rw.stepX, rw.sy += rw.stepY) {
            if (X == inA && inB > inA) {  // done above
                rw.sx += (inB - inA - 1) * rw.stepX;
                rw.sy += (inB - inA - 1) * rw.stepY;
                X = inB - 1;
                continue;
            }
            const int64_t ix = rw.sx >> 32, iy = rw.sy >> 32;       // floor
            const uint32_t fx = uint32_t(rw.sx >> 24) & 0xFF;       // note 6: 8-bit weights
            const uint32_t fy = uint32_t(rw.sy >> 24) & 0xFF;
            uint8_t* q = d + size_t(X) * 3;
            if (uint64_t(ix) < uint64_t(W - 1) && uint64_t(iy) < uint64_t(H - 1)) {
                const uint8_t* p0 = pic.Row(int32_t(iy)) + ix * 3;
                const uint8_t* p1 = p0 + pic.stride;
                const Weights wt(fx, fy);
                for (int ch = 0; ch < 3; ++ch) q[ch] = uint8_t(wt(p0[ch], p0[ch + 3], p1[ch], p1[ch + 3]));
            } else if (ix < -1 || iy < -1 || ix >= W || iy >= H) {
                q[0] = q[1] = q[2] = kBackgroundGrey;
            } else {
                for (int ch = 0; ch < 3; ++ch)
                    q[ch] = uint8_t(Lerp2(channel(ix, iy, ch), channel(ix + 1, iy, ch), channel(ix, iy + 1, ch),
                                          channel(ix + 1, iy + 1, ch), fx, fy));
            }
        }
    };
    RenderRowsInOrder(pic, mp, x0, y0, w, h, upward, renderRow);
    return out;
}

}  // namespace

void RotatePlain(Picture& pic, double angleDegrees)
{
    if (angleDegrees == 0.0 || pic.Empty()) return;
    const CanvasSize cs = RotatedCanvasSize(pic.width, pic.height, angleDegrees);
    pic = RenderPlain(pic, cs, angleDegrees, 0, 0, cs.width, cs.height);
}

void RotateAntialiased(Picture& pic, double angleDegrees)
{
    if (angleDegrees == 0.0 || pic.Empty()) return;
    const CanvasSize cs = RotatedCanvasSize(pic.width, pic.height, angleDegrees);
    pic = RenderAntialiased(pic, cs, angleDegrees, 0, 0, cs.width, cs.height);
}

bool BilevelCornersWhite(uint32_t code, uint32_t fx, uint32_t fy)
{
    return MixedThresholds::Get().White(code & 15, fx & 255, fy & 255) != 0;
}

uint64_t BilevelWordWhite(const uint64_t corners[4], uint32_t fx0, uint32_t fy0, uint32_t stepX, uint32_t stepY)
{
    return DecideWord(corners[0], corners[1], corners[2], corners[3], fx0, fy0, stepX, stepY,
                      kAvx2Words && kitops::HasAvx2());
}

CanvasSize FindCropSizeBruteForce(int32_t width, int32_t height, double angleDegrees)
{
    double C, S;
    CropAngle(angleDegrees, C, S);
    const int64_t N = CropBound(width, height);
    for (int64_t i = 1; i <= N; ++i)
        for (int64_t m = 1; m <= N; ++m)
            if (CropPairMatches(i, m, C, S, width, height)) return {int32_t(i), int32_t(m)};
    return {};
}

CanvasSize FindCropSize(int32_t width, int32_t height, double angleDegrees)
{
    double C, S;
    CropAngle(angleDegrees, C, S);
    if (!(C >= 0.05) || !(S >= 0.0)) return FindCropSizeBruteForce(width, height, angleDegrees);
    const int64_t N = CropBound(width, height);
    const double margin = 1e-3 + 1e-9 * double(N);  // note 4
    for (int64_t i = 1; i <= N; ++i) {
        const double lo = (double(height) - 1.0 - margin - double(i) * S) / C;
        const double hi = (double(height) + 2.0 + margin - double(i) * S) / C;
        if (hi < 1.0) break;  // v only grows with i: no later i can match either
        const int64_t mlo = std::max<int64_t>(1, int64_t(std::ceil(lo)) - 1);
        const int64_t mhi = std::min<int64_t>(N, int64_t(std::floor(hi)) + 1);
        for (int64_t m = mlo; m <= mhi; ++m)
            if (CropPairMatches(i, m, C, S, width, height)) return {int32_t(i), int32_t(m)};
    }
    return {};
}

void ImageResizeCentred(Picture& pic, int32_t w, int32_t h)
{
    if (pic.Empty() || w <= 0 || h <= 0 || (w == pic.width && h == pic.height)) return;
    Picture out = MakePicture(pic.format, w, h);
    out.CopyAttributes(pic);
    FillPicture(out, kBackgroundGrey, kBackgroundGrey, kBackgroundGrey);
    const int32_t x0 = (pic.width - w) / 2, y0 = (pic.height - h) / 2;  // truncating towards zero
    const int32_t nx0 = std::max(0, -x0), nx1 = std::min(w, pic.width - x0);  // target columns covered
    if (nx1 > nx0) {
        for (int32_t ny = 0; ny < h; ++ny) {
            const int32_t sy = y0 + ny;
            if (sy < 0 || sy >= pic.height) continue;
            const size_t px = pic.IsGrey8() ? 1 : 3;  // bytes per pixel
            if (pic.IsBilevel())
                CopyBits(pic.Row(sy), int64_t(x0) + nx0, out.Row(ny), nx0, nx1 - nx0);
            else
                std::memcpy(out.Row(ny) + size_t(nx0) * px, pic.Row(sy) + (size_t(x0) + size_t(nx0)) * px,
                            size_t(nx1 - nx0) * px);
        }
    }
    pic = std::move(out);
}

void RotateAndCrop(Picture& pic, double angleDegrees)
{
    if (pic.Empty()) return;
    const int32_t W = pic.width, H = pic.height;
    const CanvasSize crop = FindCropSize(W, H, angleDegrees);
    if (angleDegrees != 0.0) {
        const CanvasSize cs = RotatedCanvasSize(W, H, angleDegrees);
        if (crop.width > 0 && crop.height > 0 && crop.width <= cs.width && crop.height <= cs.height) {
            // Note 7: only the kept window of the turned canvas is rendered.
            pic = RenderAntialiased(pic, cs, angleDegrees, (cs.width - crop.width) / 2, (cs.height - crop.height) / 2,
                                    crop.width, crop.height);
            return;
        }
        pic = RenderAntialiased(pic, cs, angleDegrees, 0, 0, cs.width, cs.height);
    }
    ImageResizeCentred(pic, crop.width, crop.height);
}

}  // namespace dorvane
