// Tests of the worker's dispatch: rows carry the right arguments (checked on pixels worked
// out by hand), an unknown id succeeds untouched, dialog cases can be registered, and the
// saturation stretch and the selection-border blur behave as their rules say.
#include "editor/worker/image_dispatch.h"

#include "imageops/gaussian.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A 3 x 3 24-bit image, every byte `around`, the centre pixel's bytes `centre`.
RasterImage Centre(uint8_t around, uint8_t centre)
{
    RasterImage img(3, 3, 24);
    img.FillPixels(around);
    // Only the centre pixel differs from the rest, so a 3 x 3 kernel's whole weighting shows in
    // the centre's value; the tests read only (1, 1), never the edge pixels.
    img.SetPixelColorAt(1, 1, MakeRgbQuad(centre, centre, centre));
    return img;
}

// One table case: a command id, the two grey levels that Centre builds the picture from, and the
// green byte expected at (1, 1). Green alone is checked because all three channels start equal.
struct KernelRow {
    const char* name;
    CommandId id;
    uint8_t around, centre;
    uint8_t expected;  // the centre afterwards
};

TEST(ImageDispatch, ConvolutionRowsCarryTheirKernelDivisorAndOffset)
{
    const KernelRow rows[] = {
        // (8 * 160) / 16
        {"Soften: centre weight 8 of 16", ID_SOFTEN, 0, 160, 80},
        // (15 * 70 - 8 * 10) / 7 = 970 / 7 = 138
        {"Sharpen: 15 minus the ring, over 7", ID_SHARPEN, 10, 70, 138},
        // flat: 0 / -1 + 127
        {"Emboss: a flat picture gives the offset 127", ID_EMBOSS, 90, 90, 127},
        // (8 * 18 + 0) / 9: the mean of the nine
        {"Blur: mean of nine", ID_BLUR, 18, 0, 16},
        // flat: 0 + 255
        {"Edge: a flat picture gives the offset 255", ID_EDGE, 33, 33, 255},
    };
    for (const KernelRow& row : rows) {
        // Tags any failure with the row's name, since every row runs the same assertions.
        SCOPED_TRACE(row.name);
        RasterImage img = Centre(row.around, row.centre);
        // ASSERT stops this test at the first dispatch that fails, and the streamed error text
        // shows why the operation refused.
        ASSERT_TRUE(DispatchImageCommand(row.id, img)) << img.LastErrorText();
        EXPECT_EQ(img.PixelColorAt(1, 1).rgbGreen, row.expected);
    }
}

TEST(ImageDispatch, ToneRowsCarryTheirSteps)
{
    // A mid-grey 128: brightness +-10 moves it by 10 (138.5 and 118.5 truncated).
    const KernelRow rows[] = {
        {"Lighten +10", ID_LIGHTEN, 128, 128, 138},
        {"Darken -10", ID_DARKEN, 128, 128, 118},
        // 110 * 0.01f * 10 + 128.5 = 139.49...
        {"More Contrast +10", ID_MORE_CONTRAST, 138, 138, 139},
        // 90 * 0.01f * 10 + 128.5 = 137.49...
        {"Less Contrast -10", ID_LESS_CONTRAST, 138, 138, 137},
    };
    for (const KernelRow& row : rows) {
        SCOPED_TRACE(row.name);
        // In these rows around and centre are equal, so the picture is flat and the result depends
        // only on the step, not on neighbours.
        RasterImage img = Centre(row.around, row.centre);
        ASSERT_TRUE(DispatchImageCommand(row.id, img)) << img.LastErrorText();
        EXPECT_EQ(img.PixelColorAt(1, 1).rgbGreen, row.expected);
    }
}

TEST(ImageDispatch, SaturationStretchCountsAsSuccessEvenWhenSaturateFails)
{
    RasterImage img = Centre(10, 200);
    ASSERT_TRUE(img.SelectionReset(0));  // an empty region: Saturate refuses
    // The YUV row returns false here, which shows that the empty region makes the saturate step
    // fail. The Full and Half rows on that same image still answer true.
    EXPECT_FALSE(DispatchImageCommand(ID_MORE_SATURATION_YUV, img));
    EXPECT_TRUE(DispatchImageCommand(ID_FULL_SATURATION, img));
    EXPECT_TRUE(DispatchImageCommand(ID_HALF_SATURATION, img));
}

// A 9 x 9 24-bit picture: black with a white 3 x 3 square in the middle and a grey stripe.
RasterImage Spot()
{
    RasterImage img(9, 9, 24);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) {
            // Outside the white square, column 1 is the grey stripe at 90 and every other pixel is
            // 0, so the picture has both a 255 step and a 90 step for the blurs to act on.
            const uint8_t v = (x >= 3 && x <= 5 && y >= 3 && y <= 5) ? 255 : (x == 1 ? 90 : 0);
            img.SetPixelColorAt(x, y, MakeRgbQuad(v, v, v));
        }
    return img;
}

bool SamePixels(const RasterImage& a, const RasterImage& b)
{
    // Images of different ImageSize count as unequal. Otherwise the ImageSize bytes at Bits() are
    // compared, so header, palette and selection play no part.
    return a.ImageSize() == b.ImageSize() && std::memcmp(a.Bits(), b.Bits(), a.ImageSize()) == 0;
}

// A blur row is checked against a direct call with the arguments it should carry, not against
// hand-worked pixels. `other` shows that those arguments matter on the Spot picture, so a row with
// a wrong radius or amount cannot pass by chance.
struct BlurRow {
    const char* name;
    CommandId id;
    ImageOperation reference;  // the call with the row's arguments
    ImageOperation other;      // a neighbouring argument that gives another picture
};

TEST(ImageDispatch, BlurRowsCarryTheirRadiusAndAmounts)
{
    const BlurRow rows[] = {
        {"Gaussian 3x3: radius 1", ID_GAUSSIAN_3X3, [](RasterImage& i) { return GaussianSmooth(i, 1.0f); },
         [](RasterImage& i) { return GaussianSmooth(i, 2.0f); }},
        {"Gaussian 5x5: radius 2", ID_GAUSSIAN_5X5, [](RasterImage& i) { return GaussianSmooth(i, 2.0f); },
         [](RasterImage& i) { return GaussianSmooth(i, 1.0f); }},
        {"Selective Blur: radius 1, threshold 25", ID_SELECTIVE_BLUR,
         [](RasterImage& i) { return SelectiveBlur(i, 1.0f, 25); },
         [](RasterImage& i) { return SelectiveBlur(i, 1.0f, 200); }},
        {"Unsharp Mask: radius 5, amount 0.5", ID_UNSHARP_MASK,
         [](RasterImage& i) { return UnsharpMask(i, 5.0f, 0.5f, 0); },
         [](RasterImage& i) { return UnsharpMask(i, 5.0f, 1.0f, 0); }},
    };
    for (const BlurRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Three fresh copies: one goes through the dispatch, one through the reference call and
        // one through the neighbouring call.
        RasterImage viaRow = Spot(), expected = Spot(), other = Spot();
        ASSERT_TRUE(DispatchImageCommand(row.id, viaRow)) << viaRow.LastErrorText();
        ASSERT_TRUE(row.reference(expected));
        ASSERT_TRUE(row.other(other));
        // If the reference and the neighbouring call agreed on Spot, the last check could not tell
        // the row's argument from the other one, so the test stops here.
        ASSERT_FALSE(SamePixels(expected, other)) << "the rows' arguments must be told apart";
        EXPECT_TRUE(SamePixels(viaRow, expected));
    }
}

TEST(ImageDispatch, AdaptiveThresholdGivesABilevelPicture)
{
    RasterImage img = Spot();
    ASSERT_TRUE(DispatchImageCommand(ID_ADAPTIVE_THRESHOLD, img)) << img.LastErrorText();
    // The adaptive threshold row is checked only by its output depth: the 24-bit Spot comes back
    // at 1 bit per pixel.
    EXPECT_EQ(img.BitsPerPixel(), 1);
}

TEST(ImageDispatch, BlurSelectionBorderRowBlursOnlyAlongTheBorder)
{
    RasterImage img = Spot();
    ASSERT_TRUE(img.SelectionReset(0));
    // Selects the 5 x 5 block from 2 to 6, which holds the white 3 x 3 square with a one-pixel
    // ring around it.
    for (int y = 2; y <= 6; ++y)
        for (int x = 2; x <= 6; ++x) img.SelectionSetPixel(x, y, 255);
    // Brings the selection bounds in line with the pixels just set, before the dispatch reads
    // them.
    img.SelectionRecomputeBounds();
    // A full copy, selection included, so that both the pixels and the plane can be compared after
    // the row runs.
    const RasterImage before(img);
    ASSERT_TRUE(DispatchImageCommand(ID_BLUR_SELECTION_BORDER, img));
    EXPECT_FALSE(SamePixels(img, before)) << "the border band is blurred";
    EXPECT_EQ(img.PixelColorAt(4, 4), before.PixelColorAt(4, 4)) << "the middle is left alone";
    EXPECT_EQ(img.PixelColorAt(8, 8), before.PixelColorAt(8, 8)) << "far outside too";
    // 81 bytes is the whole 9 x 9 selection plane, so the row must hand the selection back exactly
    // as it found it.
    EXPECT_EQ(0, std::memcmp(img.SelectionPlane(), before.SelectionPlane(), 81));
    // Without a selection nothing happens, and the row still counts as success.
    RasterImage plain = Spot();
    // Spot has no selection: the dispatch still returns true, and the pixels must equal a freshly
    // made Spot.
    EXPECT_TRUE(DispatchImageCommand(ID_BLUR_SELECTION_BORDER, plain));
    EXPECT_TRUE(SamePixels(plain, Spot()));
}

TEST(ImageDispatch, MirrorTurnsTheAlphaPlaneButNotTheSelection)
{
    // A 2 x 1 image: the left pixel has red 10, alpha 0 and is selected; the right pixel is left
    // as created.
    RasterImage img(2, 1, 24);
    img.SetPixelColorAt(0, 0, MakeRgbQuad(10, 0, 0));
    ASSERT_TRUE(img.AlphaAllocate());
    img.SetAlphaAt(0, 0, 0);
    ASSERT_TRUE(img.SelectionReset(0));
    img.SelectionSetPixel(0, 0, 255);
    ASSERT_TRUE(DispatchImageCommand(ID_MIRROR, img));
    // After the mirror, the red pixel and its alpha 0 are found at x = 1, while the selection
    // still marks x = 0 and not x = 1.
    EXPECT_EQ(img.PixelColorAt(1, 0).rgbRed, 10);
    EXPECT_EQ(img.AlphaAt(1, 0), 0);
    EXPECT_EQ(img.SelectionAt(0, 0), 255);
    EXPECT_EQ(img.SelectionAt(1, 0), 0);
}

TEST(ImageDispatch, UnknownIdSucceedsAndChangesNothing)
{
    RasterImage img = Centre(5, 6);
    // The whole DIB block, header included, is copied, so the comparison below covers more than
    // the pixel bits.
    const std::vector<uint8_t> before(img.DibBlock(), img.DibBlock() + img.DibSize());
    EXPECT_FALSE(HasImageCommand(40000));
    // 40000 has no row, as HasImageCommand reports, yet the dispatch answers true and leaves the
    // block as it was.
    EXPECT_TRUE(DispatchImageCommand(40000, img));
    EXPECT_EQ(0, std::memcmp(before.data(), img.DibBlock(), before.size()));
}

TEST(ImageDispatch, FailureOfTheOperationIsTheResult)
{
    RasterImage empty;
    // A default-constructed image holds no pixels; Negative and Soften both fail on it, and the
    // dispatch returns their false.
    EXPECT_FALSE(DispatchImageCommand(ID_NEGATIVE, empty));
    EXPECT_FALSE(DispatchImageCommand(ID_SOFTEN, empty));
}

TEST(ImageDispatch, RegisteredDialogCaseRunsAndIsListed)
{
    constexpr CommandId kId = 45001;
    int runs = 0;
    // The lambda returns whatever Fail returns, which the assertions below show to be false, and
    // leaves its text as LastErrorText on the image it was given.
    RegisterImageCommand(kId, [&runs](RasterImage& img) {
        ++runs;
        return img.Fail("from the dialog case");
    });
    EXPECT_TRUE(HasImageCommand(kId));
    const auto ids = ImageCommandIds();
    // ImageCommandIds lists the ids that have a row, registered ones included; the search only
    // needs kId somewhere in that list.
    EXPECT_NE(std::find(ids.begin(), ids.end(), kId), ids.end());
    RasterImage img = Centre(1, 1);
    EXPECT_FALSE(DispatchImageCommand(kId, img));
    EXPECT_STREQ(img.LastErrorText(), "from the dialog case");
    EXPECT_EQ(runs, 1);
}

// A picture one pixel high built from `colours`, the scale passed to SaturationStretchAmount, and
// the value it must return.
struct StretchRow {
    const char* name;
    std::vector<RgbQuad> colours;
    int32_t scale;
    int32_t amount;
};

TEST(ImageDispatch, SaturationStretchAmount)
{
    // U and V of the kit's YUV: grey (128, 128); (200, 50, 50) U 103 V 203; (50, 50, 200)
    // U 203 V 115.
    const RgbQuad grey = MakeRgbQuad(128, 128, 128);
    const RgbQuad red = MakeRgbQuad(200, 50, 50);
    const RgbQuad blue = MakeRgbQuad(50, 50, 200);
    // The half rows scale the same stretch by 50 of 100: 12700 becomes 6350, and 433.3 becomes
    // 216.6, truncated to 216.
    const StretchRow rows[] = {
        // top 128 and bottom 127: a = b = 128, (128 - 1) * 100
        {"grey picture, full", {grey, grey}, 100, 12700},
        {"grey picture, half", {grey}, 50, 6350},
        // top = min(203, 203) = 203: a = 128; bottom = max(255 - 103, 255 - 115) = 152:
        // b = 128 / 24 = 5.333; (5.333 - 1) * 100 = 433.3
        {"red and blue, full", {red, blue}, 100, 433},
        {"red and blue, half", {red, blue}, 50, 216},
    };
    for (const StretchRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Pixel i of this one-row picture takes colour i from the list.
        RasterImage img(int32_t(row.colours.size()), 1, 24);
        for (size_t i = 0; i < row.colours.size(); ++i) img.SetPixelColorAt(int32_t(i), 0, row.colours[i]);
        // The selection is not consulted: the whole picture counts.
        ASSERT_TRUE(img.SelectionReset(0));
        EXPECT_EQ(SaturationStretchAmount(img, row.scale), row.amount);
    }
    RasterImage empty;
    // An image with no pixels gives 0 rather than a stretch.
    EXPECT_EQ(SaturationStretchAmount(empty, 100), 0);
}

TEST(ImageDispatch, SelectionBorderBlurWorksOnABandAndRestoresTheSelection)
{
    RasterImage img(10, 10, 24);
    img.FillPixels(200);
    ASSERT_TRUE(img.SelectionReset(0));
    for (int y = 2; y <= 7; ++y)
        for (int x = 2; x <= 7; ++x) img.SelectionSetPixel(x, y, 255);
    img.SelectionRecomputeBounds();
    // Copies of the 100-byte plane and of the box, taken before the call, to show that
    // BlurSelectionBorder puts both back.
    const std::vector<uint8_t> plane(img.SelectionPlane(), img.SelectionPlane() + 100);
    const SelectionBox box = img.SelectionBounds();

    // A stand-in blur that blackens whatever is selected when it runs.
    int blurRuns = 0;
    // The blur passed in blackens each selected pixel, so a black pixel afterwards marks where the
    // selection stood during that single run, which is the band built around the border.
    BlurSelectionBorder(img, [&blurRuns](RasterImage& image) {
        ++blurRuns;
        for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x)
                if (image.SelectionContains(x, y)) image.SetPixelColorAt(x, y, MakeRgbQuad(0, 0, 0));
        return true;
    });
    EXPECT_EQ(blurRuns, 1);
    EXPECT_EQ(0, std::memcmp(plane.data(), img.SelectionPlane(), plane.size()));
    EXPECT_EQ(img.SelectionBounds(), box);
    // Along the border something was worked on, far inside and far outside nothing was.
    int touched = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            if (img.PixelColorAt(x, y).rgbRed == 0) {
                ++touched;
                // A black pixel may lie only within 1 to 8, at most one step outside the
                // selection's 2 to 7, and never in the core 4 to 5, two pixels inside each edge.
                const bool nearBorder = (x >= 1 && x <= 8 && y >= 1 && y <= 8) &&
                                        !(x >= 4 && x <= 5 && y >= 4 && y <= 5);
                EXPECT_TRUE(nearBorder) << x << "," << y;
            }
    EXPECT_GT(touched, 0);
    // Far inside (4, 4) and far outside (0, 0) keep the fill value 200.
    EXPECT_EQ(img.PixelColorAt(4, 4).rgbRed, 200);
    EXPECT_EQ(img.PixelColorAt(0, 0).rgbRed, 200);
}

TEST(ImageDispatch, SelectionBorderBlurWithoutSelectionDoesNothing)
{
    RasterImage img = Centre(3, 3);
    int blurRuns = 0;
    // The callback only counts its calls. With no selection, BlurSelectionBorder must not call it
    // and must not leave a selection behind.
    BlurSelectionBorder(img, [&blurRuns](RasterImage&) { return ++blurRuns > 0; });
    EXPECT_EQ(blurRuns, 0);
    EXPECT_FALSE(img.HasSelection());
}

}  // namespace
