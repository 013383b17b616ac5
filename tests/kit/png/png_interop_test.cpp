// PNG files written by the kit are read by libpng and Qt with the same pixels, files written by
// libpng and Qt are read by the kit as libpng reads them, and damaged image data gets libpng's
// own verdict.
#include "kit/codecs/codec_registry.h"
#include "kit/raster_image.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// ---- libpng on both sides ----------------------------------------------------------------

struct Bgra {
    int32_t w = 0, h = 0;
    std::vector<uint8_t> px;  // top row first, B G R A per pixel
};

struct MemoryIn {
    const std::vector<uint8_t>* data;
    size_t at;
};

// libpng's own reading of a file as 8-bit BGRA (16-bit samples scaled as png_set_scale_16 does);
// false when libpng refuses the file.
bool LibpngRead(const std::vector<uint8_t>& file, Bgra& out)
{
    // The third argument is the error handler and stays null, so a png_error lands at the setjmp
    // below; the lambda is the warning handler and only silences warnings.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, [](png_structp, png_const_charp) {});
    png_infop info = png_create_info_struct(png);
    MemoryIn in{&file, 0};
    std::vector<png_bytep> rows;
    // Every png_error during the read, including the "truncated" one from the read callback, jumps
    // back here; the read struct is destroyed and the file counts as refused.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // Read callback: a request that would run past the end of the vector raises an error rather
    // than copying short, and `at` never passes size(), so the subtraction cannot wrap.
    png_set_read_fn(png, &in, [](png_structp p, png_bytep d, size_t n) {
        auto* m = static_cast<MemoryIn*>(png_get_io_ptr(p));
        if (m->data->size() - m->at < n) png_error(p, "truncated");
        std::memcpy(d, m->data->data() + m->at, n);
        m->at += n;
    });
    // Transforms that bring every colour type to 8-bit B G R A: palette and low-depth grey expand
    // to 8 bits with tRNS turned into alpha, 16-bit samples are scaled down, grey is copied into
    // R, G and B, the order is reversed to blue first, and an opaque filler byte follows where the
    // file has no alpha.
    png_read_info(png, info);
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    // With Adam7 files this makes png_read_image run all seven passes into the same rows, so the
    // buffer ends up holding the finished picture.
    png_set_interlace_handling(png);
    // The transforms must be set before png_read_update_info, so that the row size libpng reports
    // and writes is 4 bytes per pixel.
    png_read_update_info(png, info);
    out.w = int32_t(png_get_image_width(png, info));
    out.h = int32_t(png_get_image_height(png, info));
    out.px.assign(size_t(out.w) * size_t(out.h) * 4, 0);
    // One pointer per row into out.px, top row first, matching the Bgra layout.
    for (int32_t y = 0; y < out.h; ++y) rows.push_back(out.px.data() + size_t(y) * size_t(out.w) * 4);
    png_read_image(png, rows.data());
    // The chunks after the image data are read up to IEND here, so a problem found there also
    // makes the whole read return false.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// The kit's picture as 8-bit BGRA, top row first.
Bgra KitPixels(const RasterImage& img)
{
    // The kit's row 0 is the bottom row, so rows are walked from h - 1 down to 0 to produce the
    // top row first.
    Bgra out;
    out.w = img.Width();
    out.h = img.Height();
    for (int32_t y = out.h - 1; y >= 0; --y)
        for (int32_t x = 0; x < out.w; ++x) {
            const RgbQuad c = img.PixelColorAtFast(x, y);
            // Without an alpha plane every pixel gets 255. The plane is indexed y * width + x in
            // the kit's own bottom-up rows, the same coordinates as the colour read.
            out.px.insert(out.px.end(), {c.rgbBlue, c.rgbGreen, c.rgbRed,
                                         img.HasAlpha() ? img.AlphaPlane()[size_t(y) * size_t(out.w) + size_t(x)]
                                                        : uint8_t(255)});
        }
    return out;
}

// The largest difference of any sample, or -1 for different sizes.
int MaxDiff(const Bgra& a, const Bgra& b)
{
    // A size mismatch returns -1, which can never equal the 0 that callers expect. Otherwise, for
    // example, samples 200 and 197 give 3.
    if (a.w != b.w || a.h != b.h || a.px.size() != b.px.size()) return -1;
    int worst = 0;
    for (size_t i = 0; i < a.px.size(); ++i) worst = std::max(worst, std::abs(int(a.px[i]) - int(b.px[i])));
    return worst;
}

// One libpng-written case: a libpng colour type constant, a bit depth that is legal for it, and
// whether Adam7 is used.
struct FileCase {
    const char* name;
    int colorType;
    int bitDepth;
    bool interlaced;
};

// A picture at the case's depth written by libpng with its default filters and level; the samples
// mix smooth runs and noise so that every filter type is chosen somewhere.
std::vector<uint8_t> LibpngWrite(const FileCase& c, int32_t w, int32_t h)
{
    // The file collects in `out` through a write callback that appends each block; no flush
    // callback is given.
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, [](png_structp p, png_bytep d, size_t n) {
        auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
        v->insert(v->end(), d, d + n);
    }, nullptr);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), c.bitDepth, c.colorType,
                 c.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The number of distinct sample values for depths up to 8, for example 2 at 1 bit and 16 at 4
    // bits; at 16 bits it stays 256.
    const int levels = 1 << std::min(c.bitDepth, 8);
    if (c.colorType == PNG_COLOR_TYPE_PALETTE) {
        // The palette has exactly `levels` entries, and samples are reduced modulo `levels`, so
        // every index written lies inside it.
        std::vector<png_color> pal(static_cast<size_t>(levels));
        for (int i = 0; i < levels; ++i)
            pal[size_t(i)] = {png_byte(i * 37 + 5), png_byte(255 - i * 11), png_byte(i * 73)};
        png_set_PLTE(png, info, pal.data(), levels);
    }
    png_write_info(png, info);
    // Set after png_write_info. At depths below 8 each sample sits in its own byte of `row`, and
    // libpng packs the samples into bits.
    if (c.bitDepth < 8) png_set_packing(png);
    const int channels = c.colorType == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                         : c.colorType == PNG_COLOR_TYPE_RGB      ? 3
                         : c.colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                  : 1;
    // Sixteen-bit samples take two bytes each, high byte first, as the two stores below write
    // them.
    const int bytes = c.bitDepth == 16 ? 2 : 1;
    std::vector<uint8_t> row(size_t(w) * size_t(channels) * size_t(bytes));
    uint32_t noise = 12345;
    // This returns 7 for Adam7 and 1 otherwise. Each pass is fed the whole picture row by row, and
    // libpng keeps only the pixels that belong to that pass.
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass) {
        // Restarting the generator on every pass makes each pass see identical rows. Otherwise
        // pixels taken in later passes would come from different data than the earlier ones.
        noise = 12345;
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x)
                for (int ch = 0; ch < channels; ++ch) {
                    noise = noise * 1103515245u + 12345u;
                    const uint32_t smooth = uint32_t(x * 997 + y * 331 + ch * 5003);
                    // Blocks 7 pixels wide and 5 rows tall where (x/7 + y/5) % 3 == 0 take noise;
                    // the rest follow a ramp. The block at x 0..6, y 0..4, for example, is noise.
                    const uint32_t v = (x / 7 + y / 5) % 3 == 0 ? noise >> 8 : smooth * 40503u;
                    const size_t at = (size_t(x) * size_t(channels) + size_t(ch)) * size_t(bytes);
                    if (bytes == 2) {
                        row[at] = uint8_t(v >> 8);
                        row[at + 1] = uint8_t(v);
                    } else {
                        // Below 16 bits only the value modulo `levels` is kept, so a 1-bit sample
                        // is the lowest bit of v.
                        row[at] = uint8_t(v % uint32_t(levels));
                    }
                }
            png_write_row(png, row.data());
        }
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Each PNG colour type at each of its legal depths, non-interlaced, plus an interlaced case for
// several of them.
const FileCase kLibpngFiles[] = {
    {"grey1", PNG_COLOR_TYPE_GRAY, 1, false},
    {"grey2", PNG_COLOR_TYPE_GRAY, 2, false},
    {"grey4", PNG_COLOR_TYPE_GRAY, 4, false},
    {"grey8", PNG_COLOR_TYPE_GRAY, 8, false},
    {"grey16", PNG_COLOR_TYPE_GRAY, 16, false},
    {"palette1", PNG_COLOR_TYPE_PALETTE, 1, false},
    {"palette2", PNG_COLOR_TYPE_PALETTE, 2, false},
    {"palette4", PNG_COLOR_TYPE_PALETTE, 4, false},
    {"palette8", PNG_COLOR_TYPE_PALETTE, 8, false},
    {"grey_alpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false},
    {"grey_alpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false},
    {"rgb8", PNG_COLOR_TYPE_RGB, 8, false},
    {"rgb16", PNG_COLOR_TYPE_RGB, 16, false},
    {"rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false},
    {"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false},
    {"grey1_interlaced", PNG_COLOR_TYPE_GRAY, 1, true},
    {"grey16_interlaced", PNG_COLOR_TYPE_GRAY, 16, true},
    {"palette4_interlaced", PNG_COLOR_TYPE_PALETTE, 4, true},
    {"grey_alpha8_interlaced", PNG_COLOR_TYPE_GRAY_ALPHA, 8, true},
    {"rgb8_interlaced", PNG_COLOR_TYPE_RGB, 8, true},
    {"rgba16_interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 16, true},
};

TEST(PngInterop, FilesWrittenByLibpngReadAsLibpngReadsThem)
{
    for (const FileCase& c : kLibpngFiles) {
        // Odd sizes: partial bytes at the row ends, passes of unequal width.
        const std::vector<uint8_t> file = LibpngWrite(c, 67, 45);
        Bgra expected;
        // libpng's own reading is the reference that the kit must match sample for sample.
        ASSERT_TRUE(LibpngRead(file, expected)) << c.name;
        RasterImage img;
        ASSERT_TRUE(img.Decode(file.data(), file.size(), kFormatPng)) << c.name << ": " << img.LastErrorText();
        EXPECT_EQ(MaxDiff(KitPixels(img), expected), 0) << c.name;
    }
}

// Every 16-bit value, so that the scaling to 8 bits is pinned to libpng's rounding everywhere.
TEST(PngInterop, EverySixteenBitGreyLevelScalesAsLibpngScalesIt)
{
    // 256 x 256 16-bit grey: row y, column x holds y * 256 + x, high byte y and low byte x, so
    // each of the 65 536 values appears exactly once.
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, [](png_structp p, png_bytep d, size_t n) {
        auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
        v->insert(v->end(), d, d + n);
    }, nullptr);
    png_set_IHDR(png, info, 256, 256, 16, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(512);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            row[size_t(2 * x)] = uint8_t(y);
            row[size_t(2 * x + 1)] = uint8_t(x);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    Bgra expected;
    ASSERT_TRUE(LibpngRead(out, expected));
    RasterImage img;
    ASSERT_TRUE(img.Decode(out.data(), out.size(), kFormatPng)) << img.LastErrorText();
    EXPECT_EQ(MaxDiff(KitPixels(img), expected), 0);
}

// One kit-written case: the kit depth, whether the palette is a grey ramp, whether an alpha plane
// is added, and the PNG option word.
struct KitCase {
    const char* name;
    int bpp;
    bool grey;
    bool alpha;
    uint32_t options;  // the PNG option word: bit 0 interlaced, bits 1-3 the level
};

// The level field of the option word takes the values 1, 2 and 3 in the stored, fastest and best
// rows; the interlaced rows set bit 0.
const KitCase kKitFiles[] = {
    {"grey1", 1, true, false, 0},
    {"palette1", 1, false, false, 0},
    {"grey4", 4, true, false, 0},
    {"palette4", 4, false, false, 0},
    {"grey8", 8, true, false, 0},
    {"palette8", 8, false, false, 0},
    {"rgb24", 24, false, false, 0},
    {"rgb24_alpha", 24, false, true, 0},
    {"palette8_alpha", 8, false, true, 0},
    {"rgb16bpp", 16, false, false, 0},
    {"rgb32bpp", 32, false, false, 0},
    {"rgb24_stored", 24, false, false, 1 << 1},
    {"grey8_fastest", 8, true, false, 2 << 1},
    {"rgb24_alpha_best", 24, false, true, 3 << 1},
    {"grey1_interlaced", 1, true, false, 1},
    {"palette4_interlaced", 4, false, false, 1},
    {"rgb24_interlaced", 24, false, false, 1},
    {"rgb24_alpha_interlaced", 24, false, true, 1},
};

void MakeKitPicture(RasterImage& img, const KitCase& c, int32_t w, int32_t h)
{
    ASSERT_TRUE(img.Create(w, h, c.bpp));
    // For depths up to 8 the ramp steps are i * 255 / (n - 1): with n = 2 they are 0 and 255, with
    // n = 16 they are i * 17. When there are no palette entries, the loop body never runs.
    const uint32_t n = img.PaletteColorCount();
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t v = uint8_t(i * 255 / (n - 1));
        if (c.grey)
            img.SetPaletteEntry(i, v, v, v, 0);
        else
            img.SetPaletteEntry(i, uint8_t(i * 37 + 5), uint8_t(255 - i * 11), uint8_t(i * 73), 0);
    }
    uint32_t noise = 777;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            noise = noise * 1103515245u + 12345u;
            const bool rough = (x / 9 + y / 4) % 3 == 0;
            if (c.bpp <= 8) {
                // Indices are taken modulo the palette size, so they always name an existing
                // entry.
                img.SetPixelIndexFast(x, y, uint8_t((rough ? noise >> 16 : uint32_t(x + 2 * y)) % n));
            } else {
                const uint32_t v = rough ? noise >> 8 : uint32_t(x * 5 + y * 3);
                // Depths 16 and 32 go through the same colour setter as 24.
                img.SetPixelColorFast(x, y, MakeRgbQuad(uint8_t(v), uint8_t(v >> 3) ^ uint8_t(y), uint8_t(x * 9)));
            }
        }
    if (c.alpha) {
        ASSERT_TRUE(img.AlphaAllocate());
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) img.AlphaPlane()[size_t(y) * size_t(w) + size_t(x)] = uint8_t(x * 3 + y * 7);
    }
    // The option word is stored on the image so that Encode picks it up for PNG.
    img.SetFormatOptions(c.options, kFormatPng);
}

TEST(PngInterop, FilesWrittenByTheKitReadTheSameInLibpngQtAndTheKit)
{
    for (const KitCase& c : kKitFiles) {
        RasterImage img;
        MakeKitPicture(img, c, 83, 29);
        // The kit's own pixels before encoding are the reference for all three readers, and each
        // must match with no difference.
        const Bgra source = KitPixels(img);
        std::vector<uint8_t> file;
        ASSERT_TRUE(img.Encode(file, kFormatPng)) << c.name << ": " << img.LastErrorText();

        Bgra byLibpng;
        ASSERT_TRUE(LibpngRead(file, byLibpng)) << c.name;
        EXPECT_EQ(MaxDiff(byLibpng, source), 0) << c.name;

        QImage q = QImage::fromData(QByteArray(reinterpret_cast<const char*>(file.data()), qsizetype(file.size())), "PNG");
        ASSERT_FALSE(q.isNull()) << c.name;
        // Converting to ARGB32 makes pixel() return straight, unpremultiplied alpha. Qt's rows run
        // top first, like Bgra.
        q = q.convertToFormat(QImage::Format_ARGB32);
        Bgra byQt;
        byQt.w = q.width();
        byQt.h = q.height();
        for (int y = 0; y < q.height(); ++y)
            for (int x = 0; x < q.width(); ++x) {
                const QRgb p = q.pixel(x, y);
                // Channels are unpacked in B G R A order so that Bgra and MaxDiff can be used
                // unchanged.
                byQt.px.insert(byQt.px.end(), {uint8_t(qBlue(p)), uint8_t(qGreen(p)), uint8_t(qRed(p)), uint8_t(qAlpha(p))});
            }
        EXPECT_EQ(MaxDiff(byQt, source), 0) << c.name;

        RasterImage back;
        ASSERT_TRUE(back.Decode(file.data(), file.size(), kFormatPng)) << c.name << ": " << back.LastErrorText();
        EXPECT_EQ(MaxDiff(KitPixels(back), source), 0) << c.name;
    }
}

TEST(PngInterop, FilesWrittenByQtReadAsQtReadsThem)
{
    struct QtCase {
        const char* name;
        QImage::Format format;
        int tolerance;  // 16-bit samples: Qt's and libpng's rounding to 8 bits may differ by one
    };
    const QtCase cases[] = {
        {"mono", QImage::Format_Mono, 0},
        {"indexed8", QImage::Format_Indexed8, 0},
        {"grey8", QImage::Format_Grayscale8, 0},
        {"grey16", QImage::Format_Grayscale16, 1},
        {"rgb32", QImage::Format_RGB32, 0},
        {"argb32", QImage::Format_ARGB32, 0},
        {"rgba64", QImage::Format_RGBA64, 1},
    };
    // 71 x 38 source with varying alpha. Each case converts it to a Qt format, and formats without
    // alpha drop it, before saving as PNG.
    QImage colours(71, 38, QImage::Format_ARGB32);
    for (int y = 0; y < colours.height(); ++y)
        for (int x = 0; x < colours.width(); ++x)
            colours.setPixel(x, y, qRgba((x * 7 + y) & 255, (x * y) & 255, (255 - y * 5) & 255, (x * 3 + 40) & 255));
    for (const QtCase& c : cases) {
        const QImage q = colours.convertToFormat(c.format);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(q.save(&buffer, "PNG")) << c.name;
        // Qt reading back its own file is the reference, brought to ARGB32 like the Qt reading in
        // the kit-file test.
        const QImage expected = QImage::fromData(bytes, "PNG").convertToFormat(QImage::Format_ARGB32);
        RasterImage img;
        ASSERT_TRUE(img.Decode(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), kFormatPng))
            << c.name << ": " << img.LastErrorText();
        const Bgra kit = KitPixels(img);
        ASSERT_EQ(kit.w, expected.width()) << c.name;
        ASSERT_EQ(kit.h, expected.height()) << c.name;
        int worst = 0;
        for (int y = 0; y < kit.h; ++y)
            for (int x = 0; x < kit.w; ++x) {
                const QRgb p = expected.pixel(x, y);
                const uint8_t* k = kit.px.data() + (size_t(y) * size_t(kit.w) + size_t(x)) * 4;
                // Each of the kit's B, G, R and A bytes is paired with the matching Qt channel;
                // the worst difference over the whole picture is checked against the tolerance.
                for (const auto& [a, b] : {std::pair{int(k[0]), qBlue(p)}, std::pair{int(k[1]), qGreen(p)},
                                           std::pair{int(k[2]), qRed(p)}, std::pair{int(k[3]), qAlpha(p)}})
                    worst = std::max(worst, std::abs(a - b));
            }
        EXPECT_LE(worst, c.tolerance) << c.name;
    }
}

// ---- damaged image data: the kit's verdict is libpng's ---------------------------------------

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Appends a chunk as length, type, data and a CRC-32 over type and data. With goodCrc false, the
// lowest bit of the CRC is flipped.
void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data, bool goodCrc = true)
{
    const uint32_t n = uint32_t(data.size());
    out.insert(out.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    if (!data.empty()) crc = crc32(crc, data.data(), uInt(data.size()));  // a null buffer gives 0
    if (!goodCrc) crc ^= 1;
    out.insert(out.end(), {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)});
}

// A file as its signature and header chunks, the concatenated IDAT data and what follows it.
struct Parts {
    // The IDAT data of every chunk, joined into one zlib stream.
    std::vector<uint8_t> head;  // signature up to the first IDAT
    std::vector<uint8_t> zlib;
};

Parts Split(const std::vector<uint8_t>& file)
{
    Parts p;
    // The 8-byte signature is copied as is, and chunk parsing starts after it.
    size_t at = 8;
    p.head.assign(file.begin(), file.begin() + 8);
    // Each chunk needs 12 bytes besides its data: length, type and CRC.
    while (at + 12 <= file.size()) {
        const uint32_t n = Be32(&file[at]);
        const bool idat = std::memcmp(&file[at + 4], "IDAT", 4) == 0;
        // Chunks before the first IDAT go to head. Non-IDAT chunks after it, such as IEND, are
        // dropped.
        if (idat)
            p.zlib.insert(p.zlib.end(), file.begin() + long(at + 8), file.begin() + long(at + 8 + n));
        else if (p.zlib.empty())
            p.head.insert(p.head.end(), file.begin() + long(at), file.begin() + long(at + 12 + n));
        at += 12 + n;
    }
    return p;
}

TEST(PngInterop, DamagedImageDataGetsLibpngsVerdict)
{
    // A 40 x 30 8-bit RGB file from libpng is the starting point for every damaged variant.
    const std::vector<uint8_t> original = LibpngWrite({"rgb8", PNG_COLOR_TYPE_RGB, 8, false}, 40, 30);
    const Parts p = Split(original);
    // Each of the 30 rows is one filter-type byte plus 40 * 3 sample bytes, so 30 * 121 = 3630
    // bytes.
    std::vector<uint8_t> raw(40 * 30 * 3 + 30);
    uLongf rawSize = uLongf(raw.size());
    ASSERT_EQ(uncompress(raw.data(), &rawSize, p.zlib.data(), uLong(p.zlib.size())), Z_OK);
    // Recompresses filtered rows at level 6. The zlib stream stays valid while the rows it carries
    // are wrong.
    const auto packed = [](const std::vector<uint8_t>& rows) {
        std::vector<uint8_t> z(compressBound(uLong(rows.size())));
        uLongf n = uLongf(z.size());
        compress2(z.data(), &n, rows.data(), uLong(rows.size()), 6);
        z.resize(n);
        return z;
    };
    // Builds head plus IDAT chunks, with `between` placed before the second IDAT. A bad CRC goes
    // only on the last IDAT, and no IEND is added.
    const auto withData = [&](const std::vector<std::vector<uint8_t>>& idats, bool goodCrc = true,
                              const std::vector<uint8_t>& between = {}) {
        std::vector<uint8_t> f = p.head;
        for (size_t i = 0; i < idats.size(); ++i) {
            if (i == 1) f.insert(f.end(), between.begin(), between.end());
            PutChunk(f, "IDAT", idats[i], goodCrc || i + 1 < idats.size());
        }
        return f;
    };
    const auto end = [](std::vector<uint8_t> f) {
        PutChunk(f, "IEND", {});
        return f;
    };
    std::vector<uint8_t> badAdler = p.zlib;
    // The last 4 bytes of a zlib stream are its Adler-32, so this flips a bit of the checksum.
    badAdler.back() ^= 0x40;
    std::vector<uint8_t> flipped = p.zlib;
    flipped[flipped.size() / 2] ^= 0x5A;
    std::vector<uint8_t> cut = p.zlib;
    // Drops the 4-byte Adler-32 and 5 bytes of compressed data.
    cut.resize(cut.size() - 9);
    std::vector<uint8_t> extra = p.zlib;
    extra.insert(extra.end(), {1, 2, 3, 4, 5, 6, 7});
    std::vector<uint8_t> badFilter = raw;
    // (40 * 3 + 1) * 7 = 847 is the filter byte of row 7. PNG defines filter types 0 to 4 only.
    badFilter[(40 * 3 + 1) * 7] = 5;
    std::vector<uint8_t> moreRows = raw;
    // Appends a copy of row 0, 121 bytes, as a 31st row.
    moreRows.insert(moreRows.end(), raw.begin(), raw.begin() + 121);
    std::vector<uint8_t> fewerRows(raw.begin(), raw.end() - 121);
    std::vector<uint8_t> text;
    // Keyword "a", a NUL separator, then text "b".
    PutChunk(text, "tEXt", {'a', 0, 'b'});
    std::vector<uint8_t> badText;
    PutChunk(badText, "tEXt", {'a', 0, 'b'}, false);
    std::vector<uint8_t> critical;
    // A clear bit 5 in the first letter of the type marks a chunk as critical under PNG's naming
    // rule.
    PutChunk(critical, "ZZZZ", {1});
    // The stream split after 100 bytes, so that the image data can span several IDAT chunks.
    const std::vector<uint8_t> first(p.zlib.begin(), p.zlib.begin() + 100), rest(p.zlib.begin() + 100, p.zlib.end());

    const struct {
        const char* name;
        bool reads;  // libpng's verdict, pinned so that a reference that stopped reading anything shows
        std::vector<uint8_t> file;
    } cases[] = {
        {"as written", true, original},
        {"one chunk", true, end(withData({p.zlib}))},
        {"many chunks, one empty", true, end(withData({first, {}, rest}))},
        {"idat crc", false, end(withData({p.zlib}, false))},
        {"adler", false, end(withData({badAdler}))},
        {"flipped byte", false, end(withData({flipped}))},
        {"stream cut", false, end(withData({cut}))},
        {"bytes after the stream", true, end(withData({extra}))},
        {"filter type 5", false, end(withData({packed(badFilter)}))},
        {"a row too many", true, end(withData({packed(moreRows)}))},
        {"a row too few", false, end(withData({packed(fewerRows)}))},
        {"text between idats", false, end(withData({first, rest}, true, text))},
        {"text after", true, [&] { auto f = withData({p.zlib}); f.insert(f.end(), text.begin(), text.end()); return end(f); }()},
        {"text after, bad crc", true, [&] { auto f = withData({p.zlib}); f.insert(f.end(), badText.begin(), badText.end()); return end(f); }()},
        {"critical chunk after", true, [&] { auto f = withData({p.zlib}); f.insert(f.end(), critical.begin(), critical.end()); return end(f); }()},
        {"no iend", false, withData({p.zlib})},
    };
    for (const auto& c : cases) {
        Bgra expected;
        // libpng's reading of the same bytes gives both the verdict and the expected pixels.
        const bool libpngReads = LibpngRead(c.file, expected);
        RasterImage img;
        const bool kitReads = img.Decode(c.file.data(), c.file.size(), kFormatPng);
        EXPECT_EQ(libpngReads, c.reads) << c.name;
        EXPECT_EQ(kitReads, libpngReads) << c.name << ": " << img.LastErrorText();
        if (kitReads && libpngReads) {
            // Pixels are compared only when both readers accepted the file.
            EXPECT_EQ(MaxDiff(KitPixels(img), expected), 0) << c.name;
        }
        if (!kitReads) {
            // rfind with position 0 returns 0 only when the text begins with "PNG: ".
            EXPECT_EQ(std::string(img.LastErrorText()).rfind("PNG: ", 0), 0u) << c.name;
        }
    }
}

}  // namespace
