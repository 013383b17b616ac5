// What libdorvane.so brings into a host: a plain C program (load_probe.c) opens it and deskews a
// few pages; the libraries mapped after each step are counted and named. The heavy libraries
// behind some readers (video, DICOM, HD Photo, metafiles, camera raw, web addresses) run in
// the helper process only, so a host maps them neither on loading nor on reading such a file.
// And what a call costs the host in memory: each stage gives its input back as its output fills,
// so a large page is not held twice at any point of the call.
#include "deskew/own_formats.h"
#include "deskew/picture_io.h"

#include "host_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using Phases = std::map<std::string, std::set<std::string>>;

struct Probe {
    Phases phases;
    std::vector<std::string> results;
    std::vector<long long> growths;  // bytes, -1 where the probe could not reset the mark
};

// The sanitizer build's leak check has nothing to say about a probe that ends with the library
// still open.
Probe RunProbe(const std::vector<std::string>& args, const std::string& sanitizerOptions = "detect_leaks=0")
{
    std::string cmd = "ASAN_OPTIONS=" + sanitizerOptions + " " + hosttest::Quote(DORVANE_LOAD_PROBE) + " " +
                      hosttest::Quote(DORVANE_LIBRARY);
    for (const std::string& a : args) cmd += " " + hosttest::Quote(a);
    cmd += " 2>/dev/null";
    Probe probe;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return probe;
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    std::string phase;
    size_t at = 0;
    while (at < out.size()) {
        size_t end = out.find('\n', at);
        if (end == std::string::npos) end = out.size();
        const std::string line = out.substr(at, end - at);
        at = end + 1;
        if (line.rfind("phase ", 0) == 0) {
            phase = line.substr(6);
            probe.phases[phase];
        } else if (line.rfind("lib ", 0) == 0) {
            const size_t slash = line.find_last_of('/');
            probe.phases[phase].insert(line.substr(slash == std::string::npos ? 4 : slash + 1));
        } else if (line.rfind("result ", 0) == 0) {
            probe.results.push_back(line.substr(7));
        } else if (line.rfind("growth ", 0) == 0) {
            probe.growths.push_back(std::atoll(line.c_str() + 7));
        }
    }
    return probe;
}

// Libraries that only the helper process may map.
constexpr const char* kHelperOnly[] = {
    "libavcodec", "libavformat", "libavutil", "libswscale", "libgdcm", "libjxr", "libcurl",
    "librsvg", "libcairo", "libglib", "libgobject", "libpango", "libraw", "libwmf", "libmng",
    "libemf2svg", "libgssapi", "libldap", "libssl", "libgnutls", "libx264", "libx265",
    "libdav1d", "libaom", "libvpx", "libva", "libX11", "libOpenCL", "libgomp", "libfontconfig",
};

std::vector<std::string> HelperLibrariesIn(const std::set<std::string>& libs)
{
    std::vector<std::string> found;
    for (const std::string& lib : libs)
        for (const char* name : kHelperOnly)
            if (lib.rfind(name, 0) == 0) found.push_back(lib);
    return found;
}

TEST(LightGuest, OpeningAndReadingBringFewLibrariesIntoAPlainHost)
{
    hosttest::TempDir dir;
    const std::string metafile = dir / "shapes.wmf";
    hosttest::WriteBytes(metafile, hosttest::FileBytes(std::string(SUITE_TEST_DATA) + "/codecs/wmf_shapes.wmf"));
    const std::string hdPhoto = dir / "page.hdp";
    dorvane::Picture page = dorvane::MakeRgb24(64, 48);
    dorvane::FillPicture(page, 250, 250, 250);
    hosttest::WriteBytes(hdPhoto, dorvane::EncodeHdPhoto(page));
    const std::string png = std::string(SUITE_TEST_DATA) + "/deskew/grey.png";

    const Probe probe = RunProbe({dir / "out.png", png, metafile, hdPhoto});
    ASSERT_EQ(probe.phases.size(), 5u) << "the probe did not run to its end";
    EXPECT_EQ(probe.results, (std::vector<std::string>{"1", "1", "1"}));

    const std::set<std::string>& before = probe.phases.at("before");
    const std::set<std::string>& opened = probe.phases.at("open");
    // At most 25 shared libraries in a plain C host, which has libc and the loader (and libdl)
    // before: the library and its own at most 22 more.
    size_t added = 0;
    for (const std::string& lib : opened) added += before.count(lib) == 0;
    EXPECT_LE(added, 22u);
    EXPECT_GE(added, 1u);
    for (const auto& [phase, libs] : probe.phases)
        EXPECT_EQ(HelperLibrariesIn(libs), std::vector<std::string>{}) << "after " << phase;
    // Reading pages maps nothing further in the host.
    for (const auto& [phase, libs] : probe.phases) {
        if (phase != "before") {
            EXPECT_EQ(libs, opened) << "after " << phase;
        }
    }
}

// A page of paper and lines of word-like dark bars tilted by 1.5 degrees, so that it is turned.
dorvane::Picture TiltedGreyPage(int32_t side)
{
    dorvane::Picture page = dorvane::MakeGrey8(side, side);
    const double slope = std::tan(1.5 * 3.14159265358979 / 180.0);
    uint32_t state = 7;
    for (int32_t y = 0; y < side; ++y) std::memset(page.Row(y), 235, size_t(side));
    for (int32_t top = 300; top + 60 < side - 300; top += 70)
        for (int32_t x = 300; x < side - 300;) {
            state = state * 1103515245u + 12345u;
            const int32_t word = 40 + int32_t((state >> 16) % 300);
            for (int32_t c = x; c < std::min(x + word, side - 300); ++c)
                for (int32_t y = top + int32_t(c * slope); y < top + int32_t(c * slope) + 22; ++y) page.Row(y)[c] = 30;
            x += word + 25;
        }
    page.wasGrey = true;
    page.xDpi = page.yDpi = 300;
    return page;
}

// Pages given back are resident memory, not heap: the figure is the probe's resident high-water
// mark over the call. The sanitizer's quarantine would keep every freed block resident; it is off.
TEST(LightGuest, ALargePageIsNotHeldTwice)
{
    constexpr int32_t kSide = 5120;
    hosttest::TempDir dir;
    const std::string page = dir / "page.png";
    ASSERT_TRUE(dorvane::SavePicture(TiltedGreyPage(kSide), page.c_str()));
    const Probe probe = RunProbe({dir / "out.png", page}, "detect_leaks=0:quarantine_size_mb=0");
    ASSERT_EQ(probe.results, std::vector<std::string>{"1"});
    ASSERT_EQ(probe.growths.size(), 1u);
    if (probe.growths[0] < 0) GTEST_SKIP() << "the resident high-water mark cannot be reset here";
    // The turned page is some 5% larger than the page (no crop). The page, the detector's work
    // beside it (a third of a page) and a few megabytes make about 1.6 pages; a stage that held its
    // input whole beside its output (the PNG writer's raster beside its filtered rows) would add
    // most of a page more (2.3). The sanitizer's shadow and allocator add their own (2.0 against
    // 3.0 pages).
#if defined(__SANITIZE_ADDRESS__)
    constexpr long long kQuarters = 10;
#else
    constexpr long long kQuarters = 8;
#endif
    const long long bytes = static_cast<long long>(kSide) * kSide;
    EXPECT_LT(probe.growths[0], bytes * kQuarters / 4) << "grew " << probe.growths[0] << " bytes for a " << bytes
                                                       << "-byte page";
}

}  // namespace
