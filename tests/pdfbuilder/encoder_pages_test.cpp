// Pages as Debian's encoders write them (ImageMagick, vips, libtiff's tiffcp, Pillow, cjpeg), made
// at test time: blank, text and photo pages, small and blank A4 at 300 dpi in every coding the
// readers' data bounds weigh (a blank page is where a coding packs most pixels into a byte). Every
// one binds; the same file cut short or garbled fails the document and leaves no file.
#include "fixture_images.h"
#include "pdf_inspect.h"
#include "pdfbuilder/pdf_lib.h"
#include "tests/encoder_tools.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using encodertools::HaveTool;

// A program run without a shell; its output goes nowhere.
bool Run(const std::vector<std::string>& args) { return encodertools::RunTool(args); }

enum class Content { White, Text, Photo };
enum class Kind { Bilevel, Grey, Colour };

// The page as a PBM, PGM or PPM file: white; text (lines of dark strokes in the shape of words);
// a photo (smooth ramps with a little noise).
void WritePage(const std::string& path, Content content, Kind kind, int w, int h)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const int n = kind == Kind::Colour ? 3 : 1;
    std::fprintf(f, "P%d\n%d %d\n%s", kind == Kind::Bilevel ? 4 : kind == Kind::Grey ? 5 : 6, w, h,
                 kind == Kind::Bilevel ? "" : "255\n");
    std::vector<uint8_t> row(kind == Kind::Bilevel ? size_t(w + 7) / 8 : size_t(w) * n);
    uint32_t seed = 99;
    for (int y = 0; y < h; ++y) {
        std::fill(row.begin(), row.end(), 0);
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < n; ++c) {
                seed = seed * 1103515245u + 12345u;
                uint8_t v = 255;
                if (content == Content::Text) {
                    const int line = y % 40, word = (x / 9) % 11;
                    const bool ink = line >= 8 && line < 30 && word < 9 && x % 9 < 2 + (x / 99 + y / 40) % 3;
                    v = ink ? uint8_t(20 + c * 10) : 255;
                } else if (content == Content::Photo) {
                    v = uint8_t((x * (2 + c) + y * (3 - c) + (seed >> 28)) & 255);
                }
                if (kind == Kind::Bilevel) {
                    if (v < 128) row[size_t(x) / 8] |= uint8_t(0x80 >> (x % 8));  // 1 is black in PBM
                } else {
                    row[size_t(x) * n + c] = v;
                }
            }
        ASSERT_EQ(std::fwrite(row.data(), 1, row.size(), f), row.size());
    }
    ASSERT_EQ(std::fclose(f), 0);
}

// ImageMagick under the name Debian gives it (a plain "convert" on the PATH may be another program).
std::string ImageMagick()
{
    for (const char* name : {"convert-im6.q16", "convert-im7.q16", "/usr/bin/convert"})
        if (HaveTool(name)) return name;
    return "";
}

bool HavePillow()
{
    static const bool have = HaveTool("/usr/bin/python3") && Run({"/usr/bin/python3", "-c", "import PIL"});
    return have;
}

struct EncoderCase {
    const char* name;
    const char* tool;  // "imagemagick", "vips", "tiffcp", "pillow" or "cjpeg"
    Content content;
    Kind kind;
    int w, h;
    std::vector<std::string> options;  // ImageMagick, vips and cjpeg: between or after the names;
                                       // tiffcp: its options; Pillow: the compression
    const char* extension;
    const char* type;  // "tiff" or "jpeg"
};

// Writes the case's file from a page; false when the encoder failed.
bool Encode(const EncoderCase& c, const TempDir& dir, const std::string& out)
{
    const std::string page = dir / (c.kind == Kind::Bilevel ? "page.pbm" : c.kind == Kind::Grey ? "page.pgm" : "page.ppm");
    WritePage(page, c.content, c.kind, c.w, c.h);
    const std::string tool = c.tool;
    std::vector<std::string> args;
    if (tool == "imagemagick") {
        args = {ImageMagick(), page};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(out);
    } else if (tool == "vips") {
        args = {"vips", "tiffsave", page, out};
        args.insert(args.end(), c.options.begin(), c.options.end());
    } else if (tool == "tiffcp") {
        // tiffcp reads TIFF: the page goes through netpbm's pamtotiff first, uncompressed.
        const std::string plain = dir / "plain.tif";
        if (!Run({"pamtotiff", "-output", plain, page})) return false;
        args = {"tiffcp"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(plain);
        args.push_back(out);
    } else if (tool == "pillow") {
        args = {"/usr/bin/python3", "-c",
                "import sys\nfrom PIL import Image\nImage.open(sys.argv[1]).save(sys.argv[2], compression=sys.argv[3])",
                page, out, c.options.at(0)};
    } else {
        args = {"cjpeg"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {"-outfile", out, page});
    }
    return Run(args);
}

bool ToolPresent(const std::string& tool)
{
    if (tool == "imagemagick") return !ImageMagick().empty();
    if (tool == "pillow") return HavePillow();
    if (tool == "tiffcp") return HaveTool("tiffcp") && HaveTool("pamtotiff");
    return HaveTool(tool);
}

// Binds one file into a one-page document; the error number, 0 when the document was written.
int Bind(const std::string& type, const std::string& file, const std::string& out)
{
    try {
        PdfLib pdf;
        if (pdf.OpenFile(out) != 1) return -1;
        pdf.BeginPage(595.0f, 842.0f);
        const int h = pdf.OpenImageFile(type, file, "", 1);
        pdf.PlaceImage(h, 0.0f, 0.0f, 0.42f);
        pdf.CloseImage(h);
        pdf.EndPage();
        pdf.Close();
    } catch (const PdfLibException& e) {
        return e.ErrorNumber();
    }
    return 0;
}

class EncoderPages : public testing::TestWithParam<EncoderCase> {};

TEST_P(EncoderPages, BindWholeAndFailCutOrGarbled)
{
    const EncoderCase& c = GetParam();
    if (!ToolPresent(c.tool)) GTEST_SKIP() << c.tool << " is not installed";
    TempDir dir;
    const std::string file = dir / (std::string("in.") + c.extension);
    ASSERT_TRUE(Encode(c, dir, file)) << "the encoder failed";

    // Whole: bound, one page of the picture's size.
    EXPECT_EQ(Bind(c.type, file, dir / "whole.pdf"), 0);
    ASSERT_TRUE(std::filesystem::exists(dir / "whole.pdf"));
    const auto pages = InspectPdf(dir / "whole.pdf").pages;
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].images.size(), 1u);
    EXPECT_EQ(pages[0].images[0].width, c.w);
    EXPECT_EQ(pages[0].images[0].height, c.h);

    // Cut to two thirds, and garbled in the middle (the file's length kept): refused, nothing written.
    std::vector<uint8_t> bytes = ReadFileBytes(file);
    const std::string cut = dir / (std::string("cut.") + c.extension);
    WriteFileBytes(cut, std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(bytes.size() * 2 / 3)));
    EXPECT_NE(Bind(c.type, cut, dir / "cut.pdf"), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "cut.pdf"));
    const bool progressive = std::find(c.options.begin(), c.options.end(), "-progressive") != c.options.end();
    if (c.content != Content::White && std::string(c.type) == "jpeg" && !progressive) {
        // A JPEG's coded data is all that can be garbled without touching its markers; blank
        // pages code little besides them, and a progressive file's refinement scans take most
        // garbage as valid corrections.
        for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 64; ++i) bytes[i] = uint8_t(0x5A ^ i);
        const std::string garbled = dir / "garbled.jpg";
        WriteFileBytes(garbled, bytes);
        EXPECT_NE(Bind(c.type, garbled, dir / "garbled.pdf"), 0);
        EXPECT_FALSE(std::filesystem::exists(dir / "garbled.pdf"));
    }
}

constexpr int kA4W = 2480, kA4H = 3508;  // 300 dpi

INSTANTIATE_TEST_SUITE_P(
    Debian, EncoderPages,
    testing::Values(
        // Blank A4 pages: the most pixels per byte each coding gives.
        EncoderCase{"ImageMagickBlankA4GreyDeflate", "imagemagick", Content::White, Kind::Grey, kA4W, kA4H,
                    {"-compress", "Zip", "-quality", "95"}, "tif", "tiff"},
        EncoderCase{"ImageMagickBlankA4GreyLzw", "imagemagick", Content::White, Kind::Grey, kA4W, kA4H,
                    {"-compress", "LZW"}, "tif", "tiff"},
        EncoderCase{"ImageMagickBlankA4GreyPackBits", "imagemagick", Content::White, Kind::Grey, kA4W, kA4H,
                    {"-compress", "RLE"}, "tif", "tiff"},
        EncoderCase{"ImageMagickBlankA4BilevelG4", "imagemagick", Content::White, Kind::Bilevel, kA4W, kA4H,
                    {"-compress", "Group4"}, "tif", "tiff"},
        EncoderCase{"ImageMagickBlankA4ColourJpeg", "imagemagick", Content::White, Kind::Colour, kA4W, kA4H,
                    {"-compress", "JPEG"}, "tif", "tiff"},
        EncoderCase{"VipsBlankA4ColourDeflateTiles", "vips", Content::White, Kind::Colour, kA4W, kA4H,
                    {"--compression", "deflate", "--tile"}, "tif", "tiff"},
        EncoderCase{"VipsBlankA4GreyLzwTiles", "vips", Content::White, Kind::Grey, kA4W, kA4H,
                    {"--compression", "lzw", "--tile", "--predictor", "horizontal"}, "tif", "tiff"},
        EncoderCase{"TiffcpBlankA4GreyDeflate", "tiffcp", Content::White, Kind::Grey, kA4W, kA4H,
                    {"-c", "zip:p9", "-r", "4000"}, "tif", "tiff"},
        EncoderCase{"TiffcpBlankA4BilevelG4", "tiffcp", Content::White, Kind::Bilevel, kA4W, kA4H,
                    {"-c", "g4", "-r", "4000"}, "tif", "tiff"},
        EncoderCase{"TiffcpBlankA4BilevelG3", "tiffcp", Content::White, Kind::Bilevel, kA4W, kA4H,
                    {"-c", "g3:2d", "-r", "4000"}, "tif", "tiff"},
        EncoderCase{"PillowBlankA4GreyDeflate", "pillow", Content::White, Kind::Grey, kA4W, kA4H,
                    {"tiff_adobe_deflate"}, "tif", "tiff"},
        EncoderCase{"CjpegBlankA4Grey", "cjpeg", Content::White, Kind::Grey, kA4W, kA4H, {"-optimize"}, "jpg", "jpeg"},
        EncoderCase{"CjpegBlankA4ColourProgressive", "cjpeg", Content::White, Kind::Colour, kA4W, kA4H,
                    {"-progressive"}, "jpg", "jpeg"},
        // Small text and photo pages.
        EncoderCase{"ImageMagickTextBilevelG4", "imagemagick", Content::Text, Kind::Bilevel, 640, 480,
                    {"-compress", "Group4"}, "tif", "tiff"},
        EncoderCase{"ImageMagickTextGreyDeflate", "imagemagick", Content::Text, Kind::Grey, 640, 480,
                    {"-compress", "Zip"}, "tif", "tiff"},
        EncoderCase{"VipsPhotoColourJpegTiles", "vips", Content::Photo, Kind::Colour, 300, 200,
                    {"--compression", "jpeg", "--tile", "--tile-width", "64", "--tile-height", "64"}, "tif", "tiff"},
        EncoderCase{"TiffcpPhotoColourLzw", "tiffcp", Content::Photo, Kind::Colour, 300, 200, {"-c", "lzw:2"}, "tif",
                    "tiff"},
        EncoderCase{"PillowPhotoColourPackBits", "pillow", Content::Photo, Kind::Colour, 300, 200, {"packbits"}, "tif",
                    "tiff"},
        EncoderCase{"CjpegTextGrey", "cjpeg", Content::Text, Kind::Grey, 640, 480, {}, "jpg", "jpeg"},
        EncoderCase{"CjpegPhotoColourProgressive", "cjpeg", Content::Photo, Kind::Colour, 300, 200, {"-progressive"},
                    "jpg", "jpeg"},
        EncoderCase{"ImageMagickPhotoColourJpeg", "imagemagick", Content::Photo, Kind::Colour, 300, 200,
                    {"-quality", "90"}, "jpg", "jpeg"}),
    [](const testing::TestParamInfo<EncoderCase>& i) { return std::string(i.param.name); });

}  // namespace
