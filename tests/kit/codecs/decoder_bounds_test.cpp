// The decoders' memory and time bounds (kit/codecs/codec_common.h B1-B6): the files that once
// made a decoder allocate gigabytes or work for minutes for a few bytes, each with its outcome
// and its peak heap (HeapMeter counts the libraries' allocations too); size-only decoding;
// truncated files that keep their size only while the file can hold it.
#include "codec_test_util.h"
#include "heap_meter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <tiffio.h>
#include <jpeglib.h>

using namespace codectest;

namespace {

constexpr uint64_t kMiB = uint64_t(1) << 20;

struct Decoded {
    bool ok = false;
    std::string text;
    uint64_t peak = 0;
    bool metered = false;
};

Decoded DecodeMetered(const std::vector<uint8_t>& data, uint32_t id, RasterImage& img)
{
    HeapMeter meter;
    Decoded d;
    d.ok = img.Decode(data.data(), data.size(), id);
    d.peak = meter.PeakBytes();
    d.metered = meter.Available();
    d.text = img.LastErrorText();
    return d;
}

// ---- the reproducers of tests/data/bad -----------------------------------------------------

struct Reproducer {
    const char* file;
    const char* text;  // the start of the expected error text ("" any)
    uint64_t peakMiB;  // the most the failed decode may hold at once
};

TEST(DecoderBounds, ReproducersFailWithinAFewMegabytes)
{
    const Reproducer cases[] = {
        // libpng's chunk buffers are capped (it allocated the declared 2 GiB before reading).
        {"bounds_text_2gib.png", "PNG: ", 12},
        {"bounds_ztxt_2gib.png", "PNG: ", 12},
        {"bounds_itxt_2gib.png", "PNG: ", 12},
        {"bounds_splt_2gib.png", "PNG: ", 12},
        // 805 MB of rows cannot come from a few bytes of deflate data.
        {"bounds_idat_too_small.png", "PNG: file is truncated", 1},
        // The block's data ends at once: the 16384 x 16384 screen is not even allocated.
        {"bounds_screen_block_no_data.gif", "GIF: file is truncated", 1},
        // The SIZ marker is checked before openjpeg allocates for it.
        {"bounds_siz_huge_tiles.j2k", "JPEG-2000 code stream: image too large", 2},
        {"bounds_siz_no_tiles.j2k", "JPEG-2000 code stream: ", 4},
        // 45312 declared tiles and no tile-part: openjpeg is not asked to set them up.
        {"bounds_many_tiles_no_data.j2k", "JPEG-2000 code stream: too many tiles", 1},
        // Strips and tiles beyond the end of the file, or too few bytes for their compression:
        // refused before the bitmap (or libtiff's 1 GiB raster) is allocated.
        {"bounds_strip_beyond_end.tif", "TIFF: file is truncated", 1},
        {"bounds_lzw_strip_tiny.tif", "TIFF: file is truncated", 1},
        {"bounds_tile_beyond_end.tif", "TIFF: file is truncated", 1},
        {"bounds_g4_strip_tiny.tif", "TIFF: file is truncated", 1},
        // 16 bytes of SGILog run coding cannot give 16384 x 16384 pixels (129 per 2 bytes).
        {"bounds_sgilog_strip_tiny.tif", "TIFF: file is truncated", 1},
        // A compression libtiff cannot read fails before its page is allocated.
        {"bounds_unknown_compression.tif", "TIFF: compression 65285 is not supported", 1},
        // 65495 x 1504 CMYK whose scan stops at a marker after a few hundred bytes: libjpeg
        // would fill the other rows, 295 MB of them; its own row buffers take about 4 MB.
        {"bounds_scan_ends_at_a_marker.jpg", "JPEG: file is truncated", 8},
        // 16384 x 16384 arithmetic-coded grey whose 64 bytes of scan end at the end marker: the
        // arithmetic decoder goes on with zeros without a word. Its coding has no floor of bytes
        // per block (60 bytes gave the whole picture before the decoder needed the marker); its
        // bitmap block is past the 256 MiB that such a coding may take whatever its ratio, so
        // the picture needs the truncation bound and is refused before its bitmap is made.
        {"bounds_arithmetic_scan_ends.jpg", "JPEG: file is truncated", 1},
        {"bounds_arithmetic_fills_from_few_bytes.jpg", "JPEG: file is truncated", 1},
        // A 16384 x 16384 screen with two 1 x 1 blocks, the second with a table of its own (so
        // 24-bit): the screen beyond the blocks is refused before anything of its size is made.
        {"bounds_screen_beyond_blocks.gif", "GIF: the logical screen is far larger than its images", 1},
        // Run-length data that leaves almost every pixel to the fill.
        {"bounds_rle8_ends_at_once.bmp", "BMP: file is truncated", 1},
        {"bounds_rle_rows_empty.psd", "PSD: file is truncated", 1},
        // Headers of huge pictures with a few bytes of data, in the other simple formats.
        {"codecs2_huge.pcx", "PCX: ", 1},
        {"codecs2_huge.pnm", "PNM: ", 1},
        {"codecs2_huge.psd", "PSD: ", 1},
        {"codecs2_huge.wbmp", "WBMP: ", 1},
        {"codecs2_huge_rle.ras", "RAS: ", 1},
        {"codecs2_huge_rle.tga", "TGA: ", 1},
        {"codecs2_header_demands_a_gigabyte.ska", "SKA: ", 1},
        {"codecs2_rows_cut.pgx", "PGX: ", 1},
        {"huge_entry.ico", "ICO: ", 1},
        {"huge.bmp", "BMP: ", 1},
        // A bitmap carrying a PNG whose header claims 30000 x 30000 (librsvg decoded it whole,
        // gigabytes over minutes), and ellipses with a picture-wide pen: refused before drawing.
        {"emf_embedded_png_too_large.emf", "EMF: the metafile is too costly to draw", 4},
        {"emf_too_costly_to_draw.emf", "EMF: the metafile is too costly to draw", 4},
        // A path two thousand million units long: cairo's fixed point wraps and drawing took minutes.
        {"emf_beyond_drawing_range.emf", "EMF: the metafile is too costly to draw", 4},
        // A WMF bitmap record asking for 30000 x 30000 x 24 bits with 40 bytes of them: libwmf
        // allocated the 2.7 GB before reading the bits.
        {"codecs2_bitmap_header_too_large.wmf", "WMF: a bitmap record gives a size that its data does not hold", 4},
    };
    for (const Reproducer& c : cases) {
        const std::vector<uint8_t> data = ReadFile(DataPath(std::string("bad/") + c.file));
        ASSERT_FALSE(data.empty()) << c.file;
        for (uint32_t id : {FormatIdFromExtension(std::filesystem::path(c.file).extension().c_str()), 0u}) {
            RasterImage img;
            const Decoded d = DecodeMetered(data, id, img);
            EXPECT_FALSE(d.ok) << c.file;
            EXPECT_FALSE(img.HasImage()) << c.file;
            EXPECT_EQ(d.text.rfind(c.text, 0), 0u) << c.file << ": " << d.text;
            if (d.metered) {
                EXPECT_LE(d.peak, c.peakMiB * kMiB) << c.file << " held " << d.peak << " bytes";
            }
        }
    }
}

// ---- GIF: the screen, the frames and the blocks ----------------------------------------------

void Le16(std::vector<uint8_t>& v, int x)
{
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}

// A logical screen with a global table of black and white.
std::vector<uint8_t> GifScreen(int w, int h)
{
    std::vector<uint8_t> v = {'G', 'I', 'F', '8', '9', 'a'};
    Le16(v, w);
    Le16(v, h);
    v.insert(v.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255});
    return v;
}

// A 1 x 1 block of index 1 (LZW codes clear, 1, end), with a table of its own (red, green)
// when asked.
void AddDot(std::vector<uint8_t>& v, int x, int y, bool ownTable)
{
    v.push_back(0x2C);
    Le16(v, x);
    Le16(v, y);
    Le16(v, 1);
    Le16(v, 1);
    v.push_back(ownTable ? 0x80 : 0);
    if (ownTable) v.insert(v.end(), {255, 0, 0, 0, 255, 0});
    v.insert(v.end(), {2, 2, 0x4C, 0x01, 0});
}

// A comment extension of about `bytes` bytes.
void AddComment(std::vector<uint8_t>& v, size_t bytes)
{
    v.insert(v.end(), {0x21, 0xFE});
    for (size_t done = 0; done < bytes; done += 255) {
        v.push_back(255);
        v.insert(v.end(), 255, 'c');
    }
    v.push_back(0);
}

TEST(DecoderBounds, GifScreenBeyondItsBlocksIsBoundedByTheFile)
{
    // The screen's pixels that no block can cover are fill: a byte of the file for each 1024 of
    // them, as for a file that ends early. Both dots are drawn in every case that decodes.
    struct Case {
        const char* name;
        int side;
        size_t padding;
        bool kept;
    } cases[] = {
        {"small screen", 256, 0, true},
        {"large screen, file that holds it", 2048, 4200, true},
        {"large screen, file too small", 2048, 3000, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> gif = GifScreen(c.side, c.side);
        AddComment(gif, c.padding);
        AddDot(gif, 5, 7, false);
        AddDot(gif, 100, 200, true);
        gif.push_back(0x3B);
        RasterImage img;
        const Decoded d = DecodeMetered(gif, kFormatGif, img);
        EXPECT_EQ(d.ok, c.kept) << c.name << ": " << d.text;
        if (c.kept) {
            EXPECT_EQ(img.Width(), c.side) << c.name;
            EXPECT_EQ(img.PixelColorAt(100, c.side - 1 - 200).rgbGreen, 255) << c.name;
        } else {
            EXPECT_EQ(d.text, "GIF: the logical screen is far larger than its images") << c.name;
            if (d.metered) {
                EXPECT_LT(d.peak, kMiB) << c.name;
            }
        }
    }
}

TEST(DecoderBounds, GifOnALargeScreenPeaksAtAboutTwiceItsPicture)
{
    // Two dots, the second with its own table: the frame becomes 24-bit. The decoder once held
    // about 11 bytes per screen pixel (index, clear and coverage planes, a 32-bit screen, the
    // frame, its chosen copy and the image's own copy).
    for (bool colours : {false, true}) {
        std::vector<uint8_t> gif = GifScreen(2048, 2048);
        AddComment(gif, 4200);  // the file holds a byte per 1024 pixels of the screen beyond the blocks
        AddDot(gif, 5, 7, false);
        if (colours) AddDot(gif, 100, 200, true);
        gif.push_back(0x3B);
        RasterImage img;
        const Decoded d = DecodeMetered(gif, kFormatGif, img);
        ASSERT_TRUE(d.ok) << d.text;
        EXPECT_EQ(img.Width(), 2048);
        EXPECT_EQ(img.BitsPerPixel(), colours ? 24 : 1);
        EXPECT_EQ(img.PixelColorAt(5, 2047 - 7).rgbRed, 255);
        const uint64_t picture = img.DibSize() + (img.HasAlpha() ? uint64_t(2048) * 2048 : 0);
        if (d.metered) {
            EXPECT_LE(d.peak, picture * 2 + kMiB) << "colours " << colours;
        }
    }
}

double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The image blocks of a 64 x 64 GIF written by the kit (descriptor to the last data byte).
std::vector<uint8_t> GifBlock64()
{
    RasterImage tile;
    MakeImage(tile, 64, 64, 8);
    std::vector<uint8_t> file;
    EXPECT_TRUE(tile.Encode(file, kFormatGif));
    if (file.size() < 13) return {};
    size_t at = 13 + ((file[10] & 0x80) ? 3u << ((file[10] & 7) + 1) : 0u);
    while (at + 2 < file.size() && file[at] == 0x21) {  // extensions: introducer, label, sub-blocks
        at += 2;
        while (at < file.size() && file[at] != 0) at += 1 + file[at];
        ++at;
    }
    if (at >= file.size() || file[at] != 0x2C) return {};
    return std::vector<uint8_t>(file.begin() + ptrdiff_t(at), file.end() - 1);
}

TEST(DecoderBounds, GifBlocksCostTheirOwnAreaNotTheScreens)
{
    // 400 overlapping 64 x 64 blocks, so 400 frames; the last frame is asked for. On a screen of
    // 2048 x 2048 each frame used to cost the whole screen; now only the frame asked for does.
    // The CPU time is compared with the same blocks on a 64 x 64 screen, in this process.
    const std::vector<uint8_t> block = GifBlock64();
    ASSERT_FALSE(block.empty());
    auto file = [&](int side) {
        std::vector<uint8_t> v = GifScreen(side, side);
        v[10] = 0x87;  // a global table of 256 entries, as the blocks were written with
        v.resize(13);
        for (int i = 0; i < 256; ++i) v.insert(v.end(), {uint8_t(i), uint8_t(i), uint8_t(i)});
        for (int i = 0; i < 400; ++i) v.insert(v.end(), block.begin(), block.end());
        v.push_back(0x3B);
        return v;
    };
    auto seconds = [&](const std::vector<uint8_t>& data) {
        RasterImage img;
        img.SetFrameIndex(399);
        const double start = ThreadSeconds();
        EXPECT_TRUE(img.Decode(data.data(), data.size(), kFormatGif)) << img.LastErrorText();
        EXPECT_EQ(img.FrameCount(), 400);
        return ThreadSeconds() - start;
    };
    const std::vector<uint8_t> small = file(64), large = file(2048);
    double reference = 0;
    for (int i = 0; i < 3; ++i) reference = std::max(reference, seconds(small));
    const double measured = seconds(large);
    // The screen is 1024 times the block: 400 frames of it would be some 400 times slower.
    EXPECT_LT(measured, 20 * std::max(reference, 0.002)) << measured << " s against " << reference << " s";
}

// ---- size-only decoding ----------------------------------------------------------------------

TEST(DecoderBounds, SizeOnlyDecodingAllocatesNoPixels)
{
    struct Format {
        uint32_t id;
        int bpp;
    };
    const Format formats[] = {
        {kFormatBmp, 24}, {kFormatPng, 24}, {kFormatJpg, 24}, {kFormatGif, 8}, {kFormatTif, 24},
        {kFormatJp2, 24}, {kFormatJpc, 24}, {kFormatRas, 24}, {kFormatPnm, 24}, {kFormatPgx, 8},
        {kFormatPcx, 24}, {kFormatSka, 8},  {kFormatTga, 24}, {kFormatWbmp, 1}, {kFormatMng, 24},
        {kFormatIco, 24},
    };
    for (const Format& f : formats) {
        if (!FindCodec(f.id)) continue;
        const int32_t side = f.id == kFormatIco ? 256 : 1024;
        RasterImage source;
        MakeImage(source, side, side * 3 / 4, f.bpp, f.bpp == 8);
        std::vector<uint8_t> file;
        ASSERT_TRUE(source.Encode(file, f.id)) << FormatName(f.id) << ": " << source.LastErrorText();
        RasterImage img;
        img.SetAbortFlag(-1);
        const Decoded d = DecodeMetered(file, f.id, img);
        ASSERT_TRUE(d.ok) << FormatName(f.id) << ": " << d.text;
        EXPECT_FALSE(img.HasImage()) << FormatName(f.id);
        EXPECT_EQ(img.Width(), side) << FormatName(f.id);
        EXPECT_EQ(img.Height(), side * 3 / 4) << FormatName(f.id);
        EXPECT_EQ(img.FormatId(), f.id) << FormatName(f.id);
        // openjpeg's stream buffer is 1 MiB of its own.
        if (d.metered) {
            EXPECT_LT(d.peak, source.DibSize() / 2) << FormatName(f.id) << " held " << d.peak;
        }
    }
}

TEST(DecoderBounds, SizeOnlyGivesTheSizeOfAHeaderAlone)
{
    // A 9-byte SKA header claiming 32767 x 32767, too large to decode, still gives its size.
    const std::vector<uint8_t> ska = {0xFF, 0x7F, 0xFF, 0x7F, 3, 0, 0, 0, 1};
    RasterImage img;
    img.SetAbortFlag(-1);
    const Decoded d = DecodeMetered(ska, kFormatSka, img);
    ASSERT_TRUE(d.ok) << d.text;
    EXPECT_EQ(img.Width(), 32767);
    EXPECT_EQ(img.Height(), 32767);
    EXPECT_FALSE(img.HasImage());
    if (d.metered) {
        EXPECT_LT(d.peak, 64 * 1024u);
    }

    // Without the size-only word the same header fails with a text.
    RasterImage full;
    EXPECT_FALSE(full.Decode(ska.data(), ska.size(), kFormatSka));
    EXPECT_NE(full.LastErrorText()[0], 0);
}

// ---- truncated files -------------------------------------------------------------------------

TEST(DecoderBounds, TruncatedJpegKeepsItsSizeOnlyWhileTheFileCanHoldIt)
{
    RasterImage source;
    MakeImage(source, 256, 256, 24);
    std::vector<uint8_t> jpeg;
    ASSERT_TRUE(source.Encode(jpeg, kFormatJpg));

    // Cut at 60 %: it decodes to its declared size as before, the rest grey.
    std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + ptrdiff_t(jpeg.size() * 6 / 10));
    RasterImage kept;
    ASSERT_TRUE(kept.Decode(cut.data(), cut.size(), kFormatJpg)) << kept.LastErrorText();
    EXPECT_EQ(kept.Width(), 256);
    EXPECT_EQ(kept.Height(), 256);

    // The same file claiming 16384 x 16384, cut at 200 bytes past its header: an 805 MB bitmap
    // from it is refused, at the cost of the rows its data gave.
    size_t sof = 2;
    while (sof + 9 < jpeg.size() && !(jpeg[sof] == 0xFF && jpeg[sof + 1] == 0xC0)) ++sof;
    ASSERT_LT(sof + 9, jpeg.size());
    std::vector<uint8_t> huge = jpeg;
    huge[sof + 5] = 0x40;  // height 16384
    huge[sof + 6] = 0x00;
    huge[sof + 7] = 0x40;  // width 16384
    huge[sof + 8] = 0x00;
    size_t sos = sof;
    while (sos + 1 < huge.size() && !(huge[sos] == 0xFF && huge[sos + 1] == 0xDA)) ++sos;
    huge.resize(std::min(huge.size(), sos + 200));
    RasterImage refused;
    const Decoded d = DecodeMetered(huge, kFormatJpg, refused);
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.text, "JPEG: file is truncated");
    if (d.metered) {
        EXPECT_LT(d.peak, 24 * kMiB) << d.peak;
    }
}

std::vector<uint8_t> Le32(std::vector<uint8_t> v, uint32_t x)
{
    for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
    return v;
}

// An RLE8 bitmap of w x h whose data is the given codes (a black and a white palette entry).
std::vector<uint8_t> Rle8Bmp(int32_t w, int32_t h, const std::vector<uint8_t>& codes)
{
    std::vector<uint8_t> v = {'B', 'M'};
    v = Le32(v, uint32_t(14 + 40 + 8 + codes.size()));
    v = Le32(v, 0);
    v = Le32(v, 14 + 40 + 8);
    v = Le32(v, 40);
    v = Le32(v, uint32_t(w));
    v = Le32(v, uint32_t(h));
    v.insert(v.end(), {1, 0, 8, 0});
    v = Le32(v, 1);  // RLE8
    v = Le32(v, uint32_t(codes.size()));
    v = Le32(v, 2835);
    v = Le32(v, 2835);
    v = Le32(v, 2);
    v = Le32(v, 0);
    v.insert(v.end(), {0, 0, 0, 0, 255, 255, 255, 0});
    v.insert(v.end(), codes.begin(), codes.end());
    return v;
}

TEST(DecoderBounds, RunLengthDataThatEndsEarlyKeepsItsSizeWithinTheBound)
{
    // A run of white, then the end of the bitmap: the rest stays index 0, as it always did,
    // while the bitmap is within the truncation bound of the file; a header whose picture
    // needs more than that fails before the bitmap is allocated.
    const std::vector<uint8_t> codes = {3, 1, 0, 1};
    struct Case {
        const char* name;
        int32_t w, h;
        bool kept;
    } cases[] = {{"small", 64, 64, true}, {"at the bound", 256, 264, true}, {"beyond", 2048, 2048, false}};
    for (const Case& c : cases) {
        const std::vector<uint8_t> file = Rle8Bmp(c.w, c.h, codes);
        RasterImage img;
        const Decoded d = DecodeMetered(file, kFormatBmp, img);
        EXPECT_EQ(d.ok, c.kept) << c.name << ": " << d.text;
        if (c.kept) {
            EXPECT_EQ(img.Width(), c.w) << c.name;
            EXPECT_EQ(img.PixelIndexAt(2, 0), 1) << c.name;
            EXPECT_EQ(img.PixelIndexAt(3, 0), 0) << c.name;
            EXPECT_EQ(img.PixelIndexAt(0, c.h - 1), 0) << c.name;
        } else {
            EXPECT_EQ(d.text, "BMP: file is truncated") << c.name;
            if (d.metered) {
                EXPECT_LT(d.peak, 64 * 1024u) << c.name;
            }
        }
        // The size alone is always given.
        RasterImage size;
        size.SetAbortFlag(-1);
        EXPECT_TRUE(size.Decode(file.data(), file.size(), kFormatBmp)) << c.name << ": " << size.LastErrorText();
        EXPECT_EQ(size.Height(), c.h) << c.name;
    }
}

TEST(DecoderBounds, CompletePagesOfEveryTiffCompressionStillDecode)
{
    // The check of a page's data against its compression's limit must not refuse what the
    // encoders give, blank pages above all (a blank G4 page is some 2000 pixels per byte).
    struct Case {
        const char* name;
        uint32_t compression;
        int bpp;
        bool blank;
    } cases[] = {
        {"none", 1, 8, false},     {"packbits blank", 32773, 8, true}, {"lzw blank", 5, 8, true},
        {"lzw", 5, 24, false},     {"deflate blank", 8, 8, true},      {"g4 blank", 4, 1, true},
        {"g3 blank", 3, 1, true},  {"jpeg blank", 7, 24, true},
    };
    for (const Case& c : cases) {
        RasterImage source;
        if (c.blank) {
            ASSERT_TRUE(source.Create(2048, 2048, c.bpp));
            if (c.bpp == 8) source.SetGrayscalePalette();
            if (c.bpp == 1) {
                source.SetPaletteEntry(0, 0, 0, 0, 0);
                source.SetPaletteEntry(1, 255, 255, 255, 0);
                std::memset(source.Bits(), 0xFF, source.ImageSize());
            }
        } else {
            MakeImage(source, 512, 512, c.bpp, c.bpp == 8);
        }
        source.SetFormatOptions(c.compression, kFormatTif);
        std::vector<uint8_t> file;
        ASSERT_TRUE(source.Encode(file, kFormatTif)) << c.name << ": " << source.LastErrorText();
        RasterImage img;
        ASSERT_TRUE(img.Decode(file.data(), file.size(), kFormatTif)) << c.name << " (" << file.size() << " bytes): " << img.LastErrorText();
        EXPECT_EQ(img.Width(), source.Width()) << c.name;
        EXPECT_EQ(img.Height(), source.Height()) << c.name;
    }
}

TEST(DecoderBounds, HighlyCompressedPngStillDecodes)
{
    // All zeros at zlib's best compression come close to deflate's 1032:1 limit; the check
    // against that limit must not refuse them.
    RasterImage source(2048, 2048, 8);
    source.SetGrayscalePalette();
    source.SetFormatOptions(3 << 1, kFormatPng);
    std::vector<uint8_t> png;
    ASSERT_TRUE(source.Encode(png, kFormatPng));
    RasterImage img;
    ASSERT_TRUE(img.Decode(png.data(), png.size(), kFormatPng)) << img.LastErrorText() << " (" << png.size() << " bytes)";
    EXPECT_EQ(img.Width(), 2048);
}

// A one-strip-per-256-rows page written by libtiff itself: blank rows (zeros compress about as
// well at every level), or (raw non-empty) one strip of exactly those bytes.
struct TiffPage {
    uint32_t w, h;
    uint16_t compression;
    uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    uint16_t bps = 8, spp = 1;
    uint16_t orientation = ORIENTATION_TOPLEFT;
};

std::vector<uint8_t> LibtiffPage(const TiffPage& p, const std::vector<uint8_t>& raw)
{
    const std::string path = testing::TempDir() + "/libtiff_page.tif";
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (!t) return {};
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, p.w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, p.h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, p.bps);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, p.spp);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, p.photometric);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ORIENTATION, p.orientation);
    TIFFSetField(t, TIFFTAG_COMPRESSION, p.compression);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, raw.empty() ? 256u : p.h);
    bool ok = true;
    if (raw.empty()) {
        std::vector<uint8_t> row(size_t(p.w) * p.spp * p.bps / 8 + 8, 0);
        for (uint32_t y = 0; y < p.h && ok; ++y) ok = TIFFWriteScanline(t, row.data(), y, 0) == 1;
    } else {
        ok = TIFFWriteRawStrip(t, 0, const_cast<uint8_t*>(raw.data()), tmsize_t(raw.size())) ==
             tmsize_t(raw.size());
    }
    TIFFClose(t);
    std::vector<uint8_t> file;
    if (ok) file = ReadFile(path);
    std::remove(path.c_str());
    return file;
}

TEST(DecoderBounds, TiffPagesHoldTheirCompressionsLimits)
{
    // Every compression libtiff reads whose coding has a limit: a page of 16384 x 16384 whose one
    // strip holds 64 bytes fails before its bitmap is allocated; a blank page written by libtiff
    // (zeros come close to each limit) still decodes where libtiff can write it.
    struct Case {
        const char* name;
        TiffPage page;
        bool blank;  // libtiff writes it
    } cases[] = {
        {"zstd", {0, 0, COMPRESSION_ZSTD}, true},
        {"lzma", {0, 0, COMPRESSION_LZMA}, true},
        {"pixarlog", {0, 0, COMPRESSION_PIXARLOG}, true},
        {"sgilog", {0, 0, COMPRESSION_SGILOG, PHOTOMETRIC_LOGL, 16}, true},
        {"sgilog24", {0, 0, COMPRESSION_SGILOG24, PHOTOMETRIC_LOGLUV, 16, 3}, false},
        {"next", {0, 0, COMPRESSION_NEXT, PHOTOMETRIC_MINISBLACK, 2}, false},
        {"thunderscan", {0, 0, COMPRESSION_THUNDERSCAN, PHOTOMETRIC_MINISBLACK, 4}, false},
        {"old-style jpeg", {0, 0, COMPRESSION_OJPEG}, false},
        {"packbits", {0, 0, COMPRESSION_PACKBITS}, true},
        {"g3", {0, 0, COMPRESSION_CCITTFAX3, PHOTOMETRIC_MINISWHITE, 1}, true},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        if (!TIFFIsCODECConfigured(c.page.compression)) continue;
        if (c.blank) {
            c.page.w = c.page.h = 2048;
            const std::vector<uint8_t> blank = LibtiffPage(c.page, {});
            ASSERT_FALSE(blank.empty());
            RasterImage img;
            ASSERT_TRUE(img.Decode(blank.data(), blank.size(), kFormatTif)) << blank.size() << " bytes: " << img.LastErrorText();
            EXPECT_EQ(img.Width(), 2048);
        }
        c.page.w = c.page.h = 16384;
        const std::vector<uint8_t> cut = LibtiffPage(c.page, std::vector<uint8_t>(64, 0x5A));
        ASSERT_FALSE(cut.empty());
        RasterImage refused;
        const Decoded d = DecodeMetered(cut, kFormatTif, refused);
        EXPECT_FALSE(d.ok);
        EXPECT_EQ(d.text, "TIFF: file is truncated");
        if (d.metered) {
            EXPECT_LT(d.peak, kMiB) << d.peak;
        }
    }
}

TEST(DecoderBounds, RunCodedTiffPagesAsSmallAsTheirCodingAllowsStillDecode)
{
    // 2048 x 2048 pages whose every row is runs of 63 pixels and one of 32: the most a byte gives
    // in these codings, so the check against their limits must let them through.
    struct Case {
        const char* name;
        TiffPage page;
        uint8_t run63, run32;  // the codes of a run of 63 and of 32 pixels
        uint8_t expected;      // the grey of every pixel
    } cases[] = {
        {"next, white runs", {2048, 2048, COMPRESSION_NEXT, PHOTOMETRIC_MINISBLACK, 2}, 0xFF, 0xE0, 255},
        {"thunderscan, runs of the first value", {2048, 2048, COMPRESSION_THUNDERSCAN, PHOTOMETRIC_MINISBLACK, 4}, 0x3F, 0x20, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> strip;
        for (uint32_t y = 0; y < c.page.h; ++y) {
            strip.insert(strip.end(), 32, c.run63);
            strip.push_back(c.run32);
        }
        const std::vector<uint8_t> file = LibtiffPage(c.page, strip);
        ASSERT_FALSE(file.empty());
        RasterImage img;
        ASSERT_TRUE(img.Decode(file.data(), file.size(), kFormatTif)) << img.LastErrorText();
        EXPECT_EQ(img.Width(), 2048);
        EXPECT_EQ(img.PixelColorAt(2047, 0).rgbRed, c.expected);
        EXPECT_EQ(img.PixelColorAt(0, 2047).rgbRed, c.expected);
    }
}

TEST(DecoderBounds, JbigPageDecodes)
{
    // libtiff decodes JBIG in whole strips only: a page read row by row failed at its first row.
    if (!TIFFIsCODECConfigured(COMPRESSION_JBIG)) GTEST_SKIP() << "libtiff without JBIG";
    const std::string path = testing::TempDir() + "/jbig_page.tif";
    TIFF* t = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(t, nullptr);
    const uint32_t w = 64, h = 40;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_JBIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
    std::vector<uint8_t> rows(size_t(w / 8) * h, 0);
    for (uint32_t y = 0; y < h; ++y) rows[y * (w / 8) + y % 8] = 0x80;  // pixel (8 * (y % 8), y) white
    EXPECT_GE(TIFFWriteEncodedStrip(t, 0, rows.data(), tmsize_t(rows.size())), 0);
    TIFFClose(t);
    const std::vector<uint8_t> file = ReadFile(path);
    std::remove(path.c_str());
    RasterImage img;
    ASSERT_TRUE(img.Decode(file.data(), file.size(), kFormatTif)) << img.LastErrorText();
    ASSERT_EQ(img.Width(), int32_t(w));
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            ASSERT_EQ(img.PixelColorAt(int32_t(x), int32_t(h - 1 - y)).rgbRed, x == 8 * (y % 8) ? 255 : 0) << x << "," << y;
}

TEST(DecoderBounds, TiffStripThatDoesNotDecodeCutsThePage)
{
    // A bottom-up RGB page (libtiff's RGBA reader) whose Deflate strip is long enough for its
    // size but does not decode: the page's data ends there, and it keeps its size (black) only
    // within the truncation bound, as a cut file does.
    const std::vector<uint8_t> garbage(3100, 0x5A);
    struct Case {
        uint32_t side;
        bool kept;
    } cases[] = {{256, true}, {1024, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        const std::vector<uint8_t> file = LibtiffPage(
            {c.side, c.side, COMPRESSION_ADOBE_DEFLATE, PHOTOMETRIC_RGB, 8, 3, ORIENTATION_BOTLEFT}, garbage);
        ASSERT_FALSE(file.empty());
        RasterImage img;
        const Decoded d = DecodeMetered(file, kFormatTif, img);
        EXPECT_EQ(d.ok, c.kept) << d.text;
        if (c.kept) {
            EXPECT_EQ(img.Width(), int32_t(c.side));
            EXPECT_EQ(img.PixelColorAt(10, 10).rgbGreen, 0);
        } else {
            EXPECT_EQ(d.text, "TIFF: file is truncated");
            EXPECT_FALSE(img.HasImage());
        }
    }
}

// ---- JPEG: arithmetic coding and many scans --------------------------------------------------

// src coded by libjpeg itself (RGB, quality 75), with arithmetic or Huffman coding.
std::vector<uint8_t> LibjpegFile(const RasterImage& src, bool arithmetic, bool progressive, int restartRows)
{
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(src.Width());
    c.image_height = JDIMENSION(src.Height());
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    c.arith_code = arithmetic ? TRUE : FALSE;
    if (progressive) jpeg_simple_progression(&c);
    c.restart_in_rows = restartRows;
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(size_t(src.Width()) * 3);
    while (c.next_scanline < c.image_height) {
        const int32_t y = src.Height() - 1 - int32_t(c.next_scanline);
        for (int32_t x = 0; x < src.Width(); ++x) {
            const RgbQuad q = src.PixelColorAt(x, y);
            row[3 * size_t(x)] = q.rgbRed;
            row[3 * size_t(x) + 1] = q.rgbGreen;
            row[3 * size_t(x) + 2] = q.rgbBlue;
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<uint8_t> file(out, out + size);
    std::free(out);
    jpeg_destroy_compress(&c);
    return file;
}

TEST(DecoderBounds, ArithmeticJpegDecodesAndAMarkerInItsScanEndsItsData)
{
    // Arithmetic coding changes how the coefficients are stored, not what they are: the picture
    // equals the Huffman-coded one, restart markers inside the scan and progressive scans
    // included. Declared 16384 x 16384, an 805 MB bitmap is refused for the file before a row is
    // decoded.
    RasterImage source;
    MakeImage(source, 512, 384, 24);
    struct Case {
        const char* name;
        bool progressive;
        int restartRows;
    } cases[] = {{"sequential", false, 0}, {"restart every row", false, 1}, {"progressive", true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> arith = LibjpegFile(source, true, c.progressive, c.restartRows);
        const std::vector<uint8_t> huffman = LibjpegFile(source, false, c.progressive, c.restartRows);
        RasterImage a, h;
        ASSERT_TRUE(a.Decode(arith.data(), arith.size(), kFormatJpg)) << a.LastErrorText();
        ASSERT_TRUE(h.Decode(huffman.data(), huffman.size(), kFormatJpg)) << h.LastErrorText();
        EXPECT_TRUE(SameColours(a, h));
        if (c.progressive) continue;
        std::vector<uint8_t> huge = arith;
        size_t sof = 2;
        while (sof + 9 < huge.size() && !(huge[sof] == 0xFF && huge[sof + 1] == 0xC9)) ++sof;
        ASSERT_LT(sof + 9, huge.size());
        huge[sof + 5] = 0x40;  // height 16384
        huge[sof + 6] = 0x00;
        huge[sof + 7] = 0x40;  // width 16384
        huge[sof + 8] = 0x00;
        RasterImage refused;
        const Decoded d = DecodeMetered(huge, kFormatJpg, refused);
        EXPECT_FALSE(d.ok);
        EXPECT_EQ(d.text, "JPEG: file is truncated");
        if (d.metered) {
            EXPECT_LT(d.peak, kMiB) << d.peak;
        }
    }
    // Declared 512 x 1536, four times its rows: the data meets its end marker a quarter of the
    // way down, and the rest decodes from the zeros the coding supplies after it, as a blank
    // page's rows do.
    std::vector<uint8_t> taller = LibjpegFile(source, true, false, 0);
    size_t sof = 2;
    while (sof + 9 < taller.size() && !(taller[sof] == 0xFF && taller[sof + 1] == 0xC9)) ++sof;
    ASSERT_LT(sof + 9, taller.size());
    taller[sof + 5] = 0x06;  // height 1536
    taller[sof + 6] = 0x00;
    RasterImage kept;
    ASSERT_TRUE(kept.Decode(taller.data(), taller.size(), kFormatJpg)) << kept.LastErrorText();
    EXPECT_EQ(kept.Height(), 1536);
}

// A progressive grey JPEG of side x side (a multiple of 8): a first DC scan of a bit per block
// (every difference 0), then acScans scans of the coefficients 1 to 63 that end every block at
// once, in end-of-band runs of 32767 blocks (15 bits each). Each scan walks every block.
std::vector<uint8_t> ManyScanJpeg(int side, int acScans)
{
    std::vector<uint8_t> v = {0xFF, 0xD8};
    auto segment = [&](uint8_t marker, const std::vector<uint8_t>& body) {
        v.insert(v.end(), {0xFF, marker, uint8_t((body.size() + 2) >> 8), uint8_t(body.size() + 2)});
        v.insert(v.end(), body.begin(), body.end());
    };
    std::vector<uint8_t> dqt(65, 1);
    dqt[0] = 0;
    segment(0xDB, dqt);
    segment(0xC2, {8, uint8_t(side >> 8), uint8_t(side), uint8_t(side >> 8), uint8_t(side), 1, 1, 0x11, 0});
    std::vector<uint8_t> table(17, 0);  // class and id, then one code of length 1, then its symbol
    table[1] = 1;
    table.push_back(0x00);  // DC: difference category 0
    segment(0xC4, table);
    table[0] = 0x10;
    table.back() = 0xE0;  // AC: an end-of-band run of 2^14 and 14 more bits
    segment(0xC4, table);
    const size_t blocks = size_t(side / 8) * size_t(side / 8);
    segment(0xDA, {1, 1, 0x00, 0, 0, 0});
    v.insert(v.end(), blocks / 8, 0);
    std::vector<uint8_t> ac;
    uint32_t acc = 0;
    int n = 0;
    auto bit = [&](int b) {
        acc = (acc << 1) | uint32_t(b);
        if (++n < 8) return;
        ac.push_back(uint8_t(acc));
        if (uint8_t(acc) == 0xFF) ac.push_back(0);
        acc = 0;
        n = 0;
    };
    for (size_t run = 0; run * 32767 < blocks; ++run) {
        bit(0);
        for (int i = 0; i < 14; ++i) bit(1);
    }
    while (n) bit(1);
    for (int i = 0; i < acScans; ++i) {
        segment(0xDA, {1, 1, 0x00, 1, 63, 0});
        v.insert(v.end(), ac.begin(), ac.end());
    }
    v.insert(v.end(), {0xFF, 0xD9});
    return v;
}

TEST(DecoderBounds, TiffJpegStripWhoseDataEndsEarlyIsATruncatedPage)
{
    // A page whose JPEG strip is cut after 7000 bytes: enough for 2048 x 2048 under JPEG's limit,
    // but libjpeg meets the end of the data and fills the rest grey with a mere warning. A 12 MB
    // bitmap is more than the file may keep; a 512 x 512 page cut alike is kept.
    for (const int32_t side : {2048, 512}) {
        SCOPED_TRACE(side);
        RasterImage source;
        MakeImage(source, side, side, 24);
        const std::vector<uint8_t> jpeg = LibjpegFile(source, false, false, 0);
        ASSERT_GT(jpeg.size(), 7000u);
        const std::vector<uint8_t> file = LibtiffPage({uint32_t(side), uint32_t(side), COMPRESSION_JPEG, PHOTOMETRIC_YCBCR, 8, 3},
                                                      std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 7000));
        ASSERT_FALSE(file.empty());
        RasterImage img;
        const bool ok = img.Decode(file.data(), file.size(), kFormatTif);
        EXPECT_EQ(ok, side == 512) << img.LastErrorText();
        if (!ok) {
            EXPECT_STREQ(img.LastErrorText(), "TIFF: file is truncated");
            EXPECT_FALSE(img.HasImage());
        }
    }
}

TEST(DecoderBounds, JpegScansWalkNoMoreBlocksThanTheFileCanPayFor)
{
    // A scan of a few bytes walks all the picture's blocks: 499 of them on 4096 x 4096 walked
    // 130 million blocks for a file of 40 KB. A handful of scans is what files have.
    struct Case {
        int scans;
        bool ok;
    } cases[] = {{8, true}, {499, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scans);
        const std::vector<uint8_t> file = ManyScanJpeg(4096, c.scans);
        RasterImage img;
        ASSERT_EQ(img.Decode(file.data(), file.size(), kFormatJpg), c.ok) << img.LastErrorText();
        if (c.ok) {
            EXPECT_EQ(img.Width(), 4096);
        } else {
            EXPECT_STREQ(img.LastErrorText(), "JPEG: too many scans for the size of the file");
        }
    }
}

}  // namespace
