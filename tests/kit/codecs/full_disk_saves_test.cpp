// Every format the kit writes, saved onto a disk that fills up part-way (at the first byte, in
// the middle, one byte short) and onto a really full disk (a small tmpfs, as root): the save
// ends, fails with the reason, the older file stays byte for byte and no temporary file is left.
// The several-image writers are held to the same through the safe writer, as the editor uses them.
#include "codec_test_util.h"
#include "kit/safe_file.h"
#include "tests/kit/small_tmpfs.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace codectest;

namespace {

struct WriteFault {
    explicit WriteFault(int64_t bytes) { SetSafeFileWriteFault(bytes); }
    ~WriteFault() { SetSafeFileWriteFault(-1); }
};

class TempFolder {
public:
    TempFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/full-save-XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back(0);
        if (::mkdtemp(buf.data())) m_path = buf.data();
    }
    ~TempFolder() { std::filesystem::remove_all(m_path); }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// A picture that compresses poorly, so that every format's file is tens of kilobytes: 24-bit,
// or 8-bit with a palette for the writers that take no more.
void MakeNoise(RasterImage& img, int32_t w, int32_t h, int bpp, uint32_t seed)
{
    ASSERT_TRUE(img.Create(w, h, bpp));
    for (uint32_t i = 0; i < img.PaletteColorCount(); ++i) img.SetPaletteEntryQuad(i, PaletteColour(i, 256));
    uint32_t s = seed;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            s = s * 1664525u + 1013904223u;
            if (bpp == 24) img.SetPixelColorFast(x, y, MakeRgbQuad(uint8_t(s >> 24), uint8_t(s >> 16), uint8_t(s >> 8)));
            else img.SetPixelIndexFast(x, y, uint8_t(s >> 24));
        }
}

// The noise picture at the deepest depth the format writes.
void MakePicture(RasterImage& img, uint32_t formatId, int32_t w, int32_t h, uint32_t seed)
{
    MakeNoise(img, w, h, 24, seed);
    std::vector<uint8_t> probe;
    if (!img.Encode(probe, formatId)) MakeNoise(img, w, h, 8, seed);
}

// Formats the kit can write, each with the target's extension.
std::vector<const CodecEntry*> Writers()
{
    size_t count = 0;
    const CodecEntry* table = CodecTable(&count);
    std::vector<const CodecEntry*> out;
    for (size_t i = 0; i < count; ++i)
        if (table[i].encode) out.push_back(&table[i]);
    return out;
}

std::string TargetName(const CodecEntry& c) { return "picture-" + std::to_string(c.formatId) + ".out"; }

// The older file: a small picture of the same format, so that it is a real one to keep.
std::vector<uint8_t> OlderFile(const CodecEntry& c)
{
    RasterImage small;
    MakeImage(small, 9, 7, 8);
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(small.Encode(bytes, c.formatId)) << c.name << ": " << small.LastErrorText();
    return bytes;
}

// Several images into one file through the safe writer, as the editor saves them.
bool SaveSeveral(const std::string& path, const CodecEntry& c, RasterImage& a, RasterImage& b, std::string& error)
{
    RasterImage host;
    RasterImage* images[] = {&a, &b};
    SafeFileWriter file;
    if (!file.Open(path.c_str())) {
        error = file.ErrorText();
        return false;
    }
    if (!host.EncodeMultipage(file, images, 2, c.formatId) || !file.Commit()) {
        error = file.ErrorText().empty() ? host.LastErrorText() : file.ErrorText();
        return false;
    }
    return true;
}

TEST(FullDiskSaves, EveryWriterFailsAndKeepsTheOlderFile)
{
    for (const CodecEntry* c : Writers()) {
        RasterImage picture;
        MakePicture(picture, c->formatId, 150, 110, 1);
        std::vector<uint8_t> whole;
        ASSERT_TRUE(picture.Encode(whole, c->formatId)) << c->name << ": " << picture.LastErrorText();
        ASSERT_GT(whole.size(), 1000u) << c->name;
        const std::vector<uint8_t> older = OlderFile(*c);
        for (const int64_t fault : {int64_t(0), int64_t(whole.size() / 2), int64_t(whole.size() - 1)}) {
            TempFolder dir;
            const std::string target = dir / TargetName(*c);
            WriteFile(target, older);
            bool saved;
            {
                WriteFault full(fault);
                saved = picture.SaveToFile(target.c_str(), c->formatId);
            }
            const std::string at = std::string(c->name) + ", disk full after " + std::to_string(fault) + " bytes";
            EXPECT_FALSE(saved) << at;
            EXPECT_NE(std::string(picture.LastErrorText()).find("No space left on device"), std::string::npos)
                << at << ": " << picture.LastErrorText();
            EXPECT_EQ(ReadFile(target), older) << at;
            EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{TargetName(*c)}) << at;
        }
        // Without a fault the same save is whole (the fault, not the picture, made it fail).
        TempFolder dir;
        ASSERT_TRUE(picture.SaveToFile((dir / TargetName(*c)).c_str(), c->formatId)) << c->name;
        EXPECT_EQ(ReadFile(dir / TargetName(*c)), whole) << c->name;

        if (!c->encodeMultipage) continue;
        RasterImage first, second;  // palette pictures: every several-image writer takes them
        MakeNoise(first, 150, 110, 8, 4);
        MakeNoise(second, 120, 90, 8, 5);
        for (const int64_t fault : {int64_t(0), int64_t(whole.size() / 2)}) {
            TempFolder several;
            const std::string target = several / TargetName(*c);
            WriteFile(target, older);
            std::string error;
            bool saved;
            {
                WriteFault full(fault);
                saved = SaveSeveral(target, *c, first, second, error);
            }
            const std::string at = std::string(c->name) + " with two images, disk full after " + std::to_string(fault);
            EXPECT_FALSE(saved) << at;
            EXPECT_NE(error.find("No space left on device"), std::string::npos) << at << ": " << error;
            EXPECT_EQ(ReadFile(target), older) << at;
            EXPECT_EQ(Entries(several.Path()), std::vector<std::string>{TargetName(*c)}) << at;
        }
    }
}

TEST(FullDiskSaves, RealFullDiskKeepsTheOlderFileInEveryFormat)
{
    for (const CodecEntry* c : Writers()) {
        RasterImage picture;
        MakePicture(picture, c->formatId, 256, 200, 3);  // as 1-bit: 6 400 bytes
        SmallTmpfs disk(256 * 1024);
        if (!disk.Ok()) GTEST_SKIP() << disk.Why();
        std::vector<uint8_t> whole;
        ASSERT_TRUE(picture.Encode(whole, c->formatId)) << c->name;
        const std::string target = disk / TargetName(*c);
        const std::vector<uint8_t> older = OlderFile(*c);
        WriteFile(target, older);
        ASSERT_TRUE(disk.LeaveFree(4096)) << c->name;
        ASSERT_GT(whole.size(), disk.FreeBytes()) << c->name << ": the file must not fit";
        EXPECT_FALSE(picture.SaveToFile(target.c_str(), c->formatId)) << c->name;
        EXPECT_EQ(std::string(picture.LastErrorText()), "Cannot write " + target + ": No space left on device")
            << c->name;
        EXPECT_EQ(ReadFile(target), older) << c->name;
        EXPECT_EQ(Entries(disk.Path()), (std::vector<std::string>{"filler.bin", TargetName(*c)})) << c->name;
    }
}

}  // namespace
