// The second set of codecs through the kit's own entry points: Encode/Decode by id, id 0
// choosing the codec from the data, and the JPEG-2000 compression test's memory-stream road.
#include "codecs2_support.h"

#include "kit/codecs/codec_registry.h"

using namespace codecs2;

// Each format is written by Encode, then read back with id 0 so the decoder is chosen from the
// bytes. The recorded id must match, and exactly one frame must be read.
TEST(Codecs2Registry, IdZeroFindsEveryWrittenFormat)
{
    struct Row {
        const char* name;
        uint32_t id;
        int bpp;
    };
    const Row rows[] = {
        {"TGA", kFormatTga, 24},  {"TGA palette", kFormatTga, 8}, {"PCX", kFormatPcx, 8},
        {"WBMP", kFormatWbmp, 1}, {"JP2", kFormatJp2, 24},        {"J2K", kFormatJpc, 8},
        {"PGX", kFormatPgx, 8},   {"PNM", kFormatPnm, 24},        {"RAS", kFormatRas, 8},
        {"SKA", kFormatSka, 8},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto img = MakePatternImage(10, 6, row.bpp);
        img->SetSaveQuality(100);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(img->Encode(bytes, row.id)) << img->LastErrorText();
        RasterImage back;
        ASSERT_TRUE(back.Decode(bytes.data(), bytes.size(), 0)) << back.LastErrorText();
        EXPECT_EQ(back.FormatId(), row.id);
        EXPECT_EQ(back.FrameCount(), 1);
    }
}

TEST(Codecs2Registry, CompressionTestRoadOverAMemoryStream)
{
    // Copy, encode as a code stream into an empty memory stream, rewind, decode the same object.
    auto img = MakePatternImage(33, 21, 24);
    RasterImage copy(*img);
    copy.SetTransparentIndex(-1);
    copy.SetSaveQuality(50);
    RasterMemoryFile memory;
    memory.OpenEmpty();
    ASSERT_TRUE(copy.Encode(memory, kFormatJpc)) << copy.LastErrorText();
    EXPECT_GT(memory.Length(), 0u);
    // 0xFF 0x4F is the JPEG 2000 start-of-codestream marker.
    EXPECT_EQ(memory.Data()[0], 0xFF);
    EXPECT_EQ(memory.Data()[1], 0x4F) << "a code stream, not a JP2 file";
    // Encode left the position at the end, so without rewinding the decode would start past the
    // data.
    ASSERT_TRUE(memory.SetPosition(0));
    // Decoding into the same object replaces the image it just encoded.
    ASSERT_TRUE(copy.Decode(memory, kFormatJpc)) << copy.LastErrorText();
    EXPECT_EQ(copy.Width(), 33);
    EXPECT_EQ(copy.Height(), 21);
    EXPECT_EQ(copy.BitsPerPixel(), 24);
}

TEST(Codecs2Registry, SkaSavedThroughTheKitWidensTheImage)
{
    auto img = MakePatternImage(5, 4, 4);
    std::vector<uint8_t> bytes;
    // Saving widens the 4-bit source itself to 8 bits, while a 24-bit image is refused with a
    // fixed text.
    ASSERT_TRUE(img->Encode(bytes, kFormatSka));
    EXPECT_EQ(img->BitsPerPixel(), 8);

    auto colour = MakePatternImage(5, 4, 24);
    EXPECT_FALSE(colour->Encode(bytes, kFormatSka));
    EXPECT_STREQ(colour->LastErrorText(), "SKA Images must be 8 bit or less");
}

TEST(Codecs2Registry, TruncatedFilesThroughTheKit)
{
    // Uncompressed data must be whole; RLE data keeps the rows that arrived (PCX is always
    // RLE), as long as the first row did.
    struct Row {
        const char* name;
        uint32_t id;
        bool decodes;
    };
    const Row rows[] = {{"TGA raw", kFormatTga, false}, {"PCX", kFormatPcx, true},  {"RAS", kFormatRas, false},
                        {"PNM", kFormatPnm, false},     {"SKA", kFormatSka, false}, {"J2K", kFormatJpc, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto img = MakePatternImage(40, 30, 8);
        // Sets option 1 for kFormatTga, the setting under which the TGA row is expected to fail.
        img->SetFormatOptions(1, kFormatTga);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(img->Encode(bytes, row.id));
        // Keeps a quarter of the file. Of these formats, only PCX is expected to decode from what
        // is left.
        bytes.resize(bytes.size() / 4);
        RasterImage back;
        EXPECT_EQ(back.Decode(bytes.data(), bytes.size(), row.id), row.decodes);
        EXPECT_EQ(back.HasImage(), row.decodes);
        if (!row.decodes) {
            EXPECT_STRNE(back.LastErrorText(), "");
        }
    }
}

TEST(Codecs2Registry, ExtensionsOfTheSecondSetOfCodecs)
{
    // Lookups ignore case, as "PCX" shows, and emf shares the WMF id. j2k maps to the JP2 id,
    // while j2c and jpc map to the code-stream id.
    const std::pair<const char*, uint32_t> rows[] = {
        {"tga", kFormatTga}, {"PCX", kFormatPcx}, {"wbmp", kFormatWbmp}, {"wmf", kFormatWmf}, {"emf", kFormatWmf},
        {"jp2", kFormatJp2}, {"j2k", kFormatJp2}, {"j2c", kFormatJpc},   {"jpc", kFormatJpc}, {"pgx", kFormatPgx},
        {"pnm", kFormatPnm}, {"pgm", kFormatPnm}, {"ppm", kFormatPnm},   {"ras", kFormatRas}, {"mng", kFormatMng},
        {"jng", kFormatMng}, {"ska", kFormatSka}, {"nef", kFormatRaw},   {"dng", kFormatRaw}, {"psd", kFormatPsd},
    };
    for (const auto& [ext, id] : rows) {
        EXPECT_EQ(FormatIdFromExtension(ext), id) << ext;
    }
}
