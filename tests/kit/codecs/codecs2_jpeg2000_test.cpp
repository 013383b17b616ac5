// JPEG-2000 (JP2 files and code streams) over openjpeg: lossless round trips at every depth,
// the quality mapping, agreement with openjpeg's own decode, malformed data.
#include "codecs2_support.h"

#include "kit/row_ops.h"

#include <openjpeg-2.5/openjpeg.h>  // the test program links openjpeg through the kit
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <thread>

using namespace codecs2;
using namespace kitcodec;

namespace {

struct Kind {
    const char* name;
    EncodeFn encode;
    DecodeFn decode;
    ProbeFn probe;
};
const Kind kKinds[] = {{"JP2", Jp2Encode, Jp2Decode, Jp2Probe}, {"code stream", JpcEncode, JpcDecode, JpcProbe}};

// Mean absolute difference per channel over all pixels.
double MeanError(const RasterImage& a, const RasterImage& b)
{
    double sum = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) {
            const RgbQuad p = a.PixelColorAtFast(x, y), q = b.PixelColorAtFast(x, y);
            sum += std::abs(p.rgbRed - q.rgbRed) + std::abs(p.rgbGreen - q.rgbGreen) + std::abs(p.rgbBlue - q.rgbBlue);
        }
    return sum / (3.0 * a.Width() * a.Height());
}

// A smooth picture, as photographs are, so that lossy rates mean something.
std::unique_ptr<RasterImage> Smooth(int w, int h)
{
    auto img = std::make_unique<RasterImage>(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img->SetPixelColorFast(x, y, MakeRgbQuad(uint8_t(x * 255 / w), uint8_t(y * 255 / h), uint8_t((x + y) * 2)));
    return img;
}

}  // namespace

TEST(Codecs2Jpeg2000, LosslessRoundTripEveryDepth)
{
    struct Row {
        const char* name;
        int bpp;
        bool alpha;
        bool grey;
        int backBpp;
    };
    const Row rows[] = {
        {"1 bit colour palette", 1, false, false, 24}, {"4 bits", 4, false, false, 24},
        {"8 bits colour palette", 8, false, false, 24}, {"8 bits grey", 8, false, true, 8},
        {"24 bits", 24, false, false, 24},              {"24 bits with alpha", 24, true, false, 24},
        {"8 bits grey with alpha", 8, true, true, 8},
    };
    for (const Kind& kind : kKinds)
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(kind.name) + ": " + row.name);
            auto img = MakePatternImage(19, 11, row.bpp, row.alpha);
            if (row.grey) img->SetGrayscalePalette();
            img->SetSaveQuality(100);
            const std::vector<uint8_t> bytes = Encoded(kind.encode, *img);
            ASSERT_FALSE(bytes.empty());
            EXPECT_TRUE(kind.probe(bytes.data(), bytes.size()));
            RasterImage back;
            ASSERT_TRUE(DecodeInto(kind.decode, bytes, back)) << back.LastErrorText();
            EXPECT_EQ(back.BitsPerPixel(), row.backBpp);
            EXPECT_EQ(back.HasAlpha(), row.alpha);
            ExpectSameColours(*img, back, row.alpha);
        }
}

TEST(Codecs2Jpeg2000, QualitySetsTheRate)
{
    // Noise cannot be compressed below the rate, so the sizes follow the mapping.
    RasterImage noise(96, 64, 24);
    uint32_t seed = 12345;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96 * 3; ++x) {
            seed = seed * 1103515245u + 12345u;
            noise.Row(y)[x] = uint8_t(seed >> 24);
        }
    const size_t raw = 96 * 64 * 3;
    size_t previous = SIZE_MAX;
    for (float q : {90.0f, 75.0f, 50.0f, 25.0f}) {
        SCOPED_TRACE(q);
        noise.SetSaveQuality(q);
        const std::vector<uint8_t> bytes = Encoded(JpcEncode, noise);
        EXPECT_LT(bytes.size(), previous) << "a lower quality gives fewer bytes";
        previous = bytes.size();
        // The ratio 2^((100 - q) / 12.5) bounds the data; headers add a few hundred bytes.
        EXPECT_LE(double(bytes.size()), raw / std::pow(2.0, (100.0 - q) / 12.5) * 1.05 + 400);
    }
    // A smooth picture at quality 50 stays close to the original (mean error below 3 of 255).
    auto smooth = Smooth(96, 64);
    smooth->SetSaveQuality(50);
    RasterImage back;
    ASSERT_TRUE(DecodeInto(JpcDecode, Encoded(JpcEncode, *smooth), back));
    EXPECT_LT(MeanError(*smooth, back), 3.0);
}

TEST(Codecs2Jpeg2000, AgreesWithOpenjpegsOwnDecode)
{
    auto img = MakePatternImage(23, 9, 24);
    img->SetSaveQuality(60);
    const std::vector<uint8_t> bytes = Encoded(Jp2Encode, *img);
    RasterImage ours;
    ASSERT_TRUE(DecodeInto(Jp2Decode, bytes, ours));

    // openjpeg directly, over a file in memory.
    char path[] = "/tmp/codecs2_jp2_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    close(fd);
    opj_stream_t* stream = opj_stream_create_default_file_stream(path, OPJ_TRUE);
    opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_JP2);
    opj_dparameters_t params;
    opj_set_default_decoder_parameters(&params);
    opj_setup_decoder(codec, &params);
    opj_image_t* image = nullptr;
    ASSERT_TRUE(opj_read_header(stream, codec, &image));
    ASSERT_TRUE(opj_decode(codec, stream, image));
    ASSERT_EQ(image->numcomps, 3u);
    for (int r = 0; r < 9; ++r)
        for (int x = 0; x < 23; ++x) {
            const RgbQuad c = ours.PixelColorAtFast(x, 8 - r);
            ASSERT_EQ(c.rgbRed, image->comps[0].data[r * 23 + x]);
            ASSERT_EQ(c.rgbGreen, image->comps[1].data[r * 23 + x]);
            ASSERT_EQ(c.rgbBlue, image->comps[2].data[r * 23 + x]);
        }
    opj_image_destroy(image);
    opj_destroy_codec(codec);
    opj_stream_destroy(stream);
    std::remove(path);
}

TEST(Codecs2Jpeg2000, EitherIdReadsEitherKind)
{
    auto img = MakePatternImage(8, 8, 24);
    img->SetSaveQuality(100);
    RasterImage back;
    EXPECT_TRUE(DecodeInto(JpcDecode, Encoded(Jp2Encode, *img), back));
    EXPECT_TRUE(DecodeInto(Jp2Decode, Encoded(JpcEncode, *img), back));
    ExpectSameColours(*img, back);
}

TEST(Codecs2Jpeg2000, TinyPicturesEncode)
{
    for (auto [w, h] : {std::pair{1, 1}, {1, 40}, {3, 2}}) {
        SCOPED_TRACE(w * 100 + h);
        auto img = MakePatternImage(w, h, 24);
        img->SetSaveQuality(100);
        RasterImage back;
        ASSERT_TRUE(DecodeInto(JpcDecode, Encoded(JpcEncode, *img), back));
        ExpectSameColours(*img, back);
    }
}

TEST(Codecs2Jpeg2000, MalformedDataFails)
{
    auto img = Smooth(40, 30);
    img->SetSaveQuality(80);
    const std::vector<uint8_t> good = Encoded(JpcEncode, *img);
    std::vector<uint8_t> cut(good.begin(), good.begin() + long(good.size() / 3));
    std::vector<uint8_t> headerOnly(good.begin(), good.begin() + 20);
    std::vector<uint8_t> hugeSize = good;  // SIZ: Xsiz at offset 8, Ysiz at 12
    for (int i = 8; i < 16; ++i) hugeSize[size_t(i)] = 0x7F;
    std::vector<uint8_t> garbage = {0xFF, 0x4F, 0xFF, 0x51};
    for (int i = 0; i < 200; ++i) garbage.push_back(uint8_t(i * 73 + 11));
    const std::pair<const char*, std::vector<uint8_t>> rows[] = {
        {"empty", {}},
        {"header only", headerOnly},
        {"a third of the code stream", cut},
        {"size of 2^31 squared", hugeSize},
        {"garbage after the markers", garbage},
        {"JP2 signature only", {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A}},
    };
    for (const auto& [name, bytes] : rows) {
        SCOPED_TRACE(name);
        RasterImage back;
        const bool ok = DecodeInto(JpcDecode, bytes, back);
        // openjpeg decodes what it can of a cut stream; whatever happens, it must not crash
        // and a failure must say so.
        if (!ok) {
            EXPECT_FALSE(back.HasImage());
        }
        if (std::string(name) != "a third of the code stream") {
            EXPECT_FALSE(ok);
        }
    }
}

namespace {

int ThreadsOfThisProcess()
{
    int n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
    }
    return n;
}

// Counts the process's threads whenever openjpeg reads or writes, i.e. while the codec (and any
// worker pool it started) is alive.
class ThreadWatchingStream : public RasterMemoryFile {
public:
    using RasterMemoryFile::RasterMemoryFile;
    size_t Read(void* buffer, size_t size) override
    {
        Watch();
        return RasterMemoryFile::Read(buffer, size);
    }
    size_t Write(const void* buffer, size_t size) override
    {
        Watch();
        return RasterMemoryFile::Write(buffer, size);
    }
    int most = 0;

private:
    void Watch() { most = std::max(most, ThreadsOfThisProcess()); }
};

}  // namespace

// Under a cap of one thread (Dorvane's calls) the codec works on the caller's thread alone; with
// a larger cap it may start workers, which the same meter sees.
TEST(Codecs2Jpeg2000, OneThreadCapStartsNoWorker)
{
    auto img = Smooth(256, 256);
    for (const int cap : {1, 4}) {
        SCOPED_TRACE(cap);
        const kitops::ScopedThreadCap scoped(cap);
        const int before = ThreadsOfThisProcess();
        ThreadWatchingStream out;
        out.OpenEmpty();
        ASSERT_TRUE(img->Encode(out, kFormatJp2)) << img->LastErrorText();
        const std::vector<uint8_t> bytes = out.TakeBuffer();
        ThreadWatchingStream in(bytes.data(), bytes.size());
        RasterImage back;
        ASSERT_TRUE(back.Decode(in, kFormatJp2)) << back.LastErrorText();
        if (cap == 1) {
            EXPECT_EQ(out.most, before) << "encoding";
            EXPECT_EQ(in.most, before) << "decoding";
        } else if (std::thread::hardware_concurrency() > 1 && opj_has_thread_support()) {
            EXPECT_GT(out.most, before) << "the meter sees workers";
        }
    }
}
