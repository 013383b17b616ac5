// The codec table and the RasterImage file and stream members that go through it.
#include "codec_test_util.h"
#include "kit/codecs/raster_image_jpg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <unistd.h>

using namespace codectest;

namespace {

// Joins the test output folder and the name, so every file these tests write lands in one place,
// e.g. "created.bmp" becomes OutputDir() + "/created.bmp".
std::string TempPath(const std::string& name)
{
    return OutputDir() + "/" + name;
}

// A stream whose writes fail after a number of bytes, as a full disk does.
class FullDisk : public RasterMemoryFile {
public:
    // The memory stream is opened empty at once so writes can start without another call; room is
    // the most bytes the stream will ever hold.
    explicit FullDisk(size_t room) : m_room(room) { OpenEmpty(); }
    size_t Write(const void* buffer, size_t size) override
    {
        // A write that would take the length past the room writes nothing and returns 0, e.g. with
        // room 100 and 90 bytes held, a 20-byte write fails whole; the flag is never cleared, so
        // later writes keep reporting the failure through WriteFailed.
        if (Length() + size > m_room) {
            m_failed = true;
            return 0;
        }
        return RasterMemoryFile::Write(buffer, size);
    }
    bool WriteFailed() const override { return m_failed; }

private:
    size_t m_room;
    bool m_failed = false;
};

// Each row needs a probe and a decoder, every pair of ids must differ (n rows give n(n-1)/2
// comparisons, 15 for 6), and FindCodec must return the row's own address, not a copy.
TEST(CodecRegistry, EveryRowHasProbeAndDecodeAndIdsAreUnique)
{
    size_t n = 0;
    const CodecEntry* table = CodecTable(&n);
    ASSERT_GE(n, 6u);
    for (size_t i = 0; i < n; ++i) {
        EXPECT_TRUE(table[i].probe && table[i].decode) << table[i].name;
        for (size_t j = i + 1; j < n; ++j) EXPECT_NE(table[i].formatId, table[j].formatId);
        EXPECT_EQ(FindCodec(table[i].formatId), &table[i]);
    }
}

// With kFormatUnknown, Decode has to find the codec by probing the bytes; the id it reports must
// be the one the file was written with, and each of these files holds one frame.
TEST(CodecRegistry, IdZeroFindsTheCodecFromTheData)
{
    RasterImage src;
    MakeImage(src, 9, 7, 8);
    for (uint32_t id : {kFormatBmp, kFormatGif, kFormatJpg, kFormatPng, kFormatIco, kFormatTif}) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(src.Encode(bytes, id)) << FormatName(id) << ": " << src.LastErrorText();
        RasterImage back;
        ASSERT_TRUE(back.Decode(bytes.data(), bytes.size(), kFormatUnknown)) << FormatName(id);
        EXPECT_EQ(back.FormatId(), id);
        EXPECT_EQ(back.FrameCount(), 1);
    }
}

// Both the .jpg extension and the kFormatJpg hint point the wrong way; the content decides, so the
// image reads back as PNG.
TEST(CodecRegistry, WrongExtensionStillDecodesByContent)
{
    RasterImage src;
    MakeImage(src, 9, 7, 24);
    const std::string path = TempPath("really_a_png.jpg");
    ASSERT_TRUE(src.SaveToFile(path.c_str(), kFormatPng));
    RasterImage back(path.c_str(), kFormatJpg);
    ASSERT_TRUE(back.HasImage()) << back.LastErrorText();
    EXPECT_EQ(back.FormatId(), kFormatPng);
    EXPECT_TRUE(SameColours(back, src));
}

TEST(CodecRegistry, FailuresLeaveNoPixelsAndAText)
{
    struct Row {
        const char* name;
        std::vector<uint8_t> data;
        uint32_t id;
        const char* text;
    };
    const Row rows[] = {
        {"unknown data, id 0", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, 0, "Unknown file format"},
        {"id without codec", {1, 2, 3}, 16, "Unknown files are not supported"},
        {"not a PNG", {1, 2, 3, 4, 5, 6, 7, 8, 9}, kFormatPng, "PNG:"},
    };
    for (const Row& r : rows) {
        RasterImage img;
        // Each row starts from a 4x4 picture, so a failed decode must also drop pixels that were
        // already there.
        MakeImage(img, 4, 4, 24);  // a previous picture must go away
        EXPECT_FALSE(img.Decode(r.data.data(), r.data.size(), r.id)) << r.name;
        EXPECT_FALSE(img.HasImage()) << r.name;
        // The texts are matched as substrings, so "PNG:" passes whatever reason the PNG codec
        // gives after its prefix.
        EXPECT_NE(std::string(img.LastErrorText()).find(r.text), std::string::npos)
            << r.name << ": " << img.LastErrorText();
    }
    RasterImage missing("/nonexistent/folder/picture.png", kFormatPng);
    EXPECT_FALSE(missing.HasImage());
    EXPECT_NE(std::string(missing.LastErrorText()).find("Cannot open"), std::string::npos);
    // A directory path fails with a text that names the folder, and a null buffer of length 0
    // fails as an empty file.
    RasterImage folder(OutputDir().c_str(), 0);
    EXPECT_FALSE(folder.HasImage());
    EXPECT_NE(std::string(folder.LastErrorText()).find("folder"), std::string::npos);
    RasterImage empty;
    EXPECT_FALSE(empty.Decode(nullptr, 0, 0));
    EXPECT_STREQ(empty.LastErrorText(), "The file is empty");
}

TEST(CodecRegistry, FormatsThatCannotBeWrittenFailWithoutTouchingTheFile)
{
    RasterImage img;
    MakeImage(img, 5, 5, 24);
    const std::string path = TempPath("never_written.out");
    std::filesystem::remove(path);
    for (uint32_t id : {kFormatWmf, kFormatRaw, kFormatPsd, kFormatUnknown}) {
        // created starts true to show that a refused format resets it; the file was removed first,
        // so it must still not exist after each call.
        bool created = true;
        EXPECT_FALSE(img.SaveToFile(path.c_str(), id, &created)) << id;
        EXPECT_FALSE(created);
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_NE(img.LastErrorText()[0], 0);
    }
    // "cannot be written" once a reader for the format exists, "not supported" before.
    img.SaveToFile(path.c_str(), kFormatWmf);
    // rfind with position 0 is a starts-with test on the error text.
    EXPECT_EQ(std::string(img.LastErrorText()).rfind("WMF/EMF files ", 0), 0u) << img.LastErrorText();
    img.SaveToFile(path.c_str(), kFormatRaw);
    EXPECT_EQ(std::string(img.LastErrorText()).rfind("Camera RAW files ", 0), 0u) << img.LastErrorText();
    RasterImage none;
    EXPECT_FALSE(none.SaveToFile(path.c_str(), kFormatPng));
    EXPECT_STREQ(none.LastErrorText(), "No image to save");
}

TEST(CodecRegistry, SaveReportsTheFileItCreatedAndWriteErrors)
{
    RasterImage img;
    MakeImage(img, 40, 30, 24);
    const std::string path = TempPath("created.bmp");
    bool created = false;
    ASSERT_TRUE(img.SaveToFile(path.c_str(), kFormatBmp, &created));
    EXPECT_TRUE(created);
    // An image a format cannot take: the file is created, the save fails with a text, and
    // the caller knows it may remove the file.
    img.SetFormatOptions(4, kFormatTif);  // G4 on a 24-bit image
    // The file is opened before the TIFF encoder refuses G4 on 24 bits, so created comes back true
    // for a failed save.
    created = false;
    EXPECT_FALSE(img.SaveToFile(path.c_str(), kFormatTif, &created));
    EXPECT_STREQ(img.LastErrorText(), "TIFF: CCITT compression needs a 1-bit image");
    img.SetFormatOptions(0, kFormatTif);

    // A directory that cannot be written.
    EXPECT_FALSE(img.SaveToFile("/proc/forbidden.png", kFormatPng, &created));
    EXPECT_FALSE(created);

    // A stream that fills up: every codec reports the failure.
    for (uint32_t id : {kFormatBmp, kFormatGif, kFormatJpg, kFormatPng, kFormatIco, kFormatTif}) {
        // Each codec writes more than 100 bytes, so some write fails and the codec must leave a
        // non-empty text.
        FullDisk disk(100);
        EXPECT_FALSE(img.Encode(disk, id)) << FormatName(id);
        EXPECT_NE(img.LastErrorText()[0], 0) << FormatName(id);
    }
    RasterImage big;
    MakeImage(big, 200, 100, 24);
    FullDisk disk(1000);
    // A 24-bit picture sent to GIF takes the mosaic path, and its failure must give exactly this
    // text.
    EXPECT_FALSE(big.Encode(disk, kFormatGif));  // the mosaic path
    EXPECT_STREQ(big.LastErrorText(), "GIF: write error");
}

TEST(CodecRegistry, MultipageNeedsTiffIcoOrGif)
{
    RasterImage a, b;
    MakeImage(a, 8, 8, 8);
    MakeImage(b, 8, 8, 24);
    RasterImage* pages[] = {&a, &b};
    RasterImage host;
    RasterMemoryFile out;
    out.OpenEmpty();
    // BMP refuses several pages; a count of 0 is refused for TIFF too; an empty page is named by
    // its 1-based place, "Image 2 of 2".
    EXPECT_FALSE(host.EncodeMultipage(out, pages, 2, kFormatBmp));
    EXPECT_STREQ(host.LastErrorText(), "BMP files cannot hold several images");
    EXPECT_FALSE(host.EncodeMultipage(out, pages, 0, kFormatTif));
    RasterImage empty;
    RasterImage* withEmpty[] = {&a, &empty};
    EXPECT_FALSE(host.EncodeMultipage(out, withEmpty, 2, kFormatTif));
    EXPECT_STREQ(host.LastErrorText(), "Image 2 of 2 has no pixels");
}

TEST(CodecRegistry, ResourcesDecodeFromTheirBytes)
{
    RasterImage src;
    MakeImage(src, 6, 6, 4);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(src.Encode(bytes, kFormatGif));
    // A resource is a type, a name and its bytes; decoding goes through the same codec as the file
    // did.
    const RasterResource res{"GIF", "136", bytes.data(), bytes.size()};
    RasterImage img;
    ASSERT_TRUE(LoadFromResource(img, &res, kFormatGif)) << img.LastErrorText();
    EXPECT_TRUE(SameColours(img, src));
    // A null resource fails with its own text and clears the picture loaded just before.
    EXPECT_FALSE(LoadFromResource(img, nullptr, kFormatGif));
    EXPECT_STREQ(img.LastErrorText(), "Resource not found");
    EXPECT_FALSE(img.HasImage());
}

TEST(CodecRegistry, AbortStopsAnEncodeWithAText)
{
    RasterImage img;
    MakeImage(img, 64, 64, 24);
    // The abort flag is set before the encode starts, and the PNG encoder stops with "PNG:
    // stopped".
    img.SetAbortFlag(1);
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(img.Encode(bytes, kFormatPng));
    EXPECT_STREQ(img.LastErrorText(), "PNG: stopped");
}

}  // namespace

namespace {

TEST(CodecRegistry, CursorsReadAsIconsAndExifReadsFromAnOpenFile)
{
    RasterImage img;
    MakeImage(img, 16, 16, 4);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(img.Encode(bytes, kFormatIco));
    // Byte 2 of an ICO header holds the type, 1 for icons and 2 for cursors; the cursor still
    // reads back as an icon.
    bytes[2] = 2;  // type 2: cursor
    const std::string cur = TempPath("pointer.cur");
    WriteFile(cur, bytes);
    RasterImage back(cur.c_str(), FormatIdFromExtension("cur"));
    ASSERT_TRUE(back.HasImage()) << back.LastErrorText();
    EXPECT_EQ(back.FormatId(), kFormatIco);
    EXPECT_TRUE(SameColours(back, img));

    // The document reads the EXIF record through a file stream that does not own the file.
    RasterImage photo;
    MakeImage(photo, 16, 16, 24);
    const std::string jpg = TempPath("photo.jpg");
    ASSERT_TRUE(photo.SaveToFile(jpg.c_str(), kFormatJpg));
    FILE* f = std::fopen(jpg.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    {
        // false: the stream does not own the file, so the fclose below must still succeed.
        RasterFileStream stream(f, false);
        RasterImageJPG jpgInfo;
        // ReadExif fails for lack of an EXIF block, yet the test expects the width, 16, to be
        // filled from the picture.
        EXPECT_FALSE(jpgInfo.ReadExif(stream));  // no EXIF block in our own files
        EXPECT_EQ(jpgInfo.Exif().width, 16);
    }
    EXPECT_EQ(std::fclose(f), 0);  // still open: the stream did not close it
}

}  // namespace
