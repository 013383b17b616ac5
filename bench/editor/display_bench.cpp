// display_bench.cpp: the cost of turning a RasterImage into the picture the view paints.
//
// Each conversion is reported with its ratio against a reference measured in the same run:
// a plain copy of the same number of bytes into a QImage of the same size (the least any
// conversion has to do). "ratio" = conversion time / reference time.
#include "editor/framework/raster_qimage.h"
#include "editor/document/pictrel_view.h"
#include "kit/raster_image.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

namespace {

constexpr int kWidth = 2000;
constexpr int kHeight = 1500;

// Each bit depth gets one image, cached in a static slot and filled only on the first call. Later
// calls return the same object, so a change one benchmark makes to it is seen by the benchmarks
// that follow.
RasterImage& Source(int bpp)
{
    static RasterImage images[4];
    // Depth 1 uses slot 0, 4 uses slot 1 and 8 uses slot 2. Any other depth, including 24, shares
    // slot 3.
    const int slot = bpp == 1 ? 0 : bpp == 4 ? 1 : bpp == 8 ? 2 : 3;
    RasterImage& img = images[slot];
    if (!img.HasImage()) {
        img.Create(kWidth, kHeight, bpp);
        for (uint32_t i = 0; i < img.PaletteColorCount(); ++i) img.SetPaletteEntry(i, uint8_t(i), uint8_t(i * 3), 7);
        for (int y = 0; y < kHeight; ++y) {
            uint8_t* row = img.Row(y);
            // Every stride byte is filled, padding included, with a pattern that changes along the
            // row and down the rows. For example, byte 2 of row 1 is 2*31+1 = 63.
            for (uint32_t b = 0; b < img.Stride(); ++b) row[b] = uint8_t(b * 31 + y);
        }
    }
    return img;
}

// Seconds for one plain copy of the bitmap's bytes into a QImage of the same size.
double ReferenceSeconds(const RasterImage& img)
{
    QImage target(img.Width(), img.Height(), QImage::Format_RGB32);
    // The copy length is the smaller of the two line lengths, so it never runs past either buffer.
    const size_t rowBytes = std::min<size_t>(img.Stride(), size_t(target.bytesPerLine()));
    const auto start = std::chrono::steady_clock::now();
    for (int y = 0; y < img.Height(); ++y) std::memcpy(target.scanLine(y), img.Row(img.Height() - 1 - y), rowBytes);
    benchmark::DoNotOptimize(target.bits());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The ratio compares the mean time per run with the mean of five reference copies. For example, 4
// ms per run against a 2 ms reference gives 2.0. With no runs or a zero reference, the counter is
// 0 instead of a division by zero.
void Report(benchmark::State& state, const RasterImage& img, double seconds, int64_t runs)
{
    double reference = 0;
    for (int i = 0; i < 5; ++i) reference += ReferenceSeconds(img);
    reference /= 5;
    state.counters["ratio"] = runs > 0 && reference > 0 ? (seconds / double(runs)) / reference : 0;
    state.SetBytesProcessed(int64_t(img.ImageSize()) * runs);
}

void BM_RasterToQImage(benchmark::State& state)
{
    const RasterImage& img = Source(int(state.range(0)));
    double seconds = 0;
    int64_t runs = 0;
    // Each conversion is timed with its own clock, and those seconds feed the ratio.
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QImage q = RasterToQImage(img);
        benchmark::DoNotOptimize(q.constBits());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++runs;
    }
    Report(state, img, seconds, runs);
}
BENCHMARK(BM_RasterToQImage)->Arg(1)->Arg(4)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);

void BM_DisplayWithTransparency(benchmark::State& state)
{
    RasterImage& img = Source(24);
    // Only the index is put back to -1 after the loop. The transparent colour stays on the shared
    // 24-bit image.
    img.SetTransparentColor(MakeRgbQuad(1, 2, 3));
    img.SetTransparentIndex(0);
    double seconds = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QImage q = CPictrelView::DisplayImageOf(img);
        benchmark::DoNotOptimize(q.constBits());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++runs;
    }
    img.SetTransparentIndex(-1);
    Report(state, img, seconds, runs);
}
BENCHMARK(BM_DisplayWithTransparency)->Unit(benchmark::kMillisecond);

void BM_QImageToRaster(benchmark::State& state)
{
    // The QImage is made once, before the loop. Each iteration builds a fresh target before its
    // clock starts, so only the conversion back is timed.
    const QImage q = RasterToQImage(Source(24));
    double seconds = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        RasterImage back;
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(QImageToRaster(q, back));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++runs;
    }
    Report(state, Source(24), seconds, runs);
}
BENCHMARK(BM_QImageToRaster)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // The platform is set before QGuiApplication is built, so the run needs no display. Qt also
    // takes its own options from argc and argv before the benchmark library parses them.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
