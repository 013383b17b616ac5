// The export through dorvane-host (dlopen): its contract, web addresses, concurrency, and
// synthetic pages straightened file to file.
#include "deskew/own_formats.h"

#include "host_support.h"
#include "page_drawing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

namespace {

using dorvane::Picture;
using hosttest::Exists;
using hosttest::FileBytes;
using hosttest::RunHost;
using hosttest::TempDir;
using hosttest::WriteBytes;

// exit 0 = result 1, exit 1 = result -1
int Call(const std::string& src, const std::string& dst, const std::string& maxSkew, const std::string& edges,
         const std::string& crop)
{
    // The host prints the export's result on a line of its own, and only two pairings are
    // accepted: exit 0 with "1" or exit 1 with "-1". A host that exits 0 but prints "-1", or
    // prints anything extra, falls through to the failure below.
    const hosttest::HostResult r = RunHost({src, dst, maxSkew, edges, crop});
    if (r.exitCode == 0 && r.output == "1\n") return 1;
    if (r.exitCode == 1 && r.output == "-1\n") return -1;
    // Any other answer, such as a crash, exit 2 for rejected arguments or unexpected output,
    // records a failure and returns 0. No case expects 0, so the calling check fails as well.
    ADD_FAILURE() << "host said " << r.exitCode << ": " << r.output;
    return 0;
}

// A 620 x 877 page with a table, drawn level at a quarter of full scale and then tilted as a
// bilevel picture by angle degrees. The seed defaults to 4, so callers need give only the angle.
Picture SmallTiltedPage(double angle, uint64_t seed = 4)
{
    return pagetest::TiltBilevel(pagetest::DrawLevelPage(620, 877, {.table = true, .scale = 0.25}, seed), angle);
}

// Reads a written destination back as PNM. Every destination loaded this way has a .pbm, .pgm or
// .ppm name.
Picture Load(const std::string& path)
{
    const std::vector<uint8_t> b = FileBytes(path);
    return dorvane::DecodePnm(b.data(), b.size());
}

TEST(Export, OnlyTheEntryPointIsExported)
{
    // nm -D --defined-only lists the library's defined dynamic symbols, one per line as address,
    // type letter and name. The check below wants exactly one name in that list.
    const std::string cmd = std::string("nm -D --defined-only ") + hosttest::Quote(DORVANE_LIBRARY);
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::vector<std::string> names;
    char line[1024];
    // Each line is split on whitespace into three fields. A line with fewer fields leaves name
    // empty and is skipped, not pushed as an empty symbol.
    while (std::fgets(line, sizeof line, p)) {
        std::istringstream in(line);
        std::string addr, type, name;
        in >> addr >> type >> name;
        if (!name.empty()) names.push_back(name);
    }
    // pclose gives nm's exit status, so a failed nm run stops the test here instead of comparing a
    // partial list.
    ASSERT_EQ(pclose(p), 0);
    EXPECT_EQ(names, std::vector<std::string>{"AutoDeskewImage"});
}

TEST(Export, Contract)
{
    TempDir dir;
    const Picture page = SmallTiltedPage(3.2);
    const std::vector<uint8_t> pbm = dorvane::EncodePnm(page, dorvane::PnmKind::Bitmap);
    WriteBytes(dir / "page.pbm", pbm);
    WriteBytes(dir / "page.xyz", pbm);
    WriteBytes(dir / "UPPER.PBM", pbm);
    WriteBytes(dir / "broken.pbm", {'P', '4', '\n', '9', '9', ' ', '9', '9', '\n', 0, 1});
    Picture strip = dorvane::MakeBilevel(400, 3);  // work height (3 x 100) div 400 = 0
    dorvane::FillPicture(strip, 255, 255, 255);
    // A cleared bit is black (the fixture test matches a set bit to a 255 pixel), so this leaves
    // one dark pixel in the middle row of an otherwise white strip. Case j then fails with edges
    // on, and case k succeeds at angle 0 with edges off.
    strip.SetBit(10, 1, false);
    WriteBytes(dir / "strip.pbm", dorvane::EncodePnm(strip, dorvane::PnmKind::Bitmap));
    // Destinations go into sub, which exists, while case g names a folder that does not.
    mkdir((dir / "sub").c_str(), 0755);

    // result is the value Call maps the host's answer to, and written says whether the destination
    // exists afterwards. Both are needed: the cases whose destination has an unknown or no
    // extension return 1 yet write nothing.
    struct Case {
        const char* what;
        std::string src, dst, maxSkew, edges, crop;
        int result;
        bool written;
    } cases[] = {
        {"plain deskew", dir / "page.pbm", dir / "sub/a.pbm", "10", "1", "0", 1, true},
        {"missing source", dir / "none.pbm", dir / "sub/b.pbm", "10", "1", "0", -1, false},
        {"source extension names no reader", dir / "page.xyz", dir / "sub/c.pbm", "10", "1", "0", -1, false},
        {"undecodable source", dir / "broken.pbm", dir / "sub/d.pbm", "10", "1", "0", -1, false},
        {"destination extension names no writer", dir / "page.pbm", dir / "sub/e.abc", "10", "1", "1", 1, false},
        {"destination without extension", dir / "page.pbm", dir / "sub/f", "10", "1", "1", 1, false},
        {"destination folder missing", dir / "page.pbm", dir / "nowhere/g.pbm", "10", "1", "0", -1, false},
        {"extension in capitals", dir / "UPPER.PBM", dir / "sub/h.PGM", "10", "1", "0", 1, true},
        {"empty source name", "", dir / "sub/i.pbm", "10", "1", "0", -1, false},
        {"three rows, edges: nothing left to detect edges on", dir / "strip.pbm", dir / "sub/j.pbm", "10", "1", "0", -1, false},
        {"three rows, no edges: an empty search, angle 0", dir / "strip.pbm", dir / "sub/k.pbm", "10", "0", "0", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Call(c.src, c.dst, c.maxSkew, c.edges, c.crop), c.result);
        EXPECT_EQ(Exists(c.dst), c.written);
    }
    // The listing must hold exactly the files the written column marks, with h.PGM keeping its
    // capitals. Any extra name left by an export in sub fails here.
    const std::set<std::string> expected = {"a.pbm", "h.PGM", "k.pbm"};
    EXPECT_EQ(hosttest::ListDir(dir.Path() + "/sub"), expected) << "no stray files beside the destinations";
}

TEST(Export, SpansThatFindNothing)
{
    TempDir dir;
    const Picture page = SmallTiltedPage(3.2);
    const std::vector<uint8_t> pbm = dorvane::EncodePnm(page, dorvane::PnmKind::Bitmap);
    WriteBytes(dir / "page.pbm", pbm);
    // maxSkew 0, above 90 or negative: angle 0. The plain path leaves the page as it is; the crop
    // path still cuts the last column and row. Flags count by their low byte only. -2147483603
    // doubled in 32 bits wraps to 90: it is refused all the same, not searched as +-45.
    for (const char* maxSkew : {"0", "91", "-1", "0x7FFFFFFF", "-2147483648", "-2147483603"}) {
        SCOPED_TRACE(maxSkew);
        // The low byte of 0x100 is 0, so crop is off and this is the plain path. At angle 0 that
        // path must give back the source bytes unchanged.
        ASSERT_EQ(Call(dir / "page.pbm", dir / "plain.pbm", maxSkew, "1", "0x100"), 1);
        EXPECT_EQ(FileBytes(dir / "plain.pbm"), pbm);
        // Here edges 0x100 counts as 0 and crop 1 is set. The crop path is checked through the
        // decoded size, one column and one row smaller.
        ASSERT_EQ(Call(dir / "page.pbm", dir / "crop.pbm", maxSkew, "0x100", "1"), 1);
        const Picture cropped = Load(dir / "crop.pbm");
        EXPECT_EQ(cropped.width, page.width - 1);
        EXPECT_EQ(cropped.height, page.height - 1);
    }
    // A blank page: angle 0 as well.
    Picture blank = dorvane::MakeBilevel(200, 300);
    dorvane::FillPicture(blank, 255, 255, 255);
    WriteBytes(dir / "blank.pbm", dorvane::EncodePnm(blank, dorvane::PnmKind::Bitmap));
    // A 200 x 300 all-white page gives nothing to measure. The search gives angle 0, and the plain
    // path writes the same bytes as the source file.
    ASSERT_EQ(Call(dir / "blank.pbm", dir / "blank-out.pbm", "10", "1", "0"), 1);
    EXPECT_EQ(FileBytes(dir / "blank-out.pbm"), FileBytes(dir / "blank.pbm"));
}

TEST(Export, FlagsCountByTheirLowByte)
{
    TempDir dir;
    WriteBytes(dir / "page.pbm", dorvane::EncodePnm(SmallTiltedPage(4.4), dorvane::PnmKind::Bitmap));
    ASSERT_EQ(Call(dir / "page.pbm", dir / "a.pbm", "10", "0", "0"), 1);
    // 0x100 and 0x200 both have a low byte of 0, so this call must match the 0, 0 call byte for
    // byte.
    ASSERT_EQ(Call(dir / "page.pbm", dir / "b.pbm", "10", "0x100", "0x200"), 1);
    EXPECT_EQ(FileBytes(dir / "a.pbm"), FileBytes(dir / "b.pbm"));
    // 0x101 has a low byte of 1, so c must equal d, where both flags are plainly set. Then a and d
    // must differ, which shows that the flags do change the output of a 4.4 degree page.
    ASSERT_EQ(Call(dir / "page.pbm", dir / "c.pbm", "10", "0x101", "0x1"), 1);
    ASSERT_EQ(Call(dir / "page.pbm", dir / "d.pbm", "10", "1", "1"), 1);
    EXPECT_EQ(FileBytes(dir / "c.pbm"), FileBytes(dir / "d.pbm"));
    EXPECT_NE(FileBytes(dir / "a.pbm"), FileBytes(dir / "d.pbm"));
}

TEST(Export, SourceAndDestinationMayBeTheSameFile)
{
    TempDir dir;
    WriteBytes(dir / "page.pbm", dorvane::EncodePnm(SmallTiltedPage(-2.6), dorvane::PnmKind::Bitmap));
    // One path serves as source and destination. The file read back must be level.
    ASSERT_EQ(Call(dir / "page.pbm", dir / "page.pbm", "10", "1", "1"), 1);
    const Picture out = Load(dir / "page.pbm");
    EXPECT_NEAR(pagetest::MeasureSkew(out), 0.0, 0.15);
    // Afterwards the folder holds only page.pbm, so the export leaves no other name behind.
    EXPECT_EQ(hosttest::ListDir(dir.Path()), std::set<std::string>{"page.pbm"});
}

TEST(Export, WebAddresses)
{
    const Picture page = SmallTiltedPage(2.2);
    // The server gives the same page under a name with an extension and a name without one, plus
    // four bytes under a .png name that are no image.
    hosttest::LocalHttpServer server({{"/page.pbm", dorvane::EncodePnm(page, dorvane::PnmKind::Bitmap)},
                                      {"/page-without-extension", dorvane::EncodePnm(page, dorvane::PnmKind::Bitmap)},
                                      {"/garbage.png", {'n', 'o', 'p', 'e'}}});
    ASSERT_GT(server.Port(), 0);
    TempDir dir;
    const std::string base = "127.0.0.1:" + std::to_string(server.Port());
    EXPECT_EQ(Call("http://" + base + "/page.pbm", dir / "a.pbm", "10", "1", "1"), 1);
    EXPECT_NEAR(pagetest::MeasureSkew(Load(dir / "a.pbm")), 0.0, 0.15);
    // The scheme is accepted in capitals. The address without an extension is read by its data and
    // must give the same bytes as the .pbm address.
    EXPECT_EQ(Call("HTTP://" + base + "/page-without-extension", dir / "b.pbm", "10", "1", "1"), 1);
    EXPECT_EQ(FileBytes(dir / "a.pbm"), FileBytes(dir / "b.pbm"));
    // A 404 from the server ends in -1, and so does a .png name whose bytes cannot be decoded.
    EXPECT_EQ(Call("http://" + base + "/missing.pbm", dir / "c.pbm", "10", "1", "1"), -1) << "404";
    EXPECT_EQ(Call("http://" + base + "/garbage.png", dir / "d.pbm", "10", "1", "1"), -1);
    EXPECT_EQ(Call("hTtP://127.0.0.1:1/page.pbm", dir / "e.pbm", "10", "1", "1"), -1) << "nobody listens";
    // Only the two successful fetches leave files. The three failed ones write nothing.
    EXPECT_EQ(hosttest::ListDir(dir.Path()), (std::set<std::string>{"a.pbm", "b.pbm"}));
}

TEST(Export, RepeatedAndConcurrentCallsGiveTheSameBytes)
{
    TempDir dir;
    const int n = 4;
    for (int i = 0; i < n; ++i) {
        // Odd pages carry a picture. Each page gets its own seed and its own angle: 1.5, 2.5, 3.5
        // and 4.5 degrees for i from 0 to 3.
        const Picture level = pagetest::DrawLevelPage(800, 1100, {.picture = i % 2 == 1, .scale = 0.33}, 30 + i);
        const std::string name = dir / ("page." + std::to_string(i) + ".pgm");
        WriteBytes(name, dorvane::EncodePnm(pagetest::TiltGrey(level, 1.5 + i, 9), dorvane::PnmKind::Greymap));
    }
    // Each page is first exported on its own, with one host run per page, to give the reference
    // bytes.
    for (int i = 0; i < n; ++i) {
        const std::string s = std::to_string(i);
        ASSERT_EQ(Call(dir / ("page." + s + ".pgm"), dir / ("serial." + s + ".pgm"), "10", "0", "1"), 1);
    }
    // With --threads 4, the host is given page.pgm and out.pgm. The test then expects out.i.pgm
    // for each page.i.pgm, byte for byte equal to the serial result.
    const hosttest::HostResult r = RunHost({dir / "page.pgm", dir / "out.pgm", "10", "0", "1", "--threads", "4"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (int i = 0; i < n; ++i) {
        const std::string s = std::to_string(i);
        EXPECT_EQ(FileBytes(dir / ("out." + s + ".pgm")), FileBytes(dir / ("serial." + s + ".pgm"))) << i;
    }
    // --repeat 3 prints one result line per run. The file left at the end must still equal the
    // single serial export of page 1.
    const hosttest::HostResult rep = RunHost({dir / "page.1.pgm", dir / "rep.pgm", "10", "0", "1", "--repeat", "3"});
    ASSERT_EQ(rep.exitCode, 0) << rep.output;
    EXPECT_EQ(rep.output, "1\n1\n1\n");
    EXPECT_EQ(FileBytes(dir / "rep.pgm"), FileBytes(dir / "serial.1.pgm"));
}

TEST(Export, HostRefusesBadArguments)
{
    // Exit 2 marks arguments the host itself rejects, and it is neither of the export's two
    // results. The three cases are a maximum skew that is not a number, four arguments instead of
    // five, and a library path that cannot be loaded.
    EXPECT_EQ(RunHost({"a.pbm", "b.pbm", "ten", "1", "1"}).exitCode, 2);
    EXPECT_EQ(RunHost({"a.pbm", "b.pbm", "10", "1"}).exitCode, 2);
    EXPECT_EQ(RunHost({"a.pbm", "b.pbm", "10", "1", "1", "--lib", "/nonexistent/libdorvane.so"}).exitCode, 2);
}

// Pages drawn at known angles, straightened file to file; the remaining tilt is measured on the
// written page by projection profiles.
TEST(Export, SyntheticPagesComeOutLevel)
{
    // kind chooses how the level page is tilted and which PNM flavour stores it. edges and crop
    // are passed to the host as flag strings.
    struct Case {
        const char* what;
        int w, h;
        pagetest::PageContent content;
        double angle;
        enum { Bilevel, Grey, Colour } kind;
        const char* edges;
        const char* crop;
    } cases[] = {
        {"A4 300 dpi bilevel text, edges, crop", 2480, 3508, {}, 1.72, Case::Bilevel, "1", "1"},
        {"A4 300 dpi bilevel table, no edges, plain", 2480, 3508, {.table = true}, -3.46, Case::Bilevel, "0", "0"},
        {"A4 300 dpi grey text and picture, plain", 2480, 3508, {.picture = true}, 5.08, Case::Grey, "0", "0"},
        {"A4 300 dpi colour text, table, noise, crop", 2480, 3508, {.table = true, .noise = true}, -0.83, Case::Colour, "1", "1"},
        {"A4 150 dpi bilevel text, edges, crop", 1240, 1754, {.scale = 0.5}, 7.37, Case::Bilevel, "1", "1"},
        {"A4 150 dpi colour text and picture, plain", 1240, 1754, {.picture = true, .scale = 0.5}, -2.27, Case::Colour, "0", "0"},
    };
    TempDir dir;
    // i gives each case its own seed, 50 + i, and its own file names.
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Picture level = pagetest::DrawLevelPage(c.w, c.h, c.content, 50 + i);
        // These ink and paper colours are used only by the colour kind.
        const uint8_t ink[3] = {20, 30, 110}, paper[3] = {250, 240, 215};
        std::string ext;
        Picture page;
        if (c.kind == Case::Bilevel) {
            page = pagetest::TiltBilevel(level, c.angle);
            ext = ".pbm";
        } else if (c.kind == Case::Grey) {
            page = pagetest::TiltGrey(level, c.angle, 3);
            ext = ".pgm";
        } else {
            page = pagetest::TiltColour(level, c.angle, ink, paper, 8, 3);
            ext = ".ppm";
        }
        const std::string src = dir / ("in" + std::to_string(i) + ext), dst = dir / ("out" + std::to_string(i) + ext);
        WriteBytes(src, dorvane::EncodePnm(page, dorvane::PnmKind::Auto));
        // A maximum skew of 12 covers every angle in the table, the largest being 7.37.
        ASSERT_EQ(Call(src, dst, "12", c.edges, c.crop), 1);
        const Picture out = Load(dst);
        // The measure must find the known tilt of the source within 0.05 degrees. A remaining tilt
        // beyond 0.15 in the output then comes from the export, not from the measure.
        EXPECT_NEAR(pagetest::MeasureSkew(page, 10.0), c.angle, 0.05) << "the measure itself";
        EXPECT_NEAR(pagetest::MeasureSkew(out), 0.0, 0.15);
        // Each case's pair of files is removed once checked, so at most one A4 source and its
        // result sit in the folder at a time.
        unlink(src.c_str());
        unlink(dst.c_str());
        ++i;
    }
}

}  // namespace
