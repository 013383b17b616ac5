// Arithmetic-coded JPEG files as cjpeg writes them, made at test time: white, grey and photo
// pages, sequential and progressive, grey and colour, with restart markers after every row of
// blocks or every block, open through the kit with the pixels djpeg gives; a blank A4 page of a
// few hundred bytes opens whatever its ratio, and so does a photo page whose bitmap passes
// 64 MiB with a marker after every row; a file cut short is still refused for the bytes it holds.
#include "codec_test_util.h"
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

using namespace codectest;
using encodertools::HaveTool;
using encodertools::RunTool;

namespace {

constexpr int kA4Width = 2480, kA4Height = 3508;  // 300 dpi

class TempFolder {
public:
    TempFolder()
        : m_path(std::filesystem::temp_directory_path() / ("kit-arith-" + std::to_string(getpid())))
    {
        std::filesystem::create_directories(m_path);
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    std::string operator/(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

enum class Content { White, Grey, Photo };

// A page as a PNM file: white, mid-grey, or a photo (smooth ramps in each channel, a little
// noise); grey pages have one sample per pixel.
bool WritePage(const std::string& path, Content content, int w, int h, bool colour)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P%d\n%d %d\n255\n", colour ? 6 : 5, w, h);
    const int n = colour ? 3 : 1;
    std::vector<uint8_t> row(size_t(w) * size_t(n));
    uint32_t seed = 7;
    bool ok = true;
    for (int y = 0; y < h && ok; ++y) {
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < n; ++c) {
                uint8_t v = content == Content::White ? 255 : 128;
                if (content == Content::Photo) {
                    seed = seed * 1103515245u + 12345u;
                    v = uint8_t((x / 3 * (1 + c) + y / 5 * (3 - c) + (seed >> 29)) & 255);
                }
                row[size_t(x) * size_t(n) + size_t(c)] = v;
            }
        ok = std::fwrite(row.data(), 1, row.size(), f) == row.size();
    }
    return std::fclose(f) == 0 && ok;
}

// The samples of a binary PGM or PPM (top row first) and its size; empty when it is no such file.
struct Pnm {
    int w = 0, h = 0, channels = 0;
    std::vector<uint8_t> samples;
};

Pnm ReadPnm(const std::string& path)
{
    Pnm p;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return p;
    int kind = 0, maxval = 0;
    if (std::fscanf(f, "P%d %d %d %d", &kind, &p.w, &p.h, &maxval) == 4 && (kind == 5 || kind == 6) && maxval == 255 &&
        std::fgetc(f) != EOF) {
        p.channels = kind == 6 ? 3 : 1;
        p.samples.resize(size_t(p.w) * size_t(p.h) * size_t(p.channels));
        if (std::fread(p.samples.data(), 1, p.samples.size(), f) != p.samples.size()) p.samples.clear();
    }
    std::fclose(f);
    return p;
}

// The number of samples in which the kit's picture differs from djpeg's (-1: sizes differ).
int64_t SamplesDiffering(const Pnm& expected, const RasterImage& img)
{
    if (expected.samples.empty() || img.Width() != expected.w || img.Height() != expected.h) return -1;
    int64_t differing = 0;
    for (int y = 0; y < expected.h; ++y) {
        const uint8_t* row = img.Row(expected.h - 1 - y);
        const uint8_t* s = &expected.samples[size_t(y) * size_t(expected.w) * size_t(expected.channels)];
        for (int x = 0; x < expected.w; ++x) {
            if (expected.channels == 3) {
                for (int c = 0; c < 3; ++c) differing += row[3 * x + 2 - c] != s[3 * x + c];
            } else {
                differing += img.BitsPerPixel() != 8 || img.PaletteData()[row[x]].rgbRed != s[x];
            }
        }
    }
    return differing;
}

struct Written {
    std::vector<uint8_t> jpeg;
    std::string path;
};

// The page coded by cjpeg -arithmetic with the options given.
Written Cjpeg(const TempFolder& dir, const std::string& name, Content content, int w, int h, bool colour,
              const std::vector<std::string>& options)
{
    Written out;
    const std::string page = dir / (name + (colour ? ".ppm" : ".pgm"));
    out.path = dir / (name + ".jpg");
    if (!WritePage(page, content, w, h, colour)) return out;
    std::vector<std::string> args = {"cjpeg", "-arithmetic"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(page);
    const bool ok = RunTool(args, out.path);
    std::filesystem::remove(page);
    if (ok) out.jpeg = ReadFile(out.path);
    return out;
}

TEST(JpegArithmetic, CompleteFilesOpenWhateverTheirRatio)
{
    if (!HaveTool("cjpeg") || !HaveTool("djpeg")) GTEST_SKIP() << "cjpeg and djpeg are not installed";
    const TempFolder dir;
    const struct Case {
        const char* name;
        Content content;
        int w, h;
        bool colour;
        std::vector<std::string> options;
        bool blank;  // beyond the truncation bound's ratio
    } cases[] = {
        {"white-a4-colour", Content::White, kA4Width, kA4Height, true, {}, true},
        {"white-a4-grey", Content::White, kA4Width, kA4Height, false, {}, true},
        {"grey-a4-colour", Content::Grey, kA4Width, kA4Height, true, {}, true},
        {"grey-a4-colour-progressive", Content::Grey, kA4Width, kA4Height, true, {"-progressive"}, true},
        {"white-a4-grey-progressive", Content::White, kA4Width, kA4Height, false, {"-progressive"}, false},
        {"white-a4-colour-restart-every-row", Content::White, kA4Width, kA4Height, true, {"-restart", "1"}, true},
        {"grey-a4-grey-restart-every-row", Content::Grey, kA4Width, kA4Height, false, {"-restart", "1"}, true},
        {"grey-a4-colour-restart-every-block", Content::Grey, kA4Width, kA4Height, true, {"-restart", "1B"}, false},
        {"white-1x1-grey", Content::White, 1, 1, false, {}, false},
        {"photo-colour", Content::Photo, 640, 480, true, {}, false},
        {"photo-grey-progressive-restart-every-row", Content::Photo, 640, 480, false, {"-progressive", "-restart", "1"}, false},
        {"photo-colour-restart-every-block", Content::Photo, 640, 480, true, {"-restart", "1B"}, false},
        // Bitmaps past 64 MiB: a photo with a marker after every row of blocks, at an ordinary
        // ratio, and a blank page whose progressive scans walk its blocks six times over and whose
        // coefficients libjpeg holds whole.
        {"photo-past-64mib-restart-every-row", Content::Photo, 5200, 4400, true, {"-restart", "1"}, false},
        {"grey-past-64mib-progressive", Content::Grey, 7000, 7000, true, {"-progressive"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Written file = Cjpeg(dir, c.name, c.content, c.w, c.h, c.colour, c.options);
        ASSERT_FALSE(file.jpeg.empty()) << "cjpeg failed";
        ASSERT_GE(file.jpeg.size(), 4u);
        const uint64_t bitmap = uint64_t(RasterImage::StrideFor(c.w, c.colour ? 24 : 8)) * uint64_t(c.h);
        if (c.blank) {
            EXPECT_GT(bitmap, 1024 * file.jpeg.size()) << file.jpeg.size() << " bytes";
        }
        RasterImage img;
        const bool opened = img.Decode(file.jpeg.data(), file.jpeg.size(), kFormatJpg);
        EXPECT_TRUE(opened) << img.LastErrorText();
        const std::string expected = dir / (std::string(c.name) + ".pnm");
        if (opened) {
            EXPECT_EQ(img.BitsPerPixel(), c.colour ? 24 : 8);
            ASSERT_TRUE(RunTool({"djpeg", "-pnm", file.path}, expected));
            EXPECT_EQ(SamplesDiffering(ReadPnm(expected), img), 0);
        }
        std::filesystem::remove(expected);
        std::filesystem::remove(file.path);
    }
}

TEST(JpegArithmetic, FilesCutShortAreWeighedByTheBytesTheyHold)
{
    if (!HaveTool("cjpeg")) GTEST_SKIP() << "cjpeg is not installed";
    const TempFolder dir;
    const struct Case {
        const char* name;
        std::vector<std::string> options;
        size_t keep;        // bytes kept of the file (0: 60 %)
        bool endMarker;     // the end marker follows the bytes kept
        bool kept;          // decodes at its size, the rest filled
    } cases[] = {
        // Past the truncation bound: the A4 photo's 26 MB bitmap cannot come from 16 KB.
        {"sequential", {}, 16384, false, false},
        {"restart-every-row", {"-restart", "1"}, 16384, false, false},
        {"progressive", {"-progressive"}, 16384, false, false},
        // The end marker comes where a restart marker was due: the data has ended there.
        {"restart-every-row-then-end-marker", {"-restart", "1"}, 16384, true, false},
        // Within the bound a cut file keeps its size, as a Huffman-coded one does.
        {"restart-every-row-most-of-it", {"-restart", "1"}, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Written file = Cjpeg(dir, c.name, Content::Photo, kA4Width, kA4Height, true, c.options);
        ASSERT_GT(file.jpeg.size(), 65536u) << "cjpeg failed";
        std::vector<uint8_t> cut(file.jpeg.begin(), file.jpeg.begin() + ptrdiff_t(c.keep ? c.keep : file.jpeg.size() * 6 / 10));
        if (c.endMarker) cut.insert(cut.end(), {0xFF, 0xD9});
        RasterImage img;
        const bool ok = img.Decode(cut.data(), cut.size(), kFormatJpg);
        if (c.kept) {
            ASSERT_TRUE(ok) << img.LastErrorText();
            EXPECT_EQ(img.Width(), kA4Width);
            EXPECT_EQ(img.Height(), kA4Height);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_STREQ(img.LastErrorText(), "JPEG: file is truncated");
            EXPECT_FALSE(img.HasImage());
        }
        std::filesystem::remove(file.path);
    }
}

// A 64 x 48 photo whose frame is made to claim 4000 x 4000: where the coding can tell that its
// data broke (a code the decoder cannot use in a progressive scan, the end marker where a restart
// marker was due) the 48 MB bitmap is weighed against the 400 bytes and refused. A sequential
// scan that simply ends reads as a blank page's and opens, as the decoder-bounds test shows.
TEST(JpegArithmetic, AFrameLargerThanItsDataIsRefusedWhereItsDataBreaks)
{
    if (!HaveTool("cjpeg")) GTEST_SKIP() << "cjpeg is not installed";
    const TempFolder dir;
    const struct Case {
        const char* name;
        std::vector<std::string> options;
    } cases[] = {{"progressive", {"-progressive"}}, {"restart-every-row", {"-restart", "1"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Written file = Cjpeg(dir, c.name, Content::Photo, 64, 48, true, c.options);
        ASSERT_FALSE(file.jpeg.empty()) << "cjpeg failed";
        size_t sof = 2;
        while (sof + 9 < file.jpeg.size() && !(file.jpeg[sof] == 0xFF && (file.jpeg[sof + 1] == 0xC9 || file.jpeg[sof + 1] == 0xCA)))
            ++sof;
        ASSERT_LT(sof + 9, file.jpeg.size());
        const uint8_t side[] = {0x0F, 0xA0, 0x0F, 0xA0};  // 4000 x 4000
        std::copy(side, side + 4, file.jpeg.begin() + ptrdiff_t(sof + 5));
        RasterImage img;
        EXPECT_FALSE(img.Decode(file.jpeg.data(), file.jpeg.size(), kFormatJpg));
        EXPECT_STREQ(img.LastErrorText(), "JPEG: file is truncated");
        std::filesystem::remove(file.path);
    }
}

// A scaled decode weighs the whole picture, whose every block libjpeg still walks: a white A4
// page opens at an eighth of its size, the same page declared 16384 x 16384 (805 MB at full
// size, past the 256 MiB a coding without a floor may take whatever its ratio) is refused.
TEST(JpegArithmetic, ScaledDecodesWeighTheWholePicture)
{
    if (!HaveTool("cjpeg")) GTEST_SKIP() << "cjpeg is not installed";
    const TempFolder dir;
    Written file = Cjpeg(dir, "white", Content::White, kA4Width, kA4Height, true, {});
    ASSERT_FALSE(file.jpeg.empty()) << "cjpeg failed";
    RasterImage eighth;
    eighth.SetJpegScale(8);
    ASSERT_TRUE(eighth.Decode(file.jpeg.data(), file.jpeg.size(), kFormatJpg)) << eighth.LastErrorText();
    EXPECT_EQ(eighth.Width(), (kA4Width + 7) / 8);
    EXPECT_EQ(eighth.Height(), (kA4Height + 7) / 8);

    size_t sof = 2;
    while (sof + 9 < file.jpeg.size() && !(file.jpeg[sof] == 0xFF && file.jpeg[sof + 1] == 0xC9)) ++sof;
    ASSERT_LT(sof + 9, file.jpeg.size());
    const uint8_t side[] = {0x40, 0x00, 0x40, 0x00};  // 16384 x 16384
    std::copy(side, side + 4, file.jpeg.begin() + ptrdiff_t(sof + 5));
    RasterImage huge;
    huge.SetJpegScale(8);
    EXPECT_FALSE(huge.Decode(file.jpeg.data(), file.jpeg.size(), kFormatJpg));
    EXPECT_STREQ(huge.LastErrorText(), "JPEG: file is truncated");
    std::filesystem::remove(file.path);
}

}  // namespace
