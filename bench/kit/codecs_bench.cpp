// Decode and encode of a 24-bit 4000 x 3000 picture as JPEG, PNG and LZW TIFF through the kit,
// each against the same library called directly on the same bytes in the same run.
// Counter "ratio" = kit time / library time; the goal is at most 1.1.
#include "kit/raster_image.h"
#include "kit/raster_stream.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kW = 4000, kH = 3000;

// A photo-like picture: smooth ramps with a little noise.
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
                row[3 * x] = uint8_t((x / 16 + noise) & 255);
                row[3 * x + 1] = uint8_t((y / 12 + noise) & 255);
                row[3 * x + 2] = uint8_t(((x + y) / 28 + noise) & 255);
            }
        }
        return p;
    }();
    return img;
}

// The picture's rows top first, as a program hands them to a library: BGR (JPEG, PNG with
// png_set_bgr) or RGB (TIFF).
std::vector<uint8_t> TopDown(bool rgb)
{
    const RasterImage& p = Picture();
    std::vector<uint8_t> out(size_t(kW) * 3 * kH);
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

std::vector<uint8_t> KitEncode(uint32_t id)
{
    RasterImage img(Picture());
    if (id == kFormatTif) img.SetFormatOptions(5, kFormatTif);  // LZW
    std::vector<uint8_t> out;
    img.Encode(out, id);
    return out;
}

// ---- the libraries, called directly --------------------------------------------------------

std::vector<uint8_t> JpegEncodeDirect(const std::vector<uint8_t>& bgr)
{
    jpeg_compress_struct c{};
    jpeg_error_mgr e{};
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buf, &size);
    c.image_width = kW;
    c.image_height = kH;
    c.input_components = 3;
    c.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(bgr.data()) + size_t(c.next_scanline) * kW * 3;
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<uint8_t> out(buf, buf + size);
    jpeg_destroy_compress(&c);
    free(buf);
    return out;
}

void JpegDecodeDirect(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& out)
{
    jpeg_decompress_struct d{};
    jpeg_error_mgr e{};
    d.err = jpeg_std_error(&e);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, bytes.data(), (unsigned long)bytes.size());
    jpeg_read_header(&d, TRUE);
    d.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&d);
    out.resize(size_t(d.output_width) * 3 * d.output_height);
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = out.data() + size_t(d.output_scanline) * d.output_width * 3;
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
}

struct MemoryIo {
    std::vector<uint8_t>* bytes;
    size_t pos = 0;
};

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

void PngDecodeDirect(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& out)
{
    MemoryIo io{const_cast<std::vector<uint8_t>*>(&bytes)};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_read_fn(png, &io, [](png_structp p, png_bytep d, size_t n) {
        auto* m = static_cast<MemoryIo*>(png_get_io_ptr(p));
        std::memcpy(d, m->bytes->data() + m->pos, n);
        m->pos += n;
    });
    png_read_info(png, info);
    png_set_bgr(png);
    png_read_update_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    const uint32_t h = png_get_image_height(png, info);
    out.resize(rowBytes * h);
    for (uint32_t y = 0; y < h; ++y) png_read_row(png, out.data() + y * rowBytes, nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
}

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

std::vector<uint8_t> TiffEncodeDirect(const std::vector<uint8_t>& rgb)
{
    std::vector<uint8_t> out;
    MemoryIo io{&out};
    TIFF* t = TIFFClientOpen("bench", "w", &io, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize, TiffMap, TiffUnmap);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(kW));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(kH));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
    for (int32_t y = 0; y < kH; ++y)
        TIFFWriteScanline(t, const_cast<uint8_t*>(rgb.data()) + size_t(y) * kW * 3, uint32_t(y), 0);
    TIFFClose(t);
    return out;
}

void TiffDecodeDirect(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& out)
{
    MemoryIo io{const_cast<std::vector<uint8_t>*>(&bytes)};
    TIFF* t = TIFFClientOpen("bench", "rm", &io, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize, TiffMap, TiffUnmap);
    uint32_t w = 0, h = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    const size_t line = size_t(TIFFScanlineSize(t));
    out.resize(line * h);
    for (uint32_t y = 0; y < h; ++y) TIFFReadScanline(t, out.data() + y * line, y, 0);
    TIFFClose(t);
}

// ---- benchmarks ---------------------------------------------------------------------------

template <typename Kit, typename Direct>
void Compare(benchmark::State& state, Kit kit, Direct direct)
{
    double kitSeconds = 0, directSeconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        kit();
        const auto t1 = Clock::now();
        direct();
        const auto t2 = Clock::now();
        kitSeconds += std::chrono::duration<double>(t1 - t0).count();
        directSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ratio"] = directSeconds > 0 ? kitSeconds / directSeconds : 0;
    state.counters["kit_ms"] = kitSeconds * 1000 / double(state.iterations());
    state.counters["library_ms"] = directSeconds * 1000 / double(state.iterations());
}

void BM_JpegDecode(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = KitEncode(kFormatJpg);
    Compare(state, [&] { RasterImage img; benchmark::DoNotOptimize(img.Decode(bytes.data(), bytes.size(), kFormatJpg)); },
            [&] {
                // A fresh picture buffer per decode, as the kit allocates one per image.
                std::vector<uint8_t> buffer;
                JpegDecodeDirect(bytes, buffer);
                benchmark::DoNotOptimize(buffer.data());
            });
}

void BM_JpegEncode(benchmark::State& state)
{
    RasterImage img(Picture());
    const std::vector<uint8_t> bgr = TopDown(false);
    Compare(state, [&] { std::vector<uint8_t> out; benchmark::DoNotOptimize(img.Encode(out, kFormatJpg)); },
            [&] { benchmark::DoNotOptimize(JpegEncodeDirect(bgr)); });
}

void BM_PngDecode(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = KitEncode(kFormatPng);
    Compare(state, [&] { RasterImage img; benchmark::DoNotOptimize(img.Decode(bytes.data(), bytes.size(), kFormatPng)); },
            [&] {
                // A fresh picture buffer per decode, as the kit allocates one per image.
                std::vector<uint8_t> buffer;
                PngDecodeDirect(bytes, buffer);
                benchmark::DoNotOptimize(buffer.data());
            });
}

void BM_PngEncode(benchmark::State& state)
{
    RasterImage img(Picture());
    const std::vector<uint8_t> bgr = TopDown(false);
    Compare(state, [&] { std::vector<uint8_t> out; benchmark::DoNotOptimize(img.Encode(out, kFormatPng)); },
            [&] { benchmark::DoNotOptimize(PngEncodeDirect(bgr)); });
}

void BM_TiffLzwDecode(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = KitEncode(kFormatTif);
    Compare(state, [&] { RasterImage img; benchmark::DoNotOptimize(img.Decode(bytes.data(), bytes.size(), kFormatTif)); },
            [&] {
                // A fresh picture buffer per decode, as the kit allocates one per image.
                std::vector<uint8_t> buffer;
                TiffDecodeDirect(bytes, buffer);
                benchmark::DoNotOptimize(buffer.data());
            });
}

void BM_TiffLzwEncode(benchmark::State& state)
{
    RasterImage img(Picture());
    img.SetFormatOptions(5, kFormatTif);
    const std::vector<uint8_t> rgb = TopDown(true);
    Compare(state, [&] { std::vector<uint8_t> out; benchmark::DoNotOptimize(img.Encode(out, kFormatTif)); },
            [&] { benchmark::DoNotOptimize(TiffEncodeDirect(rgb)); });
}

BENCHMARK(BM_JpegDecode)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_JpegEncode)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PngDecode)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PngEncode)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TiffLzwDecode)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TiffLzwEncode)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
