// TIFF pages in tiles against the same pages in strips: decode time and peak memory of the kit.
//
//   A4 pages at 300 dpi (2480 x 3508), written at start by the kit and turned into tiles
//   (256 x 256) and strips by libtiff's tiffcp with the same compression: a blank and a text
//   page at 1 bit (G4), a text page in 8-bit grey (LZW), a palette page (LZW) and a photo in
//   RGB (Deflate); then pages that take libtiff's RGBA reader (separate planes, 16-bit RGB,
//   CMYK, grey with alpha) in strips, tiles and one strip per page.
//
// Each file decodes from memory several times in this process (the minimum and the median
// are printed) and once in a child process, whose growth of the peak resident size over the
// decode is the peak printed (MB; large blocks are mapped on their own, so freed ones are not
// reused unseen). The ratio tiles / strips is the goal: about 1 in time and
// memory. The bitmap's own size is printed beside it.
//
//   bench_tiff_pages_bench [runs]        (default 7; needs tiffcp from libtiff-tools)
#include "kit/raster_image.h"

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int32_t kW = 2480, kH = 3508;

std::string g_dir;

std::string PathOf(const std::string& name) { return g_dir + "/" + name; }

std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

bool Run(const std::string& command)
{
    const std::string quiet = command + " 2>/dev/null";
    return std::system(quiet.c_str()) == 0;
}

// Lines of word-like dark boxes on white, the look of a typed page.
void DrawText(RasterImage& img, bool bilevel)
{
    uint32_t seed = 7;
    for (int32_t line = 300; line + 40 < kH - 300; line += 70) {
        for (int32_t x = 250; x < kW - 250;) {
            seed = seed * 1103515245u + 12345u;
            const int32_t word = 30 + int32_t((seed >> 16) % 160);
            for (int32_t y = line; y < line + 36; ++y) {
                uint8_t* row = img.Row(kH - 1 - y);
                for (int32_t c = x; c < std::min(x + word, kW - 250); ++c) {
                    if (((c / 3) + (y / 4)) % 5 == 0) continue;  // gaps between the strokes
                    if (bilevel) row[c / 8] = uint8_t(row[c / 8] & ~(0x80 >> (c % 8)));
                    else row[c] = uint8_t(40 + (c + y) % 30);
                }
            }
            x += word + 25;
        }
    }
}

RasterImage Page(const std::string& kind)
{
    if (kind == "blank1" || kind == "text1") {
        RasterImage img(kW, kH, 1);
        img.SetPaletteEntry(0, 0, 0, 0);
        img.SetPaletteEntry(1, 255, 255, 255);
        std::memset(img.Bits(), 0xFF, img.ImageSize());
        if (kind == "text1") DrawText(img, true);
        return img;
    }
    if (kind == "text8" || kind == "palette8") {
        RasterImage img(kW, kH, 8);
        img.SetGrayscalePalette();
        std::memset(img.Bits(), 0xF0, img.ImageSize());
        DrawText(img, false);
        if (kind == "palette8") img.SetPaletteEntry(0xF0, 250, 245, 225);
        return img;
    }
    RasterImage img(kW, kH, 24);
    uint32_t seed = 99;
    for (int32_t y = 0; y < kH; ++y) {
        uint8_t* row = img.Row(y);
        for (int32_t x = 0; x < kW; ++x) {
            seed = seed * 1103515245u + 12345u;
            const int noise = int(seed >> 29);
            row[3 * x] = uint8_t((x / 16 + noise) & 255);
            row[3 * x + 1] = uint8_t((y / 12 + noise) & 255);
            row[3 * x + 2] = uint8_t(((x + y) / 20 + noise) & 255);
        }
    }
    return img;
}

struct Entry {
    std::string name, file;
};

double DecodeMs(const std::vector<uint8_t>& data, std::string* error, int32_t* bpp)
{
    RasterImage img;
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = img.Decode(data.data(), data.size(), kFormatTif);
    const auto t1 = std::chrono::steady_clock::now();
    if (!ok && error) *error = img.LastErrorText();
    if (bpp) *bpp = ok ? img.BitsPerPixel() + (img.HasAlpha() ? 8 : 0) : 0;
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

// Growth of the peak resident size over one decode, in a child of its own (MB).
double PeakMb(const std::vector<uint8_t>& data)
{
    int pipeFd[2];
    if (pipe(pipeFd) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFd[0]);
        // The parent's freed blocks go back first, so that the decode cannot reuse pages that
        // were already resident.
        malloc_trim(0);
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        RasterImage img;
        img.Decode(data.data(), data.size(), kFormatTif);
        getrusage(RUSAGE_SELF, &after);
        const double mb = double(after.ru_maxrss - before.ru_maxrss) / 1024.0;
        if (write(pipeFd[1], &mb, sizeof mb) != sizeof mb) _exit(1);
        _exit(0);
    }
    close(pipeFd[1]);
    double mb = -1;
    if (read(pipeFd[0], &mb, sizeof mb) != sizeof mb) mb = -1;
    close(pipeFd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return mb;
}

void Measure(const Entry& e, int runs, double* medianOut = nullptr, double* peakOut = nullptr)
{
    const std::vector<uint8_t> data = ReadAll(PathOf(e.file));
    if (data.empty()) {
        std::printf("%-28s (not written)\n", e.name.c_str());
        return;
    }
    std::vector<double> ms;
    std::string error;
    int32_t bpp = 0;
    for (int i = 0; i < runs; ++i) ms.push_back(DecodeMs(data, &error, &bpp));
    std::sort(ms.begin(), ms.end());
    const double peak = PeakMb(data);
    std::printf("%-28s %8zu B  %2d bit  min %8.1f ms  median %8.1f ms  peak %7.1f MB%s%s\n", e.name.c_str(),
                data.size(), bpp, ms.front(), ms[ms.size() / 2], peak, error.empty() ? "" : "  ", error.c_str());
    if (medianOut) *medianOut = ms[ms.size() / 2];
    if (peakOut) *peakOut = peak;
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    // Every large block is mapped and unmapped on its own (glibc would otherwise raise its
    // threshold after the first large free and serve later ones from pages already resident).
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    if (!Run("tiffcp -h >/dev/null") && !Run("command -v tiffcp >/dev/null")) {
        std::printf("tiffcp is not installed (libtiff-tools)\n");
        return 0;
    }
    char tmpl[] = "/tmp/tiff_pages_bench_XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    g_dir = tmpl;

    struct Twin {
        const char* kind;
        uint32_t word;  // the kit's TIFF option word for the source
        const char* tiffcp;
    } twins[] = {
        {"blank1", 4, "-c g4"}, {"text1", 4, "-c g4"}, {"text8", 5, "-c lzw:2"},
        {"palette8", 5, "-c lzw"}, {"photo24", 8, "-c zip:2"},
    };
    std::printf("A4 at 300 dpi, %d decodes each; tiles 256 x 256\n", runs);
    for (const Twin& t : twins) {
        RasterImage img = Page(t.kind);
        img.SetFormatOptions(t.word, kFormatTif);
        const std::string src = PathOf(std::string(t.kind) + "-src.tif");
        if (!img.SaveToFile(src.c_str(), kFormatTif)) return 1;
        const std::string strips = std::string(t.kind) + "-strips.tif", tiles = std::string(t.kind) + "-tiles.tif";
        Run("tiffcp -s " + std::string(t.tiffcp) + " " + src + " " + PathOf(strips));
        Run("tiffcp -t -w 256 -l 256 " + std::string(t.tiffcp) + " " + src + " " + PathOf(tiles));
        double ms[2] = {0, 0}, mb[2] = {0, 0};
        std::printf("-- %s (bitmap %.1f MB, %s)\n", t.kind, img.ImageSize() / 1048576.0, t.tiffcp);
        Measure({"  strips", strips}, runs, &ms[0], &mb[0]);
        Measure({"  tiles", tiles}, runs, &ms[1], &mb[1]);
        if (ms[0] > 0 && mb[0] > 0)
            std::printf("  tiles / strips: time %.2f, peak %.2f\n", ms[1] / ms[0], mb[1] / mb[0]);
    }

    // Layouts that libtiff's RGBA reader converts, each in strips, tiles and one strip.
    RasterImage photo = Page("photo24");
    photo.SetFormatOptions(8, kFormatTif);
    const std::string photoSrc = PathOf("photo24-src.tif");
    std::printf("-- the RGBA reader's layouts (bitmap %.1f MB at 24 bits)\n", photo.ImageSize() / 1048576.0);
    const std::string magick = "convert " + photoSrc;
    Run("tiffcp -p separate -c zip " + photoSrc + " " + PathOf("planes-strips.tif"));
    Run(magick + " -depth 16 -compress zip " + PathOf("rgb16-strips.tif"));
    Run(magick + " -colorspace CMYK -compress zip " + PathOf("cmyk-strips.tif"));
    Run(magick + " -colorspace gray -alpha set -channel A -evaluate set 50% +channel -compress zip " +
        PathOf("greyalpha-strips.tif"));
    for (const char* layout : {"planes", "rgb16", "cmyk", "greyalpha"}) {
        const std::string strips = std::string(layout) + "-strips.tif";
        Run("tiffcp -t -w 256 -l 256 " + PathOf(strips) + " " + PathOf(std::string(layout) + "-tiles.tif"));
        Run("tiffcp -r 100000 " + PathOf(strips) + " " + PathOf(std::string(layout) + "-onestrip.tif"));
        Measure({std::string(layout) + " strips", strips}, runs);
        Measure({std::string(layout) + " tiles", std::string(layout) + "-tiles.tif"}, runs);
        Measure({std::string(layout) + " one strip", std::string(layout) + "-onestrip.tif"}, runs);
    }
    Run("rm -rf " + g_dir);
    return 0;
}
