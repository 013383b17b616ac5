// A tilted page drawn as an enhanced metafile (bars of "words" as polygons, written here) is
// read by extension through the kit, straightened by the export and comes out level.
#include "deskew/isolated_decode.h"
#include "deskew/own_formats.h"
#include "deskew/picture_io.h"

#include "host_support.h"
#include "page_drawing.h"

#include "kit/raster_types.h"
#include "tests/kit/codecs/emf_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace {

using dorvane::Picture;

// Lines of black "words" on a w x h page (device pixels), turned clockwise by angle degrees
// about the page's centre; the frame makes the picture w x h at 96 dpi.
std::vector<uint8_t> TiltedTextPage(int w, int h, double angle)
{
    emfwriter::Emf emf;
    emf.Brush(0x00000000);
    emf.Pen(5, 0, 0);  // no outline
    const double a = angle * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
    const double cx = w / 2.0, cy = h / 2.0;
    auto turn = [&](double x, double y, std::vector<uint32_t>& out) {
        out.push_back(uint32_t(int32_t(std::lround(cx + (x - cx) * c - (y - cy) * s))));
        out.push_back(uint32_t(int32_t(std::lround(cy + (x - cx) * s + (y - cy) * c))));
    };
    pagetest::Lcg rng(7);
    for (int y = h / 8; y + 14 < h * 7 / 8; y += 34) {
        for (int x = w / 8; x < w * 7 / 8;) {
            const int word = rng.Range(25, 90);
            const int x1 = std::min(x + word, w * 7 / 8);
            std::vector<uint32_t> points;
            turn(x, y, points);
            turn(x1, y, points);
            turn(x1, y + 14, points);
            turn(x, y + 14, points);
            std::vector<uint8_t>& r = emf.records;
            emfwriter::Put32(r, 3);  // EMR_POLYGON: bounds, count, points
            emfwriter::Put32(r, 8 + 16 + 4 + 8 * 4);
            for (uint32_t v : {0u, 0u, uint32_t(w), uint32_t(h), 4u}) emfwriter::Put32(r, v);
            for (uint32_t v : points) emfwriter::Put32(r, v);
            ++emf.count;
            x = x1 + rng.Range(10, 18);
        }
    }
    return emf.Bytes({0, 0, w, h}, {0, 0, int32_t(std::lround(w * 2540 / 96.0)), int32_t(std::lround(h * 2540 / 96.0))});
}

TEST(EmfPage, ReadByExtensionAndStraightened)
{
    const double angle = 2.35;
    const std::vector<uint8_t> page = TiltedTextPage(900, 1200, angle);
    const dorvane::ReaderEntry* reader = dorvane::FindReader("emf");
    ASSERT_NE(reader, nullptr);
    const Picture read = dorvane::DecodeByReader(*reader, page.data(), page.size());
    ASSERT_EQ(read.width, 900);
    ASSERT_EQ(read.height, 1200);
    EXPECT_NEAR(pagetest::MeasureSkew(read, 5.0), angle, 0.1) << "the page as the kit draws it";
    // Drawn in the helper process (the converter shuts fontconfig down, which a host may use),
    // with the same pixels as in this process.
    const Picture here = dorvane::DecodeInProcess(dorvane::IsolatedFormat::Emf, page.data(), page.size());
    ASSERT_EQ(here.width, read.width);
    EXPECT_EQ(pagetest::PixelSum(here), pagetest::PixelSum(read));  // a grey page in 8 or 24 bits alike

    hosttest::TempDir dir;
    const std::string src = dir / "page.EMF", dst = dir / "level.ppm";
    hosttest::WriteBytes(src, page);
    const hosttest::HostResult r = hosttest::RunHost({src, dst, "10", "1", "0"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::vector<uint8_t> out = hosttest::FileBytes(dst);
    const Picture level = dorvane::DecodePnm(out.data(), out.size());
    ASSERT_GT(level.width, 900);
    EXPECT_NEAR(pagetest::MeasureSkew(level), 0.0, 0.15);

    // A damaged metafile is refused with -1.
    std::vector<uint8_t> damaged = page;
    damaged[112] = 0xF0;  // the first record's size runs past the file
    damaged[113] = 0xFF;
    damaged[114] = 0xFF;
    hosttest::WriteBytes(src, damaged);
    const hosttest::HostResult bad = hosttest::RunHost({src, dst + "2.ppm", "10", "1", "0"});
    EXPECT_EQ(bad.exitCode, 1) << bad.output;
}

}  // namespace
