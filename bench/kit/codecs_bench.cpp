// The codec rows of the kit against the same Debian library called directly, in the same run:
// a 24-bit 4000 x 3000 photo-like picture (soft ramps, noise, hard shapes).
//
//   decode rows   file to bitmap: RasterImage::LoadFromFile against a plain program that opens
//                 the same file with the library and decodes it into one top-down buffer
//                 (JPEG q90 4:2:0 baseline, PNG zlib 6, TIFF LZW without and with predictor)
//   encode rows   bitmap to bytes in memory: RasterImage::Encode against the library fed from a
//                 top-down buffer in its own channel order (JPEG q90, PNG level 6 with libpng's
//                 adaptive filters, TIFF LZW + predictor). The file write around an encoder is
//                 the same for every writer and is left out.
//
// Each row runs in two modes: one thread (the process pinned to one core and the kit's row
// threads at 1) and all threads. Every iteration times the kit and then the library, and the
// ratio kit / library of that iteration is kept; the table printed at the end holds the
// medians, so a loaded machine shifts both sides of a ratio alike. Goal: decoders <= 1.1,
// encoders <= 1.05.
#include "bench/kit/libjpeg_reference.h"
#include "kit/raster_image.h"
#include "kit/raster_stream.h"
#include "kit/row_ops.h"

#include <benchmark/benchmark.h>

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <jpeglib.h>
#include <map>
#include <memory>
#include <png.h>
#include <string>
#include <tiffio.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kW = 4000, kH = 3000;

// ---- the picture and its files ------------------------------------------------------------

const RasterImage& Picture()
{
    static RasterImage img = [] {
        RasterImage p(kW, kH, 24);
        uint32_t seed = 99;
        for (int32_t y = 0; y < kH; ++y) {
            uint8_t* row = p.Row(y);
            for (int32_t x = 0; x < kW; ++x) {
                seed = seed * 1103515245u + 12345u;
                const int noise = int(seed >> 29);
                uint8_t b = uint8_t((x / 16 + noise) & 255);
                uint8_t g = uint8_t((y / 12 + noise) & 255);
                uint8_t r = uint8_t(((x + y) / 28 + noise) & 255);
                // Hard-edged blocks and bars, as shapes and lettering give.
                if (((x / 250) + (y / 190)) % 5 == 0 && (x % 250) < 180) b = g = r = uint8_t(20 + (x / 250) * 9);
                if ((y % 97) < 3 && (x % 1300) < 900) b = g = r = 250;
                row[3 * x] = b;
                row[3 * x + 1] = g;
                row[3 * x + 2] = r;
            }
        }
        return p;
    }();
    return img;
}

// The picture's rows top first, BGR (JPEG and PNG with png_set_bgr) or RGB (TIFF).
const std::vector<uint8_t>& TopDown(bool rgb)
{
    static std::vector<uint8_t> cache[2];
    std::vector<uint8_t>& out = cache[rgb ? 1 : 0];
    if (!out.empty()) return out;
    const RasterImage& p = Picture();
    out.resize(size_t(kW) * 3 * kH);
    for (int32_t y = 0; y < kH; ++y) {
        const uint8_t* src = p.Row(kH - 1 - y);
        uint8_t* dst = out.data() + size_t(y) * kW * 3;
        for (int32_t x = 0; x < kW; ++x) {
            dst[3 * x] = src[3 * x + (rgb ? 2 : 0)];
            dst[3 * x + 1] = src[3 * x + 1];
            dst[3 * x + 2] = src[3 * x + (rgb ? 0 : 2)];
        }
    }
    return out;
}

std::string g_dir;

std::string PathOf(const char* name) { return g_dir + "/" + name; }

void WriteTiffDirect(const char* path, const std::vector<uint8_t>& rgb, bool predictor);

// The input files, written once.
void MakeFiles()
{
    char tmpl[] = "/tmp/codecs-bench-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    g_dir = tmpl;
    RasterImage jpg(Picture());
    jpg.SetSaveQuality(90);
    RasterImage png(Picture());
    RasterImage tif(Picture());
    tif.SetFormatOptions(5, kFormatTif);
    if (!jpg.SaveToFile(PathOf("photo.jpg").c_str(), kFormatJpg) ||
        !png.SaveToFile(PathOf("photo.png").c_str(), kFormatPng) ||
        !tif.SaveToFile(PathOf("photo-predictor.tif").c_str(), kFormatTif))
        std::abort();
    WriteTiffDirect(PathOf("photo-lzw.tif").c_str(), TopDown(true), false);
}

void RemoveFiles()
{
    for (const char* name : {"photo.jpg", "photo.png", "photo-predictor.tif", "photo-lzw.tif"})
        std::remove(PathOf(name).c_str());
    rmdir(g_dir.c_str());
}

// Where a direct decode puts its rows: a picture buffer as a plain program allocates it (fresh,
// top row first, not cleared), or a fresh bitmap of the kit (bottom row first, the kit's own
// allocation): the library's own work plus nothing but where the rows go, the floor of the
// kit's decoders.
struct Target {
    std::unique_ptr<uint8_t[]> plain;
    RasterImage* bitmap;
    size_t stride = 0;
    int32_t height = 0;
    Target(RasterImage* into, int32_t w, int32_t h) : bitmap(into), stride(size_t(w) * 3), height(h)
    {
        if (bitmap) bitmap->Create(w, h, 24);
        else plain.reset(new uint8_t[stride * size_t(h)]);
    }
    uint8_t* Row(size_t y) { return bitmap ? bitmap->Row(height - 1 - int32_t(y)) : plain.get() + y * stride; }
};

// ---- the libraries, called directly --------------------------------------------------------

void JpegDecodeDirect(const char* path, RasterImage* into)
{
    FILE* f = std::fopen(path, "rb");
    jpeg_decompress_struct d{};
    jpeg_error_mgr e{};
    d.err = jpeg_std_error(&e);
    jpeg_create_decompress(&d);
    jpeg_stdio_src(&d, f);
    jpeg_read_header(&d, TRUE);
    d.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&d);
    Target out(into, int32_t(d.output_width), int32_t(d.output_height));
    JSAMPROW rows[16];
    while (d.output_scanline < d.output_height) {
        const int n = std::min<int>(d.rec_outbuf_height, 16);
        for (int i = 0; i < n; ++i) rows[i] = out.Row(std::min<size_t>(d.output_scanline + i, d.output_height - 1));
        jpeg_read_scanlines(&d, rows, JDIMENSION(n));
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    std::fclose(f);
    benchmark::DoNotOptimize(out.Row(0));
}

std::vector<uint8_t> JpegEncodeDirect(const std::vector<uint8_t>& bgr)
{
    return LibjpegEncodeQ90(bgr.data(), kW, kH, JCS_EXT_BGR);
}

void PngDecodeDirect(const char* path, RasterImage* into)
{
    FILE* f = std::fopen(path, "rb");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_read_info(png, info);
    png_set_bgr(png);
    png_read_update_info(png, info);
    const uint32_t h = png_get_image_height(png, info);
    Target out(into, int32_t(png_get_image_width(png, info)), int32_t(h));
    for (uint32_t y = 0; y < h; ++y) png_read_row(png, out.Row(y), nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    benchmark::DoNotOptimize(out.Row(0));
}

std::vector<uint8_t> PngEncodeDirect(const std::vector<uint8_t>& bgr)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, [](png_structp p, png_bytep d, size_t n) {
        auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
        v->insert(v->end(), d, d + n);
    }, nullptr);
    png_set_IHDR(png, info, kW, kH, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_bgr(png);
    for (int32_t y = 0; y < kH; ++y) png_write_row(png, bgr.data() + size_t(y) * kW * 3);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

void TiffDecodeDirect(const char* path, RasterImage* into)
{
    TIFF* t = TIFFOpen(path, "r");
    uint32_t w = 0, h = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    const size_t line = size_t(TIFFScanlineSize(t));
    Target out(into, int32_t(w), int32_t(h));
    const tstrip_t strips = TIFFNumberOfStrips(t);
    uint32_t rowsPerStrip = h;
    TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    std::vector<uint8_t> strip(into ? size_t(rowsPerStrip) * line : 0);
    for (tstrip_t s = 0; s < strips; ++s) {
        const size_t first = size_t(s) * rowsPerStrip;
        const size_t rows = std::min<size_t>(rowsPerStrip, h - first);
        if (!into) {
            TIFFReadEncodedStrip(t, s, out.Row(first), tmsize_t(rows * line));
            continue;
        }
        // Into the bitmap: RGB to BGR, rows turned over.
        TIFFReadEncodedStrip(t, s, strip.data(), tmsize_t(rows * line));
        for (size_t y = 0; y < rows; ++y) {
            const uint8_t* src = strip.data() + y * line;
            uint8_t* dst = out.Row(first + y);
            for (uint32_t x = 0; x < w; ++x) {
                dst[3 * x] = src[3 * x + 2];
                dst[3 * x + 1] = src[3 * x + 1];
                dst[3 * x + 2] = src[3 * x];
            }
        }
    }
    TIFFClose(t);
    benchmark::DoNotOptimize(out.Row(0));
}

struct MemoryIo {
    std::vector<uint8_t>* bytes;
    size_t pos = 0;
};

tmsize_t TiffRead(thandle_t h, void* buf, tmsize_t n)
{
    auto* m = static_cast<MemoryIo*>(h);
    const size_t k = std::min(size_t(n), m->bytes->size() - std::min(m->pos, m->bytes->size()));
    std::memcpy(buf, m->bytes->data() + m->pos, k);
    m->pos += k;
    return tmsize_t(k);
}
tmsize_t TiffWrite(thandle_t h, void* buf, tmsize_t n)
{
    auto* m = static_cast<MemoryIo*>(h);
    if (m->pos + size_t(n) > m->bytes->size()) m->bytes->resize(m->pos + size_t(n));
    std::memcpy(m->bytes->data() + m->pos, buf, size_t(n));
    m->pos += size_t(n);
    return n;
}
toff_t TiffSeek(thandle_t h, toff_t off, int whence)
{
    auto* m = static_cast<MemoryIo*>(h);
    if (whence == SEEK_SET) m->pos = size_t(off);
    else if (whence == SEEK_CUR) m->pos += size_t(off);
    else m->pos = m->bytes->size() + size_t(off);
    return toff_t(m->pos);
}
int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t h) { return toff_t(static_cast<MemoryIo*>(h)->bytes->size()); }
int TiffMap(thandle_t, void**, toff_t*) { return 0; }
void TiffUnmap(thandle_t, void*, toff_t) {}

void TiffFill(TIFF* t, const std::vector<uint8_t>& rgb, bool predictor)
{
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(kW));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(kH));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    if (predictor) TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
    // Strip by strip from the caller's buffer; libtiff's predictor works on a copy of its own.
    uint32_t rowsPerStrip = 0;
    TIFFGetField(t, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    const size_t line = size_t(kW) * 3;
    std::vector<uint8_t> strip(size_t(rowsPerStrip) * line);
    for (uint32_t first = 0, s = 0; first < uint32_t(kH); first += rowsPerStrip, ++s) {
        const size_t rows = std::min<size_t>(rowsPerStrip, size_t(kH) - first);
        std::memcpy(strip.data(), rgb.data() + first * line, rows * line);
        TIFFWriteEncodedStrip(t, s, strip.data(), tmsize_t(rows * line));
    }
}

void WriteTiffDirect(const char* path, const std::vector<uint8_t>& rgb, bool predictor)
{
    TIFF* t = TIFFOpen(path, "w");
    TiffFill(t, rgb, predictor);
    TIFFClose(t);
}

std::vector<uint8_t> TiffEncodeDirect(const std::vector<uint8_t>& rgb)
{
    std::vector<uint8_t> out;
    MemoryIo io{&out};
    TIFF* t = TIFFClientOpen("bench", "w", &io, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize, TiffMap, TiffUnmap);
    TiffFill(t, rgb, true);
    TIFFClose(t);
    return out;
}

// ---- thread modes --------------------------------------------------------------------------

// One thread: the process on one core and the kit's row threads at 1; all threads: as started.
class ThreadMode {
public:
    explicit ThreadMode(bool one)
    {
        sched_getaffinity(0, sizeof m_saved, &m_saved);
        if (!one) return;
        cpu_set_t single;
        CPU_ZERO(&single);
        const int here = sched_getcpu();
        CPU_SET(here >= 0 ? here : 0, &single);
        sched_setaffinity(0, sizeof single, &single);
        kitops::SetRowThreads(1);
    }
    ~ThreadMode()
    {
        sched_setaffinity(0, sizeof m_saved, &m_saved);
        kitops::SetRowThreads(0);
    }

private:
    cpu_set_t m_saved{};
};

// ---- the ratio table -----------------------------------------------------------------------

struct Row {
    std::vector<double> kitMs, libraryMs, ratio, floorMs, floorRatio;
};
std::map<std::string, Row> g_rows[2];  // [0] one thread, [1] all threads
std::vector<std::string> g_order;

double Median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// kit() against direct(), the library as a plain program calls it. For decoders floor() is the
// library writing into a fresh bitmap of the kit: the floor of the kit's decoders.
void Compare(benchmark::State& state, const char* row, const std::function<void()>& kit,
             const std::function<void()>& direct, const std::function<void()>& floor = {})
{
    const bool one = state.range(0) == 1;
    ThreadMode mode(one);
    Row& r = g_rows[one ? 0 : 1][row];
    if (std::find(g_order.begin(), g_order.end(), row) == g_order.end()) g_order.push_back(row);
    kit();  // warm-up: the file in the page cache, the allocator's pools
    direct();
    if (floor) floor();
    for (auto _ : state) {
        const auto t0 = Clock::now();
        kit();
        const auto t1 = Clock::now();
        direct();
        const auto t2 = Clock::now();
        if (floor) floor();
        const auto t3 = Clock::now();
        const double k = Ms(t0, t1), d = Ms(t1, t2);
        r.kitMs.push_back(k);
        r.libraryMs.push_back(d);
        r.ratio.push_back(d > 0 ? k / d : 0);
        if (floor) {
            r.floorMs.push_back(Ms(t2, t3));
            r.floorRatio.push_back(Ms(t2, t3) > 0 ? k / Ms(t2, t3) : 0);
        }
    }
    state.counters["ratio"] = Median(r.ratio);
    state.counters["kit_ms"] = Median(r.kitMs);
    state.counters["library_ms"] = Median(r.libraryMs);
    if (floor) state.counters["ratio_to_floor"] = Median(r.floorRatio);
}

void KitLoad(const std::string& path, uint32_t id)
{
    RasterImage img;
    if (!img.LoadFromFile(path.c_str(), id)) std::abort();
    benchmark::DoNotOptimize(img.Bits());
}

void KitEncode(RasterImage& img, uint32_t id)
{
    std::vector<uint8_t> out;
    if (!img.Encode(out, id)) std::abort();
    benchmark::DoNotOptimize(out.data());
}

void DecodeRow(benchmark::State& state, const char* row, const char* file, uint32_t id,
               void (*direct)(const char*, RasterImage*))
{
    const std::string path = PathOf(file);
    Compare(state, row, [&] { KitLoad(path, id); }, [&] { direct(path.c_str(), nullptr); },
            [&] {
                RasterImage bitmap;
                direct(path.c_str(), &bitmap);
            });
}

void BM_JpegDecode(benchmark::State& state)
{
    DecodeRow(state, "JPEG decode q90 4:2:0 (file)", "photo.jpg", kFormatJpg, JpegDecodeDirect);
}

void BM_PngDecode(benchmark::State& state)
{
    DecodeRow(state, "PNG decode zlib 6 (file)", "photo.png", kFormatPng, PngDecodeDirect);
}

void BM_TiffLzwDecode(benchmark::State& state)
{
    DecodeRow(state, "TIFF decode LZW (file)", "photo-lzw.tif", kFormatTif, TiffDecodeDirect);
}

void BM_TiffLzwPredictorDecode(benchmark::State& state)
{
    DecodeRow(state, "TIFF decode LZW+predictor (file)", "photo-predictor.tif", kFormatTif, TiffDecodeDirect);
}

void BM_JpegEncode(benchmark::State& state)
{
    RasterImage img(Picture());
    img.SetSaveQuality(90);
    const std::vector<uint8_t>& bgr = TopDown(false);
    Compare(state, "JPEG encode q90", [&] { KitEncode(img, kFormatJpg); },
            [&] { benchmark::DoNotOptimize(JpegEncodeDirect(bgr)); });
}

// Bytes written by the kit and by libpng at the same level, for the table.
size_t g_pngKitBytes = 0, g_pngLibpngBytes = 0;

void BM_PngEncode(benchmark::State& state)
{
    RasterImage img(Picture());
    const std::vector<uint8_t>& bgr = TopDown(false);
    std::vector<uint8_t> kitBytes;
    if (!img.Encode(kitBytes, kFormatPng)) std::abort();
    g_pngKitBytes = kitBytes.size();
    g_pngLibpngBytes = PngEncodeDirect(bgr).size();
    Compare(state, "PNG encode level 6", [&] { KitEncode(img, kFormatPng); },
            [&] { benchmark::DoNotOptimize(PngEncodeDirect(bgr)); });
}

void BM_TiffLzwEncode(benchmark::State& state)
{
    RasterImage img(Picture());
    img.SetFormatOptions(5, kFormatTif);
    const std::vector<uint8_t>& rgb = TopDown(true);
    Compare(state, "TIFF encode LZW+predictor", [&] { KitEncode(img, kFormatTif); },
            [&] { benchmark::DoNotOptimize(TiffEncodeDirect(rgb)); });
}

// Arg 1: one thread, 0: all threads. Iterations fixed so that every row has the same count of
// ratios whatever the load.
#define CODEC_ROW(fn, n) BENCHMARK(fn)->Arg(1)->Arg(0)->ArgName("one_thread")->Iterations(n)->Unit(benchmark::kMillisecond)
CODEC_ROW(BM_JpegDecode, 15);
CODEC_ROW(BM_PngDecode, 9);
CODEC_ROW(BM_TiffLzwDecode, 11);
CODEC_ROW(BM_TiffLzwPredictorDecode, 11);
CODEC_ROW(BM_JpegEncode, 9);
CODEC_ROW(BM_PngEncode, 5);
CODEC_ROW(BM_TiffLzwEncode, 9);

void PrintTable()
{
    std::printf("\nCodec rows: medians of kit ms / library ms = ratio; decoders also against the library\n"
                "writing into a fresh bitmap of the kit (the floor). Goal: decoders <= 1.1, encoders <= 1.05.\n");
    std::printf("%-34s %-13s %26s %26s\n", "row", "reference", "one thread", "all threads");
    for (const std::string& name : g_order) {
        for (int fl = 0; fl < 2; ++fl) {
            if (fl && g_rows[0][name].floorMs.empty()) continue;
            std::printf("%-34s %-13s", fl ? "" : name.c_str(), fl ? "into bitmap" : "plain program");
            for (int m = 0; m < 2; ++m) {
                const Row& r = g_rows[m][name];
                char cell[64];
                if (r.kitMs.empty()) std::snprintf(cell, sizeof cell, "-");
                else if (fl)
                    std::snprintf(cell, sizeof cell, "%.1f / %.1f = %.2fx", Median(r.kitMs), Median(r.floorMs),
                                  Median(r.floorRatio));
                else
                    std::snprintf(cell, sizeof cell, "%.1f / %.1f = %.2fx", Median(r.kitMs), Median(r.libraryMs),
                                  Median(r.ratio));
                std::printf(" %26s", cell);
            }
            std::printf("\n");
        }
    }
    if (g_pngKitBytes)
        std::printf("PNG level 6 output: kit %zu bytes, libpng %zu bytes (%.3fx)\n", g_pngKitBytes, g_pngLibpngBytes,
                    double(g_pngKitBytes) / double(g_pngLibpngBytes));
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    MakeFiles();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    RemoveFiles();
    PrintTable();
    return 0;
}
