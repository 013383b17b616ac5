// Quarter turns, free rotation and interpolated sampling.
#include "kit/geometry.h"

#include "geometry_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace geotest;

namespace {

// Builds a test picture at the given depth. A depth of 24 uses the Distinct colours. Any other
// depth gets indexed pixels (x * 5 + y * 3 + 1) % n, so neighbouring pixels differ. At depth 1, n
// = 2, so (0,0) holds 1 and (1,0) holds 6 % 2 = 0.
RasterImage MakeAtDepth(int bpp, int32_t w, int32_t h)
{
    if (bpp == 24) return Make24(w, h, Distinct);
    // n is the number of indices the depth can hold: 2 for 1 bit, 16 for 4 bits, and 256 for
    // anything else.
    const int n = bpp == 1 ? 2 : (bpp == 4 ? 16 : 256);
    return MakeIndexed(w, h, bpp, [&](int32_t x, int32_t y) { return uint8_t((x * 5 + y * 3 + 1) % n); });
}

// ---- exact quarter turns ---------------------------------------------------------------

class QuarterTurnDepth : public ::testing::TestWithParam<int> {};

// Runs once for each depth listed in INSTANTIATE_TEST_SUITE_P below, so packed 1- and 4-bit rows
// are turned as well as byte rows.
TEST_P(QuarterTurnDepth, RightAndLeftMovePixelsExactly)
{
    // 5 x 3 at every depth: odd width, so padding and packed bits are exercised.
    const RasterImage src = MakeAtDepth(GetParam(), 5, 3);
    // Two copies are made so that each turn starts from the same untouched source.
    RasterImage right(src), left(src);
    ASSERT_TRUE(RotateRight(right));
    ASSERT_TRUE(RotateLeft(left));
    // A quarter turn swaps the sides, so the 5 x 3 source becomes 3 x 5.
    ASSERT_EQ(right.Width(), 3);
    ASSERT_EQ(right.Height(), 5);
    // The pixel depth must survive the turn; no conversion to 24 bits is allowed.
    ASSERT_EQ(right.BitsPerPixel(), GetParam());
    for (int32_t Y = 0; Y < 5; ++Y) {
        for (int32_t X = 0; X < 3; ++X) {
            // Clockwise: destination (X, Y) comes from (w - 1 - Y, X); anticlockwise from (Y, h - 1 - X).
            EXPECT_EQ(right.PixelColorAtFast(X, Y), src.PixelColorAtFast(4 - Y, X)) << X << "," << Y;
            // Worked case: destination (0, 0) of the left turn reads source (0, 2), the top row of
            // the bottom-up source.
            EXPECT_EQ(left.PixelColorAtFast(X, Y), src.PixelColorAtFast(Y, 2 - X)) << X << "," << Y;
        }
    }
    // The top-left pixel on screen lands top-right after a right turn.
    EXPECT_EQ(right.PixelColorAtFast(2, 4), src.PixelColorAtFast(0, 2));
    // Turning the right-turned copy back left must give the source exactly, pixel for pixel.
    RasterImage back(right);
    ASSERT_TRUE(RotateLeft(back));
    EXPECT_TRUE(SamePicture(back, src));
}

// A multiple of 90 degrees with the seventh argument true must match the same number of exact
// right turns. This must hold whatever the kernel or the keep-size flag.
TEST_P(QuarterTurnDepth, RotateByAngleShortcutAgreesWithQuarterTurns)
{
    const RasterImage src = MakeAtDepth(GetParam(), 5, 3);
    // turnsRight is the angle reduced to quarter turns. -90 and 270 both give 3, and 450 - 360 =
    // 90 gives 1.
    struct Row {
        const char* what;
        float angle;
        int turnsRight;  // 0..3
    } rows[] = {
        {"90 is Rotate Right", 90.0f, 1},       {"180 is a half turn", 180.0f, 2},
        {"270 is Rotate Left", 270.0f, 3},      {"-90 is Rotate Left", -90.0f, 3},
        {"450 reduces to 90", 450.0f, 1},       {"360 changes nothing", 360.0f, 0},
    };
    for (const Row& row : rows) {
        // Kernel 7 is left out; it is the value that FailuresLeaveTheImage expects to be rejected.
        for (int interp : {1, 2, 3, 4, 5, 6, 8}) {
            for (bool keep : {true, false}) {
                RasterImage expected(src);
                // For 360 the loop runs zero times, so expected stays the unturned source.
                for (int i = 0; i < row.turnsRight; ++i) ASSERT_TRUE(RotateRight(expected));
                RasterImage got(src);
                ASSERT_TRUE(RotateByAngle(got, row.angle, nullptr, interp, kOverflowBackground, nullptr, true, keep));
                EXPECT_TRUE(SamePicture(got, expected)) << row.what << " interp " << interp << " keep " << keep;
            }
        }
    }
}

// Depths 1, 4, 8 and 24 cover packed, byte and three-byte rows.
INSTANTIATE_TEST_SUITE_P(Depths, QuarterTurnDepth, ::testing::Values(1, 4, 8, 24));

// Alpha, selection and resolution must follow the pixels through each turn.
TEST(QuarterTurn, PlanesTurnAlongAndTheBoxIsMapped)
{
    RasterImage img = Make24(4, 3, Distinct);
    ASSERT_TRUE(img.AlphaAllocate());
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x) img.SetAlphaAt(x, y, uint8_t(x * 10 + y));
    ASSERT_TRUE(img.SelectionAllocate());
    // Rows are stored bottom-up, so row 0 is the bottom row on screen.
    img.SelectionSetPixel(3, 0, 255);  // bottom-right pixel only
    img.SelectionRecomputeBounds();
    img.SetResolutionX(300);
    img.SetResolutionY(150);

    RasterImage right(img);
    ASSERT_TRUE(RotateRight(right));
    // Bottom-right (3, 0) goes to bottom-left (0, 0) under a clockwise turn.
    EXPECT_EQ(right.SelectionAt(0, 0), 255);
    // The box must be recomputed in the turned image's coordinates, around the single pixel at (0,
    // 0).
    EXPECT_EQ((right.SelectionBounds()), (SelectionBox{0, 1, 1, 0}));
    for (int32_t Y = 0; Y < 4; ++Y)
        for (int32_t X = 0; X < 3; ++X) EXPECT_EQ(right.AlphaAt(X, Y), img.AlphaAt(3 - Y, X));
    // The resolutions swap with the axes: 300 x 150 becomes 150 x 300.
    EXPECT_EQ(right.ResolutionX(), 150);
    EXPECT_EQ(right.ResolutionY(), 300);

    RasterImage left(img);
    ASSERT_TRUE(RotateLeft(left));
    // (3, 0) goes to the top-right corner (2, 3) under an anticlockwise turn.
    EXPECT_EQ(left.SelectionAt(2, 3), 255);
    // This is the box of the single pixel (2, 3) in the 3 x 4 result.
    EXPECT_EQ((left.SelectionBounds()), (SelectionBox{2, 4, 3, 3}));

    // An empty selection box stays the empty box of the turned size.
    RasterImage empty = Make24(4, 3, Distinct);
    ASSERT_TRUE(empty.SelectionAllocate());
    ASSERT_TRUE(RotateRight(empty));
    // The empty box depends on the image size, so it is compared with the turned image's own empty
    // box.
    EXPECT_EQ(empty.SelectionBounds(), empty.EmptySelectionBox());
}

// Extra frames and the transparency record must survive an in-place turn.
TEST(QuarterTurn, InPlaceKeepsFramesAndRecord)
{
    RasterImage img = Make24(4, 2, Distinct);
    img.SetTransparentIndex(0);
    img.SetTransparentColor(MakeRgbQuad(1, 2, 3));
    // The frame added here is 2 x 2 at 8 bits; the frame count must stay at one after the turn.
    img.FrameAdd(std::make_unique<RasterImage>(2, 2, 8));
    ASSERT_TRUE(RotateRight(img));
    EXPECT_EQ(img.FrameArraySize(), 1u);
    EXPECT_EQ(img.TransparentIndex(), 0);
    EXPECT_EQ(img.TransparentColor(), MakeRgbQuad(1, 2, 3));
}

// Given a destination, the turn writes there and leaves the source image as it was.
TEST(QuarterTurn, IntoDestinationLeavesTheSource)
{
    const RasterImage src = Make24(4, 2, Distinct);
    RasterImage img(src), dest;
    ASSERT_TRUE(RotateRight(img, &dest));
    EXPECT_TRUE(SamePicture(img, src));
    EXPECT_EQ(dest.Width(), 2);
    // Worked case: with source width 4, destination (1, 3) comes from (4 - 1 - 3, 1) = (0, 1).
    EXPECT_EQ(dest.PixelColorAtFast(1, 3), src.PixelColorAtFast(0, 1));
}

// ---- free rotation ---------------------------------------------------------------------

TEST(RotateByAngle, WithoutShortcutNinetyDegreesLandsOnRotateRight)
{
    // cos 90 is not exactly 0 in double precision; positions land within rounding of whole
    // pixels, so interpolating kernels still reproduce the quarter turn.
    const RasterImage src = Make24(5, 3, Distinct);
    // RotateRight gives the exact reference for the free rotation below.
    RasterImage expected(src);
    ASSERT_TRUE(RotateRight(expected));
    for (int interp : {1, 2, 4, 6, 8}) {
        RasterImage got(src);
        // The seventh argument is false here, so the quarter-turn shortcut is off and the pixels
        // are sampled.
        ASSERT_TRUE(RotateByAngle(got, 90.0f, nullptr, interp, kOverflowBackground, nullptr, false, false));
        EXPECT_TRUE(SamePicture(got, expected)) << "interp " << interp;
    }
}

// Without keep-size, the canvas grows to the turned bounding box rounded up: w·|cos| + h·|sin| by
// w·|sin| + h·|cos|. With keep-size, the canvas size is unchanged.
TEST(RotateByAngle, CanvasGrowsToTheTurnedBoundingBoxOrKeepsItsSize)
{
    struct Row {
        const char* what;
        int32_t w, h;
        float angle;
        bool keep;
        int32_t ew, eh;
    } rows[] = {
        {"45 degrees of a square", 10, 10, 45.0f, false, 15, 15},    // 14.14 -> 15
        {"30 degrees of 20 x 10", 20, 10, 30.0f, false, 23, 19},     // 17.32+5=22.32, 10+8.66=18.66
        {"keep size", 20, 10, 30.0f, true, 20, 10},
        {"-30 is as wide as 30", 20, 10, -30.0f, false, 23, 19},
    };
    for (const Row& row : rows) {
        RasterImage img = Make24(row.w, row.h, Distinct);
        // Bilinear sampling with the shortcut argument true; none of these angles is a multiple of
        // 90.
        ASSERT_TRUE(RotateByAngle(img, row.angle, nullptr, kInterpBilinear, kOverflowBackground, nullptr, true, row.keep)) << row.what;
        EXPECT_EQ(img.Width(), row.ew) << row.what;
        EXPECT_EQ(img.Height(), row.eh) << row.what;
    }
}

// Each row sets a transparent index or not and passes a colour or not. It checks the colour given
// to result pixels that fall outside the source.
TEST(RotateByAngle, CornersFollowTheBackgroundRule)
{
    // A 45-degree turn with a growing canvas leaves the corners of the result outside the source.
    const RgbQuad red = MakeRgbQuad(200, 0, 0);
    const RgbQuad black = MakeRgbQuad(0, 0, 0);
    const RgbQuad white = MakeRgbQuad(255, 255, 255);
    const RgbQuad key = MakeRgbQuad(10, 20, 30);
    struct Row {
        const char* what;
        bool transparentIndex;
        const RgbQuad* passed;
        RgbQuad expected;
    } rows[] = {
        {"colour passed (black)", false, &black, black},
        {"no colour passed: white", false, nullptr, white},
        {"transparent index wins over the colour", true, &black, key},
        {"transparent index without colour", true, nullptr, key},
    };
    for (const Row& row : rows) {
        // Every source pixel is red, so any pixel that is not red must have come from the
        // background rule.
        RasterImage img = Make24(8, 8, [&](int32_t, int32_t) { return red; });
        if (row.transparentIndex) {
            img.SetTransparentIndex(0);
            img.SetTransparentColor(key);
        }
        // An 8 x 8 square at 45 degrees grows to ceil(11.31) = 12 on each side. The corners of the
        // result then map outside the source.
        ASSERT_TRUE(RotateByAngle(img, 45.0f, nullptr, kInterpBilinear, kOverflowBackground, row.passed, true, false));
        const int32_t w = img.Width(), h = img.Height();
        // Tests the four corners of the grown canvas.
        for (auto [x, y] : {std::pair{0, 0}, std::pair{w - 1, 0}, std::pair{0, h - 1}, std::pair{w - 1, h - 1}})
            EXPECT_EQ(img.PixelColorAtFast(x, y), row.expected) << row.what << " at " << x << "," << y;
        // The centre maps inside the source, so it stays red in every row.
        EXPECT_EQ(img.PixelColorAtFast(w / 2, h / 2), red) << row.what;
    }
}

// Under the transparent overflow rule, an image without alpha gains an alpha plane. Uncovered
// corners get 0 and covered pixels get 255.
TEST(RotateByAngle, TransparentOverflowMakesAnAlphaPlane)
{
    RasterImage img = Make24(8, 8, [](int32_t, int32_t) { return MakeRgbQuad(0, 90, 0); });
    ASSERT_TRUE(RotateByAngle(img, 45.0f, nullptr, kInterpBilinear, kOverflowTransparent, nullptr, true, false));
    ASSERT_TRUE(img.HasAlpha());
    EXPECT_EQ(img.AlphaAt(0, 0), 0);
    EXPECT_EQ(img.AlphaAt(img.Width() / 2, img.Height() / 2), 255);
}

// The rotated palette image must stay at 8 bits. Uncovered pixels must use the transparent index
// itself, not a colour match.
TEST(RotateByAngle, PaletteImageKeepsDepthAndTheTransparentIndex)
{
    // Entries 1 and 3 have the same colour; 3 is the transparent index. The uncovered corners
    // must carry index 3, not the lower duplicate.
    RasterImage img = MakeIndexed(6, 6, 8, [](int32_t, int32_t) { return uint8_t(7); });
    img.SetPaletteEntry(1, 40, 50, 60);
    img.SetPaletteEntry(3, 40, 50, 60);
    img.SetTransparentIndex(3);
    // This covers the nearest, bilinear and Lanczos kernels.
    for (int interp : {kInterpNearest, kInterpBilinear, kInterpLanczos}) {
        RasterImage got(img);
        ASSERT_TRUE(RotateByAngle(got, 45.0f, nullptr, interp, kOverflowBackground, nullptr, true, false));
        EXPECT_EQ(got.BitsPerPixel(), 8);
        // The palette must be carried over unchanged.
        EXPECT_EQ(got.PaletteEntry(7), img.PaletteEntry(7));
        // The corner must hold index 3. Matching by colour would have found the duplicate entry 1
        // first.
        EXPECT_EQ(got.PixelIndexAtFast(0, 0), 3) << "interp " << interp;
        EXPECT_EQ(got.PixelIndexAtFast(got.Width() / 2, got.Height() / 2), 7) << "interp " << interp;
    }
}

// Compares the whole rotated image with the one-point sampler, for each kernel and each overflow
// code from 2 to 6.
TEST(RotateByAngle, EveryPixelIsTheInterpolatedColourAtItsSourcePoint)
{
    // Rotation's fast paths against the one-point sampler, for every kernel and overflow rule.
    const RasterImage src = Make24(9, 7, Distinct);
    const double deg = 30.0;
    // The angle in radians, matching the float degree value passed to RotateByAngle.
    const double rad = deg * 3.14159265358979323846 / 180.0;
    const double c = std::cos(rad), s = std::sin(rad);
    for (int interp : {1, 2, 3, 4, 5, 6, 8}) {
        for (int overflow : {2, 3, 4, 5, 6}) {
            RasterImage img(src);
            ASSERT_TRUE(RotateByAngle(img, float(deg), nullptr, interp, overflow, nullptr, true, false));
            // Source centre of the 9 x 7 image: (9 - 1) / 2 = 4 and (7 - 1) / 2 = 3.
            const double cx = 4.0, cy = 3.0;
            // Destination centre, taken from the grown canvas size.
            const double dcx = (img.Width() - 1) / 2.0, dcy = (img.Height() - 1) / 2.0;
            for (int32_t Y = 0; Y < img.Height(); ++Y) {
                for (int32_t X = 0; X < img.Width(); ++X) {
                    // Maps the destination offset from its centre back into the source: sx = cx +
                    // dx·c − dy·s and sy = cy + dx·s + dy·c. The destination centre therefore
                    // lands on (4, 3).
                    const double sx = (cx - (Y - dcy) * s) + (X - dcx) * c;
                    const double sy = (cy + (Y - dcy) * c) + (X - dcx) * s;
                    RgbQuad expected = InterpolatedColorAt(src, sx, sy, interp, overflow, nullptr);
                    RgbQuad got = img.PixelColorAtFast(X, Y);
                    // The reserved byte is cleared on both sides, so only the colour channels are
                    // compared.
                    expected.rgbReserved = 0;
                    got.rgbReserved = 0;
                    ASSERT_EQ(got, expected) << "interp " << interp << " overflow " << overflow << " at " << X << "," << Y;
                }
            }
        }
    }
}

// The same levels are stored once as 8-bit grey and once as equal-channel colour, then rotated at
// an odd angle.
TEST(RotateByAngle, GreyImageMatchesTheSameGreyInColour)
{
    // The grey image is sampled one channel at a time, the colour image four at a time (the
    // vector path for the wide kernels); both must give the same levels.
    auto level = [](int32_t x, int32_t y) { return uint8_t((x * 37 + y * 11 + (x * y) % 7) & 0xFF); };
    const RasterImage grey = MakeGrey8(23, 17, level);
    const RasterImage colour = Make24(23, 17, [&](int32_t x, int32_t y) {
        const uint8_t v = level(x, y);
        return MakeRgbQuad(v, v, v);
    });
    // Only interpolating kernels are tested; kernel 1 and kernel 7 are left out.
    for (int interp : {2, 3, 4, 5, 6, 8}) {
        RasterImage g(grey), c(colour);
        ASSERT_TRUE(RotateByAngle(g, 33.3f, nullptr, interp, kOverflowMirror, nullptr, true, false));
        ASSERT_TRUE(RotateByAngle(c, 33.3f, nullptr, interp, kOverflowMirror, nullptr, true, false));
        ASSERT_EQ(g.BitsPerPixel(), 8);
        for (int32_t y = 0; y < g.Height(); ++y)
            for (int32_t x = 0; x < g.Width(); ++x)
                ASSERT_EQ(g.PixelIndexAtFast(x, y), c.PixelColorAtFast(x, y).rgbRed) << "interp " << interp << " at " << x << "," << y;
    }
}

TEST(RotateByAngle, ThreadCountDoesNotChangeTheResult)
{
    // 700 x 500 gives many rows, so the work has something to split among the threads.
    const RasterImage src = Make24(700, 500, [](int32_t x, int32_t y) {
        return MakeRgbQuad(uint8_t(x * 3 + y), uint8_t(x ^ y), uint8_t(y * 5));
    });
    for (int interp : {kInterpBilinear, kInterpLanczos}) {
        RasterImage one(src), many(src);
        SetGeometryThreads(1);
        ASSERT_TRUE(RotateByAngle(one, 17.5f, nullptr, interp, kOverflowMirror, nullptr, true, false));
        SetGeometryThreads(6);
        ASSERT_TRUE(RotateByAngle(many, 17.5f, nullptr, interp, kOverflowMirror, nullptr, true, false));
        // The thread setting is reset to 0 before comparing, so later tests do not inherit 6
        // threads.
        SetGeometryThreads(0);
        EXPECT_TRUE(SamePicture(one, many)) << "interp " << interp;
    }
}

// Each failing call must return false and leave the pixels as they were.
TEST(RotateByAngle, FailuresLeaveTheImage)
{
    const RasterImage src = Make24(6, 4, Distinct);
    RasterImage img(src);
    // Kernel 7 is rejected with a non-empty error text.
    EXPECT_FALSE(RotateByAngle(img, 10.0f, nullptr, 7, kOverflowBackground, nullptr, true, true));
    EXPECT_STRNE(img.LastErrorText(), "");
    EXPECT_TRUE(SamePicture(img, src));

    // With the abort flag set, both free rotation and the quarter turn fail.
    img.SetAbortFlag(1);
    EXPECT_FALSE(RotateByAngle(img, 10.0f, nullptr, kInterpBilinear, kOverflowBackground, nullptr, true, false));
    EXPECT_FALSE(RotateRight(img));
    // The flag is cleared before the image is compared with the source.
    img.SetAbortFlag(0);
    EXPECT_TRUE(SamePicture(img, src));

    // A default-built image has no pixels, so every rotation of it must fail.
    RasterImage none;
    EXPECT_FALSE(RotateByAngle(none, 10.0f));
    EXPECT_FALSE(RotateLeft(none));
}

// ---- interpolated sampling ---------------------------------------------------------------

TEST(InterpolatedColorAt, OverflowRulesOutsideARow)
{
    // A 3 x 1 row A B C, sampled by the nearest pixel outside it.
    const RgbQuad A = MakeRgbQuad(10, 0, 0), B = MakeRgbQuad(20, 0, 0), C = MakeRgbQuad(30, 0, 0);
    // The three pixels differ only in red, so the red channel shows which source column was read.
    const RasterImage img = Make24(3, 1, [&](int32_t x, int32_t) { return x == 0 ? A : (x == 1 ? B : C); });
    const RgbQuad white = MakeRgbQuad(255, 255, 255);
    // Wrap: -1 reads C and -2 reads B. Repeat clamps to the nearest edge. Mirror counts the edge
    // twice: -1 reads A and 4 reads B. Under background, 2.4 rounds to column 2, while 2.5 already
    // counts as outside.
    struct Row {
        const char* what;
        double x;
        int overflow;
        RgbQuad expected;
    } rows[] = {
        {"wrap one left", -1, kOverflowWrap, C},       {"wrap two left", -2, kOverflowWrap, B},
        {"wrap one right", 3, kOverflowWrap, A},       {"repeat left", -2, kOverflowRepeat, A},
        {"repeat right", 5, kOverflowRepeat, C},       {"mirror doubles the edge", -1, kOverflowMirror, A},
        {"mirror two left", -2, kOverflowMirror, B},   {"mirror right", 4, kOverflowMirror, B},
        {"background is white", -1, kOverflowBackground, white},
        {"inside the last half pixel", 2.4, kOverflowBackground, C},
        {"beyond the border half", 2.5, kOverflowBackground, white},
    };
    for (const Row& row : rows) {
        // The nearest kernel is used on row 0, so only the overflow rule decides the result.
        RgbQuad got = InterpolatedColorAt(img, row.x, 0.0, kInterpNearest, row.overflow, nullptr);
        got.rgbReserved = 0;
        EXPECT_EQ(got, row.expected) << row.what << ": " << Describe(got);
    }
}

TEST(InterpolatedColorAt, BilinearBetweenCentresAndIntoTheBackground)
{
    // Red is 100 in column 1 and green is 100 in row 1, so red reflects the x position and green
    // the y position.
    const RasterImage img = Make24(2, 2, [](int32_t x, int32_t y) { return MakeRgbQuad(uint8_t(100 * x), uint8_t(100 * y), 0); });
    // Halfway between (0,0) and (1,0): red 50.
    EXPECT_EQ(InterpolatedColorAt(img, 0.5, 0.0).rgbRed, 50);
    // Pixel centres give the pixel, for every interpolating kernel.
    for (int m : {1, 2, 4, 6, 8}) EXPECT_EQ(InterpolatedColorAt(img, 1.0, 1.0, m, kOverflowRepeat), MakeRgbQuad(100, 100, 0)) << m;
    // The last half pixel fades into white: at x = 1.5 it is halfway between red 100 and 255.
    EXPECT_EQ(InterpolatedColorAt(img, 1.5, 0.0).rgbRed, 178);  // (100 + 255) / 2 = 177.5, rounded
    // One pixel beyond the last centre it is pure background.
    EXPECT_EQ(InterpolatedColorAt(img, 2.0, 0.0), MakeRgbQuad(255, 255, 255));
}

TEST(InterpolatedColorAt, EllipseCornersAreWhiteOrTheTransparentEntry)
{
    // A 100 x 100 picture at index 5 with no transparent index yet, so the background falls back
    // to white.
    RasterImage img = MakeIndexed(100, 100, 8, [](int32_t, int32_t) { return uint8_t(5); });
    // Corner of the ellipse transform: about 20.7 pixels outside on both axes.
    EXPECT_EQ(InterpolatedColorAt(img, -20.7, -20.7), MakeRgbQuad(255, 255, 255));
    // Once index 9 is transparent, points far outside take palette entry 9's colour.
    img.SetTransparentIndex(9);
    // The entry's reserved byte is cleared so the comparison is on colour alone.
    RgbQuad entry = img.PaletteEntry(9);
    entry.rgbReserved = 0;
    EXPECT_EQ(InterpolatedColorAt(img, 120.7, 120.7), entry);
    // The replacement colour counts only without a transparent index.
    const RgbQuad blue = MakeRgbQuad(0, 0, 255);
    // While a transparent index is set, the passed blue is ignored.
    EXPECT_EQ(InterpolatedColorAt(img, -5, 50, kInterpBilinear, kOverflowBackground, &blue), entry);
    // -1 removes the transparent index, and then the passed colour applies.
    img.SetTransparentIndex(-1);
    EXPECT_EQ(InterpolatedColorAt(img, -5, 50, kInterpBilinear, kOverflowBackground, &blue), blue);
}

TEST(InterpolatedColorAt, AlphaIsSampledToo)
{
    // Both pixels share one colour, so only alpha varies across the row.
    RasterImage img = Make24(2, 1, [](int32_t, int32_t) { return MakeRgbQuad(1, 2, 3); });
    ASSERT_TRUE(img.AlphaAllocate());
    img.SetAlphaAt(1, 0, 55);
    // Pixel 0 keeps the allocated 255 and pixel 1 holds 55, so halfway gives (255 + 55) / 2 = 155.
    EXPECT_EQ(InterpolatedColorAt(img, 0.5, 0.0, kInterpBilinear, kOverflowRepeat).rgbReserved, 155);
    const RasterImage plain = Make24(2, 1, [](int32_t, int32_t) { return MakeRgbQuad(1, 2, 3); });
    // Under the transparent overflow rule, a point outside gives alpha 0 even for an image with no
    // alpha plane. A point inside gives 255.
    EXPECT_EQ(InterpolatedColorAt(plain, -3.0, 0.0, kInterpBilinear, kOverflowTransparent).rgbReserved, 0);
    EXPECT_EQ(InterpolatedColorAt(plain, 0.0, 0.0, kInterpBilinear, kOverflowTransparent).rgbReserved, 255);
}

}  // namespace
