// JPEG: quality, option word, grey, CMYK, resolution, scaling, truncation, and the EXIF record,
// checked against libjpeg-turbo called directly and against files built byte by byte here.
#include "codec_test_util.h"
#include "kit/codecs/raster_image_jpg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>
#include <string>

using namespace codectest;

namespace {

// The frame header of a JPEG: SOF marker and each component's sampling byte.
struct FrameHeader {
    // Zero when the walk finds no SOF0, SOF1 or SOF2 segment; otherwise the marker byte, so 0xC0
    // is baseline and 0xC2 progressive.
    int marker = 0;
    int components = 0;
    // The horizontal and vertical sampling byte of the first four components. For example, 0x22 is
    // 2 x 2 and 0x11 is 1 x 1; slots past the component count stay zero.
    int sampling[4] = {};
};

// Walks marker segments from just after SOI (offset 2) and stops at the first SOF0 to SOF2. It
// returns a zeroed header if it meets a byte other than 0xFF or runs off the end, so it only sees
// segments that come before the entropy-coded data.
FrameHeader ParseFrame(const std::vector<uint8_t>& j)
{
    FrameHeader f;
    size_t i = 2;
    while (i + 4 <= j.size() && j[i] == 0xFF) {
        const int m = j[i + 1];
        // The big-endian length counts its own two bytes but not the marker, hence the step of 2 +
        // len below.
        const size_t len = size_t(j[i + 2] << 8 | j[i + 3]);
        if (m >= 0xC0 && m <= 0xC2) {
            f.marker = m;
            // In the SOF payload, i + 4 is the precision, i + 5 to i + 8 hold the height and
            // width, and i + 9 is the component count. Each component then takes 3 bytes (id,
            // sampling, table), so component c's sampling byte is at i + 11 + 3c.
            f.components = j[i + 9];
            // The loop stops at four so the fixed array is never overrun whatever count the file
            // gives.
            for (int c = 0; c < f.components && c < 4; ++c) f.sampling[c] = j[i + 11 + 3 * c];
            return f;
        }
        i += 2 + len;
    }
    return f;
}

// Luminance quantisation table (64 values in file order) of a JPEG.
std::vector<int> LumaTable(const std::vector<uint8_t>& j)
{
    size_t i = 2;
    while (i + 4 <= j.size() && j[i] == 0xFF) {
        const int m = j[i + 1];
        const size_t len = size_t(j[i + 2] << 8 | j[i + 3]);
        // A DQT segment whose first table byte has id 0 in its low nibble is taken as luminance,
        // and the 64 bytes after that byte are returned as the table. Only the first table in each
        // DQT segment is examined.
        if (m == 0xDB && (j[i + 4] & 0x0F) == 0) return std::vector<int>(j.begin() + long(i) + 5, j.begin() + long(i) + 69);
        i += 2 + len;
    }
    // Empty when no matching DQT segment comes before a non-marker byte or the end.
    return {};
}

// Quality and the JPEG option word are both set on the image just before encoding. A failed encode
// is reported as a non-fatal test failure with the codec's error text, and whatever the vector
// holds is still returned.
std::vector<uint8_t> EncodeJpeg(RasterImage& img, float quality, uint32_t options)
{
    img.SetSaveQuality(quality);
    img.SetFormatOptions(options, kFormatJpg);
    std::vector<uint8_t> out;
    EXPECT_TRUE(img.Encode(out, kFormatJpg)) << img.LastErrorText();
    return out;
}

// The same pixels through libjpeg directly, as a program using the library would write them.
std::vector<uint8_t> LibjpegEncode(const RasterImage& img, int quality)
{
    // Both structs are zero-initialised, and the error manager is installed before
    // jpeg_create_compress, as libjpeg requires.
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest allocates buffer itself and sets size when compression finishes. The buffer is
    // released with free after destroy.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(img.Width());
    cinfo.image_height = JDIMENSION(img.Height());
    cinfo.input_components = 3;
    // The image's rows are handed over unchanged as B, G, R triples, three components per pixel.
    cinfo.in_color_space = JCS_EXT_BGR;
    // jpeg_set_defaults must follow in_color_space because it derives the JPEG colour space from
    // it. jpeg_set_quality then rescales the default tables, with entries clamped to baseline
    // range (TRUE).
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    // Density unit 1 is dots per inch, so the JFIF header carries the image's resolution and the
    // byte comparison covers it too.
    cinfo.density_unit = 1;
    cinfo.X_density = UINT16(img.ResolutionX());
    cinfo.Y_density = UINT16(img.ResolutionY());
    jpeg_start_compress(&cinfo, TRUE);
    // Rows go from the last index down to 0 because row 0 of a RasterImage is the bottom line, as
    // the decode test's row mapping also assumes.
    for (int32_t y = img.Height() - 1; y >= 0; --y) {
        // libjpeg takes non-const row pointers but only reads them while compressing.
        JSAMPROW row = const_cast<uint8_t*>(img.Row(y));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    // The bytes are copied out before destroy and free, so the returned vector owns them.
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    free(buffer);
    return out;
}

// Each whole quality must reproduce libjpeg's file byte for byte. Any difference in tables,
// sampling, markers or density therefore fails the test.
TEST(JpegCodec, WholeQualitiesMatchLibjpegByteForByte)
{
    RasterImage img;
    MakeImage(img, 45, 31, 24);
    for (int q : {1, 30, 75, 90, 100}) {
        const std::vector<uint8_t> ours = EncodeJpeg(img, float(q), 0);
        EXPECT_EQ(ours, LibjpegEncode(img, q)) << "quality " << q;
    }
}

// A fractional quality must yield a luminance table between those of its integer neighbours:
// element-wise no coarser than 87's and no finer than 88's, with the sums strictly ordered.
TEST(JpegCodec, FractionalQualityLiesBetweenItsNeighbours)
{
    RasterImage img;
    MakeImage(img, 45, 31, 24);
    // All three encodes use the same image, so only the quality differs between the tables.
    const std::vector<int> t87 = LumaTable(EncodeJpeg(img, 87.0f, 0));
    const std::vector<int> t875 = LumaTable(EncodeJpeg(img, 87.5f, 0));
    const std::vector<int> t88 = LumaTable(EncodeJpeg(img, 88.0f, 0));
    ASSERT_EQ(t875.size(), 64u);
    int sum87 = 0, sum875 = 0, sum88 = 0;
    for (int i = 0; i < 64; ++i) {
        EXPECT_LE(t88[i], t875[i]);
        EXPECT_LE(t875[i], t87[i]);
        sum87 += t87[i];
        sum875 += t875[i];
        sum88 += t88[i];
    }
    EXPECT_LT(sum88, sum875);
    EXPECT_LT(sum875, sum87);
    // Scale 25 for 87.5: the first luminance entry 16 gives (16 * 25 + 50) / 100 = 4.
    EXPECT_EQ(t875[0], 4);
}

// Each row pairs an option word with the expected SOF marker and luma sampling byte, and chroma
// must stay 1 x 1 in every case. 0x22 is 2 x 2 luma (4:2:0), and 0x21 is 2 across by 1 down
// (4:2:2).
TEST(JpegCodec, OptionWordChoosesCodingAndSubsampling)
{
    RasterImage img;
    MakeImage(img, 64, 48, 24);
    struct Row {
        uint32_t word;
        int marker;
        int lumaSampling;
    };
    // The last row combines 0x10 (progressive), 0x08 and 0x1000 (4:2:2). By its comment, 0x08 is
    // the optimize bit that the size check at the end uses alone.
    const Row rows[] = {
        {0, 0xC0, 0x22},       // baseline 4:2:0
        {0x1000, 0xC0, 0x21},  // 4:2:2
        {0x2000, 0xC0, 0x11},  // 4:4:4
        {0x3000, 0xC0, 0x11},  // 4:4:4 wins
        {0x10, 0xC2, 0x22},    // progressive
        {0x1018, 0xC2, 0x21},  // progressive, optimized, 4:2:2
    };
    for (const Row& r : rows) {
        const FrameHeader f = ParseFrame(EncodeJpeg(img, 80, r.word));
        EXPECT_EQ(f.marker, r.marker) << std::hex << r.word;
        EXPECT_EQ(f.components, 3);
        EXPECT_EQ(f.sampling[0], r.lumaSampling) << std::hex << r.word;
        EXPECT_EQ(f.sampling[1], 0x11);
    }
    // Optimized Huffman tables must give a smaller file than the defaults at the same quality and
    // sampling.
    EXPECT_LT(EncodeJpeg(img, 80, 0x08).size(), EncodeJpeg(img, 80, 0).size());
}

// A grey 8-bit image is written with one component and decodes back as 8-bit with a grey palette.
// A 4-bit colour palette image is written with three components and decodes as 24-bit.
TEST(JpegCodec, GreyImagesStayGreyAndColourPalettesBecomeColour)
{
    RasterImage grey;
    MakeImage(grey, 33, 17, 8, true);
    std::vector<uint8_t> bytes = EncodeJpeg(grey, 95, 0);
    EXPECT_EQ(ParseFrame(bytes).components, 1);
    RasterImage back;
    // back is reused for the second decode below, which must replace its 8-bit grey content with a
    // 24-bit image.
    ASSERT_TRUE(back.Decode(bytes.data(), bytes.size(), kFormatJpg));
    EXPECT_EQ(back.BitsPerPixel(), 8);
    EXPECT_TRUE(back.HasGrayPalette());
    EXPECT_LE(ColourDiff(back, grey), 6);  // quality 95 on a smooth ramp

    RasterImage pal;
    MakeImage(pal, 33, 17, 4);
    // 0x2000 is the 4:4:4 option word from the table in the option-word test.
    bytes = EncodeJpeg(pal, 95, 0x2000);
    EXPECT_EQ(ParseFrame(bytes).components, 3);
    ASSERT_TRUE(back.Decode(bytes.data(), bytes.size(), kFormatJpg));
    EXPECT_EQ(back.BitsPerPixel(), 24);
}

// Resolution set before encoding must survive the JFIF header. The decode here passes format id 0
// rather than kFormatJpg.
TEST(JpegCodec, DecodeMatchesLibjpegAndKeepsResolution)
{
    RasterImage img;
    MakeImage(img, 50, 40, 24);
    img.SetResolutionX(300);
    img.SetResolutionY(200);
    const std::vector<uint8_t> bytes = EncodeJpeg(img, 85, 0);
    RasterImage ours;
    ASSERT_TRUE(ours.Decode(bytes.data(), bytes.size(), 0));
    EXPECT_EQ(ours.ResolutionX(), 300);
    EXPECT_EQ(ours.ResolutionY(), 200);
    // libjpeg's own decode of the same bytes gives the same pixels.
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), (unsigned long)bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&cinfo);
    // A single BGR row buffer is reused for every scanline; output_width is only valid after
    // jpeg_start_decompress.
    std::vector<uint8_t> row(size_t(cinfo.output_width) * 3);
    bool same = true;
    while (cinfo.output_scanline < cinfo.output_height) {
        // output_scanline is read before jpeg_read_scanlines advances it, so it is the top-down
        // index of the row about to be read. It is flipped here to the image's bottom-up row
        // index.
        const int32_t y = ours.Height() - 1 - int32_t(cinfo.output_scanline);
        JSAMPROW p = row.data();
        jpeg_read_scanlines(&cinfo, &p, 1);
        // same stays false once any row differs, but the loop keeps reading so libjpeg reaches the
        // last scanline before finish.
        same = same && std::memcmp(row.data(), ours.Row(y), row.size()) == 0;
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    EXPECT_TRUE(same);

    // The scale is set before Decode. With a scale of 2, 50 x 40 halves exactly to 25 x 20.
    RasterImage half;
    half.SetJpegScale(2);
    ASSERT_TRUE(half.Decode(bytes.data(), bytes.size(), kFormatJpg));
    EXPECT_EQ(half.Width(), 25);
    EXPECT_EQ(half.Height(), 20);
}

TEST(JpegCodec, CmykWithAdobeMarkerIsInverted)
{
    // Written by libjpeg directly: 16 x 16 of stored CMYK (200, 100, 50, 255); libjpeg adds the
    // Adobe marker, so the samples are the inverted convention: R = C * K / 255.
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = 16;
    cinfo.image_height = 16;
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    // One row is reused for all 16 lines because every pixel is identical. With K = 255, the
    // expected R, G, B are 200 * 255 / 255 = 200, 100 and 50.
    std::vector<uint8_t> row(16 * 4);
    for (int x = 0; x < 16; ++x) {
        row[4 * x] = 200;
        row[4 * x + 1] = 100;
        row[4 * x + 2] = 50;
        row[4 * x + 3] = 255;
    }
    for (int y = 0; y < 16; ++y) {
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&cinfo, &p, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::vector<uint8_t> bytes(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    free(buffer);

    RasterImage img;
    ASSERT_TRUE(img.Decode(bytes.data(), bytes.size(), kFormatJpg)) << img.LastErrorText();
    EXPECT_EQ(img.BitsPerPixel(), 24);
    // (8, 8) lies inside the flat 16 x 16 block, so no edge effects reach it.
    const RgbQuad c = img.PixelColorAt(8, 8);
    EXPECT_NEAR(c.rgbRed, 200, 2);  // tolerance: quality 100 still rounds in the DCT
    EXPECT_NEAR(c.rgbGreen, 100, 2);
    EXPECT_NEAR(c.rgbBlue, 50, 2);
}

// A file cut to 60 percent must still decode to the full 64-pixel width. The first 100 bytes,
// which are header only, must fail, leave no image and give an error text starting with "JPEG: ".
TEST(JpegCodec, TruncatedFilesDecodeWhatTheyHoldOrFail)
{
    RasterImage img;
    MakeImage(img, 64, 64, 24);
    const std::vector<uint8_t> bytes = EncodeJpeg(img, 90, 0);
    RasterImage part;
    // Integer arithmetic: the length becomes floor(size * 6 / 10) bytes.
    ASSERT_TRUE(part.Decode(bytes.data(), bytes.size() * 6 / 10, kFormatJpg)) << part.LastErrorText();
    EXPECT_EQ(part.Width(), 64);
    RasterImage head;
    EXPECT_FALSE(head.Decode(bytes.data(), 100, kFormatJpg));
    EXPECT_FALSE(head.HasImage());
    // rfind with position 0 can only match at the start, so comparing the result with 0 is a
    // prefix test.
    EXPECT_EQ(std::string(head.LastErrorText()).rfind("JPEG: ", 0), 0u);
}

// ---- EXIF ------------------------------------------------------------------------------

// A little-endian TIFF structure with IFD0 and an EXIF IFD, built entry by entry.
class ExifBuilder {
public:
    // value holds the entry's raw bytes. Up to 4 bytes are stored inline in the 12-byte entry;
    // longer values go to the data area after both IFDs.
    struct Entry {
        uint16_t tag, type;
        uint32_t count;
        std::vector<uint8_t> value;  // already little-endian
    };
    // Entries may be added in any order, because Build sorts each IFD by tag.
    void Add0(Entry e) { m_ifd0.push_back(std::move(e)); }
    void AddExif(Entry e) { m_exif.push_back(std::move(e)); }

    // Type 2 (ASCII). The count includes the terminating zero, so a 5-character string has count 6
    // and is stored out of line.
    static Entry Ascii(uint16_t tag, const std::string& s)
    {
        std::vector<uint8_t> v(s.begin(), s.end());
        v.push_back(0);
        return {tag, 2, uint32_t(v.size()), v};
    }
    // Type 3 (SHORT) with count 1. The value sits little-endian at the start of the 4-byte field
    // and is zero-padded.
    static Entry Short(uint16_t tag, uint16_t x) { return {tag, 3, 1, {uint8_t(x), uint8_t(x >> 8), 0, 0}}; }
    // Type 5 (RATIONAL) is a little-endian numerator then denominator. At 8 bytes it is always
    // stored out of line.
    static Entry Rational(uint16_t tag, uint32_t n, uint32_t d)
    {
        std::vector<uint8_t> v(8);
        for (int i = 0; i < 4; ++i) {
            v[size_t(i)] = uint8_t(n >> (8 * i));
            v[size_t(4 + i)] = uint8_t(d >> (8 * i));
        }
        return {tag, 5, 1, v};
    }
    // Type 10 reuses the unsigned packing on the two's-complement bit patterns, so -2 is written
    // as 0xFFFFFFFE.
    static Entry SRational(uint16_t tag, int32_t n, int32_t d)
    {
        Entry e = Rational(tag, uint32_t(n), uint32_t(d));
        e.type = 10;
        return e;
    }
    // Type 7 (UNDEFINED) has no terminator, so a 4-character string such as "0220" fits inline.
    static Entry Undefined(uint16_t tag, const std::string& s)
    {
        return {tag, 7, uint32_t(s.size()), std::vector<uint8_t>(s.begin(), s.end())};
    }

    // "Exif\0\0" + TIFF header + IFD0 (+ pointer to the EXIF IFD) + EXIF IFD + values.
    std::vector<uint8_t> Build()
    {
        // "II" marks little-endian, 42 is the TIFF magic, and IFD0 starts at offset 8. Offsets
        // count from this header, not from the "Exif" prefix.
        std::vector<uint8_t> t = {'I', 'I', 42, 0, 8, 0, 0, 0};
        // Each call to Build appends one more pointer entry to IFD0. Its value is filled in when
        // the IFD is written.
        Add0({0x8769, 4, 1, {0, 0, 0, 0}});  // EXIF IFD pointer, patched below
        // Each IFD takes a 2-byte count, 12 bytes per entry and a 4-byte next-IFD offset. In the
        // reading test, IFD0 has 7 entries: 2 + 84 + 4 = 90, so the EXIF IFD starts at 98. Its 16
        // entries take 198 bytes, putting the data at 296.
        const size_t ifd0 = 8, ifd0Size = 2 + 12 * m_ifd0.size() + 4;
        const size_t exif = ifd0 + ifd0Size, exifSize = 2 + 12 * m_exif.size() + 4;
        size_t data = exif + exifSize;
        std::vector<uint8_t> values;
        // resize(at) places each IFD at exactly its precomputed offset. Out-of-line values collect
        // in values, and each gets the offset data plus the current size of values.
        auto writeIfd = [&](std::vector<Entry>& entries, size_t at) {
            t.resize(at);
            Put16(t, uint16_t(entries.size()));
            // The count is written before sorting, and sorting only reorders, so the count is
            // unaffected. Tags end up ascending, as TIFF directories expect.
            std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
            for (Entry& e : entries) {
                Put16(t, e.tag);
                Put16(t, e.type);
                Put32(t, e.count);
                // The pointer is patched to the EXIF IFD offset. Only the low two bytes are set,
                // which covers offsets below 65536.
                if (e.tag == 0x8769) e.value = {uint8_t(exif), uint8_t(exif >> 8), 0, 0};
                if (e.value.size() <= 4) {
                    std::vector<uint8_t> v = e.value;
                    v.resize(4, 0);
                    t.insert(t.end(), v.begin(), v.end());
                } else {
                    Put32(t, uint32_t(data + values.size()));
                    values.insert(values.end(), e.value.begin(), e.value.end());
                    // The pad byte keeps every out-of-line value at an even offset.
                    if (values.size() & 1) values.push_back(0);
                }
            }
            Put32(t, 0);
        };
        writeIfd(m_ifd0, ifd0);
        writeIfd(m_exif, exif);
        // Values follow both IFDs, which is where data pointed when the offsets were written.
        t.insert(t.end(), values.begin(), values.end());
        // "Exif" and two zero bytes form the APP1 identifier in front of the TIFF header.
        std::vector<uint8_t> out = {'E', 'x', 'i', 'f', 0, 0};
        out.insert(out.end(), t.begin(), t.end());
        return out;
    }

private:
    static void Put16(std::vector<uint8_t>& v, uint16_t x)
    {
        v.push_back(uint8_t(x));
        v.push_back(uint8_t(x >> 8));
    }
    static void Put32(std::vector<uint8_t>& v, uint32_t x)
    {
        for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
    }
    std::vector<Entry> m_ifd0, m_exif;
};

// A JPEG of ours with an APP1 EXIF block and a COM marker after SOI.
std::vector<uint8_t> JpegWithExif(const std::vector<uint8_t>& exif, const std::string& comment, uint32_t options)
{
    // Encodes a 40 x 30 picture and then splices an APP1 segment and an optional COM segment right
    // after SOI. Segment lengths are big-endian and include their own 2 bytes, so each payload
    // must stay within 65533 bytes.
    RasterImage img;
    MakeImage(img, 40, 30, 24);
    std::vector<uint8_t> jpeg = EncodeJpeg(img, 80, options);
    std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
    out.push_back(0xFF);
    out.push_back(0xE1);
    out.push_back(uint8_t((exif.size() + 2) >> 8));
    out.push_back(uint8_t(exif.size() + 2));
    out.insert(out.end(), exif.begin(), exif.end());
    if (!comment.empty()) {
        out.push_back(0xFF);
        out.push_back(0xFE);
        out.push_back(uint8_t((comment.size() + 2) >> 8));
        out.push_back(uint8_t(comment.size() + 2));
        out.insert(out.end(), comment.begin(), comment.end());
    }
    // Everything after the original SOI follows the inserted segments unchanged.
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

TEST(JpegExif, ReadsTheFieldsTheListingShows)
{
    using B = ExifBuilder;
    B b;
    b.Add0(B::Ascii(0x010F, "Canon"));
    b.Add0(B::Ascii(0x0110, "PowerShot A80"));
    b.Add0(B::Short(0x0112, 6));
    b.Add0(B::Rational(0x011A, 180, 1));
    b.Add0(B::Rational(0x011B, 72, 1));
    b.Add0(B::Short(0x0128, 3));  // centimetres
    b.AddExif(B::Rational(0x829A, 1, 250));       // exposure 0.004 s
    b.AddExif(B::Rational(0x829D, 28, 10));       // f/2.8
    b.AddExif(B::Short(0x8822, 2));               // program
    b.AddExif(B::Short(0x8827, 200));             // ISO
    b.AddExif(B::Undefined(0x9000, "0220"));
    b.AddExif(B::Ascii(0x9003, "2004:05:06 07:08:09"));
    b.AddExif(B::Rational(0x9102, 5, 1));         // compressed bits per pixel
    b.AddExif(B::SRational(0x9204, -2, 3));       // exposure bias
    b.AddExif(B::Rational(0x9206, 0xFFFFFFFFu, 1));  // infinite distance
    b.AddExif(B::Short(0x9207, 5));               // matrix metering
    b.AddExif(B::Short(0x9208, 2));               // light source: fluorescent
    b.AddExif(B::Short(0x9209, 0x19));            // flash fired
    b.AddExif(B::Rational(0x920A, 78, 10));       // 7.8 mm
    b.AddExif(B::Short(0xA002, 2272));            // pixel x dimension
    b.AddExif(B::Rational(0xA20E, 2272000, 284)); // focal plane x resolution
    b.AddExif(B::Short(0xA210, 2));               // inches
    // Option 0x10 makes the image progressive, which the process check below reads back as SOF2
    // (194).
    const std::vector<uint8_t> file = JpegWithExif(b.Build(), "first line\nsecond", 0x10);

    RasterMemoryFile stream(file.data(), file.size());
    RasterImageJPG jpg;
    // ReadExif parses from a stream on its own, without decoding pixels.
    ASSERT_TRUE(jpg.ReadExif(stream));
    const ExifInfo& e = jpg.Exif();
    EXPECT_TRUE(e.isExif);
    EXPECT_STREQ(e.cameraMake, "Canon");
    EXPECT_STREQ(e.cameraModel, "PowerShot A80");
    EXPECT_STREQ(e.dateTime, "2004:05:06 07:08:09");
    EXPECT_STREQ(e.version, "0220");
    // Width and height come from the JPEG frame (40 x 30), not from the EXIF pixel dimension of
    // 2272.
    EXPECT_EQ(e.width, 40);
    EXPECT_EQ(e.height, 30);
    EXPECT_EQ(e.process, 194);  // progressive
    EXPECT_EQ(e.isColor, 1);
    EXPECT_EQ(e.orientation, 6);
    EXPECT_FLOAT_EQ(e.xResolution, 180.0f);
    // With unit 3, 180 / resolutionUnit = 457.2 means resolutionUnit is 1 / 2.54, about 0.3937.
    EXPECT_NEAR(e.xResolution / e.resolutionUnit, 457.2, 1e-3);  // 180 per cm
    EXPECT_EQ(e.flashUsed, 1);
    EXPECT_FLOAT_EQ(e.focalLength, 7.8f);
    EXPECT_FLOAT_EQ(e.exposureTime, 0.004f);
    EXPECT_FLOAT_EQ(e.apertureFNumber, 2.8f);
    // Numerator 0xFFFFFFFF over 1 stands for infinity and is reported as a negative distance.
    EXPECT_LT(e.distance, 0.0f);
    // The focal-plane resolution 2272000 / 284 = 8000 per inch (unit 2). The sensor width is
    // therefore 2272 / 8000 inch times 25.4, about 7.21 mm.
    EXPECT_NEAR(e.ccdWidth, 2272 * 25.4 / 8000.0, 1e-4);
    // The signed rational -2 / 3 is about -0.6667.
    EXPECT_NEAR(e.exposureBias, -0.6667, 1e-3);
    // whiteBalance receives the light-source tag 0x9208 value 2.
    EXPECT_EQ(e.whiteBalance, 2);
    EXPECT_EQ(e.meteringMode, 5);
    EXPECT_EQ(e.exposureProgram, 2);
    EXPECT_EQ(e.isoEquivalent, 200);
    EXPECT_EQ(e.compressionLevel, 5);
    EXPECT_STREQ(e.comments, "first line\nsecond");

    // The JPEG decode fills the image's own summary the same way.
    RasterImage img;
    ASSERT_TRUE(img.Decode(file.data(), file.size(), kFormatJpg));
    // The full decode fills the image's own EXIF record as well.
    EXPECT_STREQ(img.Exif().cameraModel, "PowerShot A80");
}

TEST(JpegExif, FilesWithoutExifLeaveTheRecordEmptySilently)
{
    RasterImage img;
    MakeImage(img, 10, 10, 24);
    const std::vector<uint8_t> plain = EncodeJpeg(img, 80, 0);
    RasterMemoryFile s1(plain.data(), plain.size());
    RasterImageJPG jpg;
    EXPECT_FALSE(jpg.ReadExif(s1));
    EXPECT_FALSE(jpg.Exif().isExif);
    // Even without EXIF, process reflects the baseline frame (SOF0 = 192), and flashUsed stays at
    // its unset value of -1.
    EXPECT_EQ(jpg.Exif().process, 192);
    EXPECT_EQ(jpg.Exif().flashUsed, -1);

    // A complete 14-byte APP1 payload with a big-endian TIFF header whose IFD0 offset 0xFFFFFFFF
    // lies far outside the block. The stream has no frame and no EOI.
    const uint8_t garbage[] = {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x10, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0xFF, 0xFF, 0xFF, 0xFF};
    RasterMemoryFile s2(garbage, sizeof garbage);
    jpg.ReadExif(s2);  // must not crash; the result does not matter
    // A PNG signature has no SOI, so the reader must return false.
    const uint8_t png[] = {0x89, 'P', 'N', 'G'};
    RasterMemoryFile s3(png, sizeof png);
    EXPECT_FALSE(jpg.ReadExif(s3));
}

}  // namespace
