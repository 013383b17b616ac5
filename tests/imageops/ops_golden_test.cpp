// Exact outputs of the Gaussian blur and the threshold on a photo-like picture and a grey page,
// one thread and many: the fast paths must keep every byte. Fingerprints in golden_support.h.
#include "imageops/gaussian.h"
#include "imageops/threshold.h"
#include "kit/row_ops.h"

#include "tests/kit/golden_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace golden;

namespace {

const Case kCases[] = {
    {"GaussianRadius5", false, [](RasterImage& i) { return GaussianSmooth(i, 5.0f); }, "56fbff7ab10a901a"},
    {"GaussianRadius5GreyPage", true, [](RasterImage& i) { return GaussianSmooth(i, 5.0f); }, "b026775490943e15"},
    {"GaussianRadius1_5", false, [](RasterImage& i) { return GaussianSmooth(i, 1.5f); }, "b3d7438875be062f"},
    {"GaussianRadius12GreyPage", true, [](RasterImage& i) { return GaussianSmooth(i, 12.0f); }, "6c4f963cd0bc0dc6"},
    {"GaussianRadius5Selection", false,
     [](RasterImage& i) {
         i.SelectionFillRect(50, 350, 450, 20, 255);
         return GaussianSmooth(i, 5.0f);
     },
     "7cf58858a17131d7"},
    {"ThresholdGreyPage128", true, [](RasterImage& i) { return ThresholdLevel(i, 128); }, "97b5fa5e3d9fadd1"},
    {"ThresholdGreyPage0", true, [](RasterImage& i) { return ThresholdLevel(i, 0); }, "a84ce39a44f668ee"},
    {"ThresholdPhoto100", false, [](RasterImage& i) { return ThresholdLevel(i, 100); }, "0aaa2238e168d4c2"},
};

class OpsGolden : public ::testing::TestWithParam<Case> {};

TEST_P(OpsGolden, SameBytesOnOneThreadAndMany)
{
    CheckCase(GetParam(), [](int n) { kitops::SetRowThreads(n); });
}

INSTANTIATE_TEST_SUITE_P(ImageOps, OpsGolden, ::testing::ValuesIn(kCases), CaseName);

}  // namespace
