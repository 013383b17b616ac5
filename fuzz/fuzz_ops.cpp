// fuzz_ops.cpp: every operation of the kit and of imageops, and the editor's fixed worker
// rows, with fuzzed arguments on small fuzzed pictures.
//
// The input makes a picture (1, 4, 8 or 24 bits, an 8-bit one with the grey ramp or with its
// own palette, 1 to 12 pixels a side, with or without a selection plane and an alpha plane),
// then up to four operations with fuzzed arguments run on it in turn. Numbers come either from
// a table of edge values (0, +-1, the ends of the int and of the float range, NaN, the
// infinities, the kit's pixel limit) or straight from the input.
//
// Arguments that give the size of a result (new width and height, canvas margins, a crop) stay
// either small or beyond the kit's pixel limit: a result of up to 2^28 pixels is a legitimate
// request that takes a second and a gigabyte, which is not what this target looks for, while
// anything beyond must be refused. Every other size or radius is passed as fuzzed: the
// operations must refuse what they cannot do, or finish in time bounded by the picture.
//
// What counts as a finding: a sanitizer report, a crash, a timeout or an oversized
// allocation (libFuzzer's limits), and an operation that fails without leaving a text where
// its contract promises one (checked for the operations whose failures all carry a text).
#include "editor/worker/image_dispatch.h"
#include "imageops/decrease_bpp.h"
#include "imageops/flood_fill.h"
#include "imageops/gaussian.h"
#include "imageops/octree_quantizer.h"
#include "imageops/polygon_selection.h"
#include "imageops/threshold.h"
#include "imageops/tone.h"
#include "kit/alpha_ops.h"
#include "kit/channels.h"
#include "kit/color_ops.h"
#include "kit/dither.h"
#include "kit/fft.h"
#include "kit/filters.h"
#include "kit/geometry.h"
#include "kit/histogram.h"
#include "kit/mix.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();

int32_t AnyInt(FuzzedDataProvider& in)
{
    static constexpr int32_t kEdges[] = {0,          1,           -1,          2,       3,       5,
                                         255,        256,         -255,        65536,   kIntMax, kIntMin,
                                         kIntMax - 1, kIntMin + 1, 1 << 28,    -(1 << 28), 1 << 30, 100000000};
    switch (in.ConsumeIntegralInRange<int>(0, 2)) {
    case 0: return in.PickValueInArray(kEdges);
    case 1: return in.ConsumeIntegralInRange<int32_t>(-20, 20);
    default: return in.ConsumeIntegral<int32_t>();
    }
}

// A size of a result: small, or beyond the pixel limit (see the file's note).
int32_t SizeArg(FuzzedDataProvider& in)
{
    static constexpr int32_t kHuge[] = {kIntMax, kIntMin, -1, (1 << 28) + 1, 1 << 30, -(1 << 30)};
    if (in.ConsumeBool()) return in.ConsumeIntegralInRange<int32_t>(-2, 40);
    return in.PickValueInArray(kHuge);
}

float AnyFloat(FuzzedDataProvider& in)
{
    static constexpr float kInf = std::numeric_limits<float>::infinity();
    static const float kEdges[] = {0.0f,  -0.0f, 1.0f,  -1.0f,     0.5f,     0.25f,    2.0f,     5.0f,
                                   20.0f, 20.5f, 100.0f, 1000.0f,  1000.5f,  1e8f,     1e9f,     1e30f,
                                   -1e30f, 3.4e38f, -3.4e38f, kInf, -kInf, std::nanf(""), 0.005f, 0.0078f,
                                   0.01f, 1e-30f, 360.0f, 90.0f};
    switch (in.ConsumeIntegralInRange<int>(0, 2)) {
    case 0: return in.PickValueInArray(kEdges);
    case 1: return in.ConsumeFloatingPointInRange<float>(-50.0f, 50.0f);
    default: {
        const uint32_t bits = in.ConsumeIntegral<uint32_t>();
        float f;
        static_assert(sizeof f == sizeof bits);
        __builtin_memcpy(&f, &bits, sizeof f);
        return f;
    }
    }
}

double AnyDouble(FuzzedDataProvider& in) { return double(AnyFloat(in)); }

RgbQuad AnyColour(FuzzedDataProvider& in)
{
    RgbQuad c;
    c.rgbBlue = in.ConsumeIntegral<uint8_t>();
    c.rgbGreen = in.ConsumeIntegral<uint8_t>();
    c.rgbRed = in.ConsumeIntegral<uint8_t>();
    c.rgbReserved = in.ConsumeIntegral<uint8_t>();
    return c;
}

// A small picture of any depth, with or without a selection and an alpha plane.
std::unique_ptr<RasterImage> MakePicture(FuzzedDataProvider& in)
{
    static constexpr int kDepths[] = {1, 4, 8, 24};
    const int bpp = in.PickValueInArray(kDepths);
    const int32_t w = in.ConsumeIntegralInRange<int32_t>(1, 12);
    const int32_t h = in.ConsumeIntegralInRange<int32_t>(1, 12);
    auto img = std::make_unique<RasterImage>(w, h, bpp);
    if (!img->HasImage()) return nullptr;
    if (bpp == 8 && in.ConsumeBool()) {
        img->SetGrayscalePalette();
    } else {
        for (uint32_t i = 0; i < img->PaletteColorCount(); ++i) {
            const RgbQuad c = AnyColour(in);
            img->SetPaletteEntry(i, c.rgbRed, c.rgbGreen, c.rgbBlue, in.ConsumeBool() ? c.rgbReserved : 0);
        }
    }
    for (int32_t y = 0; y < h; ++y) {
        const std::vector<uint8_t> row = in.ConsumeBytes<uint8_t>(img->Stride());
        std::copy(row.begin(), row.end(), img->Row(y));
    }
    if (in.ConsumeBool()) {
        if (in.ConsumeBool()) {
            img->SelectionReset(255);
        } else {
            img->SelectionAllocate();
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) img->SelectionSetPixel(x, y, in.ConsumeBool() ? 255 : 0);
            img->SelectionRecomputeBounds();
        }
    }
    if (in.ConsumeBool() && img->AlphaAllocate()) {
        uint8_t* a = img->AlphaPlane();
        for (size_t i = 0; i < size_t(w) * size_t(h); ++i) a[i] = in.ConsumeIntegral<uint8_t>();
        if (in.ConsumeBool()) img->SetOpacity(in.ConsumeIntegral<uint8_t>());
    }
    if (in.ConsumeBool()) img->SetTransparentIndex(in.ConsumeIntegralInRange<int32_t>(-1, 300));
    if (in.ConsumeBool()) img->SetTransparentColor(AnyColour(in));
    return img;
}

// A failure that the operation's contract says always carries a text.
void MustExplain(bool ok, const RasterImage& img)
{
    if (!ok && img.LastErrorText()[0] == 0) __builtin_trap();
}

void RunOne(FuzzedDataProvider& in, RasterImage& img)
{
    img.ClearLastError();
    const int op = in.ConsumeIntegralInRange<int>(0, 75);
    switch (op) {
    // ---- kit/filters
    case 0: {
        int32_t k[25];
        for (int32_t& c : k) c = AnyInt(in);
        Convolve(img, k, in.ConsumeBool() ? 3 : (in.ConsumeBool() ? 5 : AnyInt(in)), AnyInt(in), AnyInt(in));
        break;
    }
    case 1: Median(img, AnyInt(in)); break;
    case 2: Erode(img, AnyInt(in)); break;
    case 3: Dilate(img, AnyInt(in)); break;
    case 4: Edge(img, AnyInt(in)); break;
    case 5: Noise(img, AnyInt(in)); break;
    case 6: Contour(img); break;
    case 7: Jitter(img, AnyInt(in)); break;
    case 8: Trace(img, AnyColour(in), AnyColour(in)); break;
    case 9: {
        RasterImage dest;
        const bool toDest = in.ConsumeBool();
        TextBlur(img, AnyInt(in), AnyInt(in), AnyInt(in), in.ConsumeBool(), in.ConsumeBool(), toDest ? &dest : nullptr);
        break;
    }
    case 10: RemoveRedEye(img, AnyFloat(in)); break;
    case 11: CircleWarp(img, AnyInt(in), AnyInt(in), AnyDouble(in)); break;
    // ---- kit/geometry
    case 12: RotateRight(img); break;
    case 13: RotateLeft(img); break;
    case 14: {
        const RgbQuad bg = AnyColour(in);
        RotateByAngle(img, AnyFloat(in), nullptr, AnyInt(in), AnyInt(in), in.ConsumeBool() ? &bg : nullptr,
                      in.ConsumeBool(), in.ConsumeBool());
        break;
    }
    case 15: Resample(img, SizeArg(in), SizeArg(in), AnyInt(in)); break;
    case 16: ResampleInterpolated(img, SizeArg(in), SizeArg(in), AnyInt(in), AnyInt(in), nullptr, in.ConsumeBool()); break;
    case 17: QIShrink(img, SizeArg(in), SizeArg(in), nullptr, in.ConsumeBool()); break;
    case 18: Skew(img, AnyFloat(in), AnyFloat(in), AnyInt(in), AnyInt(in), in.ConsumeBool()); break;
    case 19: ExpandCanvas(img, SizeArg(in), SizeArg(in), SizeArg(in), SizeArg(in), AnyColour(in)); break;
    case 20: CropRotated(img, AnyInt(in), AnyInt(in), SizeArg(in), SizeArg(in), AnyFloat(in)); break;
    case 21: {
        const RgbQuad r = AnyColour(in);
        InterpolatedColorAt(img, AnyDouble(in), AnyDouble(in), AnyInt(in), AnyInt(in), in.ConsumeBool() ? &r : nullptr);
        break;
    }
    // ---- kit/color_ops
    case 22: {
        uint8_t t[3][256];
        for (auto& table : t)
            for (uint8_t& v : table) v = in.ConsumeIntegral<uint8_t>();
        ApplyChannelTables(img, t[0], t[1], t[2]);
        break;
    }
    case 23: ConvertColorSpace(img, AnyInt(in), AnyInt(in)); break;
    case 24: Colorize(img, in.ConsumeIntegral<uint8_t>(), in.ConsumeIntegral<uint8_t>(), AnyFloat(in)); break;
    case 25: Solarize(img, in.ConsumeIntegral<uint8_t>(), in.ConsumeBool()); break;
    case 26: ShiftChannels(img, AnyInt(in), AnyInt(in), AnyInt(in)); break;
    case 27: PseudoColorPalette(img, AnyFloat(in)); break;
    case 28: {
        const bool ok = Repair(img, AnyFloat(in), in.ConsumeIntegralInRange<int>(-1, 3), AnyInt(in));
        MustExplain(ok, img);
        break;
    }
    // ---- kit/mix, alpha, channels
    case 29:
    case 30: {
        std::unique_ptr<RasterImage> other = op == 29 ? MakePicture(in) : nullptr;
        const RasterImage& src = other ? *other : img;
        Mix(img, src, AnyInt(in), AnyInt(in), AnyInt(in), in.ConsumeBool());
        break;
    }
    case 31: StripAlpha(img); break;
    case 32: {
        auto grey = MakePicture(in);
        if (grey) AlphaFromImage(img, *grey);
        break;
    }
    case 33: {
        RasterImage dest;
        AlphaToImage(img, dest);
        break;
    }
    case 34: {
        RasterImage dest;
        GetTransparencyMask(img, dest);
        break;
    }
    case 35: {
        RasterImage dest;
        SelectionToImage(img, in.ConsumeBool() ? &dest : nullptr);
        break;
    }
    case 36: {
        auto grey = MakePicture(in);
        if (grey) SelectionSet(img, *grey);
        break;
    }
    case 37: SelectionFillMatchingColor(img, AnyColour(in), in.ConsumeIntegral<uint8_t>()); break;
    case 38: {
        RasterImage a, b, c, d;
        switch (in.ConsumeIntegralInRange<int>(0, 5)) {
        case 0: SplitRGB(img, &a, &b, in.ConsumeBool() ? &c : nullptr); break;
        case 1: SplitYUV(img, &a, &b, &c); break;
        case 2: SplitHSL(img, &a, &b, &c); break;
        case 3: SplitYIQ(img, &a, &b, &c); break;
        case 4: SplitXYZ(img, &a, &b, &c); break;
        default: SplitCMYK(img, &a, &b, &c, &d); break;
        }
        break;
    }
    case 39: {
        auto c2 = MakePicture(in);
        auto c3 = MakePicture(in);
        RasterImage dst;
        Combine(dst, &img, c2.get(), in.ConsumeBool() ? c3.get() : nullptr, in.ConsumeBool() ? c2.get() : nullptr,
                AnyInt(in));
        break;
    }
    // ---- kit/histogram, dither, fft
    case 40: {
        int32_t r[256], g[256], b[256], grey[256];
        ComputeHistogram(img, r, g, b, grey, AnyInt(in));
        break;
    }
    case 41: HistogramStretch(img, AnyInt(in), AnyDouble(in)); break;
    case 42: HistogramEqualize(img); break;
    case 43: HistogramNormalize(img); break;
    case 44: HistogramLog(img); break;
    case 45: HistogramRoot(img); break;
    case 46: Dither(img, AnyInt(in)); break;
    case 47: {
        RasterImage re, im, outRe, outIm;
        auto other = MakePicture(in);
        FFT2D(img, &img, in.ConsumeBool() && other ? other.get() : nullptr, &outRe, in.ConsumeBool() ? &outIm : nullptr,
              AnyInt(in), in.ConsumeBool(), in.ConsumeBool());
        break;
    }
    // ---- RasterImage members
    case 48: img.IncreaseBpp(AnyInt(in)); break;
    case 49: img.GrayScale(); break;
    case 50: img.Negative(); break;
    case 51: img.Mirror(in.ConsumeBool(), in.ConsumeBool()); break;
    case 52: img.Flip(in.ConsumeBool(), in.ConsumeBool()); break;
    case 53: img.Crop(AnyInt(in), AnyInt(in), AnyInt(in), AnyInt(in)); break;
    // ---- imageops
    case 54: {
        std::vector<RgbQuad> pal(256);
        for (RgbQuad& q : pal) q = AnyColour(in);
        const uint32_t target = in.ConsumeBool() ? uint32_t(AnyInt(in)) : in.PickValueInArray({1u, 4u, 8u});
        const bool ok = DecreaseBpp(img, target, in.ConsumeBool(), in.ConsumeBool() ? pal.data() : nullptr,
                                    in.ConsumeBool() ? uint32_t(AnyInt(in)) : in.ConsumeIntegralInRange<uint32_t>(0, 300));
        (void)ok;
        break;
    }
    case 55: SetDefaultPalette(img); break;
    case 56:
        FloodFill(img, AnyInt(in), AnyInt(in), AnyColour(in), in.ConsumeIntegral<uint8_t>(), in.ConsumeIntegral<uint8_t>(),
                  in.ConsumeBool(), in.ConsumeIntegral<uint8_t>());
        break;
    case 57: {
        RasterImage dest;
        const bool ok = GaussianSmooth(img, AnyFloat(in), in.ConsumeBool() ? &dest : nullptr);
        (void)ok;
        break;
    }
    case 58: {
        RasterImage dest;
        SelectiveBlur(img, AnyFloat(in), in.ConsumeIntegral<uint8_t>(), in.ConsumeBool() ? &dest : nullptr);
        break;
    }
    case 59: UnsharpMask(img, AnyFloat(in), AnyFloat(in), AnyInt(in)); break;
    case 60: {
        COctreeQuantizer q(in.ConsumeBool() ? uint32_t(AnyInt(in)) : in.ConsumeIntegralInRange<uint32_t>(0, 300),
                           in.ConsumeIntegralInRange<uint32_t>(0, 9));
        q.BuildFromImage(img);
        RgbQuad table[256] = {};
        if (q.LeafCount() <= 256) q.FillPaletteTable(table);
        break;
    }
    case 61: {
        std::vector<PolygonPoint> pts(in.ConsumeIntegralInRange<size_t>(0, 8));
        for (PolygonPoint& p : pts) p = {AnyInt(in), AnyInt(in)};
        SelectionFillPolygon(img, pts.data(), in.ConsumeIntegralInRange<int32_t>(-1, int32_t(pts.size())),
                             in.ConsumeIntegral<uint8_t>());
        break;
    }
    case 62: ThresholdLevel(img, in.ConsumeIntegral<uint8_t>()); break;
    case 63: {
        auto mask = MakePicture(in);
        ThresholdByMask(img, mask.get());
        break;
    }
    case 64: ThresholdRecolor(img, in.ConsumeIntegral<uint8_t>(), in.ConsumeBool(), AnyColour(in), in.ConsumeBool()); break;
    case 65: MeanGray(img); break;
    case 66: {
        SelectionBox box{AnyInt(in), AnyInt(in), AnyInt(in), AnyInt(in)};
        auto mask = in.ConsumeBool() ? MakePicture(in) : nullptr;
        OptimalThreshold(img, AnyInt(in), in.ConsumeBool() ? &box : nullptr, mask.get());
        break;
    }
    case 67: {
        auto mask = in.ConsumeBool() ? MakePicture(in) : nullptr;
        AdaptiveThreshold(img, AnyInt(in), AnyInt(in), mask.get(), AnyInt(in), AnyFloat(in));
        break;
    }
    case 68: BrightnessContrast(img, AnyInt(in), AnyInt(in)); break;
    case 69: {
        uint8_t t[256];
        for (uint8_t& v : t) v = in.ConsumeIntegral<uint8_t>();
        ApplyLookupTable(img, t);
        break;
    }
    case 70: Saturate(img, AnyInt(in), AnyInt(in)); break;
    case 71: Gamma(img, AnyFloat(in)); break;
    case 72: GammaPerChannel(img, AnyFloat(in), AnyFloat(in), AnyFloat(in)); break;
    case 73: {
        std::vector<float> kernel;
        const int n = MakeGaussianKernel(AnyFloat(in), kernel);
        if (n != int(kernel.size())) __builtin_trap();
        break;
    }
    // ---- the editor's fixed worker rows (they need no widgets)
    default: {
        static const std::vector<CommandId> ids = FixedImageCommandIds();
        if (!ids.empty()) DispatchImageCommand(ids[in.ConsumeIntegralInRange<size_t>(0, ids.size() - 1)], img);
        break;
    }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    auto img = MakePicture(in);
    if (!img) return 0;
    const int count = in.ConsumeIntegralInRange<int>(1, 4);
    for (int i = 0; i < count && img->HasImage(); ++i) RunOne(in, *img);
    return 0;
}
