// pdf_create_bench.cpp: PdfLib writing scanned-page PDFs, against the floor of reading the
// same files once.
//
//   BM_ReadFloor          reads the 25 files once (the floor)
//   BM_Create20Jpeg       20 A4 JPEG pages (the goal: under 0.5 s, peak memory under 64 MB)
//   BM_Create20Jpeg5Tiff  the same 20 pages and 5 TIFF pages
//
// Counters: ms (one document), floor_ms (reading its files, measured in the same run), ratio
// (ms / floor_ms), peak_MB (the process's peak resident size while writing the document) and
// peak_extra_MB (that peak above the size before the document).
//
// The pages: 10 colour and 5 grey JPEGs of 2480 x 3508 (A4 at 300 dpi), 3 colour JPEGs of
// 1654 x 2339 (200 dpi), one progressive and one Adobe CMYK; TIFFs: one-strip G4, G4 in
// 64-row strips, a three-page G4, 24-bit LZW and 8-bit grey LZW, all A4 at 300 dpi.
#include "fixture_images.h"
#include "pdfbuilder/pdf_lib.h"

#include <benchmark/benchmark.h>

#include <tiffio.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Page {
    std::string type;
    std::string path;
};

struct Fixture {
    TempDir dir;
    std::vector<Page> jpegs;
    std::vector<Page> tiffs;

    Fixture()
    {
        const auto jpeg = [&](const std::string& name, JpegSpec spec) {
            WriteJpeg(dir / name, spec);
            jpegs.push_back({"jpeg", dir / name});
        };
        for (int i = 0; i < 10; ++i)
            jpeg("colour" + std::to_string(i) + ".jpg", {.width = 2480, .height = 3508, .components = 3,
                                                          .quality = 75, .seed = unsigned(i + 1)});
        for (int i = 0; i < 5; ++i)
            jpeg("grey" + std::to_string(i) + ".jpg", {.width = 2480, .height = 3508, .components = 1,
                                                        .quality = 75, .seed = unsigned(i + 20)});
        for (int i = 0; i < 3; ++i)
            jpeg("small" + std::to_string(i) + ".jpg", {.width = 1654, .height = 2339, .components = 3,
                                                         .quality = 75, .seed = unsigned(i + 40)});
        jpeg("progressive.jpg", {.width = 2480, .height = 3508, .components = 3, .progressive = true, .quality = 75});
        jpeg("cmyk.jpg", {.width = 2480, .height = 3508, .components = 4, .quality = 75});

        const auto tiff = [&](const std::string& name, TiffSpec spec) {
            WriteTiff(dir / name, spec);
            tiffs.push_back({"tiff", dir / name});
        };
        const TiffSpec g4{.width = 2480, .height = 3508, .photometric = PHOTOMETRIC_MINISWHITE, .bitsPerSample = 1,
                          .compression = COMPRESSION_CCITTFAX4};
        tiff("g4.tif", g4);
        TiffSpec strips = g4;
        strips.rowsPerStrip = 64;
        tiff("g4strips.tif", strips);
        TiffSpec pages = g4;
        pages.pages = 3;
        tiff("g4pages.tif", pages);
        tiff("rgb.tif", {.width = 2480, .height = 3508, .photometric = PHOTOMETRIC_RGB, .samplesPerPixel = 3,
                         .compression = COMPRESSION_LZW, .rowsPerStrip = 16});
        tiff("grey.tif", {.width = 2480, .height = 3508, .compression = COMPRESSION_LZW, .rowsPerStrip = 16});
    }
};

Fixture& Files()
{
    static Fixture fixture;
    return fixture;
}

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Reads every file once, in blocks as the layer does.
uint64_t ReadAll(const std::vector<Page>& pages)
{
    std::vector<char> block(1 << 16);
    uint64_t total = 0;
    for (const Page& p : pages) {
        FILE* f = std::fopen(p.path.c_str(), "rb");
        if (!f) continue;
        for (size_t n; (n = std::fread(block.data(), 1, block.size(), f)) > 0;) total += n;
        std::fclose(f);
    }
    return total;
}

double FloorSeconds(const std::vector<Page>& pages)
{
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ReadAll(pages));
        best = std::min(best, Seconds(std::chrono::steady_clock::now() - t0));
    }
    return best;
}

void WriteBook(const std::vector<Page>& pages, const std::string& out)
{
    PdfLib pdf;
    pdf.SetParameter("compatibility", "1.4");
    if (pdf.OpenFile(out) == -1) throw PdfLibException(kPdfErrIO, "cannot create " + out);
    for (const Page& p : pages) {
        pdf.BeginPage(595.0f, 842.0f);
        const int h = pdf.OpenImageFile(p.type, p.path, "", 1);
        pdf.PlaceImage(h, 0.0f, 0.0f, 0.2358f);
        pdf.CloseImage(h);
        pdf.EndPage();
    }
    pdf.Close();
}

// Resident sizes from /proc/self/status, in MB; the peak can be reset (Linux 4.0 and later).
double StatusMb(const char* key)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key, 0) == 0) return std::stod(line.substr(std::string(key).size())) / 1024.0;
    return 0;
}

bool ResetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return bool(clear);
}

void RunBook(benchmark::State& state, const std::vector<Page>& pages)
{
    const double floor = FloorSeconds(pages);
    const std::string out = Files().dir / "book.pdf";
    double total = 0;
    double peak = 0;
    double extra = 0;
    int runs = 0;
    for (auto _ : state) {
        const double before = StatusMb("VmRSS:");
        const bool reset = ResetPeak();
        const auto t0 = std::chrono::steady_clock::now();
        WriteBook(pages, out);
        total += Seconds(std::chrono::steady_clock::now() - t0);
        if (reset) {
            peak = std::max(peak, StatusMb("VmHWM:"));
            extra = std::max(extra, StatusMb("VmHWM:") - before);
        }
        ++runs;
    }
    const double ms = total / runs * 1000.0;
    state.counters["ms"] = ms;
    state.counters["floor_ms"] = floor * 1000.0;
    state.counters["ratio"] = ms / (floor * 1000.0);
    state.counters["peak_MB"] = peak;
    state.counters["peak_extra_MB"] = extra;
}

void BM_ReadFloor(benchmark::State& state)
{
    std::vector<Page> all = Files().jpegs;
    all.insert(all.end(), Files().tiffs.begin(), Files().tiffs.end());
    uint64_t bytes = 0;
    for (auto _ : state) bytes += ReadAll(all);
    state.SetBytesProcessed(int64_t(bytes));
}

void BM_Create20Jpeg(benchmark::State& state)
{
    RunBook(state, Files().jpegs);
}

void BM_Create20Jpeg5Tiff(benchmark::State& state)
{
    std::vector<Page> all = Files().jpegs;
    all.insert(all.end(), Files().tiffs.begin(), Files().tiffs.end());
    RunBook(state, all);
}

BENCHMARK(BM_ReadFloor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Create20Jpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Create20Jpeg5Tiff)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
