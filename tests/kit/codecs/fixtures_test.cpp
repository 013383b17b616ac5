// The committed feature files of tests/data/codecs, each decoded by the kit and compared with
// the library's own decode of the same bytes (PNG, JPEG, TIFF, GIF) or with the committed
// "<file>.expected.png" (BMP, ICO: formats without a library). See make_fixtures.cpp there.
#include "codec_test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

using namespace codectest;

namespace {

// RGBA rows from the top, the form every reference below produces.
struct Rgba {
    // Width and height in pixels; px holds w * h * 4 bytes, red, green, blue, alpha, rows counted
    // from the top.
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    // No bounds check: callers keep x below w and y below h. For w = 19, pixel (2, 1) starts at
    // byte (1 * 19 + 2) * 4 = 84.
    const uint8_t* At(int x, int y) const { return &px[(size_t(y) * size_t(w) + size_t(x)) * 4]; }
};

// The kit's image as RGBA from the top: alpha from the alpha plane, or 0 for the transparent
// index (palette) or transparent colour (24 bits), else 255.
Rgba FromKit(const RasterImage& img)
{
    Rgba r;
    r.w = img.Width();
    r.h = img.Height();
    r.px.resize(size_t(r.w) * size_t(r.h) * 4);
    // The transparent colour is read once and used only for images above 8 bits per pixel that
    // have transparency but no alpha plane.
    const RgbQuad key = img.TransparentColor();
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x) {
            // The kit counts rows from the bottom, so top row y = 0 of a 32-row picture is kit row
            // 31.
            const int32_t row = r.h - 1 - y;
            const RgbQuad c = img.PixelColorAtFast(x, row);
            uint8_t a = 255;
            // An alpha plane wins over a transparent index or colour; only one of the two is
            // consulted per pixel.
            if (img.HasAlpha()) a = img.AlphaAt(x, row);
            else if (img.HasTransparency()) {
                // Palette images match on the stored index, so two entries of the same colour stay
                // apart; deeper images match on red, green and blue only.
                const bool hit = img.BitsPerPixel() <= 8 ? img.PixelIndexAtFast(x, row) == img.TransparentIndex()
                                                         : c.rgbRed == key.rgbRed && c.rgbGreen == key.rgbGreen && c.rgbBlue == key.rgbBlue;
                if (hit) a = 0;
            }
            uint8_t* p = &r.px[(size_t(y) * size_t(r.w) + size_t(x)) * 4];
            p[0] = c.rgbRed;
            p[1] = c.rgbGreen;
            p[2] = c.rgbBlue;
            p[3] = a;
        }
    return r;
}

// libpng's own full decode: everything expanded to 8-bit RGBA.
Rgba PngReference(const std::vector<uint8_t>& bytes)
{
    // Read cursor for the callback below: each request copies n bytes from pos and moves pos on,
    // so libpng sees the bytes in order.
    struct Io {
        const std::vector<uint8_t>* b;
        size_t pos;
    } io{&bytes, 0};
    Rgba r;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_read_fn(png, &io, [](png_structp p, png_bytep d, size_t n) {
        auto* m = static_cast<Io*>(png_get_io_ptr(p));
        std::memcpy(d, m->b->data() + m->pos, n);
        m->pos += n;
    });
    png_read_info(png, info);
    // The transforms must be set before png_read_update_info: palettes, low grey depths and tRNS
    // expand to 8 bits with alpha, 16 bits scale to 8, grey becomes RGB, and an opaque alpha of
    // 0xFF is added where the file has none.
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    // With interlace handling, the single png_read_image call returns whole, de-interlaced rows.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    r.w = int(png_get_image_width(png, info));
    r.h = int(png_get_image_height(png, info));
    r.px.resize(size_t(r.w) * size_t(r.h) * 4);
    // One row pointer per row, each 4 * w bytes into px, so libpng writes straight into the
    // result.
    std::vector<png_bytep> rows(size_t(r.h));
    for (int y = 0; y < r.h; ++y) rows[size_t(y)] = &r.px[size_t(y) * size_t(r.w) * 4];
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return r;
}

// Gives an empty Rgba when the file does not open or the read fails; Compare then reports 1000.
Rgba TiffReference(const std::string& path)
{
    Rgba r;
    TIFF* t = TIFFOpen(path.c_str(), "r");
    if (!t) return r;
    uint32_t w = 0, h = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    std::vector<uint32_t> raster(size_t(w) * h);
    // ORIENTATION_TOPLEFT yields rows from the top, as Rgba expects. The final 0 lets the read go
    // on past errors. Each packed pixel is split with TIFFGetR, G, B and A.
    if (TIFFReadRGBAImageOriented(t, w, h, raster.data(), ORIENTATION_TOPLEFT, 0)) {
        r.w = int(w);
        r.h = int(h);
        r.px.resize(raster.size() * 4);
        for (size_t i = 0; i < raster.size(); ++i) {
            r.px[4 * i] = uint8_t(TIFFGetR(raster[i]));
            r.px[4 * i + 1] = uint8_t(TIFFGetG(raster[i]));
            r.px[4 * i + 2] = uint8_t(TIFFGetB(raster[i]));
            r.px[4 * i + 3] = uint8_t(TIFFGetA(raster[i]));
        }
    }
    TIFFClose(t);
    return r;
}

Rgba JpegReference(const std::vector<uint8_t>& bytes)
{
    Rgba r;
    jpeg_decompress_struct d{};
    jpeg_error_mgr e{};
    d.err = jpeg_std_error(&e);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, bytes.data(), (unsigned long)bytes.size());
    jpeg_read_header(&d, TRUE);
    // A libjpeg-turbo output space: four bytes per pixel with alpha 255. Grey files are also
    // expanded to RGB, so the result matches the kit's form.
    d.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&d);
    r.w = int(d.output_width);
    r.h = int(d.output_height);
    r.px.resize(size_t(r.w) * size_t(r.h) * 4);
    // One scanline per call, written into its row of px at output_scanline.
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = &r.px[size_t(d.output_scanline) * size_t(r.w) * 4];
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return r;
}

// Largest difference of the colour channels (alpha compared exactly unless ignoreAlpha).
int Compare(const Rgba& a, const Rgba& b, bool ignoreAlpha = false)
{
    // 1000 for a size mismatch or an empty picture and 999 for an alpha mismatch. Both are above
    // any channel difference of 255, so every tolerance check fails on them.
    if (a.w != b.w || a.h != b.h || a.px.empty()) return 1000;
    int worst = 0;
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x) {
            const uint8_t *p = a.At(x, y), *q = b.At(x, y);
            if (!ignoreAlpha && p[3] != q[3]) return 999;
            // Pixels transparent in both pictures are skipped. A pixel transparent in only one was
            // already caught above, unless alpha is ignored.
            if (p[3] == 0 && q[3] == 0) continue;  // colours under full transparency do not count
            for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(p[c] - q[c]));
        }
    return worst;
}

// The frame index is set before loading, so multi-frame files such as ICO give that frame. A
// failed load is recorded, but the empty image is still returned.
RasterImage Load(const std::string& name, int frame = 0)
{
    RasterImage img;
    img.SetFrameIndex(frame);
    const std::string path = DataPath("codecs/" + name);
    EXPECT_TRUE(img.LoadFromFile(path.c_str(), FormatIdFromExtension(std::filesystem::path(name).extension().c_str())))
        << name << ": " << img.LastErrorText();
    return img;
}

TEST(Fixtures, PngFilesMatchLibpng)
{
    for (const char* name : {"grey2.png", "grey16_interlaced.png", "grey_alpha.png", "palette4_alpha_interlaced.png",
                             "palette8_key.png", "rgb_key.png", "rgba16_interlaced.png"}) {
        RasterImage img = Load(name);
        // Every PNG fixture is stored at 150 dpi.
        EXPECT_EQ(img.ResolutionX(), 150) << name;
        EXPECT_EQ(Compare(FromKit(img), PngReference(ReadFile(DataPath(std::string("codecs/") + name)))), 0) << name;
    }
    // Two-bit grey is held by the kit at 4 bits per pixel.
    EXPECT_EQ(Load("grey2.png").BitsPerPixel(), 4);
    EXPECT_EQ(Load("palette8_key.png").TransparentIndex(), 3);
    EXPECT_TRUE(Load("palette4_alpha_interlaced.png").HasAlpha());
}

TEST(Fixtures, TiffFilesMatchLibtiff)
{
    struct Row {
        const char* name;
        int tolerance;  // channel levels
        bool ignoreAlpha;
    };
    const Row rows[] = {
        {"tiled_deflate.tif", 0, false}, {"ycbcr_jpeg.tif", 0, false}, {"cmyk.tif", 0, false},
        {"rgb16.tif", 0, false}, {"planar_rgb.tif", 0, false}, {"palette8.tif", 0, false},
        {"miniswhite_g3.tif", 0, false},
        // 16-bit grey: the kit rounds (v * 255 + 32767) / 65535, libtiff takes the high byte.
        {"grey16.tif", 1, false},
        // Associated alpha: libtiff hands out premultiplied colours, the kit divides them out.
        {"rgba_assoc.tif", 255, true},
    };
    for (const Row& r : rows) {
        RasterImage img = Load(r.name);
        // Every TIFF fixture is stored at 200 dpi.
        EXPECT_EQ(img.ResolutionX(), 200) << r.name;
        EXPECT_LE(Compare(FromKit(img), TiffReference(DataPath(std::string("codecs/") + r.name)), r.ignoreAlpha), r.tolerance)
            << r.name;
    }
    RasterImage assoc = Load("rgba_assoc.tif");
    ASSERT_TRUE(assoc.HasAlpha());
    const Rgba ref = TiffReference(DataPath("codecs/rgba_assoc.tif"));
    const Rgba ours = FromKit(assoc);
    // Multiplying the kit's colour by its alpha gives back libtiff's premultiplied value within
    // rounding. For example, 200 at alpha 128 gives 100.4 against 100.
    for (int y = 0; y < ref.h; ++y)
        for (int x = 0; x < ref.w; ++x) {
            const uint8_t *p = ours.At(x, y), *q = ref.At(x, y);
            ASSERT_EQ(p[3], q[3]);
            for (int c = 0; c < 3; ++c) ASSERT_NEAR(p[c] * p[3] / 255.0, q[c], 1.01) << x << "," << y;
        }
}

TEST(Fixtures, JpegFilesMatchLibjpeg)
{
    for (const char* name : {"progressive.jpg", "grey.jpg"}) {
        RasterImage img = Load(name);
        EXPECT_EQ(Compare(FromKit(img), JpegReference(ReadFile(DataPath(std::string("codecs/") + name)))), 0) << name;
        EXPECT_EQ(img.ResolutionX(), 300) << name;  // 118 dots per cm
    }
    EXPECT_EQ(Load("grey.jpg").BitsPerPixel(), 8);
    // YCCK with an Adobe marker: the stored CMYK values are inverted, R = C * K / 255.
    RasterImage ycck = Load("ycck.jpg");
    // Sum of absolute channel errors over the 40 x 32 picture, later divided by the count of
    // channel values.
    double total = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 40; ++x) {
            // The fixture's pattern for channel c: values step every 3 pixels and wrap to 0..255.
            // For x = 3, y = 0, c = 0: 1 * 11 = 11. Channel 3 is K.
            auto px = [&](int c) { return (((x / 3) * (11 + c * 7) + (y / 3) * (5 + c * 13) + c * 40) & 255); };
            const int k = px(3);
            // Row 31 - y turns the kit's bottom-up row into the pattern's top-down y.
            const RgbQuad got = ycck.PixelColorAt(x, 31 - y);
            total += std::abs(got.rgbRed - px(0) * k / 255) + std::abs(got.rgbGreen - px(1) * k / 255) +
                     std::abs(got.rgbBlue - px(2) * k / 255);
        }
    // Quality 85 on a picture with hard steps: a mean error of at most 10 levels per channel
    // (the non-inverted reading would be off by about 100).
    EXPECT_LE(total / (32 * 40 * 3), 10.0);
}

TEST(Fixtures, InterlacedGifMatchesGiflib)
{
    const std::vector<uint8_t> bytes = ReadFile(DataPath("codecs/interlaced.gif"));
    RasterImage img = Load("interlaced.gif");
    // The GIF is held at 4 bits per pixel, and its indices must equal giflib's.
    EXPECT_EQ(img.BitsPerPixel(), 4);
    GifInMemory gif(bytes);
    ASSERT_NE(gif.get(), nullptr);
    // The first image's raster is compared index by index, one byte per pixel in rows of
    // ImageDesc.Width.
    const SavedImage& si = gif->SavedImages[0];
    for (int y = 0; y < si.ImageDesc.Height; ++y)
        for (int x = 0; x < si.ImageDesc.Width; ++x)
            ASSERT_EQ(img.PixelIndexAtFast(x, img.Height() - 1 - y), si.RasterBits[size_t(y) * size_t(si.ImageDesc.Width) + size_t(x)]);
}

TEST(Fixtures, BmpAndIcoFilesMatchTheirExpectedPictures)
{
    struct Row {
        const char* name;
        int frame;
        const char* expected;
        int bpp;
    };
    const Row rows[] = {
        {"rle8.bmp", 0, "rle8.bmp.expected.png", 8},
        {"rle4.bmp", 0, "rle4.bmp.expected.png", 4},
        {"rgb565_topdown.bmp", 0, "rgb565_topdown.bmp.expected.png", 24},
        {"argb32_v5.bmp", 0, "argb32_v5.bmp.expected.png", 24},
        {"xrgb32.bmp", 0, "xrgb32.bmp.expected.png", 24},
        {"os2_8.bmp", 0, "os2_8.bmp.expected.png", 8},
        {"two_entries.ico", 0, "two_entries.ico.expected.png", 4},
        {"two_entries.ico", 1, "two_entries.ico.1.expected.png", 24},
    };
    for (const Row& r : rows) {
        RasterImage img = Load(r.name, r.frame);
        EXPECT_EQ(img.BitsPerPixel(), r.bpp) << r.name;
        const Rgba expected = PngReference(ReadFile(DataPath(std::string("codecs/") + r.expected)));
        // Compare also checks alpha exactly, so a transparent pixel must match the expected PNG's
        // transparency.
        const int diff = Compare(FromKit(img), expected);
        EXPECT_EQ(diff, 0) << r.name << " frame " << r.frame;
    }
    EXPECT_FALSE(Load("xrgb32.bmp").HasAlpha());
    EXPECT_EQ(Load("two_entries.ico").FrameCount(), 2);
}

// A grey PNG of the given depth, made here with libpng: w x 2 pixels counting through the levels,
// with a tRNS chunk holding key (written as a raw chunk, so a key beyond the depth can be
// written as some encoders do).
std::vector<uint8_t> GreyPngWithKey(int bitDepth, int w, int key)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep d, size_t n) {
            auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            v->insert(v->end(), d, d + n);
        },
        nullptr);
    // Rows of w pixels, two rows high, grey at the given depth.
    png_set_IHDR(png, info, png_uint_32(w), 2, bitDepth, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The key is written big-endian as a raw chunk after png_write_info, so libpng never checks it
    // against the depth.
    const png_byte trns[2] = {png_byte(key >> 8), png_byte(key)};
    png_write_chunk(png, reinterpret_cast<png_const_bytep>("tRNS"), trns, 2);
    // Number of grey levels at this depth, for example 4 for 2 bits.
    const int levels = 1 << bitDepth;
    for (int y = 0; y < 2; ++y) {
        // Row bytes are rounded up: 19 pixels of 2 bits take 38 bits, or 5 bytes.
        std::vector<uint8_t> row(size_t((w * bitDepth + 7) / 8), 0);
        for (int x = 0; x < w; ++x) {
            // Row 1 is row 0 shifted by one level, so both rows run through every level.
            const int v = (x + y) % levels;
            const int bit = x * bitDepth;
            // Samples pack from the high bits down. At depth 2, x = 5 is bit 10: byte 1, shifted
            // by 8 - 2 - 2 = 4.
            row[size_t(bit / 8)] |= uint8_t(v << (8 - bitDepth - bit % 8));
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

TEST(Fixtures, GreyPngTransparencySurvivesAPngRoundTrip)
{
    struct Row {
        const char* what;
        int bitDepth, key;
    } rows[] = {
        {"1 bit, white transparent", 1, 1}, {"1 bit, black transparent", 1, 0},
        {"2 bits, white transparent", 2, 3}, {"2 bits, a middle grey transparent", 2, 1},
        {"4 bits, white transparent", 4, 15}, {"8 bits, white transparent", 8, 255},
        // Keys beyond the sample depth: only the depth's low bits count (libpng's reading).
        {"1 bit, white written as 255", 1, 255}, {"1 bit, white written as 65535", 1, 65535},
        {"2 bits, white written as 255", 2, 255}, {"4 bits, white written as 255", 4, 255},
        {"4 bits, key 0x12 names level 2", 4, 0x12}, {"8 bits, key 0x1FF names 255", 8, 0x1FF},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::vector<uint8_t> original = GreyPngWithKey(r.bitDepth, 19, r.key);
        const Rgba expected = PngReference(original);
        // Only the key's low depth bits count: 0x12 at 4 bits names level 2, and 255 at 1 bit
        // names level 1.
        const int level = r.key & ((1 << r.bitDepth) - 1), levels = 1 << r.bitDepth;
        for (int x = 0; x < 19; ++x)
            ASSERT_EQ(expected.At(x, 0)[3], x % levels == level ? 0 : 255) << "libpng's reading, x " << x;
        RasterImage img;
        // The kit's decode, its PNG encode read back by libpng, and the kit's decode of that
        // encode must all equal libpng's reading of the original.
        ASSERT_TRUE(img.Decode(original.data(), original.size(), kFormatPng)) << img.LastErrorText();
        EXPECT_EQ(Compare(FromKit(img), expected), 0) << "read";
        std::vector<uint8_t> written;
        ASSERT_TRUE(img.Encode(written, kFormatPng)) << img.LastErrorText();
        EXPECT_EQ(Compare(PngReference(written), expected), 0) << "written back";
        RasterImage back;
        ASSERT_TRUE(back.Decode(written.data(), written.size(), kFormatPng)) << back.LastErrorText();
        EXPECT_EQ(Compare(FromKit(back), expected), 0) << "read again";
    }
}

}  // namespace
