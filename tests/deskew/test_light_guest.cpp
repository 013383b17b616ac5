// What libdorvane.so brings into a host: a plain C program (load_probe.c) opens it and deskews a
// few pages; the libraries mapped after each step are counted and named. The heavy libraries
// behind some readers (video, DICOM, HD Photo, metafiles, camera raw, MNG, web addresses) run in
// the helper process only, so a host maps them neither on loading nor on reading such a file.
#include "deskew/own_formats.h"

#include "host_support.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using Phases = std::map<std::string, std::set<std::string>>;

struct Probe {
    Phases phases;
    std::vector<std::string> results;
};

Probe RunProbe(const std::vector<std::string>& args)
{
    // The sanitizer build's leak check has nothing to say about a probe that ends with the library
    // still open.
    std::string cmd = "ASAN_OPTIONS=detect_leaks=0 " + hosttest::Quote(DORVANE_LOAD_PROBE) + " " + hosttest::Quote(DORVANE_LIBRARY);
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

}  // namespace
