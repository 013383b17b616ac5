// Decode of a 24-bit JPEG-2000 code stream through the kit against openjpeg called directly on
// the same bytes in the same run (the direct road also copies the samples into interleaved RGB
// rows, as any caller must). Both use the same number of decoder threads. Pictures: 2000 x 2000
// (the kit decodes it at once) and 6000 x 4000 (the kit decodes it in bands of rows to bound its
// memory, the direct road at once), at quality 75 and lossless.
// Counter "ratio" = kit time / library time; the goal is at most 1.1.
#include "kit/raster_image.h"
#include "kit/raster_stream.h"

#include <benchmark/benchmark.h>
#include <openjpeg-2.5/openjpeg.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A photo-like picture: smooth ramps with a little noise.
std::vector<uint8_t> CodeStream(int32_t w, int32_t h, float quality)
{
    RasterImage p(w, h, 24);
    uint32_t seed = 7;
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = p.Row(y);
        for (int32_t x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            const int noise = int(seed >> 29);
            row[3 * x] = uint8_t((x / 8 + noise) & 255);
            row[3 * x + 1] = uint8_t((y / 8 + noise) & 255);
            row[3 * x + 2] = uint8_t(((x + y) / 16 + noise) & 255);
        }
    }
    p.SetSaveQuality(quality);
    std::vector<uint8_t> out;
    p.Encode(out, kFormatJpc);
    return out;
}

struct Memory {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

OPJ_SIZE_T Read(void* buffer, OPJ_SIZE_T n, void* user)
{
    auto* m = static_cast<Memory*>(user);
    if (m->pos >= m->size) return OPJ_SIZE_T(-1);
    const size_t k = std::min(n, m->size - m->pos);
    std::memcpy(buffer, m->data + m->pos, k);
    m->pos += k;
    return k;
}
OPJ_OFF_T Skip(OPJ_OFF_T n, void* user)
{
    auto* m = static_cast<Memory*>(user);
    m->pos = size_t(std::clamp<OPJ_OFF_T>(OPJ_OFF_T(m->pos) + n, 0, OPJ_OFF_T(m->size)));
    return n;
}
OPJ_BOOL Seek(OPJ_OFF_T n, void* user)
{
    auto* m = static_cast<Memory*>(user);
    if (n < 0 || size_t(n) > m->size) return OPJ_FALSE;
    m->pos = size_t(n);
    return OPJ_TRUE;
}

void Quiet(const char*, void*) {}

void DirectDecode(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& rgb)
{
    Memory m{bytes.data(), bytes.size(), 0};
    opj_stream_t* s = opj_stream_create(1 << 20, OPJ_TRUE);
    opj_stream_set_user_data(s, &m, nullptr);
    opj_stream_set_user_data_length(s, bytes.size());
    opj_stream_set_read_function(s, Read);
    opj_stream_set_skip_function(s, Skip);
    opj_stream_set_seek_function(s, Seek);
    opj_codec_t* c = opj_create_decompress(OPJ_CODEC_J2K);
    opj_set_error_handler(c, Quiet, nullptr);
    opj_set_warning_handler(c, Quiet, nullptr);
    opj_set_info_handler(c, Quiet, nullptr);
    opj_dparameters_t params;
    opj_set_default_decoder_parameters(&params);
    opj_setup_decoder(c, &params);
    opj_codec_set_threads(c, int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u)));
    opj_image_t* img = nullptr;
    if (opj_read_header(s, c, &img) && opj_decode(c, s, img) && opj_end_decompress(c, s) && img->numcomps >= 3) {
        const size_t n = size_t(img->comps[0].w) * img->comps[0].h;
        rgb.resize(n * 3);
        for (size_t i = 0; i < n; ++i) {
            rgb[3 * i] = uint8_t(img->comps[0].data[i]);
            rgb[3 * i + 1] = uint8_t(img->comps[1].data[i]);
            rgb[3 * i + 2] = uint8_t(img->comps[2].data[i]);
        }
    }
    opj_image_destroy(img);
    opj_destroy_codec(c);
    opj_stream_destroy(s);
}

void BM_Jpeg2000Decode(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = CodeStream(int32_t(state.range(0)), int32_t(state.range(1)), float(state.range(2)));
    std::vector<uint8_t> rgb;
    double kitSeconds = 0, directSeconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        {
            RasterImage img;
            benchmark::DoNotOptimize(img.Decode(bytes.data(), bytes.size(), kFormatJpc));
        }
        const auto t1 = Clock::now();
        DirectDecode(bytes, rgb);
        benchmark::DoNotOptimize(rgb.data());
        const auto t2 = Clock::now();
        kitSeconds += std::chrono::duration<double>(t1 - t0).count();
        directSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ratio"] = directSeconds > 0 ? kitSeconds / directSeconds : 0;
    state.counters["kit_ms"] = kitSeconds * 1000 / double(state.iterations());
    state.counters["library_ms"] = directSeconds * 1000 / double(state.iterations());
    state.counters["bytes"] = double(bytes.size());
}

}  // namespace

BENCHMARK(BM_Jpeg2000Decode)
    ->Args({2000, 2000, 75})
    ->Args({6000, 4000, 75})
    ->Args({6000, 4000, 100})
    ->ArgNames({"w", "h", "quality"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

BENCHMARK_MAIN();
