// bench_deskew.cpp: AutoDeskewImage on an A4 page at 300 dpi (2480 x 3508), file to file.
//
// For a G4 TIFF (bilevel), a grey PNG and a colour JPEG each benchmark reports, per page:
//   floor_ms    reading, decoding, encoding and writing the same file with the same codecs alone
//   call_ms     the whole call (maxSkew 10, edges on, crop on)
//   ratio       call_ms / floor_ms (the goal is 2.0 or less)
//   detect_ms   detection alone on one thread (DORVANE_THREADS=1; goal under 150 ms)
//   cpu_ratio   processor time of the call (all its threads) / processor time of the floor: the
//               work done, which a busy machine does not distort as it does the times above
#include "deskew/dorvane.h"
#include "deskew/picture_io.h"
#include "deskew/skew_search.h"
#include "page_drawing.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cstring>
#include <dirent.h>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double CpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

enum class Kind { BilevelTiff, GreyPng, ColourJpeg };

// A folder of this run, removed with its files when the program ends.
struct BenchFolder {
    std::string path;
    BenchFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string t = std::string(base && *base ? base : "/tmp") + "/dorvane-bench-XXXXXX";
        if (mkdtemp(t.data())) path = t;
    }
    ~BenchFolder()
    {
        if (path.empty()) return;
        if (DIR* d = opendir(path.c_str())) {
            while (dirent* e = readdir(d))
                if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) unlink((path + "/" + e->d_name).c_str());
            closedir(d);
        }
        rmdir(path.c_str());
    }
};

std::string TempFolder()
{
    static BenchFolder folder;
    return folder.path;
}

const char* Extension(Kind k) { return k == Kind::BilevelTiff ? ".tif" : k == Kind::GreyPng ? ".png" : ".jpg"; }

std::string SourceFile(Kind k)
{
    const std::string path = TempFolder() + "/page" + Extension(k);
    if (access(path.c_str(), F_OK) == 0) return path;
    const dorvane::Picture level =
        pagetest::DrawLevelPage(2480, 3508, {.table = true, .picture = k != Kind::BilevelTiff}, 77);
    dorvane::Picture page;
    if (k == Kind::BilevelTiff) {
        page = pagetest::TiltBilevel(level, 2.37);
    } else if (k == Kind::GreyPng) {
        page = pagetest::TiltGrey(level, -3.12, 5);
    } else {
        const uint8_t ink[3] = {30, 30, 120}, paper[3] = {245, 238, 220};
        page = pagetest::TiltColour(level, 1.46, ink, paper, 6, 5);
    }
    page.xDpi = page.yDpi = 300;
    dorvane::SavePicture(page, path.c_str());
    return path;
}

void BM_Page(benchmark::State& state, Kind kind)
{
    const std::string src = SourceFile(kind);
    const std::string floorDst = TempFolder() + "/floor" + Extension(kind);
    const std::string dst = TempFolder() + "/out" + Extension(kind);
    double floorMs = 0, callMs = 0, detectMs = 0, floorCpu = 0, callCpu = 0;
    for (auto _ : state) {
        const double c0 = CpuMs();
        const auto t0 = Clock::now();
        dorvane::Picture pic = dorvane::LoadPicture(src.c_str());
        dorvane::SavePicture(pic, floorDst.c_str());
        const auto t1 = Clock::now();
        const double c1 = CpuMs();
        if (AutoDeskewImage(src.c_str(), dst.c_str(), 10, 1, 1) != 1) state.SkipWithError("call failed");
        const auto t2 = Clock::now();
        const double c2 = CpuMs();
        floorCpu += c1 - c0;
        callCpu += c2 - c1;
        setenv("DORVANE_THREADS", "1", 1);
        const auto t3 = Clock::now();
        benchmark::DoNotOptimize(dorvane::DetectSkewAngle(pic, pic.width / 4, 20, 0.1, true));
        const auto t4 = Clock::now();
        unsetenv("DORVANE_THREADS");
        floorMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        callMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
        detectMs += std::chrono::duration<double, std::milli>(t4 - t3).count();
    }
    const double n = double(state.iterations());
    state.counters["floor_ms"] = floorMs / n;
    state.counters["call_ms"] = callMs / n;
    state.counters["ratio"] = callMs / floorMs;
    state.counters["detect_ms"] = detectMs / n;
    state.counters["cpu_ratio"] = callCpu / floorCpu;
}

BENCHMARK_CAPTURE(BM_Page, g4_tiff, Kind::BilevelTiff)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_Page, grey_png, Kind::GreyPng)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_Page, colour_jpeg, Kind::ColourJpeg)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
