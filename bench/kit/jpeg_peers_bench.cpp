// JPEG file to a fresh picture on one thread: the kit against the usual decoders of the field,
// each called as a user of it would, each giving a freshly allocated full picture per decode.
//
//   kit                 RasterImage::LoadFromFile (a bottom-up 24-bit bitmap)
//   libjpeg-turbo       jpeg_stdio_src and jpeg_read_scanlines straight into one new top-down
//                       RGB buffer (new[]), the rows libjpeg offers per call
//   TurboJPEG           the file read into memory, tjDecompress2 into a malloc'ed RGB buffer
//   libvips             vips_image_new_from_file (sequential access, and the default) and
//                       vips_image_write_to_memory; the operation cache off, so every call decodes
//   GraphicsMagick      ReadImage and DispatchImage into a malloc'ed RGB buffer
//
// and two references that are not peers but tell where the time goes: libjpeg-turbo into one
// buffer reused by every decode (the decode alone, no fresh memory) and into a fresh buffer
// that asks for huge pages before its first touch.
//
// The picture: 4000 x 3000, photo-like (smooth light over several scales of detail, fine grain,
// a few hard edges), written once by libjpeg at quality 90, 4:2:0, baseline. The process is
// pinned to one core and every library that has threads is told to use one. Each decoder runs a
// fixed count of decodes; the table at the end gives each decoder's minimum and median ms and
// its page faults per decode (each fresh 4 KiB page of a picture is one).
// The peers that are not installed (libturbojpeg0-dev, libvips-dev, libgraphicsmagick1-dev) are
// left out of the build.
#include "bench/kit/libjpeg_reference.h"
#include "kit/huge_pages.h"
#include "kit/raster_image.h"
#include "kit/row_ops.h"

#include <benchmark/benchmark.h>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <jpeglib.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

#ifdef JPEG_PEERS_WITH_TURBOJPEG
#include <turbojpeg.h>
#endif
#ifdef JPEG_PEERS_WITH_VIPS
#include <vips/vips.h>
#endif
#ifdef JPEG_PEERS_WITH_GRAPHICSMAGICK
#include <magick/api.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kW = 4000, kH = 3000;

std::string g_path;

uint32_t Next(uint32_t& seed)
{
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
}

// Value noise: a lattice of random values every `cell` pixels, bilinearly interpolated.
struct Octave {
    int cell, cols, rows;
    std::vector<float> v;
    Octave(int c, uint32_t& seed) : cell(c), cols(kW / c + 2), rows(kH / c + 2), v(size_t(cols) * rows)
    {
        for (float& x : v) x = float(Next(seed) & 0xFFFF) / 65535.0f - 0.5f;
    }
    float At(int x, int y) const
    {
        const int cx = x / cell, cy = y / cell;
        const float fx = float(x % cell) / float(cell), fy = float(y % cell) / float(cell);
        const float* r0 = &v[size_t(cy) * cols + cx];
        const float* r1 = r0 + cols;
        const float a = r0[0] + (r0[1] - r0[0]) * fx, b = r1[0] + (r1[1] - r1[0]) * fx;
        return a + (b - a) * fy;
    }
};

// Top-down RGB rows of the photo-like picture.
std::vector<uint8_t> MakePhoto()
{
    uint32_t seed = 2024;
    std::vector<Octave> light, tint;
    for (int c : {600, 160, 48, 14, 4}) light.emplace_back(c, seed);
    for (int c : {900, 200, 30}) tint.emplace_back(c, seed);
    const float lightAmp[] = {90, 45, 22, 12, 7};
    const float tintAmp[] = {60, 25, 10};
    std::vector<uint8_t> rgb(size_t(kW) * kH * 3);
    for (int y = 0; y < kH; ++y) {
        uint8_t* row = rgb.data() + size_t(y) * kW * 3;
        for (int x = 0; x < kW; ++x) {
            float l = 120.0f + 40.0f * float(y) / kH;
            for (size_t i = 0; i < light.size(); ++i) l += lightAmp[i] * light[i].At(x, y);
            float warm = 0, green = 0;
            for (size_t i = 0; i < tint.size(); ++i) {
                warm += tintAmp[i] * tint[i].At(x, y);
                green += tintAmp[i] * tint[i].At(kW - 1 - x, kH - 1 - y);
            }
            // Hard edges: a few dark window frames and a bright horizon line.
            if ((x % 1100) < 14 && y > 900 && y < 2500) l = 25;
            if (y > 1480 && y < 1490) l = 235;
            const float grain = float(int(Next(seed) & 15) - 8);
            const float r = l + warm + grain, g = l + green + grain, b = l - warm - 0.5f * green + grain;
            row[3 * x] = uint8_t(std::clamp(r, 0.0f, 255.0f));
            row[3 * x + 1] = uint8_t(std::clamp(g, 0.0f, 255.0f));
            row[3 * x + 2] = uint8_t(std::clamp(b, 0.0f, 255.0f));
        }
    }
    return rgb;
}

void WritePhoto(const char* path)
{
    const std::vector<uint8_t> rgb = MakePhoto();
    const std::vector<uint8_t> jpeg = LibjpegEncodeQ90(rgb.data(), kW, kH, JCS_RGB);
    FILE* f = std::fopen(path, "wb");
    if (!f) std::abort();
    const bool written = std::fwrite(jpeg.data(), 1, jpeg.size(), f) == jpeg.size();
    if (std::fclose(f) != 0 || !written) std::abort();
}

// ---- the decoders -------------------------------------------------------------------------

void Kit()
{
    RasterImage img;
    if (!img.LoadFromFile(g_path.c_str(), kFormatJpg)) std::abort();
    benchmark::DoNotOptimize(img.Bits());
}

// libjpeg as its documentation shows it, the rows going straight into the picture. `into`
// given: the caller's buffer, else a new one.
void LibjpegInto(uint8_t* into)
{
    FILE* f = std::fopen(g_path.c_str(), "rb");
    if (!f) std::abort();
    jpeg_decompress_struct d{};
    jpeg_error_mgr e{};
    d.err = jpeg_std_error(&e);
    jpeg_create_decompress(&d);
    jpeg_stdio_src(&d, f);
    jpeg_read_header(&d, TRUE);
    jpeg_start_decompress(&d);
    const size_t stride = size_t(d.output_width) * d.output_components;
    std::unique_ptr<uint8_t[]> own;
    if (!into) {
        own.reset(new uint8_t[stride * d.output_height]);
        into = own.get();
    }
    JSAMPROW rows[16];
    while (d.output_scanline < d.output_height) {
        const int n = std::min<int>({d.rec_outbuf_height, 16, int(d.output_height - d.output_scanline)});
        for (int i = 0; i < n; ++i) rows[i] = into + (d.output_scanline + i) * stride;
        jpeg_read_scanlines(&d, rows, JDIMENSION(n));
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    std::fclose(f);
    benchmark::DoNotOptimize(into[0]);
}

void Libjpeg() { LibjpegInto(nullptr); }

// Reference: one buffer for every decode, its pages touched long ago.
void LibjpegReused()
{
    static std::vector<uint8_t> buffer(size_t(kW) * kH * 3, 1);
    LibjpegInto(buffer.data());
}

// Reference: a fresh buffer that asks for huge pages before its first touch.
void LibjpegHuge()
{
    const size_t bytes = size_t(kW) * kH * 3;
    void* p = std::malloc(bytes);
    if (!p) std::abort();
    kitmem::AdviseHugePages(p, bytes);
    LibjpegInto(static_cast<uint8_t*>(p));
    std::free(p);
}

std::vector<uint8_t> ReadFile()
{
    std::vector<uint8_t> data;
    FILE* f = std::fopen(g_path.c_str(), "rb");
    if (!f) std::abort();
    std::fseek(f, 0, SEEK_END);
    data.resize(size_t(std::ftell(f)));
    std::fseek(f, 0, SEEK_SET);
    if (std::fread(data.data(), 1, data.size(), f) != data.size()) std::abort();
    std::fclose(f);
    return data;
}

#ifdef JPEG_PEERS_WITH_TURBOJPEG
void TurboJpeg()
{
    const std::vector<uint8_t> data = ReadFile();
    tjhandle h = tjInitDecompress();
    int w = 0, hgt = 0, sub = 0, space = 0;
    if (tjDecompressHeader3(h, data.data(), data.size(), &w, &hgt, &sub, &space) != 0) std::abort();
    auto* out = static_cast<uint8_t*>(std::malloc(size_t(w) * hgt * 3));
    if (!out) std::abort();
    if (tjDecompress2(h, data.data(), data.size(), out, w, 0, hgt, TJPF_RGB, 0) != 0) std::abort();
    benchmark::DoNotOptimize(out[0]);
    std::free(out);
    tjDestroy(h);
}
#endif

#ifdef JPEG_PEERS_WITH_VIPS
void VipsDecode(bool sequential)
{
    VipsImage* img = sequential
                         ? vips_image_new_from_file(g_path.c_str(), "access", VIPS_ACCESS_SEQUENTIAL, nullptr)
                         : vips_image_new_from_file(g_path.c_str(), nullptr);
    if (!img) std::abort();
    size_t size = 0;
    void* out = vips_image_write_to_memory(img, &size);
    if (!out || size != size_t(kW) * kH * 3) std::abort();
    benchmark::DoNotOptimize(static_cast<uint8_t*>(out)[0]);
    g_free(out);
    g_object_unref(img);
}
void VipsSequential() { VipsDecode(true); }
void VipsRandom() { VipsDecode(false); }
#endif

#ifdef JPEG_PEERS_WITH_GRAPHICSMAGICK
void GraphicsMagick()
{
    ExceptionInfo ex;
    GetExceptionInfo(&ex);
    ImageInfo* info = CloneImageInfo(nullptr);
    std::snprintf(info->filename, sizeof info->filename, "%s", g_path.c_str());
    Image* img = ReadImage(info, &ex);
    if (!img) std::abort();
    const size_t w = img->columns, h = img->rows;
    auto* out = static_cast<uint8_t*>(std::malloc(w * h * 3));
    if (!out || !DispatchImage(img, 0, 0, w, h, "RGB", CharPixel, out, &ex)) std::abort();
    benchmark::DoNotOptimize(out[0]);
    std::free(out);
    DestroyImage(img);
    DestroyImageInfo(info);
    DestroyExceptionInfo(&ex);
}
#endif

// ---- timing and the table -----------------------------------------------------------------

struct Entry {
    std::string name;
    std::vector<double> ms;
    double faults = 0;  // page faults per decode (minor: no disk involved)
};

long MinorFaults()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}
std::vector<Entry> g_table;

void Run(benchmark::State& state, const char* name, void (*decode)())
{
    g_table.push_back({name, {}});
    Entry& entry = g_table.back();
    decode();  // warm-up: the file in the page cache, the libraries' first-use set-up
    long faults = 0;
    for (auto _ : state) {
        const long f0 = MinorFaults();
        const auto t0 = Clock::now();
        decode();
        entry.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        faults += MinorFaults() - f0;
    }
    if (!entry.ms.empty()) entry.faults = double(faults) / double(entry.ms.size());
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

long g_fileBytes = 0;

void PrintTable()
{
    std::printf("\nJPEG %d x %d q90 4:2:0 (%ld bytes), file to a fresh picture, one thread: ms per decode\n", kW,
                kH, g_fileBytes);
    std::printf("%-44s %8s %8s %14s\n", "decoder", "min", "median", "faults/decode");
    for (const Entry& e : g_table) {
        if (e.ms.empty()) continue;
        std::printf("%-44s %8.1f %8.1f %14.0f\n", e.name.c_str(), *std::min_element(e.ms.begin(), e.ms.end()),
                    Median(e.ms), e.faults);
    }
}

#define PEER(fn, label, n)                                                                   \
    void BM_##fn(benchmark::State& state) { Run(state, label, fn); }                         \
    BENCHMARK(BM_##fn)->Iterations(n)->Unit(benchmark::kMillisecond)

PEER(Kit, "kit LoadFromFile", 21);
PEER(Libjpeg, "libjpeg-turbo read_scanlines, new[] buffer", 21);
#ifdef JPEG_PEERS_WITH_TURBOJPEG
PEER(TurboJpeg, "TurboJPEG tjDecompress2, malloc buffer", 21);
#endif
#ifdef JPEG_PEERS_WITH_VIPS
PEER(VipsSequential, "libvips sequential, write_to_memory", 21);
PEER(VipsRandom, "libvips default access, write_to_memory", 11);
#endif
#ifdef JPEG_PEERS_WITH_GRAPHICSMAGICK
PEER(GraphicsMagick, "GraphicsMagick ReadImage + DispatchImage", 11);
#endif
PEER(LibjpegReused, "(reference) libjpeg-turbo, reused buffer", 21);
PEER(LibjpegHuge, "(reference) libjpeg-turbo, huge-page buffer", 21);

}  // namespace

int main(int argc, char** argv)
{
    // One thread: the process on one core, and every library with threads told so before it starts.
    setenv("OMP_NUM_THREADS", "1", 1);
    cpu_set_t single;
    CPU_ZERO(&single);
    const int here = sched_getcpu();
    CPU_SET(here >= 0 ? here : 0, &single);
    sched_setaffinity(0, sizeof single, &single);
    kitops::SetRowThreads(1);
#ifdef JPEG_PEERS_WITH_VIPS
    if (VIPS_INIT(argv[0])) std::abort();
    vips_concurrency_set(1);
    vips_cache_set_max(0);
#endif
#ifdef JPEG_PEERS_WITH_GRAPHICSMAGICK
    InitializeMagick(argv[0]);
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    char dir[] = "/tmp/jpeg-peers-bench-XXXXXX";
    if (!mkdtemp(dir)) std::abort();
    g_path = std::string(dir) + "/photo.jpg";
    WritePhoto(g_path.c_str());
    g_fileBytes = long(ReadFile().size());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::remove(g_path.c_str());
    rmdir(dir);
    PrintTable();
#ifdef JPEG_PEERS_WITH_GRAPHICSMAGICK
    DestroyMagick();
#endif
#ifdef JPEG_PEERS_WITH_VIPS
    vips_shutdown();
#endif
    return 0;
}
