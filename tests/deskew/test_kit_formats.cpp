// The formats read and written through the kit's codecs: one round trip per writer group, the
// depth each writer chooses, and the bridge between the kit's bottom-up bitmaps and the page picture.
#include "deskew/kit_bridge.h"
#include "deskew/picture_io.h"

#include "host_support.h"
#include "../kit/codecs/heap_meter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include <unistd.h>

#include "kit/codecs/codec_registry.h"
#include "kit/raster_image.h"
#include "tests/kit/codecs/emf_writer.h"

namespace {

using dorvane::Picture;

Picture Colour(int w, int h)
{
    Picture p = dorvane::MakeRgb24(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* q = p.Row(y) + 3 * x;
            // Few colours (exact in 256-colour formats), in blocks (kind to lossy codecs).
            q[0] = uint8_t((x / 16) * 60);
            q[1] = uint8_t((y / 16) * 70);
            q[2] = uint8_t(((x / 16 + y / 16) % 2) * 200);
        }
    p.xDpi = 200;
    p.yDpi = 200;
    return p;
}

Picture Grey(int w, int h)
{
    Picture p = dorvane::MakeRgb24(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) std::fill(p.Row(y) + 3 * x, p.Row(y) + 3 * x + 3, uint8_t((x / 8 * 40 + y / 8 * 25) % 256));
    p.wasGrey = true;
    p.xDpi = p.yDpi = 300;
    return p;
}

Picture Bilevel(int w, int h)
{
    Picture p = dorvane::MakeBilevel(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.SetBit(x, y, ((x / 4) + (y / 3)) % 3 != 0);
    p.xDpi = p.yDpi = 300;
    return p;
}

int MaxDifference(const Picture& a, const Picture& b)
{
    const Picture ra = dorvane::ToRgb24(a), rb = dorvane::ToRgb24(b);
    if (ra.width != rb.width || ra.height != rb.height) return 1000;
    int d = 0;
    for (int y = 0; y < ra.height; ++y)
        for (int x = 0; x < 3 * ra.width; ++x) d = std::max(d, std::abs(int(ra.Row(y)[x]) - int(rb.Row(y)[x])));
    return d;
}

double MeanDifference(const Picture& a, const Picture& b)
{
    const Picture ra = dorvane::ToRgb24(a), rb = dorvane::ToRgb24(b);
    double sum = 0;
    for (int y = 0; y < ra.height; ++y)
        for (int x = 0; x < 3 * ra.width; ++x) sum += std::abs(int(ra.Row(y)[x]) - int(rb.Row(y)[x]));
    return sum / (3.0 * ra.width * ra.height);
}

struct RoundTrip {
    const char* ext;
    uint32_t formatId;
    int tolerance;        // 0 = exact; else the mean difference per channel allowed (lossy codecs)
    bool keepsBilevel;    // a bilevel picture comes back bilevel
    bool keepsColour;     // colour survives (not a bilevel-only format)
};

class KitRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(KitRoundTrip, WritesAndReadsBack)
{
    const RoundTrip& rt = GetParam();
    const CodecEntry* codec = FindCodec(rt.formatId);
    if (!codec || !codec->encode) GTEST_SKIP() << "the kit has no writer for ." << rt.ext << " in this build";
    const dorvane::WriterEntry* writer = dorvane::FindWriter(rt.ext);
    const dorvane::ReaderEntry* reader = dorvane::FindReader(rt.ext);
    ASSERT_NE(writer, nullptr);
    ASSERT_NE(reader, nullptr);
    const Picture cases[] = {Bilevel(45, 30), Grey(40, 32), Colour(48, 40)};
    for (const Picture& pic : cases) {
        SCOPED_TRACE(pic.IsBilevel() ? "bilevel" : pic.wasGrey ? "grey" : "colour");
        if (!rt.keepsColour && !pic.IsBilevel()) continue;
        const std::vector<uint8_t> bytes = dorvane::EncodeByWriter(*writer, pic);
        ASSERT_FALSE(bytes.empty());
        const Picture back = dorvane::DecodeByReader(*reader, bytes.data(), bytes.size());
        if (rt.tolerance == 0) {
            EXPECT_EQ(MaxDifference(back, pic), 0);
        } else {
            ASSERT_EQ(MaxDifference(back, pic) < 1000, true) << "same size";
            EXPECT_LE(MeanDifference(back, pic), rt.tolerance);
        }
        if (pic.IsBilevel()) {
            EXPECT_EQ(back.IsBilevel(), rt.keepsBilevel);
        }
        if (pic.wasGrey) {
            EXPECT_TRUE(back.wasGrey);
        }
        // Content recognition gives the same picture (web addresses carry no extension).
        if (std::string(rt.ext) != "tga") {
            const Picture byContent = dorvane::DecodeByContent(bytes.data(), bytes.size());
            EXPECT_EQ(MaxDifference(byContent, back), 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Writers, KitRoundTrip,
                         testing::Values(RoundTrip{"png", kFormatPng, 0, true, true},
                                         RoundTrip{"bmp", kFormatBmp, 0, true, true},
                                         RoundTrip{"tif", kFormatTif, 0, true, true},
                                         RoundTrip{"gif", kFormatGif, 0, true, true},
                                         RoundTrip{"ico", kFormatIco, 0, true, true},
                                         RoundTrip{"jpg", kFormatJpg, 8, false, true},
                                         RoundTrip{"pcx", kFormatPcx, 0, true, true},
                                         RoundTrip{"dcx", kFormatPcx, 0, true, true},
                                         RoundTrip{"tga", kFormatTga, 0, false, true},
                                         RoundTrip{"wbmp", kFormatWbmp, 0, true, false},
                                         RoundTrip{"jp2", kFormatJp2, 8, false, true},
                                         RoundTrip{"j2k", kFormatJpc, 8, false, true}),
                         [](const testing::TestParamInfo<RoundTrip>& i) { return std::string(i.param.ext); });

TEST(KitWriters, OwnPsdWriterIsReadByTheKit)
{
    if (!FindCodec(kFormatPsd)) GTEST_SKIP() << "the kit has no PSD reader in this build";
    for (const Picture& pic : {Bilevel(45, 30), Grey(40, 32), Colour(48, 40)}) {
        const std::vector<uint8_t> psd = dorvane::EncodeByWriter(*dorvane::FindWriter("psd"), pic);
        const Picture back = dorvane::DecodeByReader(*dorvane::FindReader("psd"), psd.data(), psd.size());
        EXPECT_EQ(MaxDifference(back, pic), 0) << (pic.IsBilevel() ? "bilevel" : pic.wasGrey ? "grey" : "colour");
        EXPECT_EQ(back.xDpi, pic.xDpi);
    }
}

TEST(KitWriters, TiffIsG4ForBilevelAndLzwOtherwise)
{
    const dorvane::WriterEntry* tif = dorvane::FindWriter("tif");
    const auto compression = [](const std::vector<uint8_t>& b) {
        // Little-endian TIFF: the first directory's Compression entry (tag 259).
        const auto le16 = [&](size_t o) { return unsigned(b[o] | b[o + 1] << 8); };
        const size_t ifd = b[4] | b[5] << 8 | b[6] << 16 | size_t(b[7]) << 24;
        for (unsigned i = 0; i < le16(ifd); ++i)
            if (le16(ifd + 2 + 12 * i) == 259) return le16(ifd + 2 + 12 * i + 8);
        return 0u;
    };
    const std::vector<uint8_t> g4 = dorvane::EncodeByWriter(*tif, Bilevel(64, 64));
    ASSERT_EQ(g4[0], 'I');
    EXPECT_EQ(compression(g4), 4u);
    EXPECT_EQ(compression(dorvane::EncodeByWriter(*tif, Colour(64, 64))), 5u);
}

TEST(KitWriters, JpegOfABilevelPageIsGrey)
{
    const std::vector<uint8_t> j = dorvane::EncodeByWriter(*dorvane::FindWriter("jpg"), Bilevel(64, 48));
    const Picture back = dorvane::DecodeByContent(j.data(), j.size());
    EXPECT_TRUE(back.wasGrey);
    EXPECT_EQ(back.xDpi, 300) << "the resolution goes along";
}

TEST(KitWriters, LargeIconsAreScaledToFit)
{
    const std::vector<uint8_t> ico = dorvane::EncodeByWriter(*dorvane::FindWriter("ico"), Colour(600, 300));
    const Picture back = dorvane::DecodeByReader(*dorvane::FindReader("ico"), ico.data(), ico.size());
    EXPECT_EQ(back.width, 256);
    EXPECT_EQ(back.height, 128);
}

TEST(KitBridge, RowsAreFlippedAndPalettesResolved)
{
    RasterImage img;
    ASSERT_TRUE(img.Create(3, 2, 1));
    img.SetPaletteEntry(0, 255, 255, 255);  // white first: the bits are inverted
    img.SetPaletteEntry(1, 0, 0, 0);
    img.Row(1)[0] = 0x80;  // top row, leftmost pixel black
    Picture p = dorvane::PictureFromRaster(img);
    ASSERT_TRUE(p.IsBilevel());
    EXPECT_FALSE(p.BitAt(0, 0));
    EXPECT_TRUE(p.BitAt(1, 0));
    EXPECT_TRUE(p.BitAt(0, 1));

    RasterImage pal;
    ASSERT_TRUE(pal.Create(2, 1, 4));
    pal.SetPaletteEntry(3, 10, 20, 30);
    pal.Row(0)[0] = 0x03;  // second pixel: index 3
    p = dorvane::PictureFromRaster(pal);
    ASSERT_TRUE(p.IsRgb24());
    EXPECT_EQ(p.Row(0)[3], 30);
    EXPECT_EQ(p.Row(0)[5], 10);

    RasterImage alpha;
    ASSERT_TRUE(alpha.Create(1, 1, 24));
    ASSERT_TRUE(alpha.AlphaAllocate());
    alpha.SetAlphaAt(0, 0, 0);  // fully transparent black: white over the page
    p = dorvane::PictureFromRaster(alpha);
    EXPECT_EQ(p.Row(0)[0], 255);
}

// A file is read by the reader its name's extension chooses, and by no other: a file holding
// another format than its name says is not decoded (the kit alone would hand it to the codec
// of its real format). Each row: the format written, the name it is given, whether it loads.
struct NamedSource {
    const char* label;
    const char* writtenAs;  // a writer's extension, or "emf" for a small enhanced metafile
    const char* name;
    bool loads;
};

TEST(Sources, TheExtensionChoosesTheReader)
{
    const NamedSource cases[] = {
        {"PngNamedJpg", "png", "page.jpg", false},
        {"PbmNamedPng", "pbm", "page.png", false},
        {"Jp2NamedTif", "jp2", "page.tif", false},
        {"EmfNamedPng", "emf", "page.png", false},
        {"JpegNamedPng", "jpg", "page.png", false},
        {"BoxedJp2NamedJ2k", "jp2", "page.j2k", false},
        {"TiffNamedTga", "tif", "page.tga", false},
        {"PngInCapitals", "png", "PAGE.PNG", true},
        {"JpegNamedJpe", "jpg", "page.jpe", true},
        {"PbmNamedPpm", "pbm", "page.ppm", true},  // one reader for the whole PXM family
        {"PcxNamedDcx", "pcx", "page.dcx", false},
        {"DcxNamedDcx", "dcx", "page.dcx", true},
    };
    hosttest::TempDir dir;
    const Picture page = Colour(48, 40);
    for (const NamedSource& c : cases) {
        SCOPED_TRACE(c.label);
        const std::vector<uint8_t> bytes = std::string(c.writtenAs) == "emf"
                                               ? emfwriter::Shapes()
                                               : dorvane::EncodeByWriter(*dorvane::FindWriter(c.writtenAs), page);
        const std::string path = dir / c.name;
        hosttest::WriteBytes(path, bytes);
        if (c.loads) {
            const Picture back = dorvane::LoadPicture(path.c_str());
            EXPECT_EQ(back.width, 48);
            EXPECT_EQ(back.height, 40);
        } else {
            EXPECT_THROW(dorvane::LoadPicture(path.c_str()), dorvane::PictureError);
        }
    }
    // Through the export: a PNG named .jpg is -1 and writes nothing.
    hosttest::WriteBytes(dir / "scan.jpg", dorvane::EncodeByWriter(*dorvane::FindWriter("png"), page));
    const hosttest::HostResult r = hosttest::RunHost({dir / "scan.jpg", dir / "out.png", "10", "1", "0"});
    EXPECT_EQ(r.output, "-1\n");
    EXPECT_FALSE(hosttest::Exists(dir / "out.png"));
}

TEST(KitWriters, ExportReadsCapitalExtensionsAndWritesEveryGroup)
{
    hosttest::TempDir dir;
    Picture page = Colour(160, 120);
    page.xDpi = page.yDpi = 150;
    hosttest::WriteBytes(dir / "PAGE.JPG", dorvane::EncodeByWriter(*dorvane::FindWriter("jpg"), page));
    for (const std::string& ext : dorvane::WriterExtensions()) {
        const std::string dst = dir / ("out." + ext);
        const hosttest::HostResult r = hosttest::RunHost({dir / "PAGE.JPG", dst, "10", "1", "1"});
        // A writer whose codec this build lacks fails (-1): it never returns 1 without a file.
        if (r.exitCode == 0) {
            EXPECT_TRUE(hosttest::Exists(dst)) << ext;
            EXPECT_GT(hosttest::FileBytes(dst).size(), 8u) << ext;
        } else {
            EXPECT_EQ(r.output, "-1\n") << ext;
            EXPECT_FALSE(hosttest::Exists(dst)) << ext;
        }
    }
}

// Files that declare a picture of gigabytes but hold a few bytes of it: the kit refuses them before
// the picture is made, so Dorvane fails with the kit's text, writes nothing and holds little.
TEST(KitReaders, PicturesTheirFilesCannotFillAreRefused)
{
    struct Case {
        const char* file;
        const char* text;
    } cases[] = {
        {"bounds_sgilog_strip_tiny.tif", "TIFF: file is truncated"},
        {"bounds_arithmetic_scan_ends.jpg", "JPEG: file is truncated"},
        {"bounds_arithmetic_fills_from_few_bytes.jpg", "JPEG: file is truncated"},
        {"bounds_screen_beyond_blocks.gif", "GIF: the logical screen is far larger than its images"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = std::string(SUITE_TEST_DATA) + "/bad/" + c.file;
        std::string text;
        uint64_t peak = 0;
        bool metered = false;
        {
            codectest::HeapMeter meter;
            try {
                dorvane::LoadPicture(path.c_str());
            } catch (const dorvane::PictureError& e) {
                text = e.what();
            }
            peak = meter.PeakBytes();
            metered = meter.Available();
        }
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
        if (metered) {
            EXPECT_LT(peak, uint64_t(64) << 20) << peak;
        }
        hosttest::TempDir dir;
        const std::string dst = dir / "out.tif";
        const hosttest::HostResult r = hosttest::RunHost({path, dst, "10", "1", "1"});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.output, "-1\n");
        EXPECT_FALSE(hosttest::Exists(dst));
    }
}

// A web address is recognised by its data, but only as a format that some extension names: data
// that only the kit's other codecs read (Sun raster, PGX, SKA, MNG) fails as a file of that name
// does, while the same page served as PNG is read.
TEST(KitReaders, WebDataReadsOnlyTheFormatsExtensionsName)
{
    const Picture page = Grey(64, 48);
    std::map<std::string, std::vector<uint8_t>> served = {
        {"/page.png", dorvane::EncodeByWriter(*dorvane::FindWriter("png"), page)}};
    const struct {
        const char* ext;
        uint32_t formatId;
    } others[] = {{"ras", kFormatRas}, {"pgx", kFormatPgx}, {"ska", kFormatSka}, {"mng", kFormatMng}};
    hosttest::TempDir dir;
    for (const auto& o : others) {
        SCOPED_TRACE(o.ext);
        const CodecEntry* codec = FindCodec(o.formatId);
        if (!codec || !codec->encode) continue;  // the helper's kit writes MNG: see below
        const std::vector<uint8_t> bytes = dorvane::KitEncode(page, o.formatId, {});
        EXPECT_THROW(dorvane::DecodeByContent(bytes.data(), bytes.size()), dorvane::PictureError);
        served["/page." + std::string(o.ext)] = bytes;
        // By name the format has no reader either.
        const std::string named = dir / ("page." + std::string(o.ext));
        hosttest::WriteBytes(named, bytes);
        EXPECT_EQ(hosttest::RunHost({named, dir / "named.png", "10", "1", "1"}).output, "-1\n");
    }
    ASSERT_GE(served.size(), 3u) << "the kit writes Sun raster, PGX and SKA";
    hosttest::LocalHttpServer server(served);
    ASSERT_GT(server.Port(), 0);
    const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
    for (const auto& [name, bytes] : served) {
        SCOPED_TRACE(name);
        const bool readable = name == "/page.png";
        const hosttest::HostResult r = hosttest::RunHost({base + name, dir / "out.png", "10", "1", "1"});
        EXPECT_EQ(r.output, readable ? "1\n" : "-1\n");
        EXPECT_EQ(hosttest::Exists(dir / "out.png"), readable);
        ::unlink((dir / "out.png").c_str());
    }
}

}  // namespace
