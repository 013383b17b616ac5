// Enhanced metafiles under format id 10: a metafile written here record by record opens by
// its id, by id 0 and by its extension, at the frame's size at 96 dpi, with its shapes where
// the records put them on white; the same renderer stretches it to any size; a record stream
// that lies about its sizes fails with a text naming what is wrong; a metafile whose drawing
// would cost far more than its size is refused before anything is drawn.
#include "codec_test_util.h"
#include "emf_writer.h"
#include "kit/codecs/codec_common.h"
#include "kit/codecs/emf_metafile.h"
#include "kit/raster_image.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

using namespace emfwriter;

// Text records make librsvg ask fontconfig for fonts; fontconfig keeps what it loads for the
// rest of the process (once, not per picture), which the leak check at exit would report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

// Colour at (x, y) counted from the top, as the metafile counts.
RgbQuad At(const RasterImage& img, int32_t x, int32_t y) { return img.PixelColorAt(x, img.Height() - 1 - y); }

void ExpectShapes(const RasterImage& img, double sx, double sy)
{
    const RgbQuad red = MakeRgbQuad(255, 0, 0), blue = MakeRgbQuad(0, 0, 255), white = MakeRgbQuad(255, 255, 255);
    auto at = [&](int x, int y) { return At(img, int32_t(x * sx), int32_t(y * sy)); };
    EXPECT_EQ(at(30, 20), red) << "inside the rectangle";
    EXPECT_EQ(at(12, 12), red) << "near its top left corner";
    EXPECT_EQ(at(47, 27), red) << "near its bottom right corner";
    EXPECT_EQ(at(50, 80), blue) << "on the line";
    EXPECT_EQ(at(5, 80), blue) << "on the line, near its start";
    EXPECT_EQ(at(80, 50), white) << "nothing drawn";
    EXPECT_EQ(at(30, 40), white) << "below the rectangle";
    EXPECT_EQ(at(60, 20), white) << "right of the rectangle";
    EXPECT_EQ(at(50, 90), white) << "below the line";
}

}  // namespace

TEST(Emf, OpensByItsIdByIdZeroAndByExtension)
{
    const std::vector<uint8_t> bytes = Shapes();
    for (uint32_t id : {uint32_t(kFormatWmf), uint32_t(kFormatUnknown)}) {
        SCOPED_TRACE(id);
        RasterImage img;
        ASSERT_TRUE(img.Decode(bytes.data(), bytes.size(), id)) << img.LastErrorText();
        EXPECT_EQ(img.FormatId(), uint32_t(kFormatWmf));
        EXPECT_EQ(img.BitsPerPixel(), 24);
        EXPECT_EQ(img.Width(), 100);
        EXPECT_EQ(img.Height(), 100);
        EXPECT_EQ(img.FrameCount(), 1);
        EXPECT_FALSE(img.HasAlpha());
        ExpectShapes(img, 1, 1);
    }

    const std::filesystem::path path = std::filesystem::path(testing::TempDir()) / "shapes.EMF";
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    EXPECT_EQ(FormatIdFromExtension("EMF"), uint32_t(kFormatWmf));
    RasterImage file(path.c_str(), FormatIdFromExtension("emf"));
    ASSERT_TRUE(file.HasImage()) << file.LastErrorText();
    ExpectShapes(file, 1, 1);
    std::filesystem::remove(path);
}

TEST(Emf, CommittedFixturesOpen)
{
    RasterImage shapes(codectest::DataPath("codecs/emf_shapes.emf").c_str(), kFormatWmf);
    ASSERT_TRUE(shapes.HasImage()) << shapes.LastErrorText();
    ExpectShapes(shapes, 1, 1);
    // Mapping mode with window and viewport, ellipse, polygon, path, clipping, a bitmap.
    RasterImage records(codectest::DataPath("codecs/emf_records.emf").c_str(), kFormatUnknown);
    ASSERT_TRUE(records.HasImage()) << records.LastErrorText();
    EXPECT_EQ(records.Width(), 120);
    EXPECT_EQ(records.Height(), 60);
    EXPECT_EQ(At(records, 30, 21), MakeRgbQuad(0, 255, 0)) << "the ellipse's centre";
    EXPECT_EQ(At(records, 36, 47), MakeRgbQuad(128, 0, 128)) << "inside the triangle";
    EXPECT_EQ(At(records, 60, 59), MakeRgbQuad(255, 255, 255)) << "below the triangle";
    // Dotted pen, arcs, a pie, a curve, a turned rectangle and text: all within the drawing limit.
    RasterImage scan(codectest::DataPath("codecs/emf_scan.emf").c_str(), kFormatWmf);
    ASSERT_TRUE(scan.HasImage()) << scan.LastErrorText();
    EXPECT_EQ(At(scan, 50, 28), MakeRgbQuad(255, 255, 0)) << "the turned rectangle's centre";
}

TEST(Emf, RendererStretchesTheBoundsOverTheGivenSize)
{
    const std::vector<uint8_t> bytes = Shapes();
    EmfHeader header;
    ASSERT_TRUE(ReadEmfHeader(bytes.data(), bytes.size(), header));
    EXPECT_EQ(header.boundsRight, 100);
    EXPECT_EQ(header.frameRight, 2646);
    EXPECT_EQ(header.records, 11u);

    RasterImage img;
    ASSERT_TRUE(RenderEnhancedMetafile(img, bytes.data(), bytes.size(), 300, 200)) << img.LastErrorText();
    EXPECT_EQ(img.Width(), 300);
    EXPECT_EQ(img.Height(), 200);
    EXPECT_EQ(img.FormatId(), uint32_t(kFormatWmf));
    ExpectShapes(img, 3, 2);

    // Wider than one drawing tile: the shapes stay where they belong across tile edges.
    RasterImage wide;
    ASSERT_TRUE(RenderEnhancedMetafile(wide, bytes.data(), bytes.size(), 5000, 200)) << wide.LastErrorText();
    ExpectShapes(wide, 50, 2);
    EXPECT_EQ(At(wide, 4096, 160), MakeRgbQuad(0, 0, 255)) << "the line in the third tile";
    EXPECT_EQ(At(wide, 2047, 30), MakeRgbQuad(255, 0, 0)) << "the rectangle at the first tile's edge";
    EXPECT_EQ(At(wide, 2048, 30), MakeRgbQuad(255, 0, 0)) << "and at the second's";
}

TEST(Emf, PictureSizeComesFromTheFrameOrElseTheBounds)
{
    struct Row {
        const char* name;
        std::vector<int32_t> bounds, frame;
        int32_t width, height;  // 0: fails
    };
    const Row rows[] = {
        {"frame of 26.46 mm: 100 pixels", {0, 0, 100, 100}, {0, 0, 2646, 2646}, 100, 100},
        {"frame with an origin, rounded to nearest", {5, 5, 60, 40}, {1000, 2000, 3000, 3013}, 76, 38},
        {"frame empty: the bounds", {10, 20, 90, 60}, {0, 0, 0, 0}, 80, 40},
        {"frame below one pixel: the bounds", {0, 0, 30, 20}, {0, 0, 10, 2000}, 30, 20},
        {"longer side above 4096: scaled down", {0, 0, 100, 50}, {0, 0, 500000, 250000}, 4096, 2048},
        {"no frame, no bounds", {0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0},
        {"frame turned over, bounds empty", {0, 0, -1, -1}, {100, 100, 0, 0}, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Emf emf;
        std::vector<uint8_t> bytes = emf.Bytes({row.bounds[0], row.bounds[1], row.bounds[2], row.bounds[3]},
                                               {row.frame[0], row.frame[1], row.frame[2], row.frame[3]});
        RasterImage img;
        img.SetAbortFlag(-1);  // the size only
        const bool ok = img.Decode(bytes.data(), bytes.size(), kFormatWmf);
        if (row.width == 0) {
            EXPECT_FALSE(ok);
            EXPECT_STREQ(img.LastErrorText(), "EMF: the metafile has no size");
            continue;
        }
        ASSERT_TRUE(ok) << img.LastErrorText();
        EXPECT_EQ(img.Width(), row.width);
        EXPECT_EQ(img.Height(), row.height);
    }
}

TEST(Emf, StreamsThatLieFailWithAText)
{
    const std::vector<uint8_t> good = Shapes();
    auto with = [&](size_t at, uint32_t v) {
        std::vector<uint8_t> b = good;
        for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
        return b;
    };
    // Records after the 108-byte header: brush (24 bytes) at 108, its select (12) at 132.
    std::vector<uint8_t> cut(good.begin(), good.end() - 20);
    std::vector<uint8_t> cutWithItsSize = cut;
    for (int i = 0; i < 4; ++i) cutWithItsSize[48 + i] = uint8_t(uint32_t(cut.size()) >> (8 * i));
    std::vector<uint8_t> secondHeader = good;
    secondHeader[132] = 1;  // the select record becomes a header record
    struct Row {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* text;
    };
    const Row rows[] = {
        {"header record shorter than a header", with(4, 40), "EMF: the header record's size is wrong"},
        {"header record beyond the file", with(4, 4000), "EMF: the header record's size is wrong"},
        {"file size beyond the file", with(48, uint32_t(good.size() + 4)),
         "EMF: the header gives a file size that the file does not have"},
        {"file cut before the end record", cut, "EMF: the header gives a file size that the file does not have"},
        {"file and its size cut before the end record", cutWithItsSize,
         "EMF: the records end without an end-of-file record"},
        {"record size zero", with(112, 0), "EMF: record 2 has a wrong size"},
        {"record size not a multiple of 4", with(112, 22), "EMF: record 2 has a wrong size"},
        {"record size beyond the file", with(112, 0x7FFFFFF0), "EMF: record 2 has a wrong size"},
        {"a second header", secondHeader, "EMF: a second header record"},
        {"record count too high", with(52, 12), "EMF: the header's record count does not match the records"},
        {"object outside the table", with(116, 9), "EMF: record 2 names object 9 outside the object table"},
        {"object 0", with(116, 0), "EMF: record 2 names object 0 outside the object table"},
        {"selecting an object outside the table", with(140, 7),
         "EMF: record 3 names object 7 outside the object table"},
        {"bounds empty", with(16, 0), "EMF: the metafile's bounds are empty"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RasterImage img;
        EXPECT_FALSE(img.Decode(row.bytes.data(), row.bytes.size(), kFormatWmf));
        EXPECT_FALSE(img.HasImage());
        EXPECT_STREQ(img.LastErrorText(), row.text);
        RasterImage direct;
        EXPECT_FALSE(RenderEnhancedMetafile(direct, row.bytes.data(), row.bytes.size(), 20, 20));
        EXPECT_FALSE(direct.HasImage());
        EXPECT_STREQ(direct.LastErrorText(), row.text);
    }
}

TEST(Emf, RendererRefusesSizesBeyondTheLimitsBeforeDrawing)
{
    const std::vector<uint8_t> bytes = Shapes();
    RasterImage img;
    EXPECT_FALSE(RenderEnhancedMetafile(img, bytes.data(), bytes.size(), 0, 10));
    EXPECT_STREQ(img.LastErrorText(), "EMF: invalid image size");
    EXPECT_FALSE(RenderEnhancedMetafile(img, bytes.data(), bytes.size(), 1 << 20, 1 << 20));
    EXPECT_EQ(std::string(img.LastErrorText()).rfind("EMF: image too large", 0), 0u) << img.LastErrorText();
    EXPECT_FALSE(img.HasImage());
}

TEST(Emf, TextLeavesFontconfigToItsOtherUsers)
{
    // The library ends each font look-up with FcFini, which tore fontconfig's configuration
    // down under Qt's and pango's fonts: fontconfig asserted and the program aborted. The kit's
    // FcFini leaves it in place.
    using GetCurrent = void* (*)();
    const auto current = reinterpret_cast<GetCurrent>(dlsym(RTLD_DEFAULT, "FcConfigGetCurrent"));
    ASSERT_NE(current, nullptr);
    void* before = current();
    ASSERT_NE(before, nullptr);
    RasterImage scan(codectest::DataPath("codecs/emf_scan.emf").c_str(), kFormatWmf);
    ASSERT_TRUE(scan.HasImage()) << scan.LastErrorText();
    EXPECT_EQ(current(), before);
}

TEST(Emf, SeveralThreadsRenderAtOnce)
{
    const std::vector<uint8_t> bytes = Shapes();
    std::vector<RasterImage> images(4);
    std::vector<std::thread> threads;
    for (RasterImage& img : images)
        threads.emplace_back([&bytes, &img] { img.Decode(bytes.data(), bytes.size(), kFormatWmf); });
    for (std::thread& t : threads) t.join();
    for (const RasterImage& img : images) {
        ASSERT_TRUE(img.HasImage()) << img.LastErrorText();
        ExpectShapes(img, 1, 1);
    }
}

namespace {

// Bounds of 100 x 100 units on a frame of 4096 pixels at 96 dpi: each unit is about 41 pixels.
std::vector<uint8_t> AtFullSize(Emf& emf) { return emf.Bytes({0, 0, 100, 100}, {0, 0, 108373, 108373}); }

}  // namespace

TEST(Emf, DrawingCostBeyondWhatTheInputPaysForIsRefusedBeforeDrawing)
{
    Emf ellipses;  // about 3.8 KB; took seconds to draw
    ellipses.Brush(0x000000FF);
    ellipses.Pen(0x10000, 100, 0x0000FF00);  // as wide as the picture
    for (int i = 0; i < 150; ++i) ellipses.Ellipse(0, 0, 100, 100);

    Emf zigzag;  // 4000 edges, each from top to bottom: every row meets all of them
    zigzag.Brush(0x000000FF);
    zigzag.Pen(5, 0, 0);
    std::vector<int16_t> points;
    for (int i = 0; i < 4000; ++i) {
        points.push_back(int16_t(i % 100));
        points.push_back(int16_t(i % 2 ? 100 : 0));
    }
    zigzag.Poly16(86, points);  // EMR_POLYGON16

    Emf dashes;  // a pen drawn as thousands of one-unit dashes, over and over
    dashes.Pen(0x10002, 1, 0);  // PS_GEOMETRIC, PS_DOT
    for (int i = 0; i < 100; ++i) dashes.Line(0, i, 100, 100 - i);

    Emf magnified;  // ellipses of a tenth of a unit, made as large as the picture by the world transform
    magnified.Brush(0x000000FF);
    magnified.Pen(0x10000, 1, 0x0000FF00);
    magnified.WorldTransform(1000, 0, 0, 1000, 0, 0);
    for (int i = 0; i < 150; ++i) magnified.Ellipse(0, 0, 1, 1);

    struct Row {
        const char* name;
        std::vector<uint8_t> bytes;
        bool drawsSmall;  // drawn on 64 x 64 pixels
    };
    const Row rows[] = {
        {"150 ellipses with a pen as wide as the picture", AtFullSize(ellipses), true},
        {"a polygon whose 4000 edges each cross the picture", AtFullSize(zigzag), false},
        {"a hundred dotted lines across the picture", AtFullSize(dashes), true},
        {"150 tiny ellipses magnified to the picture's size", AtFullSize(magnified), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RasterImage img;
        EXPECT_FALSE(img.Decode(row.bytes.data(), row.bytes.size(), kFormatWmf));
        EXPECT_STREQ(img.LastErrorText(), "EMF: the metafile is too costly to draw");
        EXPECT_FALSE(img.HasImage());
        EXPECT_EQ(img.ProgressPercent(), 0) << "no band was drawn";
        RasterImage pasted;  // the editor's paste at the same size
        EXPECT_FALSE(RenderEnhancedMetafile(pasted, row.bytes.data(), row.bytes.size(), 4096, 4096));
        EXPECT_STREQ(pasted.LastErrorText(), "EMF: the metafile is too costly to draw");
        EXPECT_EQ(pasted.ProgressPercent(), 0);
        if (!row.drawsSmall) continue;
        RasterImage small;  // the same records on a small picture cost little
        EXPECT_TRUE(RenderEnhancedMetafile(small, row.bytes.data(), row.bytes.size(), 64, 64)) << small.LastErrorText();
    }
}

TEST(Emf, ManyShapesOrAFewLargeOnesStillDraw)
{
    // 2000 rectangles of one unit, 4 units apart in rows of 50, on 200 x 200 units of 20.48
    // pixels (the library outlines each half a unit wide in its own colour).
    Emf many;
    many.Brush(0x000000FF);
    many.Pen(5, 0, 0);
    for (int i = 0; i < 2000; ++i) many.Rectangle(i % 50 * 4, i / 50 * 4, i % 50 * 4 + 1, i / 50 * 4 + 1);
    const std::vector<uint8_t> manyBytes = many.Bytes({0, 0, 200, 200}, {0, 0, 108373, 108373});
    RasterImage img;
    ASSERT_TRUE(img.Decode(manyBytes.data(), manyBytes.size(), kFormatWmf)) << img.LastErrorText();
    ASSERT_EQ(img.Width(), 4096);
    EXPECT_EQ(At(img, 10, 10), MakeRgbQuad(255, 0, 0)) << "inside the first rectangle";
    EXPECT_EQ(At(img, 4024, 3205), MakeRgbQuad(255, 0, 0)) << "inside the last";
    EXPECT_EQ(At(img, 51, 51), MakeRgbQuad(255, 255, 255)) << "between two";
    EXPECT_EQ(At(img, 2048, 3686), MakeRgbQuad(255, 255, 255)) << "below them";

    Emf large;  // a dozen fills of the whole picture, the last blue
    large.Pen(5, 0, 0);
    for (int i = 0; i < 12; ++i) {
        large.Brush(i == 11 ? 0x00FF0000 : 0x000000FF);
        large.Rectangle(0, 0, 101, 101);
    }
    const std::vector<uint8_t> largeBytes = AtFullSize(large);
    RasterImage filled;
    ASSERT_TRUE(filled.Decode(largeBytes.data(), largeBytes.size(), kFormatWmf)) << filled.LastErrorText();
    EXPECT_EQ(At(filled, 2048, 2048), MakeRgbQuad(0, 0, 255));

    // A chart's line of 4000 points turning up and down at each, across the picture (one
    // unit is 1.024 pixels): its edges never cross, so it is cheap however often it turns.
    Emf chart;
    chart.Pen(0x10000, 3, 0x00FF0000);
    std::vector<int16_t> points;
    for (int i = 0; i < 4000; ++i) {
        points.push_back(int16_t(i));
        points.push_back(int16_t(i % 2 ? 2020 : 1980));
    }
    chart.Poly16(87, points);  // EMR_POLYLINE16
    const std::vector<uint8_t> chartBytes = chart.Bytes({0, 0, 4000, 4000}, {0, 0, 108373, 108373});
    RasterImage line;
    ASSERT_TRUE(line.Decode(chartBytes.data(), chartBytes.size(), kFormatWmf)) << line.LastErrorText();
    EXPECT_EQ(At(line, 1024, 2048), MakeRgbQuad(0, 0, 255)) << "on the line";
    EXPECT_EQ(At(line, 1024, 1900), MakeRgbQuad(255, 255, 255)) << "above it";
}

TEST(Emf, BitmapsAreRefusedWhenTheirSizeIsMoreThanTheirBytesHold)
{
    struct Row {
        const char* name;
        int32_t width, height;
        uint16_t bpp;
        uint32_t compression;
        std::vector<uint8_t> bits;
        const char* text;  // nullptr: draws
    };
    std::vector<uint8_t> hugePng = PngHeader(30000, 30000);
    hugePng.resize(200, 0);
    std::vector<uint8_t> smallPng = PngHeader(4, 4);
    smallPng.resize(200, 0);
    const Row rows[] = {
        {"30000 x 30000 x 24 bits with 40 bytes of bits", 30000, 30000, 24, 0, std::vector<uint8_t>(40, 0x55),
         "EMF: record 2 has a bitmap that the record does not hold"},
        {"top-down rows, as many again", 30000, -30000, 24, 0, std::vector<uint8_t>(40, 0x55),
         "EMF: record 2 has a bitmap that the record does not hold"},
        {"a colour table of 256 entries in a header of 40 bytes", 2, 2, 8, 0, std::vector<uint8_t>(8, 0),
         "EMF: record 2 has a bitmap that the record does not hold"},
        {"run-length bits for 30000 x 30000 in 4 bytes", 30000, 30000, 4, 2, {0, 0, 0, 1},
         "EMF: record 2 has a bitmap that the record does not hold"},
        {"an embedded PNG whose header claims 30000 x 30000", 4, 4, 0, 5, hugePng,
         "EMF: the metafile is too costly to draw"},
        {"an embedded picture that is neither PNG nor JPEG", 4, 4, 0, 5, std::vector<uint8_t>(64, 0x42),
         "EMF: the metafile is too costly to draw"},
        {"an embedded PNG of 4 x 4 (damaged: draws nothing)", 4, 4, 0, 5, smallPng, nullptr},
        {"2 x 2 x 24 bits, whole", 2, 2, 24, 0, std::vector<uint8_t>(16, 0x80), nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Emf emf;
        emf.StretchDib(10, 10, 50, 50, row.width, row.height, row.bpp, row.compression, row.bits);
        const std::vector<uint8_t> bytes = emf.Bytes({0, 0, 100, 100}, {0, 0, 2646, 2646});
        RasterImage img;
        const bool ok = img.Decode(bytes.data(), bytes.size(), kFormatWmf);
        if (!row.text) {
            EXPECT_TRUE(ok) << img.LastErrorText();
            continue;
        }
        EXPECT_FALSE(ok);
        EXPECT_STREQ(img.LastErrorText(), row.text);
        EXPECT_FALSE(img.HasImage());
    }

    // A mono pattern brush record of 24 bytes, too short for its bitmap's fields (found by the
    // fuzz target: the library copied from beyond the file), and one whose bits lie beyond it.
    Emf shortBrush;
    shortBrush.Record(93, {1, 0, 0xFF, 0});  // EMR_CREATEMONOBRUSH: brush, usage, offBmi, cbBmi
    Emf bitsBeyond;
    bitsBeyond.Record(93, {1, 0, 32, 40, 72, 400, 40, 8, 8, 0x00010001, 0, 0, 0, 0, 0, 0});
    for (Emf* emf : {&shortBrush, &bitsBeyond}) {
        const std::vector<uint8_t> bytes = emf->Bytes({0, 0, 100, 100}, {0, 0, 2646, 2646});
        RasterImage img;
        EXPECT_FALSE(img.Decode(bytes.data(), bytes.size(), kFormatWmf));
        EXPECT_STREQ(img.LastErrorText(), "EMF: record 2 has a bitmap that the record does not hold");
    }
}
