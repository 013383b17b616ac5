// The undo snapshot (a RasterImage copy) and the clipboard block (SerializeImage) of a
// 24-bit 4000 x 3000 picture, each against one plain copy of its pixel buffer measured in
// the same iteration. Goal: both ratios within 1.5.
#include "imageops/serialized_image.h"
#include "bench/kit/bench_support.h"
#include "kit/raster_image.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The reference: a fresh buffer of the pixel size, filled by one memcpy, as a snapshot must
// allocate its storage each time too.
double PlainCopySeconds(const RasterImage& source)
{
    const auto t0 = Clock::now();
    std::unique_ptr<uint8_t[]> copy(new uint8_t[source.ImageSize()]);
    std::memcpy(copy.get(), source.Bits(), source.ImageSize());
    benchmark::DoNotOptimize(copy.get());
    benchmark::ClobberMemory();
    const auto t1 = Clock::now();
    return std::chrono::duration<double>(t1 - t0).count();
}

void BM_UndoSnapshot(benchmark::State& state)
{
    const RasterImage source = MakeNoisePicture();
    double opSeconds = 0, copySeconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        auto snapshot = std::make_unique<RasterImage>(source);
        benchmark::DoNotOptimize(snapshot->Bits());
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        snapshot.reset();
        opSeconds += std::chrono::duration<double>(t1 - t0).count();
        copySeconds += PlainCopySeconds(source);
    }
    state.counters["ratio_to_copy"] = copySeconds > 0 ? opSeconds / copySeconds : 0;
}
BENCHMARK(BM_UndoSnapshot)->Unit(benchmark::kMillisecond);

void BM_SerializeImage(benchmark::State& state)
{
    const RasterImage source = MakeNoisePicture();
    double opSeconds = 0, copySeconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const size_t size = SerializedSize(source);
        std::unique_ptr<uint8_t[]> block(new uint8_t[size]);
        benchmark::DoNotOptimize(SerializeImage(source, block.get(), size));
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        block.reset();
        opSeconds += std::chrono::duration<double>(t1 - t0).count();
        copySeconds += PlainCopySeconds(source);
    }
    state.counters["ratio_to_copy"] = copySeconds > 0 ? opSeconds / copySeconds : 0;
}
BENCHMARK(BM_SerializeImage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
