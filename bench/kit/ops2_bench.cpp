// Convolve 3 x 3, Median 3 and BrightnessContrast of a 24-bit 4000 x 3000 picture, each against
// one plain read-and-write pass over the same bytes in the same run (the memory floor: every
// byte read, changed and written back by one thread, a loop the compiler vectorises).
// Goals: lookup tables within 2 x the floor, 3 x 3 convolution within 6 x, median within 12 x.
#include "imageops/tone.h"
#include "kit/filters.h"
#include "bench/kit/bench_support.h"
#include "kit/raster_image.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <functional>

namespace {

const RasterImage& Picture()
{
    static const RasterImage picture = MakeNoisePicture();
    return picture;
}

void BM_Convolve3x3(benchmark::State& state)
{
    static const int32_t soften[9] = {1, 1, 1, 1, 8, 1, 1, 1, 1};
    MeasureAgainstFloor(state, Picture(), [](RasterImage& img) { return Convolve(img, soften, 3, 16, 0); });
}
BENCHMARK(BM_Convolve3x3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Median3(benchmark::State& state)
{
    MeasureAgainstFloor(state, Picture(), [](RasterImage& img) { return Median(img, 3); });
}
BENCHMARK(BM_Median3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BrightnessContrast(benchmark::State& state)
{
    MeasureAgainstFloor(state, Picture(), [](RasterImage& img) { return BrightnessContrast(img, 10, 0); });
}
BENCHMARK(BM_BrightnessContrast)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
