// bench_support.h: what the kit's benchmarks share.
//
//   MakeNoisePicture      a 24-bit picture of pseudo-random bytes (4000 x 3000 by default)
//   FloorPass             one plain read-and-write pass over a picture's bytes (the memory floor)
//   MeasureAgainstFloor   times an operation on a fresh copy and the floor pass on another,
//                         and reports their ratio as the counter "ratio_to_floor"
#pragma once

#include "kit/raster_image.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <functional>

inline RasterImage MakeNoisePicture(int32_t width = 4000, int32_t height = 3000)
{
    RasterImage img(width, height, 24);
    uint32_t seed = 12345;
    for (size_t i = 0; i < img.ImageSize(); ++i) {
        seed = seed * 1103515245u + 12345u;
        img.Bits()[i] = uint8_t(seed >> 24);
    }
    return img;
}

// Every byte read, changed and written back by one thread: a loop the compiler vectorises.
inline void FloorPass(RasterImage& img)
{
    uint8_t* p = img.Bits();
    const size_t n = img.ImageSize();
    for (size_t i = 0; i < n; ++i) p[i] = uint8_t(p[i] + 1);
    benchmark::ClobberMemory();
}

inline void MeasureAgainstFloor(benchmark::State& state, const RasterImage& picture,
                                const std::function<bool(RasterImage&)>& op)
{
    double opSeconds = 0, floorSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        RasterImage img(picture);
        RasterImage other(picture);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(op(img));
        const auto t1 = std::chrono::steady_clock::now();
        FloorPass(other);
        const auto t2 = std::chrono::steady_clock::now();
        opSeconds += std::chrono::duration<double>(t1 - t0).count();
        floorSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ratio_to_floor"] = floorSeconds > 0 ? opSeconds / floorSeconds : 0;
}
