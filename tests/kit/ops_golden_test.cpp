// Exact outputs of the kit's heavy operations (reduction, rotation, enlargement, Convolve,
// dithering, equalisation) on a photo-like picture and a grey page, one thread and many: the
// fast paths must keep every byte. Fingerprints in golden_support.h.
#include "kit/dither.h"
#include "kit/filters.h"
#include "kit/geometry.h"
#include "kit/histogram.h"
#include "kit/row_ops.h"

#include "golden_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace golden;

namespace {

// The taps sum to 7 (15 less eight ones), the divisor the sharpen cases pass, so the weighted sum
// of a flat region divided by 7 is that region's own level.
const int32_t kSharpen[9] = {-1, -1, -1, -1, 15, -1, -1, -1, -1};
// The outer product of 1 2 3 2 1 with itself; its taps sum to 81, and ConvolveBlur5 passes it with
// divisor 0.
const int32_t kBlur5[25] = {1, 2, 3, 2, 1, 2, 4, 6, 4, 2, 3, 6, 9, 6, 3, 2, 4, 6, 4, 2, 1, 2, 3, 2, 1};
// The taps sum to 0, so a flat region's weighted sum is 0 and ConvolveEdgeOffset's offset of 128
// alone sets its level there.
const int32_t kEdge[9] = {0, -1, 0, -1, 4, -1, 0, -1, 0};

// Each entry pairs a case name, a flag, an operation that changes the picture in place and returns
// whether it succeeded, and the fingerprint its result must have.
const Case kCases[] = {
    {"QIShrinkQuarter", false, [](RasterImage& i) { return QIShrink(i, 153, 104); }, "094f2e87d3fb411d"},
    {"QIShrinkOdd", false, [](RasterImage& i) { return QIShrink(i, 200, 151); }, "0f0643524c86f87b"},
    {"QIShrinkGreyPage", true, [](RasterImage& i) { return QIShrink(i, 300, 219); }, "3640178298aa1fc0"},
    {"RotateBilinear7Grown", false,
     [](RasterImage& i) { return RotateByAngle(i, 7.0f, nullptr, kInterpBilinear, kOverflowBackground, nullptr, true, false); },
     "f9f609ce2c614de8"},
    {"RotateBilinear7GreyPage", true,
     [](RasterImage& i) { return RotateByAngle(i, -7.0f, nullptr, kInterpBilinear, kOverflowBackground, nullptr, true, false); },
     "62216f168754624b"},
    {"RotateBilinear7Repeat", false,
     [](RasterImage& i) { return RotateByAngle(i, 7.0f, nullptr, kInterpBilinear, kOverflowRepeat, nullptr, true, true); },
     "520698057cc93705"},
    {"EnlargeBilinear", false,
     [](RasterImage& i) { return ResampleInterpolated(i, 920, 629, kInterpBilinear, kOverflowRepeat); },
     "60a3ccfb21e62b8a"},
    {"EnlargeBilinearGreyPage", true,
     [](RasterImage& i) { return ResampleInterpolated(i, 1802, 1316, kInterpBilinear, kOverflowRepeat); },
     "758fd44a43942766"},
    {"EnlargeLanczosBackground", false,
     [](RasterImage& i) { return ResampleInterpolated(i, 700, 500, kInterpLanczos, kOverflowBackground); }, "4f09f08b28a32ffc"},
    {"ShrinkBicubicAveraging", false,
     [](RasterImage& i) { return ResampleInterpolated(i, 301, 203, kInterpBicubic, kOverflowMirror); }, "2217ad8aa063c295"},
    {"ResampleExactEnlarge", true, [](RasterImage& i) { return Resample(i, 1500, 1000, 0); }, "c6d2f45171480913"},
    {"ResampleExactShrink", false, [](RasterImage& i) { return Resample(i, 255, 300, 0); }, "72004f3549558573"},
    {"ResampleExactWiderShorter", false, [](RasterImage& i) { return Resample(i, 900, 300, 0); }, "d63f00d79ab15c86"},
    {"ConvolveSharpen", false, [](RasterImage& i) { return Convolve(i, kSharpen, 3, 7, 0); }, "27d0505a4f05ccad"},
    {"ConvolveSharpenGreyPage", true, [](RasterImage& i) { return Convolve(i, kSharpen, 3, 7, 0); }, "78c6e468ec61ab1e"},
    {"ConvolveBlur5", false, [](RasterImage& i) { return Convolve(i, kBlur5, 5, 0, 0); }, "f948f24a0975ac28"},
    {"ConvolveEdgeOffset", true, [](RasterImage& i) { return Convolve(i, kEdge, 3, 1, 128); }, "e8b64d8dc15e57bd"},
    {"ConvolveSharpenSelection", false,
     [](RasterImage& i) {
         // The selection is made inside the lambda, on the image it is given, so the two
         // rectangles exist before Convolve runs on that picture; the second starts at x 0, on the
         // picture's edge.
         i.SelectionFillRect(100, 300, 400, 50, 255);
         i.SelectionFillRect(0, 418, 30, 380, 255);
         return Convolve(i, kSharpen, 3, 7, 0);
     },
     "65fff3dd0ca27ac8"},
    {"DitherFloydSteinbergGreyPage", true, [](RasterImage& i) { return Dither(i, kDitherFloydSteinberg); }, "e696a144e7580907"},
    {"DitherFloydSteinbergPhoto", false, [](RasterImage& i) { return Dither(i, kDitherFloydSteinberg); }, "5a7e165af25bfd32"},
    {"DitherStuckiGreyPage", true, [](RasterImage& i) { return Dither(i, kDitherStucki); }, "59f2b1fad5ff6263"},
    {"EqualizePhoto", false, [](RasterImage& i) { return HistogramEqualize(i); }, "55b91a03a52ef4a4"},
    {"EqualizeGreyPage", true, [](RasterImage& i) { return HistogramEqualize(i); }, "796807ad611fcdcc"},
    {"EqualizePhotoSelection", false,
     [](RasterImage& i) {
         // One band is selected before equalising, so this case covers HistogramEqualize with a
         // selection present rather than on the whole picture.
         i.SelectionFillRect(10, 400, 500, 100, 255);
         return HistogramEqualize(i);
     },
     "75cb2c4f6c3def37"},
};

// Value-parameterised fixture with no members of its own; each test reads its Case through
// GetParam.
class OpsGolden : public ::testing::TestWithParam<Case> {};

TEST_P(OpsGolden, SameBytesOnOneThreadAndMany)
{
    // CheckCase receives the case and a setter taking a thread count n, which passes the same n to
    // the geometry operations and to the row operations before a run.
    CheckCase(GetParam(), [](int n) {
        SetGeometryThreads(n);
        kitops::SetRowThreads(n);
    });
}

// One test per entry of kCases, under the prefix Kit; CaseName from golden_support.h gives each
// instance its name.
INSTANTIATE_TEST_SUITE_P(Kit, OpsGolden, ::testing::ValuesIn(kCases), CaseName);

}  // namespace
