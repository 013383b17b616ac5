// JPEG-2000 files as Debian's encoders write them (opj_compress, vips), made at test time: blank,
// text and photo pages, lossless and lossy, JP2 files and raw code streams, one tile and tiled,
// from 1 x 1 to A4 at 300 dpi, open through the kit with openjpeg's own pixels; a blank
// page the kit saves opens again; a complete file opens whatever its ratio, a cut one only
// within the truncation bound.
#include "codecs2_support.h"
#include "tests/encoder_tools.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace codecs2;
using encodertools::HaveTool;
using encodertools::RunTool;

namespace {

// A page's samples, top row first: grey (one per pixel) or RGB.
struct Page {
    int w = 0, h = 0;
    bool colour = false;
    std::vector<uint8_t> samples;
};

enum class Content { White, Text, Photo };

// White; text (lines of dark strokes in the shape of words on white); a photo (smooth ramps in
// each channel with a little noise).
Page Draw(Content content, int w, int h, bool colour)
{
    Page p{w, h, colour, {}};
    const int n = colour ? 3 : 1;
    p.samples.assign(size_t(w) * size_t(h) * size_t(n), 255);
    if (content == Content::White) return p;
    uint32_t seed = 99;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            for (int c = 0; c < n; ++c) {
                uint8_t v = 255;
                if (content == Content::Text) {
                    const int line = y % 40, word = (x / 9) % 11;
                    const bool ink = line >= 8 && line < 30 && word < 9 && x % 9 < 2 + (x / 99 + y / 40) % 3 &&
                                     (line < 26 || (x / 9) % 3 == 0);
                    v = ink ? uint8_t(20 + c * 10) : 255;
                } else if (content == Content::Photo) {
                    v = uint8_t((x * (2 + c) + y * (3 - c) + (seed >> 28)) & 255);
                }
                p.samples[(size_t(y) * size_t(w) + size_t(x)) * size_t(n) + size_t(c)] = v;
            }
        }
    return p;
}

bool WritePnm(const Page& p, const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P%d\n%d %d\n255\n", p.colour ? 6 : 5, p.w, p.h);
    const bool ok = std::fwrite(p.samples.data(), 1, p.samples.size(), f) == p.samples.size();
    return std::fclose(f) == 0 && ok;
}

// A PNM file as opj_decompress writes it (P5 or P6, maxval 255, comment lines allowed).
bool ReadPnm(const std::string& path, Page& p)
{
    const std::vector<uint8_t> b = ReadFile(path);
    size_t at = 0;
    auto token = [&]() {
        std::string t;
        while (at < b.size()) {
            if (b[at] == '#') {
                while (at < b.size() && b[at] != '\n') ++at;
            } else if (std::isspace(b[at])) {
                if (!t.empty()) break;
                ++at;
            } else {
                t += char(b[at++]);
            }
        }
        return t;
    };
    const std::string magic = token();
    p.colour = magic == "P6";
    p.w = std::atoi(token().c_str());
    p.h = std::atoi(token().c_str());
    const bool ok = (magic == "P5" || magic == "P6") && p.w > 0 && p.h > 0 && token() == "255";
    const size_t bytes = size_t(p.w) * size_t(p.h) * (p.colour ? 3 : 1);
    if (!ok || b.size() < at + 1 + bytes) return false;
    p.samples.assign(b.begin() + long(at) + 1, b.begin() + long(at + 1 + bytes));
    return true;
}

// The largest difference of any sample between the page and what the kit decoded.
int LargestDifference(const Page& p, const RasterImage& img)
{
    if (img.Width() != p.w || img.Height() != p.h) return 256;
    int most = 0;
    for (int y = 0; y < p.h; ++y) {
        const uint8_t* row = img.Row(p.h - 1 - y);
        for (int x = 0; x < p.w; ++x) {
            const uint8_t* s = &p.samples[(size_t(y) * size_t(p.w) + size_t(x)) * (p.colour ? 3 : 1)];
            if (img.BitsPerPixel() == 24) {
                for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(int(row[3 * x + 2 - c]) - int(s[p.colour ? c : 0])));
            } else {
                const RgbQuad q = img.PaletteData()[row[x]];
                most = std::max(most, std::abs(int(q.rgbRed) - int(s[0])));
            }
        }
    }
    return most;
}

class TempFolder {
public:
    TempFolder()
    {
        char pattern[] = "/tmp/jpeg2000_encoders_XXXXXX";
        if (mkdtemp(pattern)) m_path = pattern;
    }
    ~TempFolder()
    {
        if (!m_path.empty()) RunTool({"rm", "-rf", m_path});
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

}  // namespace

// Every page opens with the pixels openjpeg's own decoder gives (opj_decompress, to the bit),
// which are the encoder's: exactly where it was lossless, within the lossy coding's error
// elsewhere. Blank pages are a few hundred bytes for millions of pixels.
TEST(Jpeg2000Encoders, DebianEncodersPagesOpen)
{
    struct Case {
        const char* name;
        const char* tool;  // opj_compress or vips
        Content content;
        int w, h;
        bool colour;
        const char* extension;
        std::vector<std::string> options;  // after the input and output
        int tolerance;                     // largest sample difference from the page drawn
    };
    const Case cases[] = {
        {"opj_compress, white A4, grey, lossless", "opj_compress", Content::White, 2480, 3508, false, "jp2", {}, 0},
        {"opj_compress, white A4, grey, lossless code stream", "opj_compress", Content::White, 2480, 3508, false, "j2k",
         {}, 0},
        {"opj_compress, white A4, colour, lossy", "opj_compress", Content::White, 2480, 3508, true, "jp2", {"-r", "20"},
         1},
        {"opj_compress, white A4, colour, lossy code stream", "opj_compress", Content::White, 2480, 3508, true, "j2k",
         {"-r", "20"}, 1},
        {"opj_compress, 1 x 1 white", "opj_compress", Content::White, 1, 1, false, "jp2", {"-n", "1"}, 0},
        {"opj_compress, 3 x 2 photo, colour", "opj_compress", Content::Photo, 3, 2, true, "j2k", {"-n", "1"}, 0},
        {"opj_compress, text, grey, lossless", "opj_compress", Content::Text, 640, 480, false, "jp2", {}, 0},
        {"opj_compress, text, grey, lossy", "opj_compress", Content::Text, 640, 480, false, "j2k", {"-r", "10"}, 80},
        {"opj_compress, photo, colour, lossless", "opj_compress", Content::Photo, 300, 200, true, "jp2", {}, 0},
        {"opj_compress, photo, colour, lossy", "opj_compress", Content::Photo, 300, 200, true, "jp2", {"-r", "5"}, 80},
        {"vips, white A4, grey", "vips", Content::White, 2480, 3508, false, "jp2", {}, 8},
        {"vips, white A4, colour, lossless", "vips", Content::White, 2480, 3508, true, "jp2", {"--lossless"}, 0},
        {"vips, text, grey, lossless", "vips", Content::Text, 640, 480, false, "jp2", {"--lossless"}, 0},
        {"vips, photo, colour", "vips", Content::Photo, 300, 200, true, "jp2", {"--Q", "90"}, 80},
    };
    TempFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const bool reference = HaveTool("opj_decompress");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!HaveTool(c.tool)) {
            ADD_FAILURE() << c.tool << " is not installed (scripts/install-deps installs it)";
            continue;
        }
        const Page page = Draw(c.content, c.w, c.h, c.colour);
        const std::string source = folder.Path() + "/page." + (c.colour ? "ppm" : "pgm");
        const std::string file = folder.Path() + "/page." + c.extension;
        ASSERT_TRUE(WritePnm(page, source));
        std::vector<std::string> args;
        if (std::string(c.tool) == "vips") args = {"vips", "jp2ksave", source, file};
        else args = {"opj_compress", "-i", source, "-o", file};
        args.insert(args.end(), c.options.begin(), c.options.end());
        ASSERT_TRUE(RunTool(args)) << "the encoder failed";
        std::remove(source.c_str());
        RasterImage img;
        ASSERT_TRUE(img.LoadFromFile(file.c_str(), std::string(c.extension) == "jp2" ? kFormatJp2 : kFormatJpc))
            << img.LastErrorText() << " (" << ReadFile(file).size() << " bytes)";
        EXPECT_EQ(img.BitsPerPixel(), c.colour ? 24 : 8);
        EXPECT_LE(LargestDifference(page, img), c.tolerance) << "against the page drawn";
        if (reference) {
            // opj_decompress writes a PGM or PPM by the output's extension, as the components are.
            const std::string decoded = folder.Path() + "/decoded." + (c.colour ? "ppm" : "pgm");
            Page own;
            ASSERT_TRUE(RunTool({"opj_decompress", "-i", file, "-o", decoded}) && ReadPnm(decoded, own));
            EXPECT_EQ(LargestDifference(own, img), 0) << "against opj_decompress";
            std::remove(decoded.c_str());
        }
        std::remove(file.c_str());
    }
}

// A blank page the kit saves, lossy or lossless, as a JP2 file or a code stream, opens again
// white.
TEST(Jpeg2000Encoders, BlankPageTheKitSavesOpensAgain)
{
    for (const int bpp : {8, 24})
        for (const float quality : {75.0f, 100.0f})
            for (const uint32_t format : {kFormatJp2, kFormatJpc}) {
                SCOPED_TRACE(std::to_string(bpp) + " bits, quality " + std::to_string(int(quality)) +
                             (format == kFormatJp2 ? ", JP2" : ", code stream"));
                RasterImage page(1240, 1754, bpp);
                if (bpp == 8) kitcodec::SetGreyRamp(page, 256);
                std::memset(page.Bits(), 255, page.ImageSize());
                page.SetSaveQuality(quality);
                std::vector<uint8_t> bytes;
                ASSERT_TRUE(page.Encode(bytes, format)) << page.LastErrorText();
                RasterImage back;
                ASSERT_TRUE(back.Decode(bytes.data(), bytes.size(), format)) << back.LastErrorText();
                const Page white = Draw(Content::White, 1240, 1754, bpp == 24);
                EXPECT_EQ(LargestDifference(white, back), 0);
            }
}

// A complete code stream opens whatever its ratio; one cut inside its tile keeps its size only
// within 1024 bytes of bitmap per byte.
TEST(Jpeg2000Encoders, CompleteAndCutFilesAreWeighedApart)
{
    RasterImage page(1240, 1754, 8);
    kitcodec::SetGreyRamp(page, 256);
    std::memset(page.Bits(), 255, page.ImageSize());
    page.SetSaveQuality(75);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(page.Encode(bytes, kFormatJpc)) << page.LastErrorText();
    ASSERT_LT(bytes.size() * 1024, page.ImageSize()) << "a blank page is far below 1 byte per 1024";
    ASSERT_EQ(kitcodec::GetBE16(bytes.data() + bytes.size() - 2), 0xFFD9) << "the end marker";
    {
        SCOPED_TRACE("complete");
        RasterImage img;
        EXPECT_TRUE(img.Decode(bytes.data(), bytes.size(), kFormatJpc)) << img.LastErrorText();
    }
    {
        SCOPED_TRACE("cut inside its tile");
        const std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 20);
        RasterImage img;
        EXPECT_FALSE(img.Decode(cut.data(), cut.size(), kFormatJpc));
        EXPECT_STREQ(img.LastErrorText(), "JPEG-2000 code stream: file is truncated");
    }
}
