// Tests of kit/filters: the convolution border rule, the window filters against a direct
// reading of their definition (large images, so the threaded fast paths run), and the effects.
#include "kit/filters.h"
#include "kit/row_ops.h"

#include "ops2_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace ops2test;

namespace {

// The convolution rule read literally, one channel byte at a time.
int ConvolveReference(const RasterImage& src, int32_t x, int32_t y, int c, const int32_t* k, int n, int32_t div,
                      int32_t off)
{
    const int h = n / 2;
    int64_t s = 0, w = 0, t = 0;
    for (int kr = 0; kr < n; ++kr)
        for (int kc = 0; kc < n; ++kc) {
            const int32_t cell = k[kr * n + kc];
            t += cell;
            const int32_t xx = x + kc - h, yy = y + h - kr;  // first kernel row = row above
            if (xx < 0 || yy < 0 || xx >= src.Width() || yy >= src.Height()) continue;
            w += cell;
            s += int64_t(cell) * At(src, xx, yy, c);
        }
    int64_t v;
    if (div == 0 || w == 0) v = off + s;
    else if (w == t) v = off + s / div;
    else v = off + s * t / (int64_t(div) * w);
    return int(std::clamp<int64_t>(v, 0, 255));
}

// Counts the bytes of img (the result of Convolve on src) that differ from the rule (unselected
// pixels keep their value), reporting the first few.
int ConvolveMismatches(const RasterImage& src, const RasterImage& img, const int32_t* k, int n, int32_t div,
                       int32_t off, const std::string& what)
{
    const int channels = src.BitsPerPixel() / 8;
    int bad = 0;
    for (int32_t y = 0; y < img.Height(); ++y)
        for (int32_t x = 0; x < img.Width(); ++x)
            for (int ch = 0; ch < channels; ++ch) {
                const int expect = src.SelectionContainsFast(x, y) ? ConvolveReference(src, x, y, ch, k, n, div, off)
                                                                   : At(src, x, y, ch);
                if (At(img, x, y, ch) != expect && ++bad < 5)
                    ADD_FAILURE() << what << " at " << x << "," << y << " ch " << ch;
            }
    return bad;
}

// One convolution case on a random picture of its size, checked against the rule; pick, when
// given, selects the pixels to change.
struct ConvolveCase {
    const char* what;
    int32_t w, h;
    int bpp;
    const int32_t* kernel;
    int n;
    int32_t div, off;
    bool select;
};

void CheckConvolveCase(const ConvolveCase& c, uint32_t seed, const std::function<bool(int32_t, int32_t)>& pick,
                       const std::string& what)
{
    auto img = Random(c.w, c.h, c.bpp, seed);
    if (c.select) Select(*img, pick);
    RasterImage src(*img, true, true, true);
    ASSERT_TRUE(Convolve(*img, c.kernel, c.n, c.div, c.off)) << what;
    EXPECT_EQ(ConvolveMismatches(src, *img, c.kernel, c.n, c.div, c.off, what), 0) << what;
}

// Sorted window values of one channel byte (window rule of filters.h).
std::vector<int> Window(const RasterImage& src, int32_t x, int32_t y, int c, int k)
{
    std::vector<int> v;
    for (int dy = -(k / 2); dy <= (k - 1) / 2; ++dy)
        for (int dx = -(k / 2); dx <= (k - 1) / 2; ++dx) {
            const int32_t xx = x + dx, yy = y + dy;
            if (xx < 0 || yy < 0 || xx >= src.Width() || yy >= src.Height()) continue;
            v.push_back(At(src, xx, yy, c));
        }
    std::sort(v.begin(), v.end());
    return v;
}

const int32_t kEdge140[9] = {-1, -1, -1, -1, 8, -1, -1, -1, -1};
const int32_t kBox[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
const int32_t kSharpen[9] = {-1, -1, -1, -1, 15, -1, -1, -1, -1};
const int32_t kOdd5[25] = {1, -2, 3, 0, 1, 0, 4, 0, -1, 2, 1, 1, 9, 1, 1, -3, 0, 2, 0, 0, 1, 1, -1, 1, 5};

}  // namespace

TEST(Ops2Convolve, BorderRuleCases)
{
    struct Case {
        const char* what;
        const int32_t* kernel;
        int32_t divisor, offset;
        uint8_t flat;
        int corner, edge, centre;  // expected on a flat 3 x 3 grey image
    };
    const int32_t centreOnly[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};
    const int32_t emboss[9] = {0, 0, -1, 0, 0, 0, 1, 0, 0};
    const Case cases[] = {
        {"edge kernel, divisor 1: sum 0 gives 0 everywhere on a flat picture", kEdge140, 1, 0, 90, 0, 0, 0},
        {"edge preset (divisor -1, bias 255): flat areas white, border too", kEdge140, -1, 255, 90, 255, 255, 255},
        {"emboss preset (divisor -1, bias 127): flat areas mid-grey", emboss, -1, 127, 90, 127, 127, 127},
        {"box / 9: truncated mean of the taps inside", kBox, 9, 0, 90, 90, 90, 90},
        {"box with divisor 0: the undivided sum of the taps inside, clamped", kBox, 0, 0, 20, 80, 120, 180},
        {"negative divisor taken literally: bias 255 + v / -1", centreOnly, -1, 255, 90, 165, 165, 165},
    };
    for (const Case& c : cases) {
        auto img = Flat(3, 3, 8, c.flat);
        ASSERT_TRUE(Convolve(*img, c.kernel, 3, c.divisor, c.offset)) << c.what;
        EXPECT_EQ(At(*img, 0, 0), c.corner) << c.what;
        EXPECT_EQ(At(*img, 1, 0), c.edge) << c.what;
        EXPECT_EQ(At(*img, 1, 1), c.centre) << c.what;
    }
}

TEST(Ops2Convolve, ContrastMaskOfTheThresholdCommand)
{
    // Edge kernel, divisor 1: 0 on the outer ring, clamp(8p - neighbours) inside; then the box
    // gives the truncated mean of the in-image neighbours.
    auto img = Grey(4, 4, {10, 10, 10, 10,
                           10, 50, 10, 10,
                           10, 10, 10, 10,
                           10, 10, 10, 10});
    ASSERT_TRUE(Convolve(*img, kEdge140, 3, 1, 0));
    EXPECT_EQ(At(*img, 1, 1), 255);  // 8 * 50 - 80 = 320, clamped
    EXPECT_EQ(At(*img, 2, 1), 0);    // 80 - 50 - 70 < 0
    EXPECT_EQ(At(*img, 2, 2), 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(At(*img, i, 0), 0);
        EXPECT_EQ(At(*img, 0, i), 0);
        EXPECT_EQ(At(*img, i, 3), 0);
        EXPECT_EQ(At(*img, 3, i), 0);
    }
    ASSERT_TRUE(Convolve(*img, kBox, 3, 9, 0));
    EXPECT_EQ(At(*img, 0, 0), 255 / 4);  // corner: 4 taps inside
    EXPECT_EQ(At(*img, 1, 0), 255 / 6);  // edge: 6 taps
    EXPECT_EQ(At(*img, 2, 2), 255 / 9);
}

TEST(Ops2Convolve, FirstKernelRowIsTheRowAbove)
{
    const int32_t up[9] = {0, 1, 0, 0, 0, 0, 0, 0, 0};
    auto img = Grey(1, 3, {10, 20, 30});  // row 0 (bottom) = 10
    ASSERT_TRUE(Convolve(*img, up, 3, 1, 0));
    EXPECT_EQ(At(*img, 0, 1), 30);
}

TEST(Ops2Convolve, MatchesTheRuleOnLargeImages)
{
    const int32_t huge[9] = {1000, 0, 0, 0, 20000, 0, 0, 0, -3};  // beyond the table: plain division
    // The first two cases are above half a megabyte, so their rows run on several threads.
    const ConvolveCase cases[] = {
        {"24-bit sharpen 3x3", 620, 300, 24, kSharpen, 3, 7, 0, false},
        {"grey box 3x3", 1100, 300, 8, kBox, 3, 9, 0, false},
        {"24-bit 5x5 mixed signs, selection", 151, 97, 24, kOdd5, 5, 4, 10, true},
        {"grey 5x5 divisor -3", 151, 97, 8, kOdd5, 5, -3, 100, false},
        {"24-bit large cells", 151, 97, 24, huge, 3, 77, -5, false},
    };
    for (const ConvolveCase& c : cases)
        CheckConvolveCase(c, 7, [](int32_t x, int32_t y) { return (x * 7 + y * 3) % 5 != 0 && x > 20; }, c.what);
}

// Small and odd pictures on forced thread counts: widths that are not a multiple of the vector
// steps, one-pixel pictures, bands of one or two rows whose neighbours other bands write, a
// selection box inside the picture, 16- and 32-bit sums, divisors of either sign and offsets
// far beyond the sums.
TEST(Ops2Convolve, OddSizesOnAnyThreadCount)
{
    const int32_t wide3[9] = {300, -70, 0, 5, 1000, -2, 0, 9, -400};  // 32-bit sums, table
    const int32_t huge5[25] = {90000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 70000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -5};
    const ConvolveCase cases[] = {
        {"grey 1x1 sharpen", 1, 1, 8, kSharpen, 3, 7, 0, false},
        {"24-bit 1x1 5x5", 1, 1, 24, kOdd5, 5, 4, 10, false},
        {"grey 1 wide, 9 high", 1, 9, 8, kSharpen, 3, 7, 0, false},
        {"24-bit 9 wide, 1 high", 9, 1, 24, kOdd5, 5, -3, 100, false},
        {"grey 47x7 sharpen", 47, 7, 8, kSharpen, 3, 7, 0, false},
        {"24-bit 17x6 sharpen", 17, 6, 24, kSharpen, 3, 7, 0, false},
        {"24-bit 33x11 5x5", 33, 11, 24, kOdd5, 5, 4, 10, false},
        {"grey 70x9 5x5 divisor 0", 70, 9, 8, kOdd5, 5, 0, -20, false},
        {"24-bit 29x8 32-bit sums", 29, 8, 24, wide3, 3, 9, 3, false},
        {"grey 41x7 32-bit sums 5x5", 41, 7, 8, huge5, 5, 1000, 0, false},
        {"24-bit 61x13 selection 5x5", 61, 13, 24, kOdd5, 5, 4, 10, true},
        {"grey 45x10 selection sharpen", 45, 10, 8, kSharpen, 3, 7, 0, true},
        {"24-bit 40x6 5x5 negative divisor", 40, 6, 24, kOdd5, 5, -3, 100, false},
        {"grey 50x5 sharpen, offset past every sum", 50, 5, 8, kSharpen, 3, 7, 20000, false},
        {"24-bit 30x4 sharpen, offset below every sum", 30, 4, 24, kSharpen, 3, 7, -20000, false},
        {"24-bit 31x5 sharpen, offset near the last level", 31, 5, 24, kSharpen, 3, 7, 250, false},
        {"grey 45x4 box divisor 2", 45, 4, 8, kBox, 3, 2, -1, false},
    };
    for (const bool vectors : {true, false})
        for (const int threads : {1, 2, 3, 8}) {
            kitops::SetRowThreads(threads);
            kitops::SetVectorUnits(vectors);
            for (const ConvolveCase& c : cases)
                CheckConvolveCase(
                    c, 11, [](int32_t x, int32_t y) { return x >= 3 && x < 40 && y >= 2 && y < 9 && (x + y) % 4 != 0; },
                    std::string(c.what) + " on " + std::to_string(threads) + " threads" + (vectors ? "" : ", plain loops"));
        }
    kitops::SetRowThreads(0);
    kitops::SetVectorUnits(true);
}

TEST(Ops2Convolve, ColourPaletteImageKeepsItsEntries)
{
    RasterImage img(5, 4, 4);
    img.SetPaletteEntry(0, 0, 0, 0);
    img.SetPaletteEntry(1, 200, 10, 10);
    img.SetPaletteEntry(2, 10, 200, 10);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 5; ++x) img.SetPixelIndexAt(x, y, uint8_t((x + y) % 3));
    const int32_t identity[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};
    RasterImage before(img, true, true, true);
    ASSERT_TRUE(Convolve(img, identity, 3, 1, 0));
    EXPECT_EQ(img.BitsPerPixel(), 4);
    EXPECT_TRUE(SamePixels(img, before));
}

TEST(Ops2Convolve, Failures)
{
    RasterImage empty;
    EXPECT_FALSE(Convolve(empty, kBox, 3, 9, 0));
    EXPECT_STRNE(empty.LastErrorText(), "");
    auto img = Flat(4, 4, 24, 9);
    EXPECT_FALSE(Convolve(*img, kBox, 4, 9, 0));
    EXPECT_FALSE(Convolve(*img, nullptr, 3, 9, 0));
    img->SetAbortFlag(1);
    EXPECT_FALSE(Convolve(*img, kBox, 3, 9, 0));
}

TEST(Ops2Window, MedianErodeDilateEdgeMatchTheirDefinition)
{
    struct Case {
        const char* what;
        int bpp, size;
        bool select;
    } cases[] = {
        {"24-bit 3", 24, 3, false}, {"grey 3", 8, 3, false},    {"24-bit 3 selection", 24, 3, true},
        {"grey 5", 8, 5, false},    {"24-bit 2 (even)", 24, 2, false}, {"grey 4 (even) selection", 8, 4, true},
    };
    for (const Case& c : cases) {
        // The first two cases are above half a megabyte, so their rows run on several threads.
        const bool big = &c < cases + 2;
        auto base = big ? Random(c.bpp == 24 ? 620 : 1100, 300, c.bpp, 11) : Random(173, 131, c.bpp, 11);
        if (c.select) Select(*base, [](int32_t x, int32_t y) { return (x / 9 + y / 7) % 2 == 0; });
        RasterImage med(*base, true, true, true), ero(*base, true, true, true), dil(*base, true, true, true),
            edg(*base, true, true, true);
        ASSERT_TRUE(Median(med, c.size)) << c.what;
        ASSERT_TRUE(Erode(ero, c.size)) << c.what;
        ASSERT_TRUE(Dilate(dil, c.size)) << c.what;
        ASSERT_TRUE(Edge(edg, c.size)) << c.what;
        int bad = 0;
        for (int32_t y = 0; y < base->Height(); ++y)
            for (int32_t x = 0; x < base->Width(); ++x)
                for (int ch = 0; ch < c.bpp / 8; ++ch) {
                    const bool sel = base->SelectionContainsFast(x, y);
                    const std::vector<int> v = Window(*base, x, y, ch, c.size);
                    const int orig = At(*base, x, y, ch);
                    bad += At(med, x, y, ch) != (sel ? v[v.size() / 2] : orig);
                    bad += At(ero, x, y, ch) != (sel ? v.front() : orig);
                    bad += At(dil, x, y, ch) != (sel ? v.back() : orig);
                    bad += At(edg, x, y, ch) != (sel ? 255 - (v.back() - v.front()) : orig);
                }
        EXPECT_EQ(bad, 0) << c.what;
    }
}

TEST(Ops2Filters, NoiseAndJitterAreReproducibleAndBounded)
{
    auto a = Random(64, 48, 24, 3);
    RasterImage b(*a, true, true, true), orig(*a, true, true, true);
    ASSERT_TRUE(Noise(*a, 25));
    ASSERT_TRUE(Noise(b, 25));
    EXPECT_TRUE(SamePixels(*a, b));
    EXPECT_FALSE(SamePixels(*a, orig));
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 64; ++x)
            for (int c = 0; c < 3; ++c) EXPECT_LE(std::abs(At(*a, x, y, c) - At(orig, x, y, c)), 25);

    RasterImage j1(orig, true, true, true), j2(orig, true, true, true);
    ASSERT_TRUE(Jitter(j1, 2));
    ASSERT_TRUE(Jitter(j2, 2));
    EXPECT_TRUE(SamePixels(j1, j2));
    // Every pixel comes from the 5 x 5 neighbourhood.
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            bool found = false;
            for (int dy = -2; dy <= 2 && !found; ++dy)
                for (int dx = -2; dx <= 2 && !found; ++dx)
                    found = orig.ContainsPoint(x + dx, y + dy) &&
                            orig.PixelColorAt(x + dx, y + dy) == j1.PixelColorAt(x, y);
            EXPECT_TRUE(found) << x << "," << y;
        }
    RasterImage z(orig, true, true, true);
    EXPECT_TRUE(Noise(z, 0));
    EXPECT_TRUE(SamePixels(z, orig));
}

TEST(Ops2Filters, ContourTraceTextBlurRedEye)
{
    // Contour: 255 - (centre - min of the window).
    auto c = Grey(3, 1, {200, 50, 200});
    ASSERT_TRUE(Contour(*c));
    EXPECT_EQ(At(*c, 0, 0), 255 - 150);
    EXPECT_EQ(At(*c, 1, 0), 255);

    // Trace: a filled black 3 x 3 square on white becomes its outline.
    auto t = Flat(5, 5, 24, 255);
    for (int32_t y = 1; y <= 3; ++y)
        for (int32_t x = 1; x <= 3; ++x) t->SetPixelColorAt(x, y, MakeRgbQuad(0, 0, 0));
    ASSERT_TRUE(Trace(*t, RgbQuad{}, RgbQuad{}));
    EXPECT_EQ(R(*t, 1, 1), 0);
    EXPECT_EQ(R(*t, 2, 1), 0);
    EXPECT_EQ(R(*t, 2, 2), 255);  // the inside is emptied
    EXPECT_EQ(R(*t, 0, 0), 255);

    // TextBlur: a step 0 | 255 in one row, threshold 100, decay 2, depth 3.
    auto s = Grey(8, 1, {0, 0, 0, 0, 255, 255, 255, 255});
    ASSERT_TRUE(TextBlur(*s, 100, 2, 3, true, true));
    const int expect[8] = {0, 16, 32, 64, 191, 223, 239, 255};  // 255/16, 255/8, 255/4 rounded
    for (int x = 0; x < 8; ++x) EXPECT_EQ(At(*s, x, 0), expect[x]) << x;
    auto flat = Grey(8, 1, {0, 0, 0, 0, 90, 90, 90, 90});
    ASSERT_TRUE(TextBlur(*flat, 100, 2, 3, true, true));
    EXPECT_EQ(At(*flat, 3, 0), 0);  // below the threshold nothing moves
    EXPECT_FALSE(TextBlur(*flat, 100, 0, 3, true, true));

    // RemoveRedEye(0.8): red 200 over max(40, 60) = 60 -> 200 - trunc(0.8 * 140) = 88.
    auto e = Rgb(2, 1, {200, 40, 60, 30, 200, 10});
    ASSERT_TRUE(RemoveRedEye(*e, 0.8f));
    EXPECT_EQ(R(*e, 0, 0), 88);
    EXPECT_EQ(G(*e, 0, 0), 40);
    EXPECT_EQ(R(*e, 1, 0), 30);  // not red: unchanged
}

TEST(Ops2Filters, CircleWarp)
{
    for (int type = 0; type <= 4; ++type) {
        auto img = Random(41, 31, 24, 5);
        RasterImage orig(*img, true, true, true);
        ASSERT_TRUE(CircleWarp(*img, type, 0, type == 4 ? 1.0 : 100.0)) << type;
        if (type <= 2) {
            // The centre samples itself; the corners lie outside the circle.
            EXPECT_EQ(img->PixelColorAt(20, 15), orig.PixelColorAt(20, 15)) << type;
            EXPECT_EQ(img->PixelColorAt(0, 0), orig.PixelColorAt(0, 0)) << type;
            EXPECT_EQ(img->PixelColorAt(40, 30), orig.PixelColorAt(40, 30)) << type;
        }
        EXPECT_FALSE(SamePixels(*img, orig)) << type;
    }
    auto img = Flat(8, 8, 24, 3);
    EXPECT_FALSE(CircleWarp(*img, 5, 0, 100.0));
}

TEST(Ops2Threads, CapKeepsTheRowsOnTheCallingThread)
{
    RasterImage img(64, 4096, 24);  // 768 KiB: enough rows for several threads without a cap
    const std::thread::id caller = std::this_thread::get_id();
    {
        const kitops::ScopedThreadCap cap(1);
        EXPECT_EQ(kitops::RowThreadCount(4096, 1 << 20), 1);
        {
            const kitops::ScopedThreadCap inner(3);
            EXPECT_EQ(kitops::CapThreads(8), 3);
        }
        EXPECT_EQ(kitops::ThreadCap(), 1) << "an inner cap gives the outer one back";
        std::atomic<int> foreign{0};
        std::atomic<int> rows{0};
        ASSERT_TRUE(kitops::RunRows(img, 0, img.Height(), 64 * 3, [&](int32_t) {
            ++rows;
            if (std::this_thread::get_id() != caller) ++foreign;
        }, {.threads = 8}));
        EXPECT_EQ(rows.load(), 4096);
        EXPECT_EQ(foreign.load(), 0);
    }
    EXPECT_EQ(kitops::ThreadCap(), 0);
    EXPECT_EQ(kitops::CapThreads(5), 5);
}

TEST(Ops2Threads, KeptThreadsRunEveryIndexOnceWhateverElseRuns)
{
    // Several callers at once, each with calls nested inside its indices, and one index that
    // throws: every index runs exactly once, nobody waits for a thread that is busy elsewhere,
    // and the exception reaches the call that made it.
    constexpr int kCallers = 4, kOuter = 8, kInner = 6;
    std::vector<std::atomic<int>> runs(kCallers * kOuter * kInner);
    std::vector<std::thread> callers;
    for (int c = 0; c < kCallers; ++c)
        callers.emplace_back([&, c] {
            for (int round = 0; round < 20; ++round)
                kitops::RunOnThreads(kOuter, [&](int o) {
                    kitops::RunOnThreads(kInner, [&](int i) {
                        if (round == 0) ++runs[size_t((c * kOuter + o) * kInner + i)];
                    });
                });
        });
    for (std::thread& t : callers) t.join();
    for (size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i].load(), 1) << i;

    std::atomic<int> ran{0};
    EXPECT_THROW(kitops::RunOnThreads(16, [&](int i) {
        ++ran;
        if (i == 5) throw std::runtime_error("index 5");
    }), std::runtime_error);
    EXPECT_EQ(ran.load(), 16) << "the other indices still run";
}
