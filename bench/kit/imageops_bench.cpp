// GaussianSmooth (radius 1 and 5) and DecreaseBpp to the 8-bit standard palette (with and
// without error diffusion) of a 24-bit 4000 x 3000 picture, each against one plain
// read-and-write pass over the same bytes in the same run (the memory floor).
// The picture is a smooth colour field with some noise, like a photograph: runs of similar
// colours, but hardly two neighbours alike.
#include "imageops/decrease_bpp.h"
#include "imageops/gaussian.h"
#include "bench/kit/bench_support.h"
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
    for (int32_t y = 0; y < img.Height(); ++y) {
        uint8_t* row = img.Row(y);
        for (int32_t x = 0; x < img.Width(); ++x) {
            seed = seed * 1103515245u + 12345u;
            const int noise = int(seed >> 28) - 8;
            row[3 * x] = uint8_t(((x / 16) + noise) & 0xFF);
            row[3 * x + 1] = uint8_t(((y / 12) + noise) & 0xFF);
            row[3 * x + 2] = uint8_t(((x + y) / 28 + noise) & 0xFF);
        }
    }
    return img;
}

const RasterImage& Picture()
{
    static const RasterImage picture = MakePicture();
    return picture;
}

void BM_GaussianSmooth1(benchmark::State& state)
{
    MeasureAgainstFloor(state, Picture(), [](RasterImage& img) { return GaussianSmooth(img, 1.0f); });
}
BENCHMARK(BM_GaussianSmooth1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GaussianSmooth5(benchmark::State& state)
{
    MeasureAgainstFloor(state, Picture(), [](RasterImage& img) { return GaussianSmooth(img, 5.0f); });
}
BENCHMARK(BM_GaussianSmooth5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecreaseBppDiffusion(benchmark::State& state)
{
    MeasureAgainstFloor(state, Picture(), [](RasterImage& img) { return DecreaseBpp(img, 8, true); });
}
BENCHMARK(BM_DecreaseBppDiffusion)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecreaseBppNearest(benchmark::State& state)
{
    MeasureAgainstFloor(state, Picture(), [](RasterImage& img) { return DecreaseBpp(img, 8, false); });
}
BENCHMARK(BM_DecreaseBppNearest)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
