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

struct Case {
    const char* name;
    bool page;  // the grey page instead of the photo
    std::function<bool(RasterImage&)> op;
    const char* fingerprint;
};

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
    const Case& c = GetParam();
    std::string prints[2];
    for (int threads : {1, 0}) {
        kitops::SetRowThreads(threads);
        RasterImage img = c.page ? GoldenPage() : GoldenPhoto();
        ASSERT_TRUE(c.op(img)) << img.LastErrorText();
        prints[threads == 1 ? 0 : 1] = Fingerprint(img);
    }
    kitops::SetRowThreads(0);
    EXPECT_EQ(prints[0], c.fingerprint) << "one thread";
    EXPECT_EQ(prints[1], c.fingerprint) << "all threads";
}

INSTANTIATE_TEST_SUITE_P(ImageOps, OpsGolden, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
