// Enhanced metafiles under format id 10: a metafile written here record by record opens by
// its id, by id 0 and by its extension, at the frame's size at 96 dpi, with its shapes where
// the records put them on white; the same renderer stretches it to any size; a record stream
// that lies about its sizes fails with a text naming what is wrong.
#include "codec_test_util.h"
#include "emf_writer.h"
#include "kit/codecs/codec_common.h"
#include "kit/codecs/emf_metafile.h"
#include "kit/raster_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

using namespace emfwriter;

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
