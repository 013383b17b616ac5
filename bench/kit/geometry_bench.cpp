// RotateByAngle and ResampleInterpolated of a 24-bit 4000 x 3000 picture per interpolation,
// each against Qt's smooth transformation of the same picture in the same run.
//
// Counters: ratio_to_qt = our time / Qt's time on the same 24-bit picture (QImage RGB888);
// ratio_to_qt_rgb32 = the same against Qt on its fastest native format (RGB32, converted
// outside the timing). Goals: bilinear <= 1.5, the costlier kernels <= 4.
#include "kit/geometry.h"
#include "kit/raster_image.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#ifdef GEOMETRY_BENCH_WITH_QT
#include <QImage>
#include <QTransform>
#endif

namespace {

// Picture: every rotation and resample row starts from this one picture. It is built on the first
// call and shared after that. The first two bytes of each pixel carry noise and the third does
// not.
constexpr int32_t kW = 4000, kH = 3000;
constexpr float kAngle = 12.345f;  // the editor's default angle

const RasterImage& Picture()
{
    static const RasterImage img = [] {
        RasterImage p(kW, kH, 24);
        uint32_t seed = 2024;
        for (int32_t y = 0; y < kH; ++y) {
            uint8_t* row = p.Row(y);
            for (int32_t x = 0; x < kW; ++x) {
                // The seed is a linear congruential step. The top four bits (seed >> 28) give a
                // noise value from 0 to 15, which is added to the x ramp and to the y ramp.
                seed = seed * 1103515245u + 12345u;
                const int noise = int(seed >> 28);
                row[3 * x] = uint8_t((x / 16 + noise) & 0xFF);
                row[3 * x + 1] = uint8_t((y / 12 + noise) & 0xFF);
                // The third byte is a pure diagonal ramp. It steps by one for every 28 of x + y,
                // so (27, 0) gives 0 and (28, 0) gives 1.
                row[3 * x + 2] = uint8_t(((x + y) / 28) & 0xFF);
            }
        }
        return p;
    }();
    return img;
}

#ifdef GEOMETRY_BENCH_WITH_QT
// The same pixels as a top-down QImage.
QImage QtPicture(QImage::Format format)
{
    const RasterImage& p = Picture();
    QImage q(kW, kH, QImage::Format_RGB888);
    for (int32_t y = 0; y < kH; ++y) {
        // RasterImage rows are stored bottom first and its bytes are B, G, R. The loop reads rows
        // from the end and swaps bytes 0 and 2, because RGB888 wants the top row first with R
        // first.
        const uint8_t* s = p.Row(kH - 1 - y);
        uchar* d = q.scanLine(y);
        for (int32_t x = 0; x < kW; ++x) {
            d[3 * x] = s[3 * x + 2];
            d[3 * x + 1] = s[3 * x + 1];
            d[3 * x + 2] = s[3 * x];
        }
    }
    // Any other format is converted from the RGB888 copy. Compare calls this before its loop, so
    // the conversion stays out of every timing.
    return format == QImage::Format_RGB888 ? q : q.convertToFormat(format);
}
#endif

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

template <typename Ours, typename Qt>
void Compare(benchmark::State& state, Ours&& ours, [[maybe_unused]] Qt&& qt)
{
#ifdef GEOMETRY_BENCH_WITH_QT
    const QImage q888 = QtPicture(QImage::Format_RGB888);
    const QImage q32 = QtPicture(QImage::Format_RGB32);
#endif
    double oursS = 0, qtS = 0, qt32S = 0;
    for (auto _ : state) {
        // Each iteration rotates or resamples an untouched copy of the picture. The copy is made
        // while the framework's timer is paused and before t0, so neither measure includes it.
        state.PauseTiming();
        RasterImage img(Picture());
        state.ResumeTiming();
        // With Qt built in, the framework's own time per iteration also covers both Qt calls. The
        // ours_ms counter comes only from the span between t0 and t1.
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ours(img));
        const auto t1 = std::chrono::steady_clock::now();
        oursS += Seconds(t0, t1);
#ifdef GEOMETRY_BENCH_WITH_QT
        const auto t2 = std::chrono::steady_clock::now();
        QImage r = qt(q888);
        benchmark::DoNotOptimize(r.constBits());
        const auto t3 = std::chrono::steady_clock::now();
        QImage r32 = qt(q32);
        benchmark::DoNotOptimize(r32.constBits());
        const auto t4 = std::chrono::steady_clock::now();
        qtS += Seconds(t2, t3);
        qt32S += Seconds(t3, t4);
#endif
    }
    // Each counter is an average per iteration. For example, 2.5 s of kit time over 50 iterations
    // gives ours_ms = 50.
    const double n = double(state.iterations());
    state.counters["ours_ms"] = oursS / n * 1000;
    // Without Qt, qtS stays 0, so only ours_ms is reported.
    if (qtS > 0) {
        state.counters["qt_ms"] = qtS / n * 1000;
        state.counters["ratio_to_qt"] = oursS / qtS;
        state.counters["ratio_to_qt_rgb32"] = oursS / qt32S;
    }
}

void BM_RotateByAngle(benchmark::State& state)
{
    const int interp = int(state.range(0));
    Compare(
        state,
        [&](RasterImage& img) {
            return RotateByAngle(img, kAngle, nullptr, interp, kOverflowBackground, nullptr, true, false);
        },
#ifdef GEOMETRY_BENCH_WITH_QT
        [&](const QImage& q) {
            // The kit's angle is clockwise on screen, as Qt's rotate() on a y-down image.
            return q.transformed(QTransform().rotate(kAngle),
                                 interp == kInterpNearest ? Qt::FastTransformation : Qt::SmoothTransformation);
        }
#else
        0
#endif
    );
}

void Resample(benchmark::State& state, int32_t w, int32_t h)
{
    const int interp = int(state.range(0));
    Compare(
        state,
        [&](RasterImage& img) { return ResampleInterpolated(img, w, h, interp, kOverflowRepeat, nullptr, false); },
#ifdef GEOMETRY_BENCH_WITH_QT
        [&](const QImage& q) {
            // IgnoreAspectRatio makes Qt produce exactly w x h. Nearest maps to FastTransformation
            // and every other interpolation maps to SmoothTransformation, so the Qt side is the
            // same for all of those rows.
            return q.scaled(w, h, Qt::IgnoreAspectRatio,
                            interp == kInterpNearest ? Qt::FastTransformation : Qt::SmoothTransformation);
        }
#else
        0
#endif
    );
}

void BM_ResampleShrink(benchmark::State& state) { Resample(state, 1600, 1200); }
void BM_ResampleEnlarge(benchmark::State& state) { Resample(state, 6000, 4500); }

void Interpolations(benchmark::internal::Benchmark* b)
{
    for (int m : {1, 2, 3, 4, 5, 6, 8}) b->Arg(m);
    // Wall-clock time is used, so work on other threads counts. Each row runs for at least one
    // second.
    b->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
}

// Interpolations gives each benchmark seven rows, one for each interpolation in the list.
BENCHMARK(BM_RotateByAngle)->Apply(Interpolations);
BENCHMARK(BM_ResampleShrink)->Apply(Interpolations);
BENCHMARK(BM_ResampleEnlarge)->Apply(Interpolations);

}  // namespace

BENCHMARK_MAIN();
