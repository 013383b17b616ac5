// TIFF pages as Debian's own tools write them: tiled pages decode to the same bitmap and depth
// as their twins in strips, at about their cost (the heap meter); the pages that libtiff's RGBA
// reader converts hold about their bitmap; alpha comes out right whether it is associated or
// not; blank pages in codings without a floor of bytes per pixel (JBIG, LERC, WebP, arithmetic
// JPEG) open, while a large page of a few bytes in them is refused.
#include "codec_test_util.h"
#include "heap_meter.h"

#include <gtest/gtest.h>

#include <jpeglib.h>
#include <tiffio.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace codectest;

namespace {

constexpr uint64_t kMiB = uint64_t(1) << 20;

// A program of that name on the PATH.
bool HaveTool(const char* name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (size_t start = 0; start <= dirs.size();) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::filesystem::path candidate = std::filesystem::path(dirs.substr(start, end - start)) / name;
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec)) return true;
        start = end + 1;
    }
    return false;
}

// Runs a shell command, its output (kept for the failure message) in a file.
bool Tool(const std::string& command, std::string* output = nullptr)
{
    const std::string log = testing::TempDir() + "/tif_pages_tool.log";
    const int rc = std::system((command + " >" + log + " 2>&1").c_str());
    if (output) {
        const std::vector<uint8_t> text = ReadFile(log);
        output->assign(text.begin(), text.end());
    }
    std::remove(log.c_str());
    return rc == 0;
}

// The command with every {src} and {out} replaced by the paths.
std::string Expand(std::string command, const std::string& src, const std::string& out)
{
    for (size_t at; (at = command.find("{src}")) != std::string::npos;) command.replace(at, 5, src);
    for (size_t at; (at = command.find("{out}")) != std::string::npos;) command.replace(at, 5, out);
    return command;
}

std::string Temp(const std::string& name) { return testing::TempDir() + "/tif_pages_" + name; }

bool IsTiled(const std::string& path)
{
    TIFF* t = TIFFOpen(path.c_str(), "r");
    if (!t) return false;
    const bool tiled = TIFFIsTiled(t) != 0;
    TIFFClose(t);
    return tiled;
}

// ---- the pages ---------------------------------------------------------------------------

enum class Kind { BlankBilevel, TextBilevel, TextGrey, Grey4, Palette8, Palette4, Photo, Smooth, PhotoAlpha };

// Lines of word-like dark boxes, the look of a typed page.
bool Ink(int32_t x, int32_t y, int32_t w, int32_t h)
{
    const int32_t line = y % 40, word = (x * 7 + (y / 40) * 13) % 90;
    return x > w / 12 && x < w - w / 12 && y > h / 12 && y < h - h / 12 && line < 22 && word < 70 &&
           ((x / 3 + y / 4) % 5) != 0;
}

// A page of w x h of the kind; odd sizes leave part tiles at the right and the bottom.
RasterImage MakePage(Kind kind, int32_t w, int32_t h)
{
    RasterImage img;
    switch (kind) {
    case Kind::BlankBilevel:
    case Kind::TextBilevel:
        img.Create(w, h, 1);
        img.SetPaletteEntry(0, 0, 0, 0);
        img.SetPaletteEntry(1, 255, 255, 255);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                img.SetPixelIndexFast(x, y, kind == Kind::TextBilevel && Ink(x, y, w, h) ? 0 : 1);
        break;
    case Kind::TextGrey:
        img.Create(w, h, 8);
        img.SetGrayscalePalette();
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                img.SetPixelIndexFast(x, y, uint8_t(Ink(x, y, w, h) ? 30 + (x + y) % 40 : 245 + (x * y) % 7));
        break;
    case Kind::Grey4:
        MakeImage(img, w, h, 4, true);
        break;
    case Kind::Palette8:
        MakeImage(img, w, h, 8);
        break;
    case Kind::Palette4:
        MakeImage(img, w, h, 4);
        break;
    case Kind::Photo:
    case Kind::PhotoAlpha:
        MakeImage(img, w, h, 24);
        if (kind == Kind::PhotoAlpha) {
            img.AlphaAllocate();
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) img.SetAlphaAt(x, y, uint8_t((x * 5 + y * 3) % 256));
        }
        break;
    case Kind::Smooth:
        img.Create(w, h, 24);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                img.SetPixelColorFast(x, y, MakeRgbQuad(uint8_t(x * 255 / w), uint8_t(y * 255 / h), uint8_t(128)));
        break;
    }
    return img;
}

// The page written by the kit, uncompressed, as the tools' source.
std::string WriteSource(RasterImage& page, const std::string& name)
{
    page.SetFormatOptions(1, kFormatTif);
    const std::string path = Temp(name + "-source.tif");
    EXPECT_TRUE(page.SaveToFile(path.c_str(), kFormatTif)) << page.LastErrorText();
    return path;
}

bool DecodeFile(const std::string& path, RasterImage& img)
{
    const std::vector<uint8_t> data = ReadFile(path);
    return img.Decode(data.data(), data.size(), kFormatTif);
}

// libtiff's RGBA reader's picture of the file, as a 24-bit image.
RasterImage LibtiffRgba(const std::string& path)
{
    RasterImage img;
    TIFF* t = TIFFOpen(path.c_str(), "r");
    if (!t) return img;
    uint32_t w = 0, h = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    std::vector<uint32_t> raster(size_t(w) * h);
    if (TIFFReadRGBAImageOriented(t, w, h, raster.data(), ORIENTATION_BOTLEFT, 0) && img.Create(int32_t(w), int32_t(h), 24)) {
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const uint32_t v = raster[size_t(y) * w + x];
                img.SetPixelColorFast(int32_t(x), int32_t(y),
                                      MakeRgbQuad(uint8_t(TIFFGetR(v)), uint8_t(TIFFGetG(v)), uint8_t(TIFFGetB(v))));
            }
    }
    TIFFClose(t);
    return img;
}

bool SameBits(const RasterImage& a, const RasterImage& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.BitsPerPixel() != b.BitsPerPixel()) return false;
    if (std::memcmp(a.Bits(), b.Bits(), a.ImageSize()) != 0) return false;
    if (a.BitsPerPixel() <= 8 &&
        std::memcmp(a.PaletteData(), b.PaletteData(), sizeof(RgbQuad) * a.PaletteColorCount()) != 0)
        return false;
    if (a.HasAlpha() != b.HasAlpha()) return false;
    return !a.HasAlpha() || std::memcmp(a.AlphaPlane(), b.AlphaPlane(), size_t(a.Width()) * size_t(a.Height())) == 0;
}

// ---- tiles and strips --------------------------------------------------------------------

struct TwinCase {
    const char* name;
    Kind kind;
    const char* tool;     // "tiffcp" or "convert"
    const char* options;  // the compression (and, for convert, the layout) both twins share
    int depth;            // the bitmap's depth both decode to
    int tolerance;        // lossy codings: the largest channel difference from libtiff's decode
};

const TwinCase kTwins[] = {
    {"g4_blank", Kind::BlankBilevel, "tiffcp", "-c g4", 1, 0},
    {"g4_text", Kind::TextBilevel, "tiffcp", "-c g4", 1, 0},
    {"g3_text", Kind::TextBilevel, "tiffcp", "-c g3:2d", 1, 0},
    {"bilevel_none", Kind::TextBilevel, "tiffcp", "-c none", 1, 0},
    {"grey_lzw_predictor", Kind::TextGrey, "tiffcp", "-c lzw:2", 8, 0},
    {"grey_deflate", Kind::TextGrey, "tiffcp", "-c zip", 8, 0},
    {"grey_packbits", Kind::TextGrey, "tiffcp", "-c packbits", 8, 0},
    {"grey4_lzw", Kind::Grey4, "tiffcp", "-c lzw", 4, 0},
    {"palette8_lzw", Kind::Palette8, "tiffcp", "-c lzw", 8, 0},
    {"palette4_packbits", Kind::Palette4, "tiffcp", "-c packbits", 4, 0},
    {"rgb_deflate_predictor", Kind::Photo, "tiffcp", "-c zip:2", 24, 0},
    {"rgb_lzw", Kind::Photo, "tiffcp", "-c lzw", 24, 0},
    {"rgba_packbits", Kind::PhotoAlpha, "tiffcp", "-c packbits", 24, 0},
    {"rgb_jpeg", Kind::Smooth, "tiffcp", "-c jpeg:90 -r 32", 24, 6},
    {"magick_g4_text", Kind::TextBilevel, "convert", "-compress Group4", 1, 0},
    {"magick_grey_deflate", Kind::TextGrey, "convert", "-compress Zip", 8, 0},
    {"magick_rgb_lzw", Kind::Photo, "convert", "-compress LZW", 24, 0},
};

class TiffTwins : public ::testing::TestWithParam<TwinCase> {};

TEST_P(TiffTwins, TiledPageDecodesToTheBitmapAndDepthOfItsStrippedTwin)
{
    const TwinCase& c = GetParam();
    if (!HaveTool(c.tool)) GTEST_SKIP() << c.tool << " is not installed";
    RasterImage source = MakePage(c.kind, 301, 203);
    const std::string src = WriteSource(source, c.name);
    const std::string strips = Temp(std::string(c.name) + "-strips.tif"), tiles = Temp(std::string(c.name) + "-tiles.tif");
    std::string log;
    if (std::string(c.tool) == "tiffcp") {
        ASSERT_TRUE(Tool("tiffcp -s " + std::string(c.options) + " " + src + " " + strips, &log)) << log;
        ASSERT_TRUE(Tool("tiffcp -t -w 64 -l 32 " + std::string(c.options) + " " + src + " " + tiles, &log)) << log;
    } else {
        ASSERT_TRUE(Tool("convert " + src + " " + c.options + " " + strips, &log)) << log;
        ASSERT_TRUE(Tool("convert " + src + " " + c.options + " -define tiff:tile-geometry=64x48 " + tiles, &log)) << log;
    }
    ASSERT_TRUE(IsTiled(tiles));
    ASSERT_FALSE(IsTiled(strips));

    RasterImage fromStrips, fromTiles;
    ASSERT_TRUE(DecodeFile(strips, fromStrips)) << fromStrips.LastErrorText();
    ASSERT_TRUE(DecodeFile(tiles, fromTiles)) << fromTiles.LastErrorText();
    EXPECT_EQ(fromStrips.BitsPerPixel(), c.depth);
    EXPECT_EQ(fromTiles.BitsPerPixel(), c.depth);
    EXPECT_EQ(fromTiles.HasAlpha(), source.HasAlpha());
    if (c.tolerance == 0) {
        EXPECT_TRUE(SameBits(fromTiles, fromStrips));
        if (!SameColours(fromTiles, source)) {
            SaveForInspection(std::string("tif_twins_") + c.name, fromTiles, source);
        }
        if (source.HasAlpha() && fromTiles.HasAlpha()) {
            EXPECT_EQ(std::memcmp(fromTiles.AlphaPlane(), source.AlphaPlane(), size_t(301) * 203), 0);
        }
    } else {
        // Each against libtiff's own decode of its file: the encoder's fill beyond a part tile
        // bleeds into the page's last pixels, differently in tiles and in strips.
        EXPECT_LE(ColourDiff(fromStrips, LibtiffRgba(strips)), c.tolerance);
        EXPECT_LE(ColourDiff(fromTiles, LibtiffRgba(tiles)), c.tolerance);
    }
    for (const std::string& f : {src, strips, tiles}) std::remove(f.c_str());
}

INSTANTIATE_TEST_SUITE_P(Layouts, TiffTwins, ::testing::ValuesIn(kTwins),
                         [](const auto& info) { return std::string(info.param.name); });

uint64_t DecodePeak(const std::string& path, RasterImage& img, bool* metered)
{
    const std::vector<uint8_t> data = ReadFile(path);
    HeapMeter meter;
    EXPECT_TRUE(img.Decode(data.data(), data.size(), kFormatTif)) << img.LastErrorText();
    *metered = meter.Available();
    return meter.PeakBytes();
}

TEST(TiffTiles, TiledG4A4PagePeaksNearItsStrippedTwin)
{
    // A text page of A4 at 300 dpi (1 MB at 1 bit) in G4, tiles of 256 x 256 against strips.
    if (!HaveTool("tiffcp")) GTEST_SKIP() << "tiffcp is not installed";
    RasterImage page = MakePage(Kind::TextBilevel, 2480, 3508);
    const std::string src = WriteSource(page, "a4");
    const std::string strips = Temp("a4-strips.tif"), tiles = Temp("a4-tiles.tif");
    ASSERT_TRUE(Tool("tiffcp -s -c g4 " + src + " " + strips));
    ASSERT_TRUE(Tool("tiffcp -t -w 256 -l 256 -c g4 " + src + " " + tiles));
    bool metered = false;
    RasterImage fromStrips, fromTiles;
    const uint64_t stripPeak = DecodePeak(strips, fromStrips, &metered);
    const uint64_t tilePeak = DecodePeak(tiles, fromTiles, &metered);
    EXPECT_EQ(fromTiles.BitsPerPixel(), 1);
    EXPECT_TRUE(SameBits(fromTiles, fromStrips));
    for (const std::string& f : {src, strips, tiles}) std::remove(f.c_str());
    if (!metered) GTEST_SKIP() << "no heap meter in this build";
    // The bitmap and one tile (8 KiB) against the bitmap and one row.
    EXPECT_LE(tilePeak, stripPeak + stripPeak / 8 + 64 * 1024) << "tiles " << tilePeak << ", strips " << stripPeak;
}

TEST(TiffTiles, PagesTheRgbaReaderConvertsHoldAboutTheirBitmap)
{
    // A4 at 150 dpi in layouts that go through libtiff's RGBA reader, in strips and in tiles:
    // the 24-bit bitmap, one band and libtiff's strip or tile, not a raster of 4 bytes per
    // pixel beside the bitmap.
    if (!HaveTool("tiffcp") || !HaveTool("convert")) GTEST_SKIP() << "tiffcp or convert is not installed";
    RasterImage page = MakePage(Kind::Photo, 1240, 1754);
    const std::string src = WriteSource(page, "rgba-reader");
    struct Case {
        const char* name;
        const char* command;  // {src} and {out}
        int tolerance;        // from the source, in channel steps
    } cases[] = {
        {"separate planes", "tiffcp -p separate -c zip {src} {out}", 0},
        {"separate planes in tiles", "tiffcp -p separate -t -c zip {src} {out}", 0},
        {"16-bit RGB", "convert {src} -depth 16 -compress zip {out}", 0},
        {"16-bit RGB in tiles", "convert {src} -depth 16 -compress zip -define tiff:tile-geometry=128x128 {out}", 0},
        {"CMYK", "convert {src} -colorspace CMYK -compress lzw {out}", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = Temp("rgba-reader-out.tif");
        std::string log;
        ASSERT_TRUE(Tool(Expand(c.command, src, out), &log)) << log;
        bool metered = false;
        RasterImage img;
        const uint64_t peak = DecodePeak(out, img, &metered);
        std::remove(out.c_str());
        ASSERT_EQ(img.BitsPerPixel(), 24);
        EXPECT_LE(ColourDiff(img, page), c.tolerance);
        if (metered) {
            const uint64_t bitmap = img.ImageSize();
            EXPECT_LE(peak, bitmap + bitmap / 2 + kMiB) << "bitmap " << bitmap;
        }
    }
    std::remove(src.c_str());
}

// ---- alpha ---------------------------------------------------------------------------------

// A PAM of one row: grey-alpha or RGB-alpha pixels as given.
std::string WritePam(const std::string& name, const std::vector<uint8_t>& samples, int depth)
{
    const int width = int(samples.size()) / depth;
    std::string head = "P7\nWIDTH " + std::to_string(width) + "\nHEIGHT 1\nDEPTH " + std::to_string(depth) +
                       "\nMAXVAL 255\nTUPLTYPE " + (depth == 2 ? "GRAYSCALE_ALPHA" : "RGB_ALPHA") + "\nENDHDR\n";
    std::vector<uint8_t> bytes(head.begin(), head.end());
    bytes.insert(bytes.end(), samples.begin(), samples.end());
    const std::string path = Temp(name + ".pam");
    WriteFile(path, bytes);
    return path;
}

// One row of pixels with an extra sample of the given kind, stored as given, written by libtiff.
std::string WriteAlphaTiff(const std::string& name, const std::vector<uint8_t>& samples, uint16_t spp,
                           uint16_t extra, uint16_t planar)
{
    const std::string path = Temp(name + ".tif");
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (!t) return path;
    const uint32_t width = uint32_t(samples.size() / spp);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 1u);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, spp == 2 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, planar);
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 1u);
    if (planar == PLANARCONFIG_CONTIG) {
        std::vector<uint8_t> row(samples);
        TIFFWriteScanline(t, row.data(), 0, 0);
    } else {
        for (uint16_t s = 0; s < spp; ++s) {
            std::vector<uint8_t> plane;
            for (uint32_t x = 0; x < width; ++x) plane.push_back(samples[size_t(x) * spp + s]);
            TIFFWriteScanline(t, plane.data(), 0, s);
        }
    }
    TIFFClose(t);
    return path;
}

TEST(TiffAlpha, ColoursComeOutUnpremultipliedWhateverTheAlphaKind)
{
    // Grey 55 at alpha 128 (ImageMagick writes grey with unassociated alpha: libtiff hands it
    // out as stored, so nothing is divided); RGB (100, 150, 200) at alpha 51, stored as is when
    // unassociated and as (20, 30, 40) when associated (each a fifth: exact both ways); a clear
    // and an opaque pixel beside.
    const bool magick = HaveTool("convert"), tiffcp = HaveTool("tiffcp");
    const std::vector<uint8_t> grey = {55, 128, 0, 0, 200, 255};
    const std::vector<uint8_t> rgb = {100, 150, 200, 51, 0, 0, 0, 0, 10, 20, 30, 255};
    const std::vector<uint8_t> rgbAssoc = {20, 30, 40, 51, 0, 0, 0, 0, 10, 20, 30, 255};
    const std::vector<uint8_t> greyAssoc = {11, 51, 0, 0, 200, 255};  // grey 55 at alpha 51
    struct Case {
        std::string name;
        std::string file;  // empty: the tool is missing
        uint8_t first[4];  // the first pixel's red, green, blue, alpha
    };
    std::vector<Case> cases;
    if (magick) {
        const std::string pamGrey = WritePam("grey-alpha", grey, 2), pamRgb = WritePam("rgb-alpha", rgb, 4);
        const std::string greyTif = Temp("magick-grey-alpha.tif"), rgbTif = Temp("magick-rgb-alpha.tif");
        EXPECT_TRUE(Tool("convert " + pamGrey + " -compress zip " + greyTif));
        EXPECT_TRUE(Tool("convert " + pamRgb + " -compress zip " + rgbTif));
        cases.push_back({"grey, unassociated (ImageMagick)", greyTif, {55, 55, 55, 128}});
        cases.push_back({"RGB, unassociated (ImageMagick)", rgbTif, {100, 150, 200, 51}});
        if (tiffcp) {
            const std::string greyTiles = Temp("magick-grey-alpha-tiles.tif");
            const std::string rgbPlanes = Temp("magick-rgb-alpha-planes.tif");
            EXPECT_TRUE(Tool("tiffcp -t " + greyTif + " " + greyTiles));
            EXPECT_TRUE(Tool("tiffcp -p separate " + rgbTif + " " + rgbPlanes));
            cases.push_back({"grey, unassociated, tiles (tiffcp)", greyTiles, {55, 55, 55, 128}});
            cases.push_back({"RGB, unassociated, separate planes (tiffcp)", rgbPlanes, {100, 150, 200, 51}});
        }
    }
    cases.push_back({"RGB, associated", WriteAlphaTiff("rgb-assoc", rgbAssoc, 4, EXTRASAMPLE_ASSOCALPHA,
                                                        PLANARCONFIG_CONTIG), {100, 150, 200, 51}});
    cases.push_back({"RGB, associated, separate planes", WriteAlphaTiff("rgb-assoc-planes", rgbAssoc, 4,
                                                                         EXTRASAMPLE_ASSOCALPHA, PLANARCONFIG_SEPARATE),
                     {100, 150, 200, 51}});
    cases.push_back({"RGB, unassociated, separate planes", WriteAlphaTiff("rgb-unassoc-planes", rgb, 4,
                                                                           EXTRASAMPLE_UNASSALPHA, PLANARCONFIG_SEPARATE),
                     {100, 150, 200, 51}});
    cases.push_back({"grey, associated", WriteAlphaTiff("grey-assoc", greyAssoc, 2, EXTRASAMPLE_ASSOCALPHA,
                                                         PLANARCONFIG_CONTIG), {55, 55, 55, 51}});
    cases.push_back({"grey, unassociated", WriteAlphaTiff("grey-unassoc", grey, 2, EXTRASAMPLE_UNASSALPHA,
                                                           PLANARCONFIG_CONTIG), {55, 55, 55, 128}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RasterImage img;
        ASSERT_TRUE(DecodeFile(c.file, img)) << img.LastErrorText();
        ASSERT_EQ(img.Width(), 3);
        ASSERT_TRUE(img.HasAlpha());
        const RgbQuad first = img.PixelColorAt(0, 0);
        EXPECT_EQ(first.rgbRed, c.first[0]);
        EXPECT_EQ(first.rgbGreen, c.first[1]);
        EXPECT_EQ(first.rgbBlue, c.first[2]);
        EXPECT_EQ(img.AlphaAt(0, 0), c.first[3]);
        EXPECT_EQ(img.AlphaAt(1, 0), 0);
        EXPECT_EQ(img.AlphaAt(2, 0), 255);
        std::remove(c.file.c_str());
    }
}

// ---- codings without a floor of bytes per pixel --------------------------------------------

// A grey page coded by libjpeg with arithmetic coding, in one strip of a TIFF written by libtiff.
std::string ArithmeticJpegTiff(const std::string& name, uint32_t w, uint32_t h, uint8_t value)
{
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = w;
    c.image_height = h;
    c.input_components = 1;
    c.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&c);
    c.arith_code = TRUE;
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(w, value);
    while (c.next_scanline < h) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    const std::string path = Temp(name);
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (t) {
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
        TIFFWriteRawStrip(t, 0, out, tmsize_t(size));
        TIFFClose(t);
    }
    std::free(out);
    return path;
}

// White everywhere: 1 bit for the bilevel kinds, 8-bit grey for the grey ones, else 24 bits.
RasterImage BlankPage(Kind kind, int32_t w, int32_t h)
{
    const int bpp = kind == Kind::BlankBilevel || kind == Kind::TextBilevel ? 1 : kind == Kind::TextGrey ? 8 : 24;
    RasterImage page(w, h, bpp);
    if (bpp == 8) page.SetGrayscalePalette();
    if (bpp == 1) {
        page.SetPaletteEntry(0, 0, 0, 0);
        page.SetPaletteEntry(1, 255, 255, 255);
    }
    std::memset(page.Bits(), 0xFF, page.ImageSize());
    return page;
}

TEST(TiffUnfloored, BlankA4PagesInCodingsWithoutAFloorDecode)
{
    // A blank page costs these codings a few hundred bytes whatever its size; a complete file
    // is not weighed by its ratio (A4 at 600 dpi is 4 MB at 1 bit, 35 MB in grey).
    if (!HaveTool("tiffcp")) GTEST_SKIP() << "tiffcp is not installed";
    struct Case {
        const char* name;
        uint16_t compression;
        Kind kind;
        int32_t w, h;
        const char* command;  // {src} and {out}; none: written here by libjpeg and libtiff
    } cases[] = {
        // libtiff's JBIG encoder takes one whole strip: tiffcp writes it from tiles.
        {"JBIG, 1 bit, A4 at 600 dpi", COMPRESSION_JBIG, Kind::BlankBilevel, 4960, 7016,
         "tiffcp -t {src} {out}.tiles && tiffcp -s -r 100000 -c jbig {out}.tiles {out} && rm {out}.tiles"},
        {"LERC, grey, A4 at 300 dpi", COMPRESSION_LERC, Kind::TextGrey, 2480, 3508, "tiffcp -r 100000 -c lerc {src} {out}"},
        {"WebP, RGB, A4 at 150 dpi", COMPRESSION_WEBP, Kind::Smooth, 1240, 1754, "tiffcp -r 100000 -c webp {src} {out}"},
        {"arithmetic JPEG, grey, A4 at 600 dpi", COMPRESSION_JPEG, Kind::TextGrey, 4960, 7016, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!TIFFIsCODECConfigured(c.compression)) continue;
        std::string file;
        if (c.command) {
            RasterImage page = BlankPage(c.kind, c.w, c.h);
            const std::string src = WriteSource(page, "blank");
            file = Temp("blank-coded.tif");
            std::string log;
            ASSERT_TRUE(Tool(Expand(c.command, src, file), &log)) << log;
            std::remove(src.c_str());
        } else {
            file = ArithmeticJpegTiff("blank-arith.tif", uint32_t(c.w), uint32_t(c.h), 255);
        }
        RasterImage img;
        const bool ok = DecodeFile(file, img);
        const uint64_t bytes = std::filesystem::file_size(file);
        std::remove(file.c_str());
        ASSERT_TRUE(ok) << bytes << " bytes: " << img.LastErrorText();
        EXPECT_EQ(img.Width(), c.w);
        EXPECT_EQ(img.Height(), c.h);
        EXPECT_EQ(img.PixelColorAt(c.w / 2, c.h / 3).rgbGreen, 255);
        EXPECT_GT(uint64_t(img.ImageSize()), 1024 * bytes) << "the page is not beyond the truncation ratio";
    }
}

TEST(TiffUnfloored, ArithmeticJpegPageDecodesItsPixels)
{
    const std::string file = ArithmeticJpegTiff("arith-small.tif", 64, 48, 90);
    RasterImage img;
    ASSERT_TRUE(DecodeFile(file, img)) << img.LastErrorText();
    std::remove(file.c_str());
    EXPECT_EQ(img.BitsPerPixel(), 8);
    EXPECT_NEAR(img.PixelColorAt(10, 10).rgbRed, 90, 1);
}

TEST(TiffUnfloored, LargePageOfAFewBytesIsRefusedBeforeItsBitmap)
{
    // Above 256 MB of bitmap a page needs a byte of file per 1024 bytes even in these codings:
    // 16000 x 16000 RGB (768 MB) of a 64-byte strip fails before anything is allocated.
    for (uint16_t compression : {uint16_t(COMPRESSION_LERC), uint16_t(COMPRESSION_WEBP)}) {
        SCOPED_TRACE(compression);
        if (!TIFFIsCODECConfigured(compression)) continue;
        const std::string path = Temp("large-tiny.tif");
        TIFF* t = TIFFOpen(path.c_str(), "w");
        ASSERT_NE(t, nullptr);
        const uint32_t side = 16000;
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, side);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, side);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, side);
        std::vector<uint8_t> strip(64, 0x5A);
        ASSERT_EQ(TIFFWriteRawStrip(t, 0, strip.data(), tmsize_t(strip.size())), tmsize_t(strip.size()));
        TIFFClose(t);
        const std::vector<uint8_t> data = ReadFile(path);
        std::remove(path.c_str());
        RasterImage img;
        HeapMeter meter;
        EXPECT_FALSE(img.Decode(data.data(), data.size(), kFormatTif));
        const uint64_t peak = meter.PeakBytes();
        EXPECT_STREQ(img.LastErrorText(), "TIFF: file is truncated");
        if (meter.Available()) {
            EXPECT_LT(peak, kMiB);
        }
    }
}

}  // namespace
