// Dorvane's own readers and writers (PNM, fax G3, DCX container, PostScript/EPS/PDF, PSD), the
// quantiser and the extension tables.
#include "deskew/own_formats.h"
#include "deskew/picture_io.h"
#include "deskew/quantise.h"

#include "page_drawing.h"
#include "tests/kit/codecs/heap_meter.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <clocale>
#include <zlib.h>

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using dorvane::Picture;

// Copies the characters of the string into bytes with no terminating zero, so the decoders see
// exactly the text written in each test.
std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// A 13 x 7 RGB picture whose channels grow with x, with y and with x*y. The first byte of a pixel
// is blue and the last is red, as the plain PNM test shows. Each x gives its own first byte and
// each y its own second, so all 91 pixels differ. The largest products (12*19, 6*37 and 12*6*3)
// stay below 256, so nothing wraps.
Picture SmallColour()
{
    Picture p = dorvane::MakeRgb24(13, 7);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x) {
            uint8_t* q = p.Row(y) + 3 * x;
            q[0] = uint8_t(x * 19);
            q[1] = uint8_t(y * 37);
            q[2] = uint8_t(x * y * 3);
        }
    // At 150 dpi the picture measures 13/150*72 = 6.24 by 7/150*72 = 3.36 points, the numbers the
    // PostScript tests look for.
    p.xDpi = p.yDpi = 150;
    return p;
}

// A set bit is white, since a PNM 1 (black) reads back as false. Residues 0 to 3 of the seven are
// white. The default width of 21 leaves a part-filled last byte in every row.
Picture SmallBilevel(int w = 21, int h = 9)
{
    Picture p = dorvane::MakeBilevel(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.SetBit(x, y, (x * 3 + y * 5) % 7 < 4);
    return p;
}

// A grey picture in 8 bits has the pixels of its 24-bit copy.
bool SamePixels(const Picture& pa, const Picture& pb)
{
    // Pictures of different kinds or sizes never match.
    if (pa.IsBilevel() != pb.IsBilevel() || pa.width != pb.width || pa.height != pb.height) return false;
    // Non-bilevel pictures are widened to 24 bits, so an 8-bit grey decode can be compared with
    // the 24-bit picture it was written from.
    const Picture a = pa.IsBilevel() ? pa : dorvane::ToRgb24(pa), b = pb.IsBilevel() ? pb : dorvane::ToRgb24(pb);
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            // Only pixels inside the width are compared, so differences in row padding or stride
            // do not count.
            if (a.IsBilevel() ? a.BitAt(x, y) != b.BitAt(x, y) : std::memcmp(a.Row(y) + 3 * x, b.Row(y) + 3 * x, 3) != 0)
                return false;
        }
    return true;
}

// Returns an empty vector on any zlib error. The 16 spare bytes let a stream slightly longer than
// expected come back at its real length, so the caller's size check fails rather than zlib
// stopping with a full buffer.
std::vector<uint8_t> Inflate(const uint8_t* data, size_t size, size_t expected)
{
    std::vector<uint8_t> out(expected + 16);
    uLongf len = uLongf(out.size());
    if (uncompress(out.data(), &len, data, uLong(size)) != Z_OK) return {};
    out.resize(len);
    return out;
}

TEST(Pnm, PlainFormsDecode)
{
    // In the plain bitmap form 1 is black, and a comment line may sit between the magic and the
    // size.
    const std::vector<uint8_t> p1 = Bytes("P1\n# comment\n3 2\n1 0 1\n0 1 0\n");
    const Picture b = dorvane::DecodePnm(p1.data(), p1.size());
    ASSERT_TRUE(b.IsBilevel());
    EXPECT_FALSE(b.BitAt(0, 0));  // 1 is black
    EXPECT_TRUE(b.BitAt(1, 0));
    EXPECT_TRUE(b.BitAt(0, 1));
    // A header with no newlines at all is accepted. Samples are scaled from the maxval of 10 to
    // 0..255.
    const std::vector<uint8_t> p2 = Bytes("P2 2 1 10 0 10");
    const Picture g = dorvane::DecodePnm(p2.data(), p2.size());
    ASSERT_TRUE(g.IsGrey8());
    EXPECT_TRUE(g.wasGrey);
    EXPECT_EQ(g.Row(0)[0], 0);
    EXPECT_EQ(g.Row(0)[1], 255);
    // The red, green, blue text order is stored reversed in the picture.
    const std::vector<uint8_t> p3 = Bytes("P3 1 1 255 10 20 30");
    const Picture c = dorvane::DecodePnm(p3.data(), p3.size());
    EXPECT_EQ(c.Row(0)[0], 30);  // blue
    EXPECT_EQ(c.Row(0)[2], 10);  // red
    // A maxval above 255 means two big-endian bytes per sample: 0x8000 reads back as 128 and
    // 0xFFFF as 255.
    std::vector<uint8_t> p5 = Bytes("P5 2 1 65535\n");
    for (uint8_t v : {0x80, 0x00, 0xFF, 0xFF}) p5.push_back(v);
    const Picture deep = dorvane::DecodePnm(p5.data(), p5.size());
    EXPECT_EQ(deep.Row(0)[0], 128);
    EXPECT_EQ(deep.Row(0)[1], 255);
}

TEST(Pnm, BadDataRaises)
{
    // In order: a header cut short, 2 data bytes where 12 are needed, a zero width, a width too
    // large for the size fields, an unknown magic, and a maxval of 0.
    for (const char* bad : {"P4 5", "P6 2 2 255\nab", "P5 0 3 255\n", "P2 99999999999 1 255", "P7 1 1", "P3 1 1 0 1 1 1"}) {
        const std::vector<uint8_t> b = Bytes(bad);
        EXPECT_THROW(dorvane::DecodePnm(b.data(), b.size()), dorvane::PictureError) << bad;
    }
}

// A header promising 16384 x 16384 with 16 bytes of data once cost 825 MB before the reader
// noticed; the data is now checked before the picture is allocated.
TEST(Pnm, HeaderWithoutItsDataIsRefusedBeforeAllocating)
{
    // Each header claims 16384 x 16384 and is followed by only 16 bytes of '1'. In the plain forms
    // these are valid samples, just far too few.
    for (const char* head : {"P5\n16384 16384\n255\n", "P6\n16384 16384\n255\n", "P4\n16384 16384\n",
                             "P2\n16384 16384\n255\n", "P1\n16384 16384\n"}) {
        std::vector<uint8_t> b = Bytes(head);
        b.insert(b.end(), 16, '1');
        // Counts heap bytes while the decoder runs. A single grey picture of the claimed size
        // would already take 256 MiB.
        codectest::HeapMeter meter;
        EXPECT_THROW(dorvane::DecodePnm(b.data(), b.size()), dorvane::PictureError) << head;
        // The peak is checked only where the meter can measure; elsewhere the test still requires
        // the throw.
        if (meter.Available()) {
            EXPECT_LT(meter.PeakBytes(), 1u << 20) << head;
        }
    }
}

TEST(Pnm, RoundTrips)
{
    const Picture bl = SmallBilevel();
    std::vector<uint8_t> e = dorvane::EncodePnm(bl, dorvane::PnmKind::Bitmap);
    EXPECT_TRUE(SamePixels(dorvane::DecodePnm(e.data(), e.size()), bl));
    const Picture col = SmallColour();
    e = dorvane::EncodePnm(col, dorvane::PnmKind::Pixmap);
    EXPECT_TRUE(SamePixels(dorvane::DecodePnm(e.data(), e.size()), col));
    // Auto picks the form from the content. The character after 'P' names that form.
    e = dorvane::EncodePnm(col, dorvane::PnmKind::Auto);
    EXPECT_EQ(e[1], '6') << "colour pictures are pixmaps";
    // All three channels are made equal and the picture is marked grey, so Auto chooses the 8-bit
    // grey form.
    Picture grey = col;
    for (int y = 0; y < grey.height; ++y)
        for (int x = 0; x < grey.width; ++x) std::fill(grey.Row(y) + 3 * x, grey.Row(y) + 3 * x + 3, uint8_t(x * 9 + y));
    grey.wasGrey = true;
    e = dorvane::EncodePnm(grey, dorvane::PnmKind::Auto);
    EXPECT_EQ(e[1], '5');
    EXPECT_TRUE(SamePixels(dorvane::DecodePnm(e.data(), e.size()), grey));
    // A bitmap of a colour picture thresholds its grey at 128.
    e = dorvane::EncodePnm(col, dorvane::PnmKind::Bitmap);
    const Picture t = dorvane::DecodePnm(e.data(), e.size());
    EXPECT_TRUE(SamePixels(t, dorvane::ToBilevel(col, 128)));
}

TEST(Fax, RoundTripAtFaxWidth)
{
    // 1728 pixels is the width a Group 3 line holds.
    Picture page = dorvane::MakeBilevel(1728, 120);
    // 255 makes every bit white; FillRect then draws black.
    dorvane::FillPicture(page, 255, 255, 255);
    pagetest::DrawLine(page, 10, 10, 3.0, 1700, 3);
    for (int x = 100; x < 900; x += 37) pagetest::FillRect(page, x, 60, x + 20, 100);
    const std::vector<uint8_t> g3 = dorvane::EncodeFaxG3(page);
    ASSERT_GT(g3.size(), 10u);
    // The last argument is the vertical resolution given to the decoded picture; the fax stream
    // does not carry one.
    const Picture back = dorvane::DecodeFaxG3(g3.data(), g3.size(), 196);
    EXPECT_EQ(back.yDpi, 196);
    // The coding is lossless at this width, so every pixel must come back.
    EXPECT_TRUE(SamePixels(back, page));
}

TEST(Fax, OtherWidthsAreScaledToTheFaxWidth)
{
    // Half the fax width. The decoder returns 1728 x 100, so both directions are doubled.
    Picture page = dorvane::MakeBilevel(864, 50);
    dorvane::FillPicture(page, 255, 255, 255);
    pagetest::FillRect(page, 100, 10, 500, 30);
    page.xDpi = page.yDpi = 100;
    const std::vector<uint8_t> g3 = dorvane::EncodeFaxG3(page);
    const Picture back = dorvane::DecodeFaxG3(g3.data(), g3.size(), 98);
    EXPECT_EQ(back.width, 1728);
    EXPECT_EQ(back.height, 100);
    // The black rectangle spanning 100..500 by 10..30 maps to 200..1000 by 20..60. Pixel (600, 40)
    // therefore falls inside it, and (1200, 40) lies to its right, on white.
    EXPECT_FALSE(back.BitAt(600, 40));
    EXPECT_TRUE(back.BitAt(1200, 40));
}

TEST(Fax, GarbageRaises)
{
    const std::vector<uint8_t> junk(64, 0x00);
    EXPECT_THROW(dorvane::DecodeFaxG3(junk.data(), junk.size(), 196), dorvane::PictureError);
    // Empty input is refused as well as a buffer of zero bytes.
    EXPECT_THROW(dorvane::DecodeFaxG3(nullptr, 0, 196), dorvane::PictureError);
}

// Raw Group 3 lines written code by code ('0' and '1' characters), padded with zeros to whole
// bytes.
std::vector<uint8_t> FaxBits(const std::vector<std::string>& codes)
{
    // Bits are packed from the top of each byte down. A fresh zero byte is started every 8 bits,
    // so the tail is padded with zeros; for example "1011" becomes 0xB0.
    std::vector<uint8_t> out;
    size_t n = 0;
    for (const std::string& c : codes)
        for (char b : c) {
            if (n % 8 == 0) out.push_back(0);
            if (b == '1') out.back() |= uint8_t(0x80 >> (n % 8));
            ++n;
        }
    return out;
}

TEST(Fax, LinesEndOfPageAndEmptyLines)
{
    const std::string eol = "000000000001";
    const std::string white = "010011011" "00110101";                // white 1728, white 0
    const std::string black = "00110101" "0000001100101" "0000110111";  // white 0, black 1728, black 0
    // White 1664 + 61, then black 3 ("10"): the line's last zero runs into the next EOL's zeros.
    const std::string rightEdge = "011000" "00110010" "10";
    // Six EOLs in a row end the page.
    const std::vector<std::string> rtc(6, eol);
    // Joins several lists of codes into one, keeping their order.
    auto cat = [](std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    struct Case {
        const char* what;
        std::vector<std::string> codes;
        std::string rows;  // per row: W white, B black, R three black pixels at the right edge
    } cases[] = {
        {"lines, then the end of page (six EOLs): nothing after it is read",
         cat({{eol, black, eol, white}, rtc, {eol, black, eol, black}}), "BW"},
        {"an EOL right after another makes no row", {eol, black, eol, eol, white, eol, eol, eol, black, eol}, "BWB"},
        {"fill zeros before an EOL; a last code ending in zero", {eol, rightEdge, "0000" + eol, white, "0000000" + eol},
         "RW"},
        {"bits before the first EOL make no row", cat({{"1011", eol, black}, rtc}), "B"},
        {"a page that stops after five EOLs", {eol, white, eol, black, eol, eol, eol, eol, eol}, "WB"},
    };
    // Each case packs its codes, decodes them and compares each row with its letter.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> g3 = FaxBits(c.codes);
        const Picture pic = dorvane::DecodeFaxG3(g3.data(), g3.size(), 196);
        ASSERT_EQ(pic.width, 1728);
        // One row is expected per letter, so the count of rows the decoder made is checked before
        // any pixel.
        ASSERT_EQ(pic.height, int32_t(c.rows.size()));
        for (int32_t y = 0; y < pic.height; ++y) {
            const char kind = c.rows[size_t(y)];
            // 1724 and 1725 sit on either side of the three black pixels that end an R row.
            for (int32_t x : {0, 1000, 1724, 1725, 1727}) {
                // W rows are white everywhere, R rows are white left of column 1725, and B rows
                // are black everywhere.
                const bool whitePixel = kind == 'W' || (kind == 'R' && x < 1725);
                EXPECT_EQ(pic.BitAt(x, y), whitePixel) << "row " << y << " x " << x;
            }
        }
    }
    // A page of nothing but end-of-line codes holds no row.
    const std::vector<uint8_t> eols = FaxBits(std::vector<std::string>(2000, eol));
    EXPECT_THROW(dorvane::DecodeFaxG3(eols.data(), eols.size(), 196), dorvane::PictureError);
}

TEST(Dcx, ContainerWrapsOnePcxPage)
{
    // Not a real PCX file. The container copies whatever the page callback returns.
    const std::vector<uint8_t> fakePcx = {10, 5, 1, 8, 1, 2, 3};
    const std::vector<uint8_t> dcx = dorvane::EncodeDcx(SmallBilevel(), [&](const Picture&) { return fakePcx; });
    ASSERT_TRUE(dorvane::IsDcx(dcx.data(), dcx.size()));
    // A 4-byte header and a fixed 4096-byte table come before the page bytes.
    EXPECT_EQ(dcx.size(), 4 + 4096 + fakePcx.size());
    std::vector<uint8_t> seen;
    // The callback must be handed exactly the bytes the encoder's callback produced.
    dorvane::DecodeDcx(dcx.data(), dcx.size(), [&](const uint8_t* d, size_t n) {
        seen.assign(d, d + n);
        return SmallBilevel();
    });
    EXPECT_EQ(seen, fakePcx);
    // Only the header and the first table entry are kept, so the page the entry points at is
    // missing.
    std::vector<uint8_t> cut(dcx.begin(), dcx.begin() + 8);
    EXPECT_THROW(dorvane::DecodeDcx(cut.data(), cut.size(), [](const uint8_t*, size_t) { return Picture(); }),
                 dorvane::PictureError);
}

TEST(PageWriters, PdfHoldsThePictureAtItsResolution)
{
    // At 300 dpi, 300 x 150 pixels measure 72 x 36 points, the MediaBox checked below.
    Picture bl = SmallBilevel(300, 150);
    bl.xDpi = bl.yDpi = 300;
    const std::vector<uint8_t> pdf = dorvane::EncodePdf(bl);
    const std::string s(pdf.begin(), pdf.end());
    // rfind from position 0 tests for a prefix.
    EXPECT_EQ(s.rfind("%PDF-1.4", 0), 0u);
    EXPECT_NE(s.find("/MediaBox [0 0 72 36]"), std::string::npos);
    EXPECT_NE(s.find("/BitsPerComponent 1"), std::string::npos);
    EXPECT_EQ(s.substr(s.size() - 6), "%%EOF\n");
    // The image stream inflates to the rows of the picture, whole bytes per row.
    const size_t start = s.find("stream\n") + 7, end = s.find("\nendstream");
    // ceil(300 / 8) = 38 bytes per row, for 150 rows.
    const std::vector<uint8_t> rows = Inflate(pdf.data() + start, end - start, 38 * 150);
    ASSERT_EQ(rows.size(), 38u * 150u);
    // The first 38 bytes of each picture row must equal the PDF rows, so the PDF uses the
    // picture's bit sense unchanged, padding bits included.
    for (int y = 0; y < 150; ++y) EXPECT_EQ(0, std::memcmp(&rows[size_t(y) * 38], bl.Row(y), 38));
    // The cross-reference table points at the objects.
    const size_t xref = std::stoul(s.substr(s.find("startxref\n") + 10));
    EXPECT_EQ(s.compare(xref, 4, "xref"), 0);
    // Skips "xref\n", a 4-character subsection line (fewer than 10 objects), and the 20-byte entry
    // of object 0. The next 10 digits are object 1's offset.
    const size_t firstObj = std::stoul(s.substr(xref + 5 + 4 + 20, 10));
    EXPECT_EQ(s.compare(firstObj, 7, "1 0 obj"), 0);
    const std::vector<uint8_t> colour = dorvane::EncodePdf(SmallColour());
    EXPECT_NE(std::string(colour.begin(), colour.end()).find("/DeviceRGB"), std::string::npos);
}

TEST(PageWriters, PostScriptAndEps)
{
    Picture c = SmallColour();  // 13 x 7 at 150 dpi: 6.24 x 3.36 points
    const std::vector<uint8_t> ps = dorvane::EncodePostScript(c, false);
    const std::vector<uint8_t> eps = dorvane::EncodePostScript(c, true);
    const std::string a(ps.begin(), ps.end()), b(eps.begin(), eps.end());
    EXPECT_EQ(a.rfind("%!PS-Adobe-3.0\n", 0), 0u);
    EXPECT_EQ(b.rfind("%!PS-Adobe-3.0 EPSF-3.0\n", 0), 0u);
    // 6.24 x 3.36 points is rounded up to whole points: 7 x 4.
    EXPECT_NE(b.find("%%BoundingBox: 0 0 7 4\n"), std::string::npos);
    EXPECT_NE(a.find("showpage"), std::string::npos);
    // An EPS omits showpage and leaves that to the program that embeds it.
    EXPECT_EQ(b.find("showpage"), std::string::npos);
    EXPECT_NE(a.find("/DeviceRGB"), std::string::npos);
    // "~>" closes an ASCII85 block, so the image data is written in that encoding.
    EXPECT_NE(a.find("~>\n"), std::string::npos);
}

TEST(Psd, FlattenedImageWithPackBitsRows)
{
    const Picture c = SmallColour();
    const std::vector<uint8_t> psd = dorvane::EncodePsd(c);
    ASSERT_GT(psd.size(), 26u);
    EXPECT_EQ(std::string(psd.begin(), psd.begin() + 4), "8BPS");
    // PSD numbers are big-endian.
    const auto be16 = [&](size_t o) { return (psd[o] << 8) | psd[o + 1]; };
    const auto be32 = [&](size_t o) { return uint32_t(be16(o)) << 16 | uint32_t(be16(o + 2)); };
    EXPECT_EQ(be16(12), 3);   // channels
    EXPECT_EQ(be32(14), 7u);  // height
    // The width follows the height.
    EXPECT_EQ(be32(18), 13u);
    EXPECT_EQ(be16(24), 3);  // RGB
    // The header takes 26 bytes. The three sections after it each begin with a 4-byte length that
    // does not count itself.
    size_t o = 26;
    o += 4 + be32(o);  // colour mode data
    o += 4 + be32(o);  // resources
    o += 4 + be32(o);  // layers
    ASSERT_EQ(be16(o), 1);  // PackBits
    o += 2;
    std::vector<int> counts;
    // One 16-bit byte count per row, for all rows of channel 0, then channel 1, then channel 2.
    for (int i = 0; i < 3 * 7; ++i) counts.push_back(be16(o + 2 * size_t(i)));
    o += 2 * 21;
    for (int ch = 0; ch < 3; ++ch)
        for (int y = 0; y < 7; ++y) {
            std::vector<uint8_t> row;
            const size_t end = o + size_t(counts[size_t(ch * 7 + y)]);
            // PackBits: a count n of 0 or more copies n+1 literal bytes, a negative n repeats the
            // next byte 1-n times, and -128 does nothing.
            while (o < end) {
                const int n = int8_t(psd[o++]);
                if (n >= 0) {
                    row.insert(row.end(), psd.begin() + long(o), psd.begin() + long(o) + n + 1);
                    o += size_t(n) + 1;
                } else if (n != -128) {
                    row.insert(row.end(), size_t(1 - n), psd[o++]);
                }
            }
            ASSERT_EQ(row.size(), 13u);
            // PSD channel 0 is red, which is the last byte of a picture pixel, hence 2 - ch.
            for (int x = 0; x < 13; ++x) EXPECT_EQ(row[size_t(x)], c.Row(y)[3 * x + 2 - ch]);
        }
}

TEST(Quantiser, FewColoursAreKeptExactly)
{
    const Picture c = SmallColour();
    // SmallColour has 91 colours, fewer than 256, so each one must keep its own exact entry.
    const dorvane::QuantisedPicture q = dorvane::QuantiseTo256(c);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            // Indices are row-major at the picture's width of 13.
            const auto& e = q.palette[q.indices[size_t(y) * 13 + size_t(x)]];
            // Palette entries run red, green, blue; picture pixels run blue, green, red.
            EXPECT_EQ(e[0], c.Row(y)[3 * x + 2]);
            EXPECT_EQ(e[2], c.Row(y)[3 * x]);
        }
    // Blue steps by 4 along x and green by 4 along y, with red left at 0: 4096 colours that must
    // be merged.
    Picture many = dorvane::MakeRgb24(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) many.Row(y)[3 * x] = uint8_t(x * 4), many.Row(y)[3 * x + 1] = uint8_t(y * 4);
    const dorvane::QuantisedPicture m = dorvane::QuantiseTo256(many);
    EXPECT_EQ(m.palette.size(), 252u);
    // The bottom-right pixel has blue and green both at 63*4 = 252.
    const auto& e = m.palette[m.indices[size_t(63) * 64 + 63]];
    EXPECT_NEAR(e[2], 252, 26);
    EXPECT_NEAR(e[1], 252, 22);
}

// A local source is read only when it is a regular file within the cap of web sources: a FIFO
// named like a picture neither blocks nor loads, a device that never ends is not read, and a
// file above 512 MiB is refused before it is read.
TEST(Sources, OnlyRegularFilesWithinTheCapAreRead)
{
    // mkdtemp replaces the X's, so parallel runs do not share files.
    char dir[] = "/tmp/dorvane-sources-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string fifo = std::string(dir) + "/waiting.png";
    // Opening a FIFO for reading waits for a writer, so the loader must refuse it by its type, not
    // by trying to read it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_THROW(dorvane::LoadPicture(fifo.c_str()), dorvane::PictureError);
    const std::string endless = std::string(dir) + "/endless.png";
    // A picture name that leads to /dev/zero, which gives zeros without end.
    ASSERT_EQ(symlink("/dev/zero", endless.c_str()), 0);
    EXPECT_THROW(dorvane::LoadPicture(endless.c_str()), dorvane::PictureError);
    const std::string large = std::string(dir) + "/large.pgm";
    {
        FILE* f = std::fopen(large.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("P5 1 1 255\n", f);
        std::fclose(f);
        // Extending the file leaves a hole, so the file is one byte over the cap while using
        // almost no disk.
        ASSERT_EQ(truncate(large.c_str(), off_t(dorvane::kMaxSourceBytes) + 1), 0);  // sparse
    }
    // The file must be refused from its size, before any of it is read into memory.
    codectest::HeapMeter meter;
    EXPECT_THROW(dorvane::LoadPicture(large.c_str()), dorvane::PictureError);
    if (meter.Available()) {
        EXPECT_LT(meter.PeakBytes(), 1u << 20);
    }
    // Removes the FIFO, the link and the sparse file along with the directory.
    std::system((std::string("rm -rf ") + dir).c_str());
}

TEST(Extensions, EveryListedExtensionHasItsReaderAndWriter)
{
    // Only the last path component counts, so the dot in "a.b" is skipped. The result is
    // lower-cased.
    EXPECT_EQ(dorvane::LowerExtension("/a.b/Page.TIFF"), "tiff");
    EXPECT_EQ(dorvane::LowerExtension("/a.b/noext"), "");
    // A trailing dot gives an empty extension.
    EXPECT_EQ(dorvane::LowerExtension("x."), "");
    for (const char* ext : {"jpg", "jpeg", "jpe", "jif", "jp2", "j2k", "jpc", "j2c", "pcx", "dcx", "gif", "tif", "tiff", "fax",
                            "g3f", "g3n", "png", "bmp", "dib", "rle", "tga", "targa", "vda", "icb", "vst", "win", "pxm", "pbm",
                            "pgm", "ppm", "ico", "wbmp", "ps", "eps", "pdf", "psd"})
        EXPECT_NE(dorvane::FindWriter(ext), nullptr) << ext;
    // Some extensions are read-only (pnm, cur, the raw camera and metafile ones). ps and eps are
    // write-only, and so is pdf, as checked below.
    for (const char* ext : {"jpg", "jpeg", "jpe", "jif", "tif", "tiff", "fax", "g3f", "g3n", "png", "bmp", "dib", "rle", "gif",
                            "pxm", "pbm", "pgm", "ppm", "pnm", "pcx", "dcx", "jp2", "j2k", "jpc", "j2c", "tga", "targa", "vda",
                            "icb", "vst", "win", "ico", "cur", "wbmp", "psd", "dng", "cr2", "nef", "wmf", "emf"})
        EXPECT_NE(dorvane::FindReader(ext), nullptr) << ext;
    EXPECT_EQ(dorvane::FindWriter("xyz"), nullptr);
    EXPECT_EQ(dorvane::FindReader("pdf"), nullptr);
}

}  // namespace

// The host program may run under a locale whose decimal mark is a comma (a Qt host takes it from
// the environment); the page description must still read "6.24", never "6,24".
TEST(PageWriters, NumbersIgnoreTheHostsLocale)
{
    char dir[] = "/tmp/dorvane-locale-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    // Compiles a German locale, whose decimal mark is a comma, into the temporary directory.
    const std::string cmd = std::string("localedef -i de_DE -f UTF-8 ") + dir + "/de_DE.UTF-8 >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "localedef cannot build de_DE here";
    ::setenv("LOCPATH", dir, 1);
    // Only the numeric category is switched, the one that governs the decimal mark.
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
    const std::vector<uint8_t> ps = dorvane::EncodePostScript(SmallColour(), false);
    // The C locale is restored before cleanup and before the check, so later tests do not run
    // under the comma.
    std::setlocale(LC_NUMERIC, "C");
    ::unsetenv("LOCPATH");
    std::system((std::string("rm -rf ") + dir).c_str());
    // 6.24 x 3.36 is SmallColour's size in points: 13 x 7 pixels at 150 dpi.
    EXPECT_NE(std::string(ps.begin(), ps.end()).find("[6.24 3.36]"), std::string::npos);
}
