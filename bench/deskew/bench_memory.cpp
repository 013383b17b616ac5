// bench_memory.cpp: the peak memory and time of one large page, through the kit's decoder alone and
// through the whole call, each measured by a fresh process (run the modes one per process).
//
//   bench_memory make OUT [SIZE [KIND]]  draw a page: SIDE or WIDTHxHEIGHT (default 16000), KIND grey
//                                      (default), colour or bilevel; white (or cream) paper, lines of
//                                      word-like dark strokes tilted by 1.3 degrees, on a colour page
//                                      some coloured blocks too. The format is OUT's extension (.png,
//                                      .jpg at quality 90, .tif: G4 for bilevel pages, else LZW)
//   bench_memory kit FILE              decode FILE with the kit (format from the data)
//   bench_memory call SRC DST [MAXSKEW FINDEDGES CROP]   AutoDeskewImage (default 12 1 1)
//
// Each mode prints one line: the mode, the peak resident size of the process (MB, getrusage) and
// the time of the work in milliseconds. The process's own start (libraries) is in both peaks.
#include "deskew/dorvane.h"
#include "deskew/picture_io.h"
#include "kit/raster_image.h"
#include "kit/raster_types.h"
#include "kit/safe_file.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double PeakMb()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_maxrss) / 1024.0;
}

double Ms(Clock::time_point a) { return std::chrono::duration<double, std::milli>(Clock::now() - a).count(); }

std::string Extension(const std::string& name)
{
    const size_t dot = name.find_last_of('.');
    std::string e = dot == std::string::npos ? "" : name.substr(dot + 1);
    for (char& c : e) c = char(std::tolower(static_cast<unsigned char>(c)));
    return e;
}

int Make(const char* out, const char* size, const std::string& kind)
{
    int width = 16000, height = 16000;
    if (size && std::sscanf(size, "%dx%d", &width, &height) != 2) height = width = std::atoi(size);
    const bool bilevel = kind == "bilevel", colour = kind == "colour";
    if (width < 64 || height < 64 || (!bilevel && !colour && kind != "grey")) return 2;
    RasterImage img;
    if (!img.Create(width, height, bilevel ? 1 : colour ? 24 : 8)) return 2;
    if (bilevel) {
        img.SetPaletteEntry(0, 0, 0, 0);
        img.SetPaletteEntry(1, 255, 255, 255);
    } else if (!colour) {
        img.SetGrayscalePalette();
    }
    img.SetResolutionX(600);
    img.SetResolutionY(600);
    // Paper: white, or cream on a colour page; rows count from the top here.
    for (int y = 0; y < height; ++y) {
        uint8_t* row = img.Row(height - 1 - y);
        if (!colour) {
            std::memset(row, 255, img.Stride());
            continue;
        }
        for (int x = 0; x < width; ++x) row[3 * x] = 225, row[3 * x + 1] = 245, row[3 * x + 2] = 250;
    }
    const auto ink = [&](int x, int y, uint8_t r, uint8_t g, uint8_t b) {
        if (y < 0 || y >= height) return;
        uint8_t* row = img.Row(height - 1 - y);
        if (bilevel)
            row[x >> 3] = uint8_t(row[x >> 3] & ~(0x80u >> (x & 7)));
        else if (colour)
            row[3 * x] = b, row[3 * x + 1] = g, row[3 * x + 2] = r;
        else
            row[x] = 40;
    };
    uint64_t state = 12345;
    const auto next = [&](int n) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return int((state >> 33) % uint64_t(n));
    };
    const double slope = std::tan(1.3 * 3.14159265358979 / 180.0);
    const int margin = std::min(width, height) / 12, lineHeight = 36, pitch = 110;
    int line = 0;
    for (int top = margin; top + pitch < height - margin; top += pitch, ++line) {
        // Every seventh line of a colour page is a coloured block the width of the text.
        const bool block = colour && line % 7 == 3;
        const uint8_t r = block ? uint8_t(60 + next(160)) : 30, g = block ? uint8_t(60 + next(160)) : 40,
                      b = block ? uint8_t(60 + next(160)) : 110;
        for (int x = margin; x < width - margin;) {
            const int word = block ? width : 60 + next(500);
            for (int c = x; c < std::min(x + word, width - margin); ++c) {
                const int y0 = top + int(std::lround(c * slope)) - int(margin * slope);
                for (int y = y0; y < y0 + (block ? pitch - 20 : lineHeight); ++y) ink(c, y, r, g, b);
            }
            x += word + 40 + next(60);
        }
    }
    const std::string ext = Extension(out);
    uint32_t format = kFormatPng;
    if (ext == "jpg" || ext == "jpeg") {
        format = kFormatJpg;
        img.SetSaveQuality(90);
    } else if (ext == "tif" || ext == "tiff") {
        format = kFormatTif;
        img.SetFormatOptions(bilevel ? 4 : 5, kFormatTif);
    } else if (ext != "png") {
        return 2;
    }
    std::vector<uint8_t> bytes;
    if (!img.Encode(bytes, format)) return 2;
    std::string error;
    if (!WriteFileSafely(out, bytes.data(), bytes.size(), &error)) return 2;
    std::printf("made %s: %d x %d %s, %zu bytes\n", out, width, height, kind.c_str(), bytes.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "make" && argc >= 3) return Make(argv[2], argc > 3 ? argv[3] : nullptr, argc > 4 ? argv[4] : "grey");
    if (mode == "kit" && argc >= 3) {
        const std::vector<uint8_t> data = dorvane::ReadWholeFile(argv[2]);
        const auto t = Clock::now();
        RasterImage img;
        const bool ok = img.Decode(data.data(), data.size(), kFormatUnknown);
        const double ms = Ms(t);
        std::printf("kit   peak %7.1f MB  %8.1f ms  %s\n", PeakMb(), ms, ok ? "ok" : "failed");
        return ok ? 0 : 1;
    }
    if (mode == "call" && argc >= 4) {
        const int maxSkew = argc > 4 ? std::atoi(argv[4]) : 12;
        const int edges = argc > 5 ? std::atoi(argv[5]) : 1;
        const int crop = argc > 6 ? std::atoi(argv[6]) : 1;
        const auto t = Clock::now();
        const int32_t r = AutoDeskewImage(argv[2], argv[3], maxSkew, edges, crop);
        const double ms = Ms(t);
        std::printf("call  peak %7.1f MB  %8.1f ms  result %d\n", PeakMb(), ms, r);
        return r == 1 ? 0 : 1;
    }
    std::fprintf(stderr, "usage: bench_memory make OUT [SIDE|WxH [grey|colour|bilevel]] | kit FILE | call SRC DST [MAXSKEW FINDEDGES CROP]\n");
    return 2;
}
