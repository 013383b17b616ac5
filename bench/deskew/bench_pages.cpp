// bench_pages.cpp: AutoDeskewImage file to file on a set of synthetic scanned pages, with the cost
// of each stage, as ratios against the codecs' floor measured in the same process.
//
// The set: 1-bit (TIFF G4 and PNG), grey (PNG and JPEG) and colour (JPEG and PNG) pages of text,
// a table and (grey and colour) a dithered picture; A4 and Letter at 300 dpi, A5 at 150 dpi and a
// small 600 x 800 page and a small 620 x 877 one; tilts spread over -10..10 degrees. maxSkew 12, edges and crop, as a host
// straightening scans would call it.
//
// Per page the best of --repeat runs (default 3) of:
//   floor     LoadPicture + SavePicture of the same file (reading, decoding, encoding, writing)
//   call      AutoDeskewImage(src, dst, 12, 1, 1)
//   stages    load, shrink (to a quarter of the width, grey), edge map, search, rotate+crop, save
// and the angle found with a checksum of the output pixels (so two builds can be compared for
// identical results: --results prints only those lines).
//
//   bench_pages [--dir D] [--repeat N] [--results] [--only SUBSTRING]
// --dir keeps the generated pages in D between runs (they are made once); default a temporary
// folder removed at the end.
#include "deskew/dorvane.h"
#include "deskew/edge_map.h"
#include "deskew/picture_io.h"
#include "deskew/resample.h"
#include "deskew/rotate.h"
#include "deskew/skew_search.h"
#include "page_drawing.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using dorvane::Picture;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

enum class Ink { Bilevel, Grey, Colour };

struct PageSpec {
    std::string name;
    Ink ink;
    const char* ext;
    int w, h;
    double tilt;
};

std::vector<PageSpec> PageSet()
{
    struct Type {
        const char* tag;
        Ink ink;
        const char* ext;
    } types[] = {{"g4", Ink::Bilevel, ".tif"}, {"bw-png", Ink::Bilevel, ".png"}, {"grey-png", Ink::Grey, ".png"},
                 {"grey-jpg", Ink::Grey, ".jpg"}, {"colour-jpg", Ink::Colour, ".jpg"}, {"colour-png", Ink::Colour, ".png"}};
    struct Size {
        const char* tag;
        int w, h;
    } sizes[] = {{"a4", 2480, 3508}, {"letter", 2550, 3300}, {"a5-150", 874, 1240}, {"small", 600, 800}};
    std::vector<PageSpec> set;
    int i = 0;
    for (const Type& t : types)
        for (const Size& s : sizes) {
            // Tilts spread over -10..10 in steps that do not fall on tenths.
            const double tilt = -9.87 + std::fmod(i * 4.73, 19.74);
            set.push_back({std::string(t.tag) + "-" + s.tag, t.ink, t.ext, s.w, s.h, tilt});
            ++i;
        }
    // The small 620 x 877 page of every kind after the rest, so that the pages above keep their tilts.
    for (const Type& t : types) {
        const double tilt = -9.87 + std::fmod(i * 4.73, 19.74);
        set.push_back({std::string(t.tag) + "-s620", t.ink, t.ext, 620, 877, tilt});
        ++i;
    }
    return set;
}

Picture DrawPage(const PageSpec& p, uint64_t seed)
{
    const Picture level = pagetest::DrawLevelPage(
        p.w, p.h, {.table = true, .picture = p.ink != Ink::Bilevel, .noise = true, .scale = p.w / 2480.0}, seed);
    Picture page;
    if (p.ink == Ink::Bilevel) {
        page = pagetest::TiltBilevel(level, p.tilt);
    } else if (p.ink == Ink::Grey) {
        page = pagetest::TiltGrey(level, p.tilt, seed);
    } else {
        const uint8_t ink[3] = {30, 30, 120}, paper[3] = {245, 238, 220};
        page = pagetest::TiltColour(level, p.tilt, ink, paper, 6, seed);
    }
    page.xDpi = page.yDpi = p.w >= 2000 ? 300 : 150;
    return page;
}

struct Row {
    std::string name;
    double tilt = 0, angle = 0;
    uint64_t sum = 0;
    double floor = 1e300, call = 1e300;
    double load = 1e300, shrink = 1e300, edges = 1e300, search = 1e300, rotate = 1e300, save = 1e300;
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void RemoveFolder(const std::string& path)
{
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) unlink((path + "/" + e->d_name).c_str());
        closedir(d);
    }
    rmdir(path.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    std::string dir, only;
    int repeat = 3;
    bool resultsOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--dir" && i + 1 < argc)
            dir = argv[++i];
        else if (a == "--repeat" && i + 1 < argc)
            repeat = std::max(1, std::atoi(argv[++i]));
        else if (a == "--only" && i + 1 < argc)
            only = argv[++i];
        else if (a == "--results")
            resultsOnly = true;
        else {
            std::fprintf(stderr, "usage: bench_pages [--dir D] [--repeat N] [--results] [--only SUBSTRING]\n");
            return 2;
        }
    }
    bool temporary = false;
    if (dir.empty()) {
        const char* base = std::getenv("TMPDIR");
        std::string t = std::string(base && *base ? base : "/tmp") + "/dorvane-pages-XXXXXX";
        if (!mkdtemp(t.data())) return 2;
        dir = t;
        temporary = true;
    } else {
        mkdir(dir.c_str(), 0755);
    }

    std::vector<Row> rows;
    uint64_t seed = 1000;
    for (const PageSpec& spec : PageSet()) {
        ++seed;
        if (!only.empty() && spec.name.find(only) == std::string::npos) continue;
        const std::string src = dir + "/" + spec.name + spec.ext;
        const std::string floorDst = dir + "/floor-" + spec.name + spec.ext;
        const std::string dst = dir + "/out-" + spec.name + spec.ext;
        if (access(src.c_str(), F_OK) != 0 && !dorvane::SavePicture(DrawPage(spec, seed), src.c_str())) {
            std::fprintf(stderr, "cannot write %s\n", src.c_str());
            return 2;
        }
        Row r;
        r.name = spec.name;
        r.tilt = spec.tilt;
        for (int k = 0; k < (resultsOnly ? 1 : repeat); ++k) {
            if (!resultsOnly) {
                auto t0 = Clock::now();
                dorvane::SavePicture(dorvane::LoadPicture(src.c_str()), floorDst.c_str());
                auto t1 = Clock::now();
                if (AutoDeskewImage(src.c_str(), dst.c_str(), 12, 1, 1) != 1) {
                    std::fprintf(stderr, "%s: the call failed\n", spec.name.c_str());
                    return 1;
                }
                auto t2 = Clock::now();
                r.floor = std::min(r.floor, Ms(t0, t1));
                r.call = std::min(r.call, Ms(t1, t2));
            }
            // The same steps one by one (what the call does inside).
            auto s0 = Clock::now();
            Picture pic = dorvane::LoadPicture(src.c_str());
            auto s1 = Clock::now();
            const int32_t ww = pic.width / 4;
            const int32_t wh = int32_t(int64_t(pic.height) * ww / pic.width);
            const dorvane::GreyRaster grey = dorvane::ResampleToGrey(pic, ww, wh);
            auto s2 = Clock::now();
            const Picture edges = dorvane::ShenCastanEdgesGrey(grey, {});
            auto s3 = Clock::now();
            const double angle = dorvane::HoughSkewSearch(edges, 24, 0.1);
            auto s4 = Clock::now();
            dorvane::RotateAndCrop(pic, angle);
            auto s5 = Clock::now();
            dorvane::SavePicture(pic, dst.c_str());
            auto s6 = Clock::now();
            r.angle = angle;
            r.sum = pagetest::PixelSum(pic);
            r.load = std::min(r.load, Ms(s0, s1));
            r.shrink = std::min(r.shrink, Ms(s1, s2));
            r.edges = std::min(r.edges, Ms(s2, s3));
            r.search = std::min(r.search, Ms(s3, s4));
            r.rotate = std::min(r.rotate, Ms(s4, s5));
            r.save = std::min(r.save, Ms(s5, s6));
        }
        if (resultsOnly)
            std::printf("%-18s tilt %6.2f angle %5.1f pixels %016llx\n", r.name.c_str(), r.tilt, r.angle,
                        (unsigned long long)r.sum);
        else
            std::fprintf(stderr, "%s done\n", r.name.c_str());
        rows.push_back(r);
    }
    if (!resultsOnly && !rows.empty()) {
        std::printf("%-18s %6s %5s %8s %8s %6s | %7s %7s %7s %7s %7s %7s\n", "page", "tilt", "angle", "floor", "call",
                    "ratio", "load", "shrink", "edges", "search", "rotate", "save");
        std::vector<double> calls, ratios, g4ratios;
        for (const Row& r : rows) {
            std::printf("%-18s %6.2f %5.1f %8.1f %8.1f %6.2f | %7.1f %7.1f %7.1f %7.1f %7.1f %7.1f\n", r.name.c_str(),
                        r.tilt, r.angle, r.floor, r.call, r.call / r.floor, r.load, r.shrink, r.edges, r.search,
                        r.rotate, r.save);
            calls.push_back(r.call);
            ratios.push_back(r.call / r.floor);
            if (r.name.rfind("g4-", 0) == 0) g4ratios.push_back(r.call / r.floor);
        }
        std::printf("median call %.1f ms, median call/floor %.2f, median G4 call/floor %.2f (%zu pages, best of %d)\n",
                    Median(calls), Median(ratios), Median(g4ratios), rows.size(), repeat);
    }
    if (temporary) RemoveFolder(dir);
    return 0;
}
