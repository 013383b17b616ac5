// pdf_lib_test.cpp: the PDF layer written end to end and read back through qpdf.
#include "fixture_images.h"
#include "pdf_inspect.h"
#include "pdfbuilder/pdf_lib.h"
#include "kit/safe_file.h"
#include "tests/kit/small_tmpfs.h"

#include <gtest/gtest.h>

#include <tiffio.h>

#include <sys/stat.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>

namespace {

// One document with one page per file, placed at scale like the dialog does.
void WriteDocument(const std::string& out, const std::vector<std::pair<std::string, std::string>>& files,
                   float scale = 0.42f)
{
    // Every page is A4 in points (595 by 842) and takes one image at the origin; a failing
    // OpenFile returns from this helper through ASSERT_NE, while PdfLibException from the other
    // calls reaches the caller.
    PdfLib pdf;
    pdf.SetParameter("binding", "C++");
    // The tests expect "%PDF-1.4" as the header line after this setting.
    pdf.SetParameter("compatibility", "1.4");
    ASSERT_NE(pdf.OpenFile(out), -1);
    for (const auto& [type, path] : files) {
        pdf.BeginPage(595.0f, 842.0f);
        // The empty option string and 1 ask for the file's first image; the handle is closed right
        // after placing, before EndPage.
        const int h = pdf.OpenImageFile(type, path, "", 1);
        pdf.PlaceImage(h, 0.0f, 0.0f, scale);
        pdf.CloseImage(h);
        pdf.EndPage();
    }
    // Close is where the document reaches the disk, so the write and data failures tested below
    // surface here.
    pdf.Close();
}

// The sorted names in a folder, hidden ones included.
std::vector<std::string> TempDirEntries(const std::string& folder)
{
    std::vector<std::string> names;
    // directory_iterator yields no "." or "..", and its order is unspecified, hence the sort.
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string AsString(const std::vector<uint8_t>& v)
{
    return std::string(v.begin(), v.end());
}

// The error number of the exception f throws; 0 when it throws none.
template <class F>
int ErrorOf(F&& f)
{
    // Any other exception type passes through to the test; a PdfLibException must carry a
    // non-empty message as well as its number.
    try {
        f();
    } catch (const PdfLibException& e) {
        EXPECT_FALSE(e.Message().empty());
        return e.ErrorNumber();
    }
    return 0;
}

// ---- JPEG ----------------------------------------------------------------------------------

struct JpegCase {
    const char* name;
    JpegSpec spec;
    // The expected colour space and Decode array exactly as qpdf unparses them; "" means no
    // /Decode key.
    const char* colorSpace;
    const char* decode;
};

class JpegPassThrough : public testing::TestWithParam<JpegCase> {};

TEST_P(JpegPassThrough, EmbedsTheFileUnchanged)
{
    const JpegCase& c = GetParam();
    TempDir dir;
    const std::string jpg = dir / "page.jpg";
    WriteJpeg(jpg, c.spec);
    // The scale is the helper's default 0.42; only the embedded stream matters here.
    WriteDocument(dir / "out.pdf", {{"jpeg", jpg}});

    const PdfFileInfo info = InspectPdf(dir / "out.pdf");
    EXPECT_EQ(info.headerLine, "%PDF-1.4");
    // The trailer must have no /Info dictionary.
    EXPECT_FALSE(info.hasInfo);
    ASSERT_EQ(info.pages.size(), 1u);
    const PdfPageInfo& page = info.pages[0];
    EXPECT_EQ(page.mediaBox, (std::vector<double>{0, 0, 595, 842}));
    ASSERT_EQ(page.images.size(), 1u);
    const PdfImageInfo& im = page.images[0];
    EXPECT_EQ(im.filter, "/DCTDecode");
    EXPECT_EQ(im.colorSpace, c.colorSpace);
    // Only the four-component case expects "[ 1 0 1 0 1 0 1 0 ]", which inverts each CMYK channel;
    // grey and RGB expect no Decode at all.
    EXPECT_EQ(im.decode, c.decode);
    EXPECT_EQ(im.bitsPerComponent, 8);
    EXPECT_EQ(im.width, c.spec.width);
    EXPECT_EQ(im.height, c.spec.height);
    // The DCT stream must be the JPEG file byte for byte, progressive files included, so nothing
    // is re-encoded.
    EXPECT_TRUE(im.raw == AsString(ReadFileBytes(jpg))) << "the JPEG stream differs from its file";
}

INSTANTIATE_TEST_SUITE_P(
    Pdf, JpegPassThrough,
    testing::Values(
        JpegCase{"Grey", JpegSpec{.width = 33, .height = 17, .components = 1}, "/DeviceGray", ""},
        JpegCase{"Rgb", JpegSpec{.width = 64, .height = 48, .components = 3}, "/DeviceRGB", ""},
        JpegCase{"AdobeCmykGetsInvertedDecode", JpegSpec{.width = 20, .height = 30, .components = 4},
                 "/DeviceCMYK", "[ 1 0 1 0 1 0 1 0 ]"},
        JpegCase{"Progressive", JpegSpec{.width = 70, .height = 40, .components = 3, .progressive = true},
                 "/DeviceRGB", ""}),
    [](const testing::TestParamInfo<JpegCase>& i) { return std::string(i.param.name); });

TEST(PdfLayout, PlacesAtTheOriginAtTheGivenScale)
{
    TempDir dir;
    WriteJpeg(dir / "a.jpg", JpegSpec{.width = 2480, .height = 100});
    // For 2480 by 100 pixels at 0.42 the expected a is 2480 * 0.42 = 1041.6; the float scale is
    // widened to double, and 1e-3 absorbs that rounding.
    const float scales[] = {0.525f, 0.42f, 0.331f, 0.264f, 0.2358f};
    for (float s : scales) {
        WriteDocument(dir / "out.pdf", {{"jpeg", dir / "a.jpg"}}, s);
        const auto pages = InspectPdf(dir / "out.pdf").pages;
        ASSERT_EQ(pages.size(), 1u);
        const auto placed = ParsePlacements(pages[0].content);
        ASSERT_EQ(placed.size(), 1u);
        EXPECT_NEAR(placed[0].a, 2480 * double(s), 1e-3) << s;
        EXPECT_NEAR(placed[0].d, 100 * double(s), 1e-3) << s;
        EXPECT_EQ(placed[0].b, 0);
        EXPECT_EQ(placed[0].c, 0);
        EXPECT_EQ(placed[0].x, 0);
        EXPECT_EQ(placed[0].y, 0);
        // The Do operand must name the image resource of that page, tying the placement to the
        // XObject.
        EXPECT_EQ(placed[0].name, pages[0].images.at(0).name);
    }
}

TEST(PdfLayout, PagesFollowTheCallOrder)
{
    TempDir dir;
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < 4; ++i) {
        const std::string p = dir / ("p" + std::to_string(i) + ".jpg");
        // Widths 10 to 13 tell the pages apart, and a distinct seed gives each JPEG different
        // bytes.
        WriteJpeg(p, JpegSpec{.width = 10 + i, .height = 10, .seed = unsigned(i + 1)});
        files.push_back({"jpeg", p});
    }
    WriteDocument(dir / "out.pdf", files);
    const auto pages = InspectPdf(dir / "out.pdf").pages;
    ASSERT_EQ(pages.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(pages[size_t(i)].images.at(0).width, 10 + i);
}

TEST(PdfLayout, OutputIsDeterministic)
{
    TempDir dir;
    WriteJpeg(dir / "a.jpg", JpegSpec{});
    WriteTiff(dir / "b.tif", TiffSpec{});
    WriteDocument(dir / "one.pdf", {{"jpeg", dir / "a.jpg"}, {"tiff", dir / "b.tif"}});
    WriteDocument(dir / "two.pdf", {{"jpeg", dir / "a.jpg"}, {"tiff", dir / "b.tif"}});
    // Both runs use the same inputs, one JPEG and one TIFF, and the two files must match byte for
    // byte.
    EXPECT_TRUE(ReadFileBytes(dir / "one.pdf") == ReadFileBytes(dir / "two.pdf"));
}

TEST(PdfLayout, NumbersIgnoreTheCLocale)
{
    // A locale with a decimal comma; made here because the machine may carry none.
    TempDir locales;
    // localedef builds a de_DE locale into a temporary folder; failing that, the test is skipped.
    const std::string cmd = "localedef -i de_DE -f UTF-8 " + (locales / "de_DE.UTF-8") + " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "localedef cannot build de_DE here";
    ::setenv("LOCPATH", locales.path().c_str(), 1);
    // setlocale with nullptr only queries; the name is copied because a later setlocale may
    // overwrite the returned buffer.
    const char* old = std::setlocale(LC_ALL, nullptr);
    const std::string saved = old ? old : "C";
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    char probe[16];
    // Proves the comma locale is active: printf-style formatting of 0.5 must give "0,5" before the
    // layer is exercised.
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    EXPECT_STREQ(probe, "0,5");  // the trap the layer must not fall into

    TempDir dir;
    WriteJpeg(dir / "a.jpg", JpegSpec{.width = 101, .height = 7});
    WriteDocument(dir / "out.pdf", {{"jpeg", dir / "a.jpg"}}, 0.2358f);
    // The locale is put back right after writing, so reading the result and the later tests run in
    // the saved locale.
    std::setlocale(LC_ALL, saved.c_str());
    ::unsetenv("LOCPATH");

    const auto pages = InspectPdf(dir / "out.pdf").pages;
    // No comma may appear anywhere in the content stream; with 101 * 0.2358 = 23.8158 a
    // locale-bound formatter would write "23,816".
    EXPECT_EQ(pages.at(0).content.find(','), std::string::npos) << pages.at(0).content;
    const auto placed = ParsePlacements(pages.at(0).content);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_NEAR(placed[0].a, 101 * 0.2358, 1e-3);
}

// ---- TIFF ----------------------------------------------------------------------------------

TEST(PdfTiff, OneStripG4IsPassedThroughRaw)
{
    // Both one-bit photometries go through; only MINISBLACK expects /BlackIs1 true in the
    // parameters.
    for (uint16_t photometric : {PHOTOMETRIC_MINISWHITE, PHOTOMETRIC_MINISBLACK}) {
        TempDir dir;
        const TiffSpec spec{.width = 173, .height = 61, .photometric = photometric, .bitsPerSample = 1,
                            .compression = COMPRESSION_CCITTFAX4};
        WriteTiff(dir / "g4.tif", spec);
        std::string strip;
        {
            TIFF* tif = TIFFOpen((dir / "g4.tif").c_str(), "r");
            ASSERT_NE(tif, nullptr);
            // A one-strip file has just strip 0, read still compressed, so it is the exact G4 data
            // the PDF should hold.
            strip.resize(size_t(TIFFRawStripSize(tif, 0)));
            TIFFReadRawStrip(tif, 0, strip.data(), tmsize_t(strip.size()));
            TIFFClose(tif);
        }
        WriteDocument(dir / "out.pdf", {{"tiff", dir / "g4.tif"}});
        const auto im = InspectPdf(dir / "out.pdf").pages.at(0).images.at(0);
        EXPECT_EQ(im.filter, "/CCITTFaxDecode");
        EXPECT_EQ(im.colorSpace, "/DeviceGray");
        EXPECT_EQ(im.bitsPerComponent, 1);
        EXPECT_EQ(im.width, 173);
        EXPECT_EQ(im.height, 61);
        EXPECT_TRUE(im.raw == strip) << "G4 data must be the TIFF strip byte for byte";
        const std::string blackIs1 = photometric == PHOTOMETRIC_MINISBLACK ? "/BlackIs1 true " : "";
        // qpdf unparses dictionary keys sorted, so the expected text is "<< /BlackIs1 true
        // /Columns 173 /K -1 /Rows 61 >>" for MINISBLACK; /K -1 marks Group 4 coding.
        EXPECT_EQ(im.decodeParms, "<< " + blackIs1 + "/Columns 173 /K -1 /Rows 61 >>");
    }
}

struct TiffCase {
    const char* name;
    TiffSpec spec;
    const char* colorSpace;  // prefix of the unparsed colour space
    int bitsPerComponent;
    const char* decode;
};

class TiffRows : public testing::TestWithParam<TiffCase> {};

// Every Flate route must give back exactly the samples the file holds.
TEST_P(TiffRows, FlateDataEqualsTheFilesSamples)
{
    const TiffCase& c = GetParam();
    TempDir dir;
    const TiffContent content = WriteTiff(dir / "in.tif", c.spec);
    WriteDocument(dir / "out.pdf", {{"tiff", dir / "in.tif"}});
    const auto pages = InspectPdf(dir / "out.pdf").pages;
    ASSERT_EQ(pages.size(), 1u);
    const auto& im = pages[0].images.at(0);
    EXPECT_EQ(im.filter, "/FlateDecode");
    // rfind(prefix, 0) == 0 is a starts-with test, needed because an Indexed space goes on with
    // its lookup string after the highest index.
    EXPECT_EQ(im.colorSpace.rfind(c.colorSpace, 0), 0u) << im.colorSpace;
    EXPECT_EQ(im.bitsPerComponent, c.bitsPerComponent);
    EXPECT_EQ(im.decode, c.decode);
    EXPECT_EQ(im.width, int(c.spec.width));
    EXPECT_EQ(im.height, int(c.spec.height));
    // ExpectedPdfRows turns the samples WriteTiff stored into the rows the PDF should carry, and
    // the Flate-decoded image must equal them exactly.
    const std::vector<uint8_t> expected = ExpectedPdfRows(c.spec, content);
    EXPECT_TRUE(im.decoded == AsString(expected)) << "decoded " << im.decoded.size() << " bytes, expected "
                                                  << expected.size();
}

constexpr uint16_t kGrey = PHOTOMETRIC_MINISBLACK;
constexpr uint16_t kWhite = PHOTOMETRIC_MINISWHITE;

// The cases cover the compressions, depths, palettes, planar and tiled layouts; a G4 file in
// several strips is decoded rather than passed through, 16-bit samples come out as 8 bits, an
// extra alpha sample is dropped, and MinIsWhite grey gets Decode "[ 1 0 ]". A palette's highest
// index is 2^bits - 1, 15 for 4 bits.
INSTANTIATE_TEST_SUITE_P(
    Pdf, TiffRows,
    testing::Values(
        TiffCase{"G4InSeveralStripsIsDecoded",
                 {.width = 90, .height = 50, .photometric = kWhite, .bitsPerSample = 1,
                  .compression = COMPRESSION_CCITTFAX4, .rowsPerStrip = 16},
                 "/DeviceGray", 1, "[ 1 0 ]"},
        TiffCase{"BilevelUncompressedMinIsBlack", {.width = 13, .height = 9, .bitsPerSample = 1}, "/DeviceGray", 1, ""},
        TiffCase{"Grey4BitPackBits",
                 {.width = 15, .height = 9, .bitsPerSample = 4, .compression = COMPRESSION_PACKBITS},
                 "/DeviceGray", 4, ""},
        TiffCase{"Grey8BitLzw", {.compression = COMPRESSION_LZW, .rowsPerStrip = 7}, "/DeviceGray", 8, ""},
        TiffCase{"Grey8BitMinIsWhite", {.photometric = kWhite}, "/DeviceGray", 8, "[ 1 0 ]"},
        TiffCase{"Grey16BitKeepsHighByte", {.bitsPerSample = 16}, "/DeviceGray", 8, ""},
        TiffCase{"GreyWithAlphaDropsAlpha", {.samplesPerPixel = 2, .extraSamples = 1}, "/DeviceGray", 8, ""},
        TiffCase{"Palette4Bit", {.width = 11, .photometric = PHOTOMETRIC_PALETTE, .bitsPerSample = 4},
                 "[ /Indexed /DeviceRGB 15", 4, ""},
        TiffCase{"Palette8Bit", {.photometric = PHOTOMETRIC_PALETTE, .bitsPerSample = 8},
                 "[ /Indexed /DeviceRGB 255", 8, ""},
        TiffCase{"RgbLzw", {.photometric = PHOTOMETRIC_RGB, .samplesPerPixel = 3, .compression = COMPRESSION_LZW},
                 "/DeviceRGB", 8, ""},
        TiffCase{"RgbDeflate16Bit",
                 {.photometric = PHOTOMETRIC_RGB, .bitsPerSample = 16, .samplesPerPixel = 3,
                  .compression = COMPRESSION_ADOBE_DEFLATE},
                 "/DeviceRGB", 8, ""},
        TiffCase{"RgbaDropsAlpha", {.photometric = PHOTOMETRIC_RGB, .samplesPerPixel = 4, .extraSamples = 1},
                 "/DeviceRGB", 8, ""},
        TiffCase{"Cmyk", {.photometric = PHOTOMETRIC_SEPARATED, .samplesPerPixel = 4}, "/DeviceCMYK", 8, ""},
        TiffCase{"RgbSeparatePlanes",
                 {.photometric = PHOTOMETRIC_RGB, .samplesPerPixel = 3, .planar = PLANARCONFIG_SEPARATE},
                 "/DeviceRGB", 8, ""},
        TiffCase{"RgbTiled",
                 {.width = 40, .height = 35, .photometric = PHOTOMETRIC_RGB, .samplesPerPixel = 3, .tileSize = 16},
                 "/DeviceRGB", 8, ""},
        TiffCase{"MultiPageGivesFirstImage", {.compression = COMPRESSION_LZW, .pages = 3}, "/DeviceGray", 8, ""}),
    [](const testing::TestParamInfo<TiffCase>& i) { return std::string(i.param.name); });

TEST(PdfTiff, PaletteEntriesKeepTheirColours)
{
    TempDir dir;
    // Two bits per sample give 4 palette entries, small enough to spell out the whole lookup
    // string.
    const TiffSpec spec{.width = 4, .height = 2, .photometric = PHOTOMETRIC_PALETTE, .bitsPerSample = 2};
    const TiffContent content = WriteTiff(dir / "p.tif", spec);
    WriteDocument(dir / "out.pdf", {{"tiff", dir / "p.tif"}});
    const std::string cs = InspectPdf(dir / "out.pdf").pages.at(0).images.at(0).colorSpace;
    // The lookup string holds R, G, B of each entry: high bytes of the 16-bit map.
    std::string lookup;
    // content.palette is read as three runs of four: all reds, then greens, then blues, so entry i
    // of channel c is at c * 4 + i, and >> 8 keeps the high byte of each 16-bit value.
    for (size_t i = 0; i < 4; ++i)
        for (size_t c = 0; c < 3; ++c) lookup += char(content.palette[c * 4 + i] >> 8);
    std::string hex;
    // Each byte becomes two lowercase hex digits, high nibble first; 0xa3 becomes "a3".
    for (unsigned char ch : lookup) {
        static const char* digits = "0123456789abcdef";
        hex += digits[ch >> 4];
        hex += digits[ch & 15];
    }
    // The lookup must appear as one hex string in angle brackets inside the unparsed colour space.
    EXPECT_NE(cs.find("<" + hex + ">"), std::string::npos) << cs;
}

// The RGB rows libtiff itself makes of a file's first image, top row first.
std::string LibtiffRgb(const std::string& path, uint32_t w, uint32_t h)
{
    // An empty string comes back when the file cannot be opened or decoded, which the size
    // assertion in the caller catches.
    std::string rgb;
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif) return rgb;
    std::vector<uint32_t> raster(size_t(w) * h);
    // ORIENTATION_TOPLEFT makes libtiff turn flipped or mirrored files upright, and 0 asks it not
    // to stop at the first error; TIFFGetR/G/B take the channels out of each packed pixel,
    // dropping alpha.
    if (TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0)) {
        for (uint32_t px : raster) {
            rgb += char(TIFFGetR(px));
            rgb += char(TIFFGetG(px));
            rgb += char(TIFFGetB(px));
        }
    }
    TIFFClose(tif);
    return rgb;
}

struct RgbaCase {
    const char* name;
    TiffSpec spec;
};

class TiffThroughRgba : public testing::TestWithParam<RgbaCase> {};

// Files the RGBA reader takes (and flipped files, which it turns upright as the preview
// does) give exactly what libtiff decodes.
TEST_P(TiffThroughRgba, MatchesLibtiffsOwnDecode)
{
    const TiffSpec& spec = GetParam().spec;
    TempDir dir;
    WriteTiff(dir / "in.tif", spec);
    const std::string expected = LibtiffRgb(dir / "in.tif", spec.width, spec.height);
    // Three bytes per pixel, so 48 by 32 YCbCr gives 4608 bytes.
    ASSERT_EQ(expected.size(), size_t(spec.width) * spec.height * 3);
    WriteDocument(dir / "out.pdf", {{"tiff", dir / "in.tif"}});
    const auto im = InspectPdf(dir / "out.pdf").pages.at(0).images.at(0);
    EXPECT_EQ(im.colorSpace, "/DeviceRGB");
    EXPECT_EQ(im.filter, "/FlateDecode");
    EXPECT_TRUE(im.decoded == expected);
}

INSTANTIATE_TEST_SUITE_P(
    Pdf, TiffThroughRgba,
    testing::Values(
        RgbaCase{"YCbCrJpegInTiff", {.width = 48, .height = 32, .photometric = PHOTOMETRIC_YCBCR, .samplesPerPixel = 3,
                                     .compression = COMPRESSION_JPEG, .rowsPerStrip = 16}},
        RgbaCase{"BottomUpGreyInStrips", {.width = 21, .height = 30, .compression = COMPRESSION_LZW,
                                          .rowsPerStrip = 7, .orientation = ORIENTATION_BOTLEFT}},
        RgbaCase{"MirroredRgb", {.width = 20, .height = 9, .photometric = PHOTOMETRIC_RGB, .samplesPerPixel = 3,
                                 .orientation = ORIENTATION_TOPRIGHT}},
        RgbaCase{"BottomUpG4", {.width = 64, .height = 40, .photometric = PHOTOMETRIC_MINISWHITE, .bitsPerSample = 1,
                                .compression = COMPRESSION_CCITTFAX4, .orientation = ORIENTATION_BOTLEFT}}),
    [](const testing::TestParamInfo<RgbaCase>& i) { return std::string(i.param.name); });

// ---- failures ------------------------------------------------------------------------------

struct BadFileCase {
    const char* name;
    const char* type;
    int errnum;
    // make builds the bad input at the given path; it may also write scratch files in the folder.
    std::function<void(const TempDir&, const std::string&)> make;
};

class RefusedAtOpen : public testing::TestWithParam<BadFileCase> {};

TEST_P(RefusedAtOpen, ThrowsAndLeavesNothing)
{
    const BadFileCase& c = GetParam();
    TempDir dir;
    const std::string in = dir / "in.file";
    // For MissingFile make does nothing, so in.file never exists.
    c.make(dir, in);
    {
        PdfLib pdf;
        ASSERT_NE(pdf.OpenFile(dir / "out.pdf"), -1);
        pdf.BeginPage(595, 842);
        // Refusal happens at OpenImageFile, inside a page, and the exception carries the case's
        // error number.
        EXPECT_EQ(ErrorOf([&] { pdf.OpenImageFile(c.type, in, "", 1); }), c.errnum);
        // The object is finished after a failure; the temporary file is already gone.
        EXPECT_EQ(ErrorOf([&] { pdf.EndPage(); }), kPdfErrRuntime);
    }
    // Only the input may remain: neither out.pdf, which did not exist before, nor a temporary
    // file.
    for (const auto& e : dir.Entries()) EXPECT_TRUE(e == "in.file") << "left behind: " << e;
}

// The JPEG is made under a scratch name and deleted, so the only file a case leaves is its input.
std::vector<uint8_t> SmallJpeg(const TempDir& dir, JpegSpec spec = {})
{
    WriteJpeg(dir / "src.jpg", spec);
    auto bytes = ReadFileBytes(dir / "src.jpg");
    std::filesystem::remove(dir / "src.jpg");
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Pdf, RefusedAtOpen,
    testing::Values(
        BadFileCase{"MissingFile", "jpeg", kPdfErrIO, [](const TempDir&, const std::string&) {}},
        BadFileCase{"EmptyFile", "jpeg", kPdfErrImage,
                    [](const TempDir&, const std::string& p) { WriteFileBytes(p, {}); }},
        BadFileCase{"TruncatedJpeg", "jpeg", kPdfErrImage,
                    [](const TempDir& d, const std::string& p) {
                        auto b = SmallJpeg(d);
                        // Half the bytes are kept, so the entropy-coded data ends early.
                        b.resize(b.size() / 2);
                        WriteFileBytes(p, b);
                    }},
        BadFileCase{"JpegWithoutEndMarker", "jpeg", kPdfErrImage,
                    [](const TempDir& d, const std::string& p) {
                        auto b = SmallJpeg(d);
                        // Dropping the last two bytes removes the JPEG end-of-image marker.
                        b.resize(b.size() - 2);
                        WriteFileBytes(p, b);
                    }},
        BadFileCase{"ArithmeticJpeg", "jpeg", kPdfErrImage,
                    [](const TempDir& d, const std::string& p) {
                        WriteFileBytes(p, SmallJpeg(d, JpegSpec{.arithmetic = true}));
                    }},
        BadFileCase{"TiffHandedOverAsJpeg", "jpeg", kPdfErrImage,
                    [](const TempDir&, const std::string& p) { WriteTiff(p, TiffSpec{}); }},
        BadFileCase{"JpegHandedOverAsTiff", "tiff", kPdfErrImage,
                    [](const TempDir& d, const std::string& p) { WriteFileBytes(p, SmallJpeg(d)); }},
        // A strip that lies partly beyond the end of the file is found before anything is decoded.
        BadFileCase{"TiffWithCutStrip", "tiff", kPdfErrImage,
                    [](const TempDir&, const std::string& p) { WriteTiffWithCutStrip(p, 64, 40); }},
        BadFileCase{"TiffWithoutItsDirectory", "tiff", kPdfErrImage,
                    [](const TempDir&, const std::string& p) {
                        WriteTiff(p, TiffSpec{.width = 300, .height = 200, .photometric = kWhite,
                                              .bitsPerSample = 1, .compression = COMPRESSION_CCITTFAX4});
                        // The file is cut to its first 40 bytes.
                        std::filesystem::resize_file(p, 40);
                    }}),
    [](const testing::TestParamInfo<BadFileCase>& i) { return std::string(i.param.name); });

TEST(PdfFailure, BadTiffDataFailsCloseAndKeepsTheOlderFile)
{
    TempDir dir;
    WriteJpeg(dir / "a.jpg", JpegSpec{});
    // A TIFF whose directory and data are all there but whose Deflate tile is garbled: found only
    // while writing.
    WriteTiffWithDamagedData(dir / "b.tif", TiffSpec{.width = 64, .height = 40, .photometric = PHOTOMETRIC_RGB,
                                                     .samplesPerPixel = 3, .compression = COMPRESSION_ADOBE_DEFLATE,
                                                     .tileSize = 32});
    // out.pdf already holds "old", which must survive the failed Close.
    WriteFileBytes(dir / "out.pdf", {'o', 'l', 'd'});
    {
        PdfLib pdf;
        // OpenFile returns 1 on success; the refusal test expects -1 when the file cannot be
        // created.
        ASSERT_EQ(pdf.OpenFile(dir / "out.pdf"), 1);
        for (const char* name : {"a.jpg", "b.tif", "a.jpg"}) {
            // The image type comes from the extension: "jpeg" for .jpg, "tiff" otherwise.
            const std::string type = std::string(name).find(".jpg") != std::string::npos ? "jpeg" : "tiff";
            pdf.BeginPage(595, 842);
            int h = -1;
            // The damaged TIFF opens without error, since its directory is whole; the damage shows
            // only when Close writes the pages.
            ASSERT_NO_THROW(h = pdf.OpenImageFile(type, dir / name, "", 1)) << name;
            pdf.PlaceImage(h, 0, 0, 0.42f);
            pdf.CloseImage(h);
            pdf.EndPage();
        }
        EXPECT_NE(ErrorOf([&] { pdf.Close(); }), 0);
    }
    // The older file keeps its three bytes; no partly written document replaces it.
    EXPECT_EQ(AsString(ReadFileBytes(dir / "out.pdf")), "old");
    auto entries = dir.Entries();
    std::sort(entries.begin(), entries.end());
    // Sorted names: only the two inputs and out.pdf, so no temporary file is left.
    EXPECT_EQ(entries, (std::vector<std::string>{"a.jpg", "b.tif", "out.pdf"}));
}

// Damaged data on every road a TIFF picture takes: the page is not filled in (black blocks, grey
// rows) but fails the document when it is written, and no file is left.
struct DamagedCase {
    const char* name;
    TiffSpec spec;
    bool checksumOnly = false;  // only a Deflate stream's checksum changed: the pixels inflate whole
};

class DamagedTiffData : public testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedTiffData, FailsCloseAndLeavesNothing)
{
    TempDir dir;
    // checksumOnly asks WriteTiffWithDamagedData to change only a Deflate checksum, not the
    // compressed pixels.
    WriteTiffWithDamagedData(dir / "in.tif", GetParam().spec, GetParam().checksumOnly);
    {
        PdfLib pdf;
        ASSERT_EQ(pdf.OpenFile(dir / "out.pdf"), 1);
        pdf.BeginPage(595, 842);
        int h = -1;
        ASSERT_NO_THROW(h = pdf.OpenImageFile("tiff", dir / "in.tif", "", 1));
        pdf.PlaceImage(h, 0, 0, 0.42f);
        pdf.CloseImage(h);
        pdf.EndPage();
        // Even where the pixels inflate whole, Close must fail with kPdfErrImage.
        EXPECT_EQ(ErrorOf([&] { pdf.Close(); }), kPdfErrImage);
    }
    // out.pdf did not exist before, so the folder holds only the input afterwards.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"in.tif"});
}

INSTANTIATE_TEST_SUITE_P(
    Pdf, DamagedTiffData,
    testing::Values(
        DamagedCase{"DeflateTilesRgb", {.width = 96, .height = 64, .photometric = PHOTOMETRIC_RGB, .samplesPerPixel = 3,
                                        .compression = COMPRESSION_ADOBE_DEFLATE, .tileSize = 32}},
        DamagedCase{"DeflateStripsGrey", {.width = 120, .height = 90, .compression = COMPRESSION_ADOBE_DEFLATE,
                                          .rowsPerStrip = 30}},
        DamagedCase{"DeflateChecksumOfAStrip", {.width = 120, .height = 90, .compression = COMPRESSION_ADOBE_DEFLATE,
                                                .rowsPerStrip = 30}, true},
        DamagedCase{"DeflateChecksumOfATile", {.width = 96, .height = 64, .photometric = PHOTOMETRIC_RGB,
                                               .samplesPerPixel = 3, .compression = COMPRESSION_ADOBE_DEFLATE,
                                               .tileSize = 32}, true},
        DamagedCase{"LzwStripsRgb", {.width = 120, .height = 90, .photometric = PHOTOMETRIC_RGB, .samplesPerPixel = 3,
                                     .compression = COMPRESSION_LZW, .rowsPerStrip = 30}},
        DamagedCase{"JpegStripsRgb", {.width = 128, .height = 96, .photometric = PHOTOMETRIC_RGB, .samplesPerPixel = 3,
                                      .compression = COMPRESSION_JPEG, .rowsPerStrip = 32}},
        DamagedCase{"G4OneStrip", {.width = 300, .height = 200, .photometric = kWhite, .bitsPerSample = 1,
                                   .compression = COMPRESSION_CCITTFAX4}},
        DamagedCase{"G4Strips", {.width = 300, .height = 200, .photometric = kWhite, .bitsPerSample = 1,
                                 .compression = COMPRESSION_CCITTFAX4, .rowsPerStrip = 50}}),
    [](const testing::TestParamInfo<DamagedCase>& i) { return std::string(i.param.name); });

TEST(PdfFailure, FileChangedAfterOpeningFailsClose)
{
    TempDir dir;
    WriteJpeg(dir / "a.jpg", JpegSpec{});
    PdfLib pdf;
    ASSERT_EQ(pdf.OpenFile(dir / "out.pdf"), 1);
    pdf.BeginPage(595, 842);
    const int h = pdf.OpenImageFile("jpeg", dir / "a.jpg", "", 1);
    pdf.PlaceImage(h, 0, 0, 1);
    pdf.CloseImage(h);
    pdf.EndPage();
    // The JPEG is rewritten after it was opened and placed; the test expects Close to notice and
    // fail with kPdfErrIO.
    WriteJpeg(dir / "a.jpg", JpegSpec{.width = 300, .height = 300});
    EXPECT_EQ(ErrorOf([&] { pdf.Close(); }), kPdfErrIO);
    EXPECT_FALSE(std::filesystem::exists(dir / "out.pdf"));
}

TEST(PdfFailure, DestroyedBeforeCloseLeavesNoFile)
{
    TempDir dir;
    WriteJpeg(dir / "a.jpg", JpegSpec{});
    // An older out.pdf is in place before the object is destroyed.
    WriteFileBytes(dir / "out.pdf", {'o', 'l', 'd'});
    {
        PdfLib pdf;
        ASSERT_EQ(pdf.OpenFile(dir / "out.pdf"), 1);
        pdf.BeginPage(595, 842);
        // The object dies with a page open and an image handle never closed; its destructor must
        // leave the older file as it was.
        pdf.OpenImageFile("jpeg", dir / "a.jpg", "", 1);
    }
    EXPECT_EQ(AsString(ReadFileBytes(dir / "out.pdf")), "old");
    // Two entries: a.jpg and the untouched out.pdf.
    EXPECT_EQ(dir.Entries().size(), 2u);
}

TEST(PdfFailure, ReplacesAnOlderFileKeepingItsMode)
{
    TempDir dir;
    WriteJpeg(dir / "a.jpg", JpegSpec{});
    WriteFileBytes(dir / "out.pdf", {'o', 'l', 'd'});
    ::chmod((dir / "out.pdf").c_str(), 0640);
    // The replacing document is written over an older file whose mode was set to 0640.
    WriteDocument(dir / "out.pdf", {{"jpeg", dir / "a.jpg"}});
    EXPECT_EQ(InspectPdf(dir / "out.pdf").pages.size(), 1u);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "out.pdf").c_str(), &st), 0);
    // Only the permission bits are compared; the new file must keep 0640.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(dir.Entries().size(), 2u);
}

// Sets the simulated write fault for the object's lifetime; the destructor resets it to -1, so the
// fault ends even when WriteDocument throws.
struct WriteFault {
    explicit WriteFault(int64_t bytes) { SetSafeFileWriteFault(bytes); }
    ~WriteFault() { SetSafeFileWriteFault(-1); }
};

// qpdf's writer on a disk that fills up: Close fails with the reason, the older file stays
// byte for byte, no temporary file is left; with just enough room the document is written.
TEST(PdfFailure, DiskFullPartWayFailsCloseAndKeepsTheOlderFile)
{
    TempDir dir;
    WriteJpeg(dir / "a.jpg", JpegSpec{.width = 300, .height = 200});
    WriteJpeg(dir / "b.jpg", JpegSpec{.width = 200, .height = 300, .seed = 7});
    const std::vector<std::pair<std::string, std::string>> files = {{"jpeg", dir / "a.jpg"}, {"jpeg", dir / "b.jpg"}};
    // A fault-free run measures the exact size of the document, giving the "one byte short" and
    // "just enough room" rows.
    WriteDocument(dir / "full.pdf", files);
    const int64_t size = int64_t(ReadFileBytes(dir / "full.pdf").size());
    // The reference file is removed so the entry check sees only the inputs and out.pdf.
    std::filesystem::remove(dir / "full.pdf");
    struct Row {
        const char* what;
        int64_t fault;
        bool written;
    } rows[] = {
        {"full at the first byte", 0, false},
        {"full inside the first image", 1500, false},
        {"one byte short", size - 1, false},
        {"just enough room", size, true},
    };
    for (const Row& r : rows) {
        WriteFileBytes(dir / "out.pdf", {'o', 'l', 'd'});
        std::string error;
        {
            // The fault covers only the WriteDocument call; a row with fault equal to the full
            // size must succeed.
            WriteFault full(r.fault);
            // error stays empty when nothing is thrown, which the written row checks.
            try {
                WriteDocument(dir / "out.pdf", files);
            } catch (const PdfLibException& e) {
                EXPECT_EQ(e.ErrorNumber(), kPdfErrIO) << r.what;
                error = e.Message();
            }
        }
        if (r.written) {
            EXPECT_EQ(error, "") << r.what;
            EXPECT_EQ(InspectPdf(dir / "out.pdf").pages.size(), 2u) << r.what;
        } else {
            // The message names the target path and the system's reason, e.g. "Cannot write
            // /tmp/x/out.pdf: No space left on device".
            EXPECT_EQ(error, "Cannot write " + (dir / "out.pdf") + ": No space left on device") << r.what;
            EXPECT_EQ(AsString(ReadFileBytes(dir / "out.pdf")), "old") << r.what;
        }
        auto entries = dir.Entries();
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(entries, (std::vector<std::string>{"a.jpg", "b.jpg", "out.pdf"})) << r.what;
    }
}

// What was seen on a 2 MiB tmpfs: two large JPEGs over an older out.pdf.
TEST(PdfFailure, RealFullDiskFailsCloseAndKeepsTheOlderFile)
{
    // 2 << 20 is 2097152 bytes, a 2 MiB filesystem.
    SmallTmpfs disk(2 << 20);
    if (!disk.Ok()) GTEST_SKIP() << disk.Why();
    TempDir dir;
    WriteJpeg(dir / "a.jpg", JpegSpec{.width = 1200, .height = 900, .quality = 98});
    WriteJpeg(dir / "b.jpg", JpegSpec{.width = 900, .height = 1200, .quality = 98, .seed = 3});
    WriteFileBytes(disk / "out.pdf", {'o', 'l', 'd'});
    const size_t pictures = ReadFileBytes(dir / "a.jpg").size() + ReadFileBytes(dir / "b.jpg").size();
    // Only half the combined size of the two JPEGs is left free, so the document, which holds both
    // streams unchanged, cannot fit.
    ASSERT_TRUE(disk.LeaveFree(pictures / 2));
    int error = 0;
    try {
        WriteDocument(disk / "out.pdf", {{"jpeg", dir / "a.jpg"}, {"jpeg", dir / "b.jpg"}});
    } catch (const PdfLibException& e) {
        error = e.ErrorNumber();
        EXPECT_NE(e.Message().find("No space left on device"), std::string::npos) << e.Message();
    }
    EXPECT_EQ(error, kPdfErrIO);
    EXPECT_EQ(AsString(ReadFileBytes(disk / "out.pdf")), "old");
    auto entries = TempDirEntries(disk.Path());
    // Besides the untouched out.pdf, only filler.bin may remain: no temporary file in the full
    // filesystem.
    EXPECT_EQ(entries, (std::vector<std::string>{"filler.bin", "out.pdf"}));
}

TEST(PdfFailure, WritesThroughASymbolicLink)
{
    TempDir dir;
    WriteJpeg(dir / "a.jpg", JpegSpec{});
    std::filesystem::create_directory(dir / "books");
    WriteFileBytes(dir / "books/real.pdf", {'o', 'l', 'd'});
    // The link is relative to the folder holding out.pdf.
    std::filesystem::create_symlink("books/real.pdf", dir / "out.pdf");
    WriteDocument(dir / "out.pdf", {{"jpeg", dir / "a.jpg"}});
    // The link itself must stay a link to the same relative target, and the new document lands in
    // books/real.pdf.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "out.pdf"));
    EXPECT_EQ(std::filesystem::read_symlink(dir / "out.pdf"), "books/real.pdf");
    EXPECT_EQ(InspectPdf(dir / "books/real.pdf").pages.size(), 1u);
    // No temporary file is left beside the real target.
    EXPECT_EQ(TempDirEntries(dir / "books"), std::vector<std::string>{"real.pdf"});
}

TEST(PdfFailure, OpenFileReturnsMinusOneWhenTheFileCannotBeCreated)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "folder.pdf");
    // An empty path, a path in a missing folder, a path naming an existing folder, and a
    // 300-character file name.
    const std::string cases[] = {"", dir / "missing/out.pdf", dir / "folder.pdf", dir / std::string(300, 'n')};
    for (const std::string& path : cases) {
        PdfLib pdf;
        EXPECT_EQ(pdf.OpenFile(path), -1) << path;
        // Still in object scope: a page call is refused.
        EXPECT_EQ(ErrorOf([&] { pdf.BeginPage(595, 842); }), kPdfErrRuntime);
    }
}

TEST(PdfFailure, CallsOutOfOrderAndBadArguments)
{
    TempDir dir;
    WriteJpeg(dir / "a.jpg", JpegSpec{});
    const std::string jpg = dir / "a.jpg";
    struct Step {
        const char* what;
        int errnum;
        std::function<void(PdfLib&)> call;
    };
    // Each step expects its own error number; opening an image needs no page, but placing it does.
    const Step steps[] = {
        {"unknown parameter", kPdfErrValue, [](PdfLib& p) { p.SetParameter("colour", "blue"); }},
        {"unknown version", kPdfErrValue, [](PdfLib& p) { p.SetParameter("compatibility", "2.5"); }},
        {"page before file", kPdfErrRuntime, [](PdfLib& p) { p.BeginPage(595, 842); }},
        {"close before file", kPdfErrRuntime, [](PdfLib& p) { p.Close(); }},
        {"zero page size", kPdfErrValue, [&](PdfLib& p) { p.OpenFile(dir / "o.pdf"); p.BeginPage(0, 842); }},
        {"place outside a page", kPdfErrRuntime,
         [&](PdfLib& p) { p.OpenFile(dir / "o.pdf"); p.PlaceImage(p.OpenImageFile("jpeg", jpg, "", 1), 0, 0, 1); }},
        {"unknown image type", kPdfErrValue,
         [&](PdfLib& p) { p.OpenFile(dir / "o.pdf"); p.OpenImageFile("png", jpg, "", 1); }},
        {"second page of a file", kPdfErrValue,
         [&](PdfLib& p) { p.OpenFile(dir / "o.pdf"); p.OpenImageFile("tiff", jpg, "page", 2); }},
        {"handle never opened", kPdfErrIndex,
         [&](PdfLib& p) { p.OpenFile(dir / "o.pdf"); p.BeginPage(595, 842); p.PlaceImage(7, 0, 0, 1); }},
        {"handle closed", kPdfErrIndex,
         [&](PdfLib& p) {
             p.OpenFile(dir / "o.pdf");
             p.BeginPage(595, 842);
             const int h = p.OpenImageFile("jpeg", jpg, "", 1);
             p.CloseImage(h);
             p.PlaceImage(h, 0, 0, 1);
         }},
        {"zero scale", kPdfErrValue,
         [&](PdfLib& p) { p.OpenFile(dir / "o.pdf"); p.BeginPage(595, 842); p.PlaceImage(p.OpenImageFile("jpeg", jpg, "", 1), 0, 0, 0); }},
        {"close inside a page", kPdfErrRuntime,
         [&](PdfLib& p) { p.OpenFile(dir / "o.pdf"); p.BeginPage(595, 842); p.Close(); }},
        {"document without pages", kPdfErrRuntime, [&](PdfLib& p) { p.OpenFile(dir / "o.pdf"); p.Close(); }},
    };
    // A fresh PdfLib for each step, so one step's state cannot carry into the next.
    for (const Step& s : steps) {
        PdfLib pdf;
        EXPECT_EQ(ErrorOf([&] { s.call(pdf); }), s.errnum) << s.what;
    }
    auto entries = dir.Entries();
    // Several steps opened o.pdf and then failed, yet none may leave it or a temporary file
    // behind.
    EXPECT_EQ(entries, (std::vector<std::string>{"a.jpg"})) << "a temporary file was left";
}

TEST(PdfFailure, OneImagePlacedOnTwoPagesIsStoredOnce)
{
    TempDir dir;
    WriteJpeg(dir / "a.jpg", JpegSpec{});
    PdfLib pdf;
    ASSERT_EQ(pdf.OpenFile(dir / "out.pdf"), 1);
    // The image is opened before the first page and placed on both, one handle reused.
    const int h = pdf.OpenImageFile("jpeg", dir / "a.jpg", "", 1);
    for (int i = 0; i < 2; ++i) {
        pdf.BeginPage(100, 100);
        pdf.PlaceImage(h, 10.5f, 20, 0.5f);
        pdf.EndPage();
    }
    pdf.CloseImage(h);
    pdf.Close();
    const auto pages = InspectPdf(dir / "out.pdf").pages;
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[1].mediaBox, (std::vector<double>{0, 0, 100, 100}));
    const auto placed = ParsePlacements(pages[1].content);
    ASSERT_EQ(placed.size(), 1u);
    // 10.5 and 20 must come back exactly, so the numbers are written without rounding loss.
    EXPECT_EQ(placed[0].x, 10.5);
    EXPECT_EQ(placed[0].y, 20);
    const auto size = std::filesystem::file_size(dir / "out.pdf");
    // Storing the JPEG once keeps the document under twice the picture's size; two copies would
    // exceed it.
    EXPECT_LT(size, 2 * std::filesystem::file_size(dir / "a.jpg"));
}

TEST(PdfNumbers, FormatsWithoutTheLocaleAndTrims)
{
    // Whole numbers lose the point, 0.2358 * 2480 prints as "584.784", 1041.59996 rounds to 1041.6
    // with trailing zeros trimmed, and a tiny negative that rounds to zero becomes "0" with no
    // minus sign.
    EXPECT_EQ(FormatPdfNumber(595), "595");
    EXPECT_EQ(FormatPdfNumber(0.2358 * 2480), "584.784");
    EXPECT_EQ(FormatPdfNumber(1041.59996), "1041.6");
    EXPECT_EQ(FormatPdfNumber(-0.00001), "0");
    EXPECT_EQ(FormatPdfNumber(-2.5), "-2.5");
}

}  // namespace
