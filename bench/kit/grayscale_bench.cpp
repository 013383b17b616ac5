// GrayScale of a 24-bit 4000 x 3000 picture against a plain copy of the same bytes.
#include "bench/kit/bench_support.h"
#include "kit/raster_image.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace {

// ratio_to_copy compares GrayScale time with a plain memcpy of the same number of bytes. For
// example, 30 ms against 6 ms gives 5.
void BM_GrayScale(benchmark::State& state)
{
    const RasterImage source = MakeNoisePicture();
    // The copy buffer is allocated and cleared once, before the loop, so each memcpy measures only
    // the copy.
    std::vector<uint8_t> copy(source.ImageSize());
    double opSeconds = 0, copySeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        RasterImage img(source);
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(img.GrayScale());
        auto t1 = std::chrono::steady_clock::now();
        std::memcpy(copy.data(), source.Bits(), copy.size());
        // ClobberMemory stops the compiler from dropping the memcpy, since nothing reads the copy
        // afterwards.
        benchmark::ClobberMemory();
        auto t2 = std::chrono::steady_clock::now();
        opSeconds += std::chrono::duration<double>(t1 - t0).count();
        copySeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    // If the copy time is zero, the ratio is reported as 0 rather than dividing by zero.
    state.counters["ratio_to_copy"] = copySeconds > 0 ? opSeconds / copySeconds : 0;
}
BENCHMARK(BM_GrayScale)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
