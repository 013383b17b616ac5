// The kit's heavy operations on a 24-bit 4000 x 3000 photo-like picture and an 8-bit grey A4
// page at 300 dpi, each against a reference run in the same process on the same pixels: Qt's
// QImage where Qt offers the operation (smooth scaling, smooth rotation, conversions to one bit
// with the threshold and with error diffusion), otherwise a plain scalar loop of the same
// arithmetic. Two modes, each in a process of its own (forked first, so no thread of one mode
// lives on in the other):
//   one thread   the kit's thread knobs at 1 and the process pinned to one core
//   all threads  the knobs at their defaults, every core the process may use
// Every row is run `reps` times (first argument, default 5) after a warm-up, ours and the
// reference alternating; the table shows the medians and the ratio ours / reference.
// A second argument of digits runs only those rows (0 = the first). "profile N" runs row N of ours once on one thread (for a profiler such as callgrind).
// The machine may be shared: the ratio, measured in the same moments, is the number to read.
#include "imageops/gaussian.h"
#include "imageops/decrease_bpp.h"
#include "imageops/threshold.h"
#include "kit/dither.h"
#include "kit/filters.h"
#include "kit/geometry.h"
#include "kit/histogram.h"
#include "kit/raster_image.h"
#include "kit/row_ops.h"

#ifdef OPS_BENCH_WITH_QT
#include <QImage>
#include <QThreadPool>
#include <QTransform>
#endif

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int32_t kW = 4000, kH = 3000;      // the photo
constexpr int32_t kPW = 2480, kPH = 3508;    // A4 at 300 dpi

RasterImage MakePhoto()
{
    RasterImage img(kW, kH, 24);
    uint32_t seed = 2026;
    for (int32_t y = 0; y < kH; ++y) {
        uint8_t* row = img.Row(y);
        for (int32_t x = 0; x < kW; ++x) {
            seed = seed * 1103515245u + 12345u;
            const int noise = int((seed >> 24) & 15) - 8;
            int b = x * 255 / kW, g = y * 255 / kH, r = ((x + 2 * y) / 11) & 0xFF;
            const int dx = x - 1300, dy = y - 1500;
            if (dx * dx + dy * dy < 600 * 600) r = 200, g = 60 + x / 100, b = 30;
            if (x > 2700 && x < 3300 && y > 400 && y < 2600) r = g = b = 16;
            // "Lettering": a band of thin strokes.
            if (y > 2700 && y < 2800 && ((x / 6 + y / 9) % 7) < 2) r = g = b = 245;
            auto clamp = [](int v) { return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v)); };
            row[3 * x] = clamp(b + noise);
            row[3 * x + 1] = clamp(g + noise);
            row[3 * x + 2] = clamp(r + noise);
        }
    }
    return img;
}

RasterImage MakePage()
{
    RasterImage img(kPW, kPH, 8);
    img.SetGrayscalePalette();
    uint32_t seed = 99;
    for (int32_t y = 0; y < kPH; ++y) {
        uint8_t* row = img.Row(y);
        const int32_t top = kPH - 1 - y;
        const int32_t line = top % 50;
        for (int32_t x = 0; x < kPW; ++x) {
            seed = seed * 1664525u + 1013904223u;
            int v = 232 + int((seed >> 27) & 15);
            const bool text = top > 300 && top < kPH - 300 && x > 250 && x < kPW - 250 && line >= 14 && line < 36;
            if (text && ((x / 9 + line / 4 + top / 50) % 6) < 2) v = 25 + int((seed >> 20) & 31);
            if (x > 1300 && x < 2100 && top > 1800 && top < 2500) v = ((x - 1300) / 4 + (top - 1800) / 5) & 0xFF;
            row[x] = uint8_t(v);
        }
    }
    return img;
}

#ifdef OPS_BENCH_WITH_QT
// The same pixels as a top-down QImage (RGB32 or Grayscale8).
QImage ToQt(const RasterImage& img, bool rgb32 = true)
{
    const bool grey = img.BitsPerPixel() == 8;
    QImage q(img.Width(), img.Height(), grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    for (int32_t y = 0; y < img.Height(); ++y) {
        const uint8_t* s = img.Row(img.Height() - 1 - y);
        uchar* d = q.scanLine(y);
        if (grey) {
            std::memcpy(d, s, size_t(img.Width()));
            continue;
        }
        for (int32_t x = 0; x < img.Width(); ++x) {
            d[3 * x] = s[3 * x + 2];
            d[3 * x + 1] = s[3 * x + 1];
            d[3 * x + 2] = s[3 * x];
        }
    }
    // Qt's smooth scaling and transformation work on 32-bit pixels; other formats are
    // converted first (or take a slow path), so its fastest form is measured.
    return grey || !rgb32 ? q : q.convertToFormat(QImage::Format_RGB32);
}
#endif

// ---- plain scalar references (the same arithmetic as the operations, without tricks) ----

void ScalarConvolve3(RasterImage& img, const int32_t* k, int32_t divisor)
{
    const int32_t w = img.Width(), h = img.Height();
    const int C = img.BitsPerPixel() / 8;
    std::vector<uint8_t> src(img.Bits(), img.Bits() + img.ImageSize());
    const size_t stride = img.Stride();
    for (int32_t y = 1; y + 1 < h; ++y)
        for (int32_t x = 1; x + 1 < w; ++x)
            for (int c = 0; c < C; ++c) {
                int32_t s = 0;
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j)
                        s += k[i * 3 + j] * src[size_t(y + 1 - i) * stride + size_t(x + j - 1) * C + c];
                const int32_t v = s / divisor;
                img.Row(y)[size_t(x) * C + c] = uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
            }
}

void ScalarGaussian(RasterImage& img, float radius)
{
    std::vector<float> k;
    const int n = MakeGaussianKernel(radius, k);
    const int mid = n / 2;
    const int32_t w = img.Width(), h = img.Height();
    const int C = img.BitsPerPixel() / 8;
    const size_t stride = img.Stride();
    std::vector<uint8_t> tmp(img.ImageSize());
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = mid; x + mid < w; ++x)
            for (int c = 0; c < C; ++c) {
                double s = 0;
                for (int j = 0; j < n; ++j) s += double(float(img.Row(y)[size_t(x + j - mid) * C + c]) * k[size_t(j)]);
                tmp[size_t(y) * stride + size_t(x) * C + c] = uint8_t(std::min(255.0, s + 0.5));
            }
    for (int32_t y = mid; y + mid < h; ++y)
        for (int32_t x = 0; x < w * C; ++x) {
            double s = 0;
            for (int j = 0; j < n; ++j) s += double(float(tmp[size_t(y + j - mid) * stride + size_t(x)]) * k[size_t(j)]);
            img.Row(y)[x] = uint8_t(std::min(255.0, s + 0.5));
        }
}

[[maybe_unused]] void ScalarThreshold(const RasterImage& img, RasterImage& out, uint8_t level)
{
    out.Create(img.Width(), img.Height(), 1);
    for (int32_t y = 0; y < img.Height(); ++y)
        for (int32_t x = 0; x < img.Width(); ++x)
            if (img.Row(y)[x] > level) out.Row(y)[x >> 3] |= uint8_t(0x80 >> (x & 7));
}

void ScalarEqualize(RasterImage& img)
{
    int64_t hist[256] = {};
    const int32_t w = img.Width(), h = img.Height();
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* p = img.Row(y) + 3 * x;
            ++hist[RasterImage::RgbToYuv(RgbQuad{p[0], p[1], p[2], 0}).rgbRed];
        }
    int64_t cum = 0, cmin = 0;
    uint8_t t[256];
    for (int i = 0; i < 256; ++i) {
        cum += hist[i];
        if (!cmin) cmin = cum;
        t[i] = uint8_t((cum - cmin) * 255 / std::max<int64_t>(1, int64_t(w) * h - cmin));
    }
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = img.Row(y) + 3 * x;
            RgbQuad yuv = RasterImage::RgbToYuv(RgbQuad{p[0], p[1], p[2], 0});
            yuv.rgbRed = t[yuv.rgbRed];
            const RgbQuad c = RasterImage::YuvToRgb(yuv);
            p[0] = c.rgbBlue;
            p[1] = c.rgbGreen;
            p[2] = c.rgbRed;
        }
}

// Floyd-Steinberg on a grey picture in plain scalar code (for builds without Qt).
[[maybe_unused]] void ScalarFloydSteinberg(const RasterImage& img, RasterImage& out)
{
    const int32_t w = img.Width(), h = img.Height();
    out.Create(w, h, 1);
    std::vector<float> a(size_t(w) + 2), b(size_t(w) + 2);
    for (int32_t r = 0; r < h; ++r) {
        const uint8_t* g = img.Row(h - 1 - r);
        std::fill(b.begin(), b.end(), 0.0f);
        for (int32_t x = 0; x < w; ++x) {
            const float v = float(g[x]) + a[size_t(x) + 1];
            const float e = v >= 128.0f ? v - 255.0f : v;
            if (v >= 128.0f) out.Row(h - 1 - r)[x >> 3] |= uint8_t(0x80 >> (x & 7));
            a[size_t(x) + 2] += e * 7.0f / 16.0f;
            b[size_t(x)] += e * 3.0f / 16.0f;
            b[size_t(x) + 1] += e * 5.0f / 16.0f;
            b[size_t(x) + 2] += e * 1.0f / 16.0f;
        }
        a.swap(b);
    }
}

// ---- the rows --------------------------------------------------------------------------

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

struct Result {
    double ours = 0, ref = 0;
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

std::vector<Result> Measure(int reps, FILE* progress, int only = -1, const std::string& rows = "")
{
    const RasterImage photo = MakePhoto();
    const RasterImage page = MakePage();
#ifdef OPS_BENCH_WITH_QT
    const QImage qPhoto = ToQt(photo);
    const QImage qPage = ToQt(page);
#endif
    static const int32_t kSharpen[9] = {-1, -1, -1, -1, 15, -1, -1, -1, -1};

    struct Op {
        const char* name;
        const char* reference;
        bool page;
        std::function<bool(RasterImage&)> ours;
        std::function<void(RasterImage&)> ref;  // gets a fresh copy of the picture
    };
    const std::vector<Op> ops = {
        {"area reduction 4000x3000 -> 1000x750 (QIShrink)", "Qt scaled smooth", false,
         [](RasterImage& i) { return QIShrink(i, 1000, 750); },
#ifdef OPS_BENCH_WITH_QT
         [&](RasterImage&) { QImage r = qPhoto.scaled(1000, 750, Qt::IgnoreAspectRatio, Qt::SmoothTransformation); (void)r; }
#else
         nullptr
#endif
        },
        {"bilinear rotation 7 degrees, canvas grown", "Qt transformed smooth", false,
         [](RasterImage& i) { return RotateByAngle(i, 7.0f, nullptr, kInterpBilinear, kOverflowBackground, nullptr, true, false); },
#ifdef OPS_BENCH_WITH_QT
         [&](RasterImage&) { QImage r = qPhoto.transformed(QTransform().rotate(7.0), Qt::SmoothTransformation); (void)r; }
#else
         nullptr
#endif
        },
        {"bilinear enlargement to 6000x4500", "Qt scaled smooth", false,
         [](RasterImage& i) { return ResampleInterpolated(i, 6000, 4500, kInterpBilinear, kOverflowRepeat); },
#ifdef OPS_BENCH_WITH_QT
         [&](RasterImage&) { QImage r = qPhoto.scaled(6000, 4500, Qt::IgnoreAspectRatio, Qt::SmoothTransformation); (void)r; }
#else
         nullptr
#endif
        },
        {"Convolve 3x3 sharpen (-1 x8, 15, divisor 7)", "scalar loop", false,
         [](RasterImage& i) { return Convolve(i, kSharpen, 3, 7, 0); },
         [&](RasterImage& c) { ScalarConvolve3(c, kSharpen, 7); }},
        {"Gaussian blur radius 5 (11 taps)", "scalar loop", false,
         [](RasterImage& i) { return GaussianSmooth(i, 5.0f); },
         [&](RasterImage& c) { ScalarGaussian(c, 5.0f); }},
        {"threshold of the grey page at 128", "Qt Mono threshold", true,
         [](RasterImage& i) { return ThresholdLevel(i, 128); },
#ifdef OPS_BENCH_WITH_QT
         [&](RasterImage&) { QImage r = qPage.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither); (void)r; }
#else
         [&](RasterImage& c) { RasterImage o; ScalarThreshold(c, o, 128); }
#endif
        },
        {"Floyd-Steinberg to 1 bit (grey page)", "Qt Mono diffuse", true,
         [](RasterImage& i) { return Dither(i, kDitherFloydSteinberg); },
#ifdef OPS_BENCH_WITH_QT
         [&](RasterImage&) { QImage r = qPage.convertToFormat(QImage::Format_Mono, Qt::DiffuseDither); (void)r; }
#else
         [&](RasterImage& c) { RasterImage o; ScalarFloydSteinberg(c, o); }
#endif
        },
        {"histogram equalisation (luma)", "scalar loop", false,
         [](RasterImage& i) { return HistogramEqualize(i); },
         [&](RasterImage& c) { ScalarEqualize(c); }},
    };

    std::vector<Result> results;
    if (only >= 0) {  // one run of one row of ours, for a profiler
        const Op& op = ops[size_t(only)];
        RasterImage work(op.page ? page : photo);
        op.ours(work);
        return results;
    }
    for (const Op& op : ops) {
        if (!rows.empty() && rows.find(char('0' + (&op - ops.data()))) == std::string::npos) {
            results.push_back({});
            continue;
        }
        const RasterImage& src = op.page ? page : photo;
        std::vector<double> a, b;
        for (int i = 0; i <= reps; ++i) {  // the first round warms up
            RasterImage work(src);
            const auto t0 = std::chrono::steady_clock::now();
            if (!op.ours(work)) std::fprintf(stderr, "%s failed: %s\n", op.name, work.LastErrorText());
            const auto t1 = std::chrono::steady_clock::now();
            if (op.ref) {
                RasterImage copy(src);
                const auto t2 = std::chrono::steady_clock::now();
                op.ref(copy);
                const auto t3 = std::chrono::steady_clock::now();
                if (i) b.push_back(Seconds(t2, t3));
            }
            if (i) a.push_back(Seconds(t0, t1));
        }
        results.push_back({Median(a) * 1000, Median(b) * 1000});
        if (progress) std::fprintf(progress, ".");
    }
    return results;
}

const char* const kNames[] = {
    "area reduction 4000x3000 -> 1000x750 (QIShrink)",
    "bilinear rotation 7 degrees, canvas grown",
    "bilinear enlargement to 6000x4500",
    "Convolve 3x3 sharpen (-1 x8, 15, divisor 7)",
    "Gaussian blur radius 5 (11 taps)",
    "threshold of the grey page at 128",
    "Floyd-Steinberg to 1 bit (grey page)",
    "histogram equalisation (luma)",
};
#ifdef OPS_BENCH_WITH_QT
const char* const kRefs[] = {"Qt", "Qt", "Qt", "scalar", "scalar", "Qt", "Qt", "scalar"};
#else
const char* const kRefs[] = {"-", "-", "-", "scalar", "scalar", "scalar", "scalar", "scalar"};
#endif
constexpr int kRows = 8;

void OneThreadMode()
{
    SetGeometryThreads(1);
    kitops::SetRowThreads(1);
    SetDecreaseBppThreads(1);
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &set)) {
                cpu_set_t one;
                CPU_ZERO(&one);
                CPU_SET(c, &one);
                sched_setaffinity(0, sizeof(one), &one);
                break;
            }
    }
#ifdef OPS_BENCH_WITH_QT
    QThreadPool::globalInstance()->setMaxThreadCount(1);
#endif
}

}  // namespace

int main(int argc, char** argv)
{
    // "profile N": one run of row N of ours on one thread, nothing else (for callgrind).
    if (argc > 2 && std::strcmp(argv[1], "profile") == 0) {
        OneThreadMode();
        Measure(0, nullptr, std::clamp(std::atoi(argv[2]), 0, kRows - 1));
        return 0;
    }
    const int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string rows = argc > 2 ? argv[2] : "";  // digits of the rows to run (all when empty)
    // One-thread mode in a child process, so that no thread it pins lives on in the other mode.
    int fds[2];
    if (pipe(fds) != 0) return 1;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        OneThreadMode();
        const std::vector<Result> r = Measure(reps, stderr, -1, rows);
        if (write(fds[1], r.data(), r.size() * sizeof(Result)) < 0) return 1;
        close(fds[1]);
        _exit(0);
    }
    close(fds[1]);
    std::array<Result, kRows> one{};
    size_t got = 0;
    while (got < sizeof(one)) {
        const ssize_t n = read(fds[0], reinterpret_cast<char*>(one.data()) + got, sizeof(one) - got);
        if (n <= 0) break;
        got += size_t(n);
    }
    int status = 0;
    waitpid(child, &status, 0);
    const std::vector<Result> all = Measure(reps, stderr, -1, rows);
    std::fprintf(stderr, "\n");

    std::printf("median of %d runs, ms; ratio = ours / reference (Qt's QImage or a plain scalar loop)\n", reps);
    std::printf("%-50s %-7s | %8s %8s %6s | %8s %8s %6s\n", "operation", "ref", "1T ours", "1T ref", "ratio",
                "NT ours", "NT ref", "ratio");
    for (int i = 0; i < kRows; ++i) {
        auto ratio = [](const Result& r) { return r.ref > 0 ? r.ours / r.ref : 0.0; };
        std::printf("%-50s %-7s | %8.1f %8.1f %6.2f | %8.1f %8.1f %6.2f\n", kNames[i], kRefs[i], one[size_t(i)].ours,
                    one[size_t(i)].ref, ratio(one[size_t(i)]), all[size_t(i)].ours, all[size_t(i)].ref,
                    ratio(all[size_t(i)]));
    }
    return 0;
}
