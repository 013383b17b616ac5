// bench_memory.cpp: the peak memory and time of one large page, through the kit's decoder alone and
// through the whole call, each measured by a fresh process (run the modes one per process).
//
//   bench_memory make OUT.png [SIDE]   draw a grey page SIDE x SIDE (default 16000): white paper,
//                                      lines of word-like dark strokes tilted by 1.3 degrees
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

int Make(const char* out, int side)
{
    RasterImage img;
    if (!img.Create(side, side, 8)) return 2;
    img.SetGrayscalePalette();
    img.SetResolutionX(600);
    img.SetResolutionY(600);
    for (int y = 0; y < side; ++y) std::memset(img.Row(y), 255, size_t(side));
    uint64_t state = 12345;
    const auto next = [&](int n) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return int((state >> 33) % uint64_t(n));
    };
    const double slope = std::tan(1.3 * 3.14159265358979 / 180.0);
    const int margin = side / 12, lineHeight = 36, pitch = 110;
    for (int top = margin; top + pitch < side - margin; top += pitch) {
        for (int x = margin; x < side - margin;) {
            const int word = 60 + next(500);
            for (int c = x; c < std::min(x + word, side - margin); ++c) {
                const int y0 = top + int(std::lround(c * slope)) - int(margin * slope);
                for (int y = y0; y < y0 + lineHeight; ++y)
                    if (y >= 0 && y < side) img.Row(side - 1 - y)[c] = 40;
            }
            x += word + 40 + next(60);
        }
    }
    std::vector<uint8_t> bytes;
    if (!img.Encode(bytes, kFormatPng)) return 2;
    std::string error;
    if (!WriteFileSafely(out, bytes.data(), bytes.size(), &error)) return 2;
    std::printf("made %s: %d x %d grey, %zu bytes\n", out, side, side, bytes.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "make" && argc >= 3) return Make(argv[2], argc > 3 ? std::atoi(argv[3]) : 16000);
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
    std::fprintf(stderr, "usage: bench_memory make OUT.png [SIDE] | kit FILE | call SRC DST [MAXSKEW FINDEDGES CROP]\n");
    return 2;
}
