// Convolve 3 x 3, Median 3 and BrightnessContrast of a 24-bit 4000 x 3000 picture, each against
// one plain read-and-write pass over the same bytes in the same run (the memory floor: every
// byte read, changed and written back by one thread, a loop the compiler vectorises).
// Goals: lookup tables within 2 x the floor, 3 x 3 convolution within 6 x, median within 12 x.
#include "imageops/tone.h"
#include "kit/filters.h"
#include "kit/raster_image.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <functional>

namespace {

RasterImage MakePicture()
{
    RasterImage img(4000, 3000, 24);
    uint32_t seed = 12345;
    for (size_t i = 0; i < img.ImageSize(); ++i) {
        seed = seed * 1103515245u + 12345u;
        img.Bits()[i] = uint8_t(seed >> 24);
    }
    return img;
}

const RasterImage& Picture()
{
    static const RasterImage picture = MakePicture();
    return picture;
}

void Floor(RasterImage& img)
{
    uint8_t* p = img.Bits();
    const size_t n = img.ImageSize();
    for (size_t i = 0; i < n; ++i) p[i] = uint8_t(p[i] + 1);
    benchmark::ClobberMemory();
}

void Measure(benchmark::State& state, const std::function<bool(RasterImage&)>& op)
{
    double opSeconds = 0, floorSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        RasterImage img(Picture());
        RasterImage other(Picture());
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(op(img));
        auto t1 = std::chrono::steady_clock::now();
        Floor(other);
        auto t2 = std::chrono::steady_clock::now();
        opSeconds += std::chrono::duration<double>(t1 - t0).count();
        floorSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ratio_to_floor"] = floorSeconds > 0 ? opSeconds / floorSeconds : 0;
}

void BM_Convolve3x3(benchmark::State& state)
{
    static const int32_t soften[9] = {1, 1, 1, 1, 8, 1, 1, 1, 1};
    Measure(state, [](RasterImage& img) { return Convolve(img, soften, 3, 16, 0); });
}
BENCHMARK(BM_Convolve3x3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Median3(benchmark::State& state)
{
    Measure(state, [](RasterImage& img) { return Median(img, 3); });
}
BENCHMARK(BM_Median3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BrightnessContrast(benchmark::State& state)
{
    Measure(state, [](RasterImage& img) { return BrightnessContrast(img, 10, 0); });
}
BENCHMARK(BM_BrightnessContrast)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
