// Tests of the image operations at the limits of their numeric arguments: gamma corrections
// near 0 and infinity, the Gaussian family's radius bound and DecreaseBpp's targets.
#include "imageops/decrease_bpp.h"
#include "imageops/gaussian.h"
#include "imageops/tone.h"

#include "kit/raster_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace {

// Infinity serves both as a gamma correction and as a radius that must be refused.
constexpr float kInf = std::numeric_limits<float>::infinity();

// A 256 x 1 24-bit ramp: pixel x is (x, x, x).
std::unique_ptr<RasterImage> Ramp()
{
    // Pixel x holds level x in all three channels, so reading pixel x after a correction reads
    // entry x of the table applied.
    auto img = std::make_unique<RasterImage>(256, 1, 24);
    for (int x = 0; x < 256; ++x) img->SetPixelColorAt(x, 0, MakeRgbQuad(uint8_t(x), uint8_t(x), uint8_t(x)));
    return img;
}

bool SameBytes(const RasterImage& a, const RasterImage& b)
{
    // Depth and raw bytes are compared, so a refused call that widened the picture or rewrote any
    // pixel fails the check.
    return a.BitsPerPixel() == b.BitsPerPixel() && a.ImageSize() == b.ImageSize() &&
           std::memcmp(a.Bits(), b.Bits(), a.ImageSize()) == 0;
}

}  // namespace

TEST(NumberLimits, GammaTakesEveryPositiveCorrection)
{
    const char* kNotPositive = "Gamma: the correction must be greater than 0";
    struct Case {
        const char* what;
        float gamma;
        const char* error;  // null: applied
        // Ignored when error is set, since the picture must then stay as it was.
        int black, mid, white;  // entries 0, 128 and 255 of the table when applied
    };
    const Case cases[] = {
        {"0.01: only white stays white", 0.01f, nullptr, 0, 0, 255},
        {"0.005: 255^(1/g) passes the largest double", 0.005f, nullptr, 0, 0, 255},
        {"0.0078: just below where it passes", 0.0078f, nullptr, 0, 0, 255},
        {"the smallest float above 0", std::numeric_limits<float>::denorm_min(), nullptr, 0, 0, 255},
        {"infinity: every level but black goes to 255", kInf, nullptr, 0, 255, 255},
        {"NaN", std::nanf(""), kNotPositive, 0, 0, 0},
        {"0", 0.0f, kNotPositive, 0, 0, 0},
        {"-infinity", -kInf, kNotPositive, 0, 0, 0},
        {"1e30: every level but black goes to 255", 1e30f, nullptr, 0, 255, 255},
    };
    for (const Case& c : cases) {
        // Both entry points get the same correction; the per-channel form gives it only to green,
        // with 1 for red and blue.
        for (bool perChannel : {false, true}) {
            auto img = Ramp();
            const bool ok = perChannel ? GammaPerChannel(*img, 1.0f, c.gamma, 1.0f) : Gamma(*img, c.gamma);
            // Success must match exactly the cases with no expected text.
            ASSERT_EQ(ok, c.error == nullptr) << c.what;
            if (c.error) {
                EXPECT_STREQ(img->LastErrorText(), c.error) << c.what;
                // A fresh ramp is the reference: a refusal has to leave every byte untouched.
                EXPECT_TRUE(SameBytes(*img, *Ramp())) << c.what;
                continue;
            }
            // With the per-channel form only green carries the correction under test, so red would
            // show gamma 1 there; the single-value form corrects all channels, so red serves.
            const int ch = perChannel ? 1 : 2;  // green when per channel, else red
            auto entry = [&](int x) {
                const RgbQuad q = img->PixelColorAt(x, 0);
                return ch == 1 ? q.rgbGreen : q.rgbRed;
            };
            EXPECT_EQ(entry(0), c.black) << c.what;
            EXPECT_EQ(entry(128), c.mid) << c.what;
            EXPECT_EQ(entry(255), c.white) << c.what;
        }
    }
}

TEST(NumberLimits, GaussianFamilyRefusesRadiiItCannotBuild)
{
    struct Case {
        const char* what;
        float radius;
        bool ok;
    };
    // The kernel has 2r + 1 taps for a whole radius r (3 at 1, 11 at 5), so 1000 gives 2001 and
    // 1000.5 already lies past the bound.
    const Case cases[] = {
        {"1000, the largest", 1000.0f, true},
        {"-1000: the sign does not count", -1000.0f, true},
        {"1000.5", 1000.5f, false},
        {"1e9: two billion taps", 1e9f, false},
        {"infinity", kInf, false},
        {"NaN", std::nanf(""), false},
    };
    for (const Case& c : cases) {
        // Seeded with one tap so that a refusal which left the vector as it was would fail the
        // emptiness check below.
        std::vector<float> kernel{1.0f};
        const int n = MakeGaussianKernel(c.radius, kernel);
        if (c.ok) {
            EXPECT_EQ(n, 2001) << c.what;
        } else {
            EXPECT_EQ(n, 0) << c.what;
            EXPECT_TRUE(kernel.empty()) << c.what;
        }
        // Each operation's extra arguments are fixed inside a captureless lambda, which converts
        // to this plain function pointer, so all three run through one loop.
        struct Op {
            const char* name;
            bool (*run)(RasterImage&, float);
        };
        const Op ops[] = {
            {"GaussianSmooth", [](RasterImage& img, float r) { return GaussianSmooth(img, r); }},
            {"SelectiveBlur", [](RasterImage& img, float r) { return SelectiveBlur(img, r, 25); }},
            {"UnsharpMask", [](RasterImage& img, float r) { return UnsharpMask(img, r, 0.5f, 0); }},
        };
        for (const Op& op : ops) {
            // A 4-bit picture would be widened to 24 bits first: a refusal must come before.
            RasterImage img(3, 2, 4);
            img.SetPaletteEntry(1, 200, 10, 10);
            img.SetPixelIndexAt(1, 1, 1);
            RasterImage before(img);
            EXPECT_EQ(op.run(img, c.radius), c.ok) << op.name << ": " << c.what;
            if (!c.ok) {
                // Each operation reports the bound under its own name.
                const std::string text =
                    std::string(op.name) + ": the radius must be a finite number between -1000 and 1000";
                EXPECT_EQ(std::string(img.LastErrorText()), text) << c.what;
                // Still 4 bits: the radius check has to run before any widening.
                EXPECT_EQ(img.BitsPerPixel(), 4) << op.name << ": " << c.what;
                EXPECT_TRUE(SameBytes(img, before)) << op.name << ": " << c.what;
            }
        }
    }
}

TEST(NumberLimits, DecreaseBppTakesOnlyPaletteDepths)
{
    const char* kUnsupported = "DecreaseBpp: target BPP must be 1, 4 or 8";
    const char* kAbove = "DecreaseBpp: target BPP greater than source BPP";
    struct Case {
        const char* what;
        int source;
        uint32_t target;
        const char* error;  // null: converted to the target
    };
    const Case cases[] = {
        {"24 to 2: would quietly give 4 bits", 24, 2, kUnsupported},
        {"24 to 16: would 'succeed' at 24 bits", 24, 16, kUnsupported},
        {"24 to 24: nothing to reduce, true and unchanged", 24, 24, nullptr},
        {"24 to 0", 24, 0, kUnsupported},
        {"24 to 3", 24, 3, kUnsupported},
        {"8 to 16: above the source", 8, 16, kAbove},
        {"24 to 4", 24, 4, nullptr},
        {"8 to 1", 8, 1, nullptr},
    };
    for (const Case& c : cases) {
        // Every byte set to 0x7F so the picture is neither blank nor uniform at the palette's
        // first entry.
        RasterImage img(4, 2, c.source);
        img.FillPixels(0x7F);
        RasterImage before(img);
        const bool ok = DecreaseBpp(img, c.target, false);
        ASSERT_EQ(ok, c.error == nullptr) << c.what;
        // A refused target must leave the error text and every byte as they were.
        if (c.error) {
            EXPECT_STREQ(img.LastErrorText(), c.error) << c.what;
            EXPECT_TRUE(SameBytes(img, before)) << c.what;
        } else {
            EXPECT_EQ(img.BitsPerPixel(), int(c.target)) << c.what;
            // Asking for the source depth is accepted as nothing to do, so the bytes must match
            // exactly.
            if (c.target == uint32_t(c.source)) {
                EXPECT_TRUE(SameBytes(img, before)) << c.what;
            }
        }
    }
    // At its own depth with important colours asked, a 24-bit picture has no palette to
    // reduce onto: still true and unchanged.
    RasterImage img(4, 2, 24);
    img.FillPixels(0x7F);
    RasterImage before(img);
    // The trailing arguments ask for important colours; with the target equal to the source depth
    // the call must still succeed without touching a byte.
    EXPECT_TRUE(DecreaseBpp(img, 24, true, nullptr, 16));
    EXPECT_TRUE(SameBytes(img, before));
}
